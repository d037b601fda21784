# How every target of the project is compiled and linked.

if(TILDESHOW_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# The kernel maps an executable's pages around each page a program touches,
# so the few functions a start runs, were they scattered through the code,
# would bring most of it into memory. Where lld is there, tildeshow is
# linked by it with every function and every table in a section of its own,
# those a viewing start runs and reads placed together in the order of
# apps/tildeshow/code_order.txt (cmake/programs.cmake; made by
# scripts/code_order.py from a run, a name it lacks is only placed
# elsewhere). The sanitizer build keeps the usual link.
include(CheckLinkerFlag)
if(NOT TILDESHOW_SANITIZE)
  check_linker_flag(CXX -fuse-ld=lld TILDESHOW_LLD)
endif()
if(TILDESHOW_LLD)
  add_compile_options(-ffunction-sections -fdata-sections)
endif()

# Warnings are errors in project code only (not in third-party headers).
set(TILDESHOW_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Werror)
# g++ 12 at -O2 reports bounds faults inside libstdc++'s own copies that are
# not there (a known false positive); they stay warnings, not errors.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND TILDESHOW_WARNINGS -Wno-error=array-bounds -Wno-error=stringop-overflow -Wno-error=restrict)
endif()
