# What the tests and the fuzzers share, free of any test framework: the test
# host (scripted keys on a simulated clock, files in memory, the call log),
# the screen's cells and rows, and the invariants every key read must find.
set(TEST_CHECK_SOURCES tests/support/test_host.cpp tests/support/frames.cpp
  tests/support/invariants.cpp)
add_library(tildeshow_test_checks STATIC ${TEST_CHECK_SOURCES})
target_include_directories(tildeshow_test_checks PUBLIC tests)
target_link_libraries(tildeshow_test_checks PUBLIC tildeshow_viewer tildeshow_image tildeshow_platform)
target_compile_options(tildeshow_test_checks PRIVATE ${TILDESHOW_WARNINGS})
