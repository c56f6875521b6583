# The platform layer as the shipped libraries see it: checks of the built shared libraries and of
# the boundary and floor scripts. The .cc files stay out of the area's static test program.
set(platform_dir ${CMAKE_CURRENT_SOURCE_DIR}/${area})

# A ZOLT_DataProcess built from its own objects and link line, plus two readers of the
# process-wide services; a program linked against it and ZOLT_Common.so (no static library).
add_library(zolt_dataprocess_probe SHARED ${platform_dir}/DataProcessProbe.cc $<TARGET_OBJECTS:ZOLT_DataProcess_objects>)
target_link_libraries(zolt_dataprocess_probe PRIVATE $<TARGET_PROPERTY:ZOLT_DataProcess,LINK_LIBRARIES>)
target_link_options(zolt_dataprocess_probe PRIVATE -Wl,--no-undefined)
add_executable(test_platform_shared ${platform_dir}/ProcessWideStateTest.cc)
target_link_libraries(test_platform_shared PRIVATE zolt_dataprocess_probe ZOLT_Common GTest::gtest_main Threads::Threads)
gtest_discover_tests(test_platform_shared DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 300 LABELS ${area})

# No platform symbol in either dynamic table; the process-wide services once, in ZOLT_Common.
add_test(NAME platform.exports
  COMMAND bash ${platform_dir}/check_exports.sh $<TARGET_FILE:ZOLT_Common> $<TARGET_FILE:ZOLT_DataProcess>
    $<TARGET_FILE:ZOLT_Platform> "$<FILTER:$<TARGET_OBJECTS:ZOLT_Common_objects>,INCLUDE,/process_wide/>"
  COMMAND_EXPAND_LISTS)
set_tests_properties(platform.exports PROPERTIES LABELS ${area} TIMEOUT 120)

# The boundary script on this tree, and on a scratch tree with planted OS headers.
add_test(NAME platform.boundary
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check_platform_boundary.sh ${PROJECT_SOURCE_DIR})
add_test(NAME platform.boundary_script
  COMMAND bash ${platform_dir}/check_platform_boundary_test.sh ${PROJECT_SOURCE_DIR}/scripts/check_platform_boundary.sh)
set_tests_properties(platform.boundary platform.boundary_script PROPERTIES LABELS ${area} TIMEOUT 120)

# The floor script of dataprocess/ on this tree, and on a private copy with planted includes
# from higher floors.
add_test(NAME dataprocess.floors
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check_dataprocess_floors.sh ${PROJECT_SOURCE_DIR})
add_test(NAME dataprocess.floors_script
  COMMAND bash ${platform_dir}/check_dataprocess_floors_test.sh ${PROJECT_SOURCE_DIR}/scripts/check_dataprocess_floors.sh
    ${PROJECT_SOURCE_DIR})
set_tests_properties(dataprocess.floors dataprocess.floors_script PROPERTIES LABELS ${area} TIMEOUT 120)
