# The browser page: the viewer compiled to WebAssembly with emscripten
# (apps/web, a CMake project of its own, configured with emcmake by
# ExternalProject in the folder web/ of this build) and the page template
# around it. What it needs from here is made here: the real-mode viewer's
# bytes (cmake/realmode.cmake) and the screen's 8x16 font. The tildeshow
# binary carries the template, so that `tildeshow html` needs no WebAssembly
# toolchain; where emscripten is not installed it carries none, and says so
# when asked for a page.
set(WEB_PAGE_CPP ${GENERATED_DIR}/web_page.cpp)
set(WEB_PAGE /dev/null)  # no page: the template carried is empty
find_program(EMCMAKE_EXECUTABLE emcmake)
if(NOT TILDESHOW_WEB)
  message(STATUS "TILDESHOW_WEB is off: tildeshow is built without its browser page")
elseif(NOT EMCMAKE_EXECUTABLE)
  message(STATUS "emscripten is not installed: tildeshow is built without its browser page")
else()
  # The font, taken from Debian's console and Unifont fonts through the code
  # page 437 table.
  set(TILDESHOW_CONSOLE_FONT /usr/share/consolefonts/Uni2-VGA16.psf.gz CACHE FILEPATH
    "The VGA console font (PSF with a Unicode table) the page's glyphs come from")
  set(TILDESHOW_UNIFONT /usr/share/unifont/unifont.hex CACHE FILEPATH
    "GNU Unifont's hex file, for the glyphs the console font lacks")
  foreach(font TILDESHOW_CONSOLE_FONT TILDESHOW_UNIFONT)
    if(NOT EXISTS ${${font}})
      message(FATAL_ERROR "${${font}} is missing: the browser page's glyphs come from it "
        "(set ${font}, or -DTILDESHOW_WEB=OFF to build without the page)")
    endif()
  endforeach()
  find_package(ZLIB REQUIRED)
  add_executable(vga_font tools/vga_font.cpp)
  target_include_directories(vga_font PRIVATE
    $<TARGET_PROPERTY:tildeshow_platform,INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_options(vga_font PRIVATE ${TILDESHOW_WARNINGS})
  target_link_libraries(vga_font PRIVATE ZLIB::ZLIB)
  set(VGA_FONT_BIN ${GENERATED_DIR}/vga_font.bin)
  add_custom_command(
    OUTPUT ${VGA_FONT_BIN} ${GENERATED_DIR}/vga_font.cpp
    COMMAND vga_font ${TILDESHOW_CONSOLE_FONT} ${TILDESHOW_UNIFONT} ${VGA_FONT_BIN}
            ${GENERATED_DIR}/vga_font.cpp
    DEPENDS vga_font
    COMMENT "Making the page's 8x16 font")
  add_custom_target(web_inputs DEPENDS ${VIEWER_CODE_CPP} ${VGA_FONT_BIN})

  # Debian's emscripten runs its JavaScript passes with Debian's node
  # modules. The page's build is run at every build (its own build tool
  # then does only what changed) and uses the jobs CMAKE_BUILD_PARALLEL_LEVEL
  # gives it.
  include(ExternalProject)
  set(EMSCRIPTEN_ENV ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
  set(WEB_BUILD ${CMAKE_BINARY_DIR}/web)
  set(WEB_PAGE ${WEB_BUILD}/tildeshow_page.html)
  ExternalProject_Add(web_page
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/apps/web
    BINARY_DIR ${WEB_BUILD}
    PREFIX ${CMAKE_BINARY_DIR}/web-stamps
    CONFIGURE_COMMAND ${EMSCRIPTEN_ENV} ${EMCMAKE_EXECUTABLE} ${CMAKE_COMMAND} -S <SOURCE_DIR>
                      -B <BINARY_DIR> -G ${CMAKE_GENERATOR} -DTILDESHOW_NATIVE_BUILD=${CMAKE_BINARY_DIR}
    BUILD_COMMAND ${EMSCRIPTEN_ENV} ${CMAKE_COMMAND} --build <BINARY_DIR>
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${WEB_PAGE}
    DEPENDS web_inputs)
endif()

add_executable(embed_page tools/embed_page.cpp)
target_compile_options(embed_page PRIVATE ${TILDESHOW_WARNINGS})
# Every build looks again, as the page is made by a build of its own; the
# source changes only when the page does.
add_custom_target(web_page_source
  COMMAND embed_page ${WEB_PAGE} ${WEB_PAGE_CPP}
  BYPRODUCTS ${WEB_PAGE_CPP}
  DEPENDS embed_page
  COMMENT "Carrying the page template")
if(TARGET web_page)
  add_dependencies(web_page_source web_page)
endif()
