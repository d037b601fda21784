# The Windows console viewer make --windows puts behind an image: apps/
# windows_viewer, a CMake project of its own cross-compiled with mingw-w64
# (ExternalProject, in the folder windows/ of this build) from the floors'
# sources and this build's include roots, once the real-mode viewer's bytes
# are made. tildeshow carries the program it makes, as it carries the page
# and the Linux viewer; where no cross compiler is installed it carries
# none, and make --windows says so.
option(TILDESHOW_WINDOWS "Build the Windows viewer make --windows writes (where mingw-w64 is installed)" ON)
set(WINDOWS_VIEWER_CPP ${GENERATED_DIR}/windows_viewer.cpp)
# No viewer: the program carried is an empty file (the assembler includes
# regular files only).
set(WINDOWS_VIEWER_FILE ${GENERATED_DIR}/no_windows_viewer.exe)
file(WRITE ${WINDOWS_VIEWER_FILE} "")
find_program(MINGW_CXX_EXECUTABLE x86_64-w64-mingw32-g++)
if(NOT TILDESHOW_WINDOWS)
  message(STATUS "TILDESHOW_WINDOWS is off: tildeshow is built without its Windows viewer")
elseif(NOT MINGW_CXX_EXECUTABLE)
  message(STATUS "mingw-w64 is not installed: tildeshow is built without its Windows viewer")
else()
  include(ExternalProject)
  add_custom_target(windows_inputs DEPENDS ${VIEWER_CODE_CPP})
  set(WINDOWS_BUILD ${CMAKE_BINARY_DIR}/windows)
  set(WINDOWS_VIEWER_FILE ${WINDOWS_BUILD}/tildeshow-windows-viewer.exe)
  # Run at every build; its own build tool then does only what changed.
  ExternalProject_Add(windows_viewer
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/apps/windows_viewer
    BINARY_DIR ${WINDOWS_BUILD}
    PREFIX ${CMAKE_BINARY_DIR}/windows-stamps
    CONFIGURE_COMMAND ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR> -G ${CMAKE_GENERATOR}
                      -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/apps/windows_viewer/mingw-w64.cmake
                      -DCMAKE_BUILD_TYPE=Release -DTILDESHOW_NATIVE_BUILD=${CMAKE_BINARY_DIR}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR>
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${WINDOWS_VIEWER_FILE}
    DEPENDS windows_inputs)
endif()
configure_file(tools/windows_viewer.cpp.in ${WINDOWS_VIEWER_CPP} @ONLY)
set_source_files_properties(${WINDOWS_VIEWER_CPP} PROPERTIES OBJECT_DEPENDS ${WINDOWS_VIEWER_FILE})
