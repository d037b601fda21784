# The tests: what they build, and every ctest test. Only here (and in
# test_machine.cmake, for unicorn) are the tests' own dependencies looked
# for (GoogleTest, unicorn, NASM's test programs, DOSBox, node, lintian):
# -DTILDESHOW_TESTS=OFF builds the program without any of them.
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

# The fuzzers' checks as a library, without their libFuzzer entry points:
# the regression tests run them on the inputs the fuzzers found.
file(GLOB FUZZ_CHECK_SOURCES CONFIGURE_DEPENDS fuzz/fuzz_*.cpp)
add_library(tildeshow_fuzz_checks STATIC ${FUZZ_CHECK_SOURCES})
target_include_directories(tildeshow_fuzz_checks PUBLIC fuzz)
target_compile_definitions(tildeshow_fuzz_checks PRIVATE TILDESHOW_FUZZ_CHECKS)
target_link_libraries(tildeshow_fuzz_checks PRIVATE tildeshow_test_checks tildeshow_viewer_loop
  tildeshow_term tildeshow_authoring tildeshow_image)
target_compile_options(tildeshow_fuzz_checks PRIVATE ${TILDESHOW_WARNINGS})

# The test-support library: the scenario harness, its keys and its
# differential comparison with the real-mode viewer, the whole-screen
# comparison, what a write left at a path.
file(GLOB SUPPORT_SOURCES CONFIGURE_DEPENDS tests/support/*.cpp)
list(REMOVE_ITEM SUPPORT_SOURCES ${CMAKE_SOURCE_DIR}/tests/support/test_host.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/frames.cpp ${CMAKE_SOURCE_DIR}/tests/support/invariants.cpp)
add_library(tildeshow_test_support STATIC ${SUPPORT_SOURCES})
target_link_libraries(tildeshow_test_support
  PUBLIC tildeshow_test_checks tildeshow_viewer tildeshow_platform tildeshow_host GTest::gtest
  PRIVATE tildeshow_viewer_loop tildeshow_test_machine)
target_compile_options(tildeshow_test_support PRIVATE ${TILDESHOW_WARNINGS})

# One test binary per module folder, so that one module's tests build and
# run on their own. The folders mirror src/ (and pc8086/ tests the machine
# of tests/machine): a folder's binary links the floor of the same name, and
# those listed for it here.
set(TESTS_OF_viewer_markup tildeshow_viewer_output tildeshow_viewer_screen)
set(TESTS_OF_viewer_screen tildeshow_viewer_output tildeshow_viewer_markup)
set(TESTS_OF_property tildeshow_viewer_loop tildeshow_term)
set(TESTS_OF_fuzz_regressions tildeshow_fuzz_checks)
set(TESTS_OF_pc8086 tildeshow_test_machine tildeshow_host)
set(TESTS_OF_authoring tildeshow_viewer_prompts)
# The folders whose tests run the viewer in scenarios: their tests carry
# the label "scenario" (ctest -L scenario), and their binaries run again
# with the image's own 8086 viewer beside every scenario (the label
# "differential"). Each module's label is given here, as its links are.
foreach(module platform authoring viewer_output viewer_prompts viewer_autoscroll
               viewer_actions viewer_loop host property fuzz_regressions pc8086)
  set(LABEL_OF_${module} scenario)
endforeach()
foreach(folder platform image authoring viewer viewer/output viewer/screen viewer/markup
               viewer/prompts viewer/autoscroll viewer/actions viewer/loop host term wincon web
               property fuzz_regressions pc8086)
  string(REPLACE "/" "_" module ${folder})
  file(GLOB MODULE_TESTS CONFIGURE_DEPENDS tests/${folder}/*.cpp)
  if(MODULE_TESTS)
    add_executable(${module}_tests ${MODULE_TESTS})
    target_link_libraries(${module}_tests PRIVATE tildeshow_test_support GTest::gtest_main
      ${TESTS_OF_${module}})
    if(TARGET tildeshow_${module})
      target_link_libraries(${module}_tests PRIVATE tildeshow_${module})
    endif()
    target_compile_options(${module}_tests PRIVATE ${TILDESHOW_WARNINGS})
    set(label ${LABEL_OF_${module}})
    if(NOT label)
      set(label unit)
    endif()
    gtest_discover_tests(${module}_tests DISCOVERY_TIMEOUT 30
      PROPERTIES LABELS ${label} ENVIRONMENT "TILDESHOW_BINARY=$<TARGET_FILE:tildeshow>")
    add_dependencies(${module}_tests tildeshow)
    # In four shards (gtest's own sharding), so that long suites run side by
    # side. The slowest shard (one of the property tests') takes about 45 s
    # with the differential shards run six at a time; the time-out is ten
    # times that.
    if(label STREQUAL "scenario")
      foreach(shard 0 1 2 3)
        add_test(NAME differential.${module}.${shard} COMMAND ${module}_tests)
        set_tests_properties(differential.${module}.${shard} PROPERTIES LABELS differential
          TIMEOUT 450 ENVIRONMENT
          "TILDESHOW_REALMODE=1;TILDESHOW_PROPERTY_CASES=40;GTEST_TOTAL_SHARDS=4;GTEST_SHARD_INDEX=${shard};TILDESHOW_BINARY=$<TARGET_FILE:tildeshow>")
      endforeach()
    endif()
  endif()
endforeach()

# Small programs of our own for the 8086 machine's tests.
file(GLOB PC8086_TEST_PROGRAMS CONFIGURE_DEPENDS tests/pc8086/*.asm)
set(programs)
foreach(source ${PC8086_TEST_PROGRAMS})
  get_filename_component(name ${source} NAME_WE)
  nasm_program(${GENERATED_DIR}/tests/pc8086/${name}.bin ${source})
  list(APPEND programs ${GENERATED_DIR}/tests/pc8086/${name}.bin)
endforeach()
add_custom_target(pc8086_test_programs DEPENDS ${programs})
add_dependencies(pc8086_tests pc8086_test_programs)
target_compile_definitions(pc8086_tests PRIVATE
  TILDESHOW_TEST_PROGRAMS="${GENERATED_DIR}/tests/pc8086")

# The real-mode viewer's region check, on a small program that fits and on
# one 5 bytes over.
foreach(case fits overflows)
  add_test(NAME realmode.region_check_${case}
    COMMAND viewer_code ${NASM_EXECUTABLE} ${GENERATED_DIR}/realmode
            ${CMAKE_SOURCE_DIR}/tests/realmode/regions/${case}.asm
            ${GENERATED_DIR}/tests/regions/${case}.cpp)
endforeach()
set_tests_properties(realmode.region_check_fits PROPERTIES
  PASS_REGULAR_EXPRESSION "viewer code 0x02EC-0x0F4F: 1658 used, 1514 free")
set_tests_properties(realmode.region_check_overflows PROPERTIES
  PASS_REGULAR_EXPRESSION "viewer code region 0x02EC-0x0F4F over by 5 bytes")

# realmode/layout.inc.sample is a copy of the generated include for
# readers, kept current.
add_test(NAME realmode.layout_sample_is_current
  COMMAND ${CMAKE_COMMAND} -DSAMPLE=${CMAKE_SOURCE_DIR}/realmode/layout.inc.sample
          -DMADE=${LAYOUT_INC} -P ${CMAKE_SOURCE_DIR}/tools/check_layout_sample.cmake)

get_property(floor_folders GLOBAL PROPERTY TILDESHOW_FLOOR_FOLDERS)
list(REMOVE_DUPLICATES floor_folders)
add_test(NAME floors.includes_name_their_floor
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} "-DFLOORS=${floor_folders}"
          -P ${CMAKE_SOURCE_DIR}/tools/check_floor_includes.cmake)

# The start's code order names only functions tildeshow has: a function
# renamed or removed since the file was made would fall out of the start's
# pages unseen (the file is made again by scripts/code_order.py).
if(TILDESHOW_LLD)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME tildeshow.code_order_names_its_functions
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/code_order.py --check
            $<TARGET_FILE:tildeshow> ${CODE_ORDER})
  set_tests_properties(tildeshow.code_order_names_its_functions PROPERTIES SKIP_RETURN_CODE 77)
endif()

if(TARGET authoring_tests)
  target_link_libraries(authoring_tests PRIVATE PkgConfig::MD4C)
  # The CommonMark test suite's examples, from a Debian package, once per build folder.
  set(COMMONMARK_DIR ${CMAKE_BINARY_DIR}/commonmark-examples)
  set(COMMONMARK_EXAMPLES ${COMMONMARK_DIR}/examples.txt)
  add_custom_command(
    OUTPUT ${COMMONMARK_EXAMPLES}
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/commonmark_examples ${COMMONMARK_DIR}
    DEPENDS scripts/commonmark_examples
    COMMENT "Writing the CommonMark examples")
  add_custom_target(commonmark_examples DEPENDS ${COMMONMARK_EXAMPLES})
  add_dependencies(authoring_tests commonmark_examples)
  target_compile_definitions(authoring_tests PRIVATE
    TILDESHOW_COMMONMARK_EXAMPLES="${COMMONMARK_EXAMPLES}")
endif()

# The .deb, built and unpacked into a scratch folder and checked by
# lintian; the installed binary and man page are run from there.
find_program(DPKG_DEB_EXECUTABLE dpkg-deb)
if(DPKG_DEB_EXECUTABLE)
  add_test(NAME install.deb_package
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/deb_package_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(install.deb_package PROPERTIES TIMEOUT 300 LABELS install)
endif()

# The C++ viewer's screen after keys, for a tmux pane to be compared with:
# the terminal's tests' and the Windows viewer's.
add_executable(pane_reference tests/windows/pane_reference.cpp)
target_link_libraries(pane_reference PRIVATE tildeshow_test_support)
target_compile_options(pane_reference PRIVATE ${TILDESHOW_WARNINGS})

# Real-terminal tests: the built binary in tmux at 80x25.
file(GLOB E2E_TESTS CONFIGURE_DEPENDS tests/e2e/test_*.sh)
foreach(script ${E2E_TESTS})
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME e2e.${name} COMMAND bash ${script} $<TARGET_FILE:tildeshow>)
  set_tests_properties(e2e.${name} PROPERTIES TIMEOUT 120 LABELS e2e ENVIRONMENT
    "TILDESHOW_E2E_LIB=${CMAKE_SOURCE_DIR}/tests/e2e/lib.sh;PANE_REFERENCE=$<TARGET_FILE:pane_reference>")
endforeach()

# Windows tests: files made with make --windows, their Windows viewer run
# under wine in tmux and compared with the C++ viewer (pane_reference) and
# the terminal viewer, one wine prefix booted per run in the build folder
# (the fixture windows.prefix). They skip (77) where wine is missing, and
# are left out with the Windows viewer.
if(TARGET windows_viewer)
  set(WINE_PREFIX ${CMAKE_BINARY_DIR}/tests/windows/prefix)
  add_test(NAME windows.prefix
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/wine_prefix.sh boot ${WINE_PREFIX})
  add_test(NAME windows.prefix_stop
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/wine_prefix.sh stop ${WINE_PREFIX})
  set_tests_properties(windows.prefix PROPERTIES FIXTURES_SETUP wine LABELS windows TIMEOUT 240
    SKIP_RETURN_CODE 77)
  set_tests_properties(windows.prefix_stop PROPERTIES FIXTURES_CLEANUP wine LABELS windows
    SKIP_RETURN_CODE 77)
  file(GLOB WINDOWS_TESTS CONFIGURE_DEPENDS tests/windows/test_*.sh)
  foreach(script ${WINDOWS_TESTS})
    get_filename_component(name ${script} NAME_WE)
    add_test(NAME windows.${name} COMMAND bash ${script} $<TARGET_FILE:tildeshow>)
    set_tests_properties(windows.${name} PROPERTIES TIMEOUT 180 LABELS windows
      SKIP_RETURN_CODE 77 FIXTURES_REQUIRED wine ENVIRONMENT
      "TILDESHOW_E2E_LIB=${CMAKE_SOURCE_DIR}/tests/e2e/lib.sh;WINEPREFIX=${WINE_PREFIX};PANE_REFERENCE=$<TARGET_FILE:pane_reference>")
  endforeach()
endif()

# Browser tests: the page in headless Chromium and Firefox, driven by
# puppeteer-core (installed into the build by `scripts/bootstrap browser
# DIR`), compared with the C++ viewer run by browser_reference. They skip
# (77) where a browser or puppeteer-core is missing, and are left out with
# the page.
if(TARGET web_page)
  add_executable(browser_reference tests/browser/browser_reference.cpp)
  target_link_libraries(browser_reference PRIVATE tildeshow_viewer_loop tildeshow_web)
  target_compile_options(browser_reference PRIVATE ${TILDESHOW_WARNINGS})
  find_program(NODE_EXECUTABLE node)
  if(NODE_EXECUTABLE)
    foreach(engine chromium firefox)
      foreach(group keys screen page)
        add_test(NAME browser.${engine}.${group}
          COMMAND ${NODE_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/browser/browser_test.mjs ${engine} ${group})
        set_tests_properties(browser.${engine}.${group} PROPERTIES LABELS browser TIMEOUT 180
          SKIP_RETURN_CODE 77 ENVIRONMENT
          "TILDESHOW=$<TARGET_FILE:tildeshow>;BROWSER_REFERENCE=$<TARGET_FILE:browser_reference>;VGA_FONT=${VGA_FONT_BIN};NODE_MODULES=${CMAKE_BINARY_DIR}/browser/node_modules;WORK=${CMAKE_BINARY_DIR}/tests/browser/${engine}.${group}")
      endforeach()
    endforeach()
  endif()
endif()

# DOSBox tests: document images run in DOSBox, headless, with keys typed
# ahead by a small program of ours; their screens, files and commands are
# compared with the C++ viewer's after the same keys.
find_program(DOSBOX_EXECUTABLE dosbox)
if(DOSBOX_EXECUTABLE)
  set(DOSBOX_PROGRAMS_DIR ${CMAKE_BINARY_DIR}/tests/dosbox)
  set(dosbox_programs)
  foreach(name keys dump frames showkeys setvideo eatmem memfree)
    string(TOUPPER ${name} upper)
    add_custom_command(
      OUTPUT ${DOSBOX_PROGRAMS_DIR}/${upper}.COM
      COMMAND ${CMAKE_COMMAND} -E make_directory ${DOSBOX_PROGRAMS_DIR}
      COMMAND ${NASM_EXECUTABLE} -f bin -w+error -o ${DOSBOX_PROGRAMS_DIR}/${upper}.COM
              ${CMAKE_SOURCE_DIR}/tests/dosbox/${name}.asm
      DEPENDS tests/dosbox/${name}.asm
      COMMENT "Assembling tests/dosbox/${name}.asm")
    list(APPEND dosbox_programs ${DOSBOX_PROGRAMS_DIR}/${upper}.COM)
  endforeach()
  add_executable(dosbox_reference tests/dosbox/dosbox_reference.cpp ${dosbox_programs})
  target_link_libraries(dosbox_reference PRIVATE tildeshow_test_support)
  target_compile_options(dosbox_reference PRIVATE ${TILDESHOW_WARNINGS})
  add_dependencies(dosbox_reference tildeshow)
  foreach(case keys quit colours direct monochrome every_byte search label goto presentation
               write command no_comspec slide_show full_size page_one command_mode7
               command_40_columns low_memory windows book book_memory)
    add_test(NAME dosbox.${case}
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/dosbox/dosbox_test.sh ${case}
              $<TARGET_FILE:tildeshow> $<TARGET_FILE:dosbox_reference> ${DOSBOX_PROGRAMS_DIR})
    set_tests_properties(dosbox.${case} PROPERTIES TIMEOUT 90 LABELS dosbox SKIP_RETURN_CODE 77
      ENVIRONMENT "DOSBOX=${DOSBOX_EXECUTABLE}")
  endforeach()
else()
  message(WARNING "dosbox is not installed: the DOSBox tests are left out")
endif()
