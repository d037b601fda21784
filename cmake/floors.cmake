# The floors. Each folder of src/ is a floor and a static library that may
# use only the floors below it. A floor's library is given its own include
# root, made here in the build folder: floors/<library>/<folder>/ holds one
# symbolic link per header of src/<folder>/ and nothing else (a floor folder
# can hold further floors, as viewer/ does). src/ itself is on no include
# path, so a file sees only its own floor's headers and those of the floors
# its library links: an include of a floor above, or of one not linked, is
# "No such file or directory" at compile time. tildeshow_floor() takes its
# links from the floors already defined, which keeps the floors in order, and
# the test floors.includes_name_their_floor catches the one way around the
# roots, an include found beside the including file ("../loop/view_loop.h").
# Every .cpp of a floor's folder is in its library, found again at each build.
set(FLOOR_ROOTS ${CMAKE_BINARY_DIR}/floors)

# tildeshow_floor(LIBRARY FOLDER [PUBLIC lower...] [PRIVATE lower...])
function(tildeshow_floor library folder)
  cmake_parse_arguments(PARSE_ARGV 2 floor "" "" "PUBLIC;PRIVATE")
  foreach(lower IN LISTS floor_PUBLIC floor_PRIVATE)
    if(NOT TARGET ${lower})
      message(FATAL_ERROR "${folder} may use only what is defined below it, and ${lower} is not")
    endif()
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  # A file ending in _win32.cpp calls the Windows API: only the Windows
  # viewer's build (apps/windows_viewer) compiles it.
  list(FILTER sources EXCLUDE REGEX "_win32\\.cpp$")
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.h)
  set(root ${FLOOR_ROOTS}/${library})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${root}/${folder}/${name} SYMBOLIC)
  endforeach()
  add_library(${library} STATIC ${sources})
  set_property(GLOBAL APPEND PROPERTY TILDESHOW_FLOORS ${library})
  string(REGEX REPLACE "/.*" "" top ${folder})
  set_property(GLOBAL APPEND PROPERTY TILDESHOW_FLOOR_FOLDERS ${top})
  target_include_directories(${library} PUBLIC ${root})
  target_compile_options(${library} PRIVATE ${TILDESHOW_WARNINGS})
  target_link_libraries(${library} PUBLIC ${floor_PUBLIC} PRIVATE ${floor_PRIVATE})
endfunction()

find_package(PkgConfig REQUIRED)

# The PC: its services, the emulated machine, the host interface, code page 437.
tildeshow_floor(tildeshow_platform platform)
# The document image: the layout table, the reader, the writer (with the
# viewer code bytes cmake/realmode.cmake makes) and the native trailer.
tildeshow_floor(tildeshow_image image PUBLIC tildeshow_platform)
target_compile_definitions(tildeshow_image PUBLIC TILDESHOW_VERSION="${PROJECT_VERSION}")
# The viewer: its state and shared types, then one floor per module.
tildeshow_floor(tildeshow_viewer viewer PUBLIC tildeshow_image tildeshow_platform)
tildeshow_floor(tildeshow_viewer_output viewer/output PUBLIC tildeshow_viewer)
tildeshow_floor(tildeshow_viewer_markup viewer/markup
  PUBLIC tildeshow_viewer PRIVATE tildeshow_viewer_output)
tildeshow_floor(tildeshow_viewer_screen viewer/screen
  PUBLIC tildeshow_viewer PRIVATE tildeshow_viewer_output tildeshow_viewer_markup)
tildeshow_floor(tildeshow_viewer_prompts viewer/prompts PUBLIC tildeshow_viewer)
tildeshow_floor(tildeshow_viewer_autoscroll viewer/autoscroll
  PUBLIC tildeshow_viewer PRIVATE tildeshow_viewer_screen)
tildeshow_floor(tildeshow_viewer_actions viewer/actions
  PUBLIC tildeshow_viewer PRIVATE tildeshow_viewer_output tildeshow_viewer_prompts)
tildeshow_floor(tildeshow_viewer_loop viewer/loop
  PUBLIC tildeshow_viewer
  PRIVATE tildeshow_viewer_output tildeshow_viewer_markup tildeshow_viewer_screen
          tildeshow_viewer_prompts tildeshow_viewer_autoscroll tildeshow_viewer_actions)
# The authors' side shared by make, check, the bootstrap tool and the tests:
# source text conversion and the markup checks.
# Transliteration, wrapping, plain text, and Markdown through md4c with its
# theme (md4c loaded by dlopen when Markdown is first rendered: its headers
# only at build time).
pkg_check_modules(MD4C REQUIRED IMPORTED_TARGET md4c md4c-html)
tildeshow_floor(tildeshow_authoring authoring
  PUBLIC tildeshow_image PRIVATE tildeshow_platform)
target_include_directories(tildeshow_authoring SYSTEM PRIVATE
  $<TARGET_PROPERTY:PkgConfig::MD4C,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(tildeshow_authoring PRIVATE ${CMAKE_DL_LIBS})
# utf8proc composes a text (NFC) and finds its user-perceived characters.
# Its archive is linked in: no library more to load at a viewing start,
# which never converts a text, and none to miss where a text is converted.
find_path(UTF8PROC_INCLUDE_DIR utf8proc.h REQUIRED)
find_library(UTF8PROC_ARCHIVE NAMES libutf8proc.a REQUIRED)
target_include_directories(tildeshow_authoring SYSTEM PRIVATE ${UTF8PROC_INCLUDE_DIR})
target_compile_definitions(tildeshow_authoring PRIVATE UTF8PROC_STATIC)
target_link_libraries(tildeshow_authoring PRIVATE ${UTF8PROC_ARCHIVE})
# What a real machine gives the PC: files and printers, the clock, a shell.
tildeshow_floor(tildeshow_host host PUBLIC tildeshow_platform)
# The terminal front end: the host of the emulated PC.
tildeshow_floor(tildeshow_term term PUBLIC tildeshow_image tildeshow_platform tildeshow_host)
# The Windows console front end: the console's keys as BIOS key words and
# the cells a frame writes (built and tested here), and the console host,
# its files and its commands (the _win32 files, cross-compiled).
tildeshow_floor(tildeshow_wincon wincon PUBLIC tildeshow_platform
  PRIVATE tildeshow_image tildeshow_host)
# The terminal library's archive: the viewer-only program is linked fully
# static, and tildeshow then loads one library fewer at every start (its
# database is looked for in the same folders either way).
pkg_check_modules(TINFO REQUIRED IMPORTED_TARGET tinfo)
find_library(TINFO_ARCHIVE NAMES libtinfo.a HINTS ${TINFO_LIBRARY_DIRS} REQUIRED)
target_include_directories(tildeshow_term PRIVATE ${TINFO_INCLUDE_DIRS})
target_link_libraries(tildeshow_term PRIVATE ${TINFO_ARCHIVE})
# The browser: what the page's host does that can be tested natively (the
# names the page writes to, the refused command's screen, the text for
# reading aids). The page's composition root is apps/web (cmake/web.cmake).
tildeshow_floor(tildeshow_web web PUBLIC tildeshow_platform)
