# Fails naming every include in src/ that does not start with a floor's
# folder. The include roots stop an include of a floor above, but a compiler
# also looks beside the including file: "loop/view_loop.h" from src/viewer/
# or "../loop/view_loop.h" from src/viewer/screen/ would slip past them.
# Usage: cmake -DSOURCE_DIR=... -DFLOORS="platform;image;..." -P check_floor_includes.cmake
list(JOIN FLOORS "|" floors)
file(GLOB_RECURSE files "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp")
set(faults 0)
foreach(file IN LISTS files)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" path "${line}")
    if(NOT path MATCHES "^(${floors})/" OR path MATCHES "(^|/)\\.\\.?/")
      file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
      message("${name}: \"${path}\" names no floor folder")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) in src/ bypass the floors' include roots")
endif()
