# Allocations that fail on the tests' word (caches that cannot grow).
include(${PROJECT_SOURCE_DIR}/tests/support/failing_malloc.cmake)
zolt_use_failing_malloc(${target})

# Both decoder fuzz scripts from an empty build folder: they configure the libFuzzer tree of
# their own and plan the harness targets (a configure of the whole project, so "slow").
find_program(ZOLT_FUZZ_CLANGXX clang++)
if(ZOLT_FUZZ_CLANGXX)
  add_test(NAME filters.fuzz_scripts_from_empty_folder
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/filters/fuzz/check_scripts_from_empty_folder.sh
      ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/fuzz-scripts-scratch)
  set_tests_properties(filters.fuzz_scripts_from_empty_folder PROPERTIES
    LABELS "filters;slow" TIMEOUT 600 COST 500)
endif()
