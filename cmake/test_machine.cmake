# The 8086 PC the differential tests run each image's own viewer on, and
# the benchmarks time it on (tests/machine): unicorn's CPU counted on an
# 8088's clock, its BIOS and DOS calls served by a PcMachine.
pkg_check_modules(UNICORN REQUIRED IMPORTED_TARGET unicorn)
file(GLOB MACHINE_SOURCES CONFIGURE_DEPENDS tests/machine/*.cpp)
add_library(tildeshow_test_machine STATIC ${MACHINE_SOURCES})
target_include_directories(tildeshow_test_machine PUBLIC tests)
target_link_libraries(tildeshow_test_machine PUBLIC tildeshow_platform PRIVATE PkgConfig::UNICORN)
target_compile_options(tildeshow_test_machine PRIVATE ${TILDESHOW_WARNINGS})
