# Allocations that fail on the tests' word (caches that cannot grow).
include(${PROJECT_SOURCE_DIR}/tests/support/failing_malloc.cmake)
zolt_use_failing_malloc(${target})

# Every fuzz script from an empty build folder: the first configures the libFuzzer tree, each
# plans its harness targets, and one harness of the common library is built and run for real (a
# configure of the whole project and, on a cold compiler cache, the common library compiled with
# clang: "slow").
find_program(ZOLT_FUZZ_CLANGXX clang++)
if(ZOLT_FUZZ_CLANGXX)
  add_test(NAME filters.fuzz_scripts_from_empty_folder
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/filters/fuzz/check_scripts_from_empty_folder.sh
      ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/fuzz-scripts-scratch)
  set_tests_properties(filters.fuzz_scripts_from_empty_folder PROPERTIES
    LABELS "filters;slow" TIMEOUT 600 COST 500)
endif()
