# The programs of apps/: tildeshow, the whole tool, and tildeshow-viewer, the
# program of a self-displaying executable, which tildeshow carries.
find_package(CLI11 CONFIG REQUIRED)

# The command line and the composition roots that build a viewer and run it.
# Its built-in document is made at build time by the project's own writer
# (tildeshow_embed below) and compiled in.
file(GLOB APP_SOURCES CONFIGURE_DEPENDS apps/tildeshow/*.cpp)
set(FRONT_END_SOURCES apps/tildeshow/front_end.cpp apps/tildeshow/show_image.cpp
  apps/tildeshow/input_files.cpp)
list(FILTER APP_SOURCES EXCLUDE REGEX "(embed_document|front_end|show_image|input_files)\\.cpp$")

# What both programs share: the terminal composition root, showing an image
# and reading the running executable's own document.
add_library(tildeshow_front_end STATIC ${FRONT_END_SOURCES})
target_include_directories(tildeshow_front_end PUBLIC apps/tildeshow)
target_link_libraries(tildeshow_front_end PUBLIC tildeshow_viewer_loop tildeshow_term
  tildeshow_host)
target_compile_options(tildeshow_front_end PRIVATE ${TILDESHOW_WARNINGS})

# The program of a self-displaying executable: the viewer alone, linked
# fully static (the C library and terminfo included) and stripped, so that
# the file an author sends runs on the reader's x86-64 Linux whatever it has
# installed. The sanitizers' runtime cannot be linked statically: there it
# is linked as tildeshow is, and runs only here.
add_executable(native_viewer apps/native_viewer/main.cpp)
target_link_libraries(native_viewer PRIVATE tildeshow_front_end)
target_compile_options(native_viewer PRIVATE ${TILDESHOW_WARNINGS})
set_target_properties(native_viewer PROPERTIES OUTPUT_NAME tildeshow-viewer)
target_link_options(native_viewer PRIVATE -s -Wl,--gc-sections)
if(NOT TILDESHOW_SANITIZE)
  target_link_options(native_viewer PRIVATE -static)
endif()
set(NATIVE_VIEWER_FILE ${CMAKE_BINARY_DIR}/tildeshow-viewer)
set(NATIVE_VIEWER_CPP ${GENERATED_DIR}/native_viewer.cpp)
configure_file(tools/native_viewer.cpp.in ${NATIVE_VIEWER_CPP} @ONLY)
set_source_files_properties(${NATIVE_VIEWER_CPP} PROPERTIES OBJECT_DEPENDS ${NATIVE_VIEWER_FILE})

add_executable(tildeshow_embed apps/tildeshow/embed_document.cpp)
target_link_libraries(tildeshow_embed PRIVATE tildeshow_authoring tildeshow_image tildeshow_host)
target_compile_options(tildeshow_embed PRIVATE ${TILDESHOW_WARNINGS})

set(BUILTIN_DOC_SOURCE ${CMAKE_SOURCE_DIR}/docs/builtin.txt)
set(BUILTIN_DOC_CPP ${GENERATED_DIR}/builtin_document.cpp)
add_custom_command(
  OUTPUT ${BUILTIN_DOC_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GENERATED_DIR}
  COMMAND tildeshow_embed ${BUILTIN_DOC_SOURCE} ${BUILTIN_DOC_CPP}
  DEPENDS tildeshow_embed ${BUILTIN_DOC_SOURCE}
  COMMENT "Making the built-in document image")

# What tildeshow carries for make and html alone (the native viewer, the
# Windows viewer, the page) goes into a section of its own, tildeshow_carried,
# in whole 64 KiB blocks: the kernel maps the pages around each page a
# program reads (64 KiB of them), so a viewing start that read something
# beside a carried program would have much of it resident.
add_executable(tildeshow ${APP_SOURCES} ${BUILTIN_DOC_CPP} ${WEB_PAGE_CPP} ${NATIVE_VIEWER_CPP}
  ${WINDOWS_VIEWER_CPP})
add_dependencies(tildeshow web_page_source native_viewer)
if(TARGET windows_viewer)
  add_dependencies(tildeshow windows_viewer)
endif()
target_include_directories(tildeshow PRIVATE apps/tildeshow)
# The standard streams are made when the command line is built, not before
# main in every file that includes CLI11 (apps/tildeshow/standard_streams.h).
target_compile_options(tildeshow PRIVATE
  -include ${CMAKE_SOURCE_DIR}/apps/tildeshow/standard_streams.h)
target_link_libraries(tildeshow PRIVATE tildeshow_front_end tildeshow_authoring tildeshow_web
  CLI11::CLI11)
target_compile_options(tildeshow PRIVATE ${TILDESHOW_WARNINGS})
# The C++ runtime linked in (libtinfo's archive is, by the terminal floor),
# and no library loaded that nothing calls: the dynamic loader's work on
# every start is then libc's alone. It stays a position-independent
# executable: linked at a fixed address it would start in some 120 KiB and
# 60 K instructions less (its table of relocations neither read nor
# applied), its code then always at the same address, which a program that
# reads documents from anywhere does not give up.
# (The sanitizers replace the runtime's allocation functions, so that build
# keeps the shared one.)
target_link_options(tildeshow PRIVATE -Wl,--as-needed)
if(NOT TILDESHOW_SANITIZE)
  target_link_options(tildeshow PRIVATE -static-libstdc++ -static-libgcc)
endif()

# The start's functions placed together (cmake/compile.cmake).
set(CODE_ORDER ${CMAKE_SOURCE_DIR}/apps/tildeshow/code_order.txt)
set(PLT_BEFORE_TEXT ${CMAKE_SOURCE_DIR}/apps/tildeshow/plt_before_text.ld)
if(TILDESHOW_LLD)
  target_link_options(tildeshow PRIVATE -fuse-ld=lld -Wl,--symbol-ordering-file=${CODE_ORDER}
    -Wl,--no-warn-symbol-ordering -Wl,-T,${PLT_BEFORE_TEXT})
  set_property(TARGET tildeshow APPEND PROPERTY LINK_DEPENDS ${CODE_ORDER} ${PLT_BEFORE_TEXT})
endif()
