# The shared library's exports of the data path (kept as .sh so the area's *.cpp glob leaves it out).
add_test(NAME AcquisitionExports.DynamicSymbolTable
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/${area}/programs/check_exports.sh $<TARGET_FILE:ZOLT_DataProcess>)
set_tests_properties(AcquisitionExports.DynamicSymbolTable PROPERTIES LABELS ${area})
add_dependencies(${target} ZOLT_DataProcess)

# A recorder process the tests kill (kept as .cc so the area's *.cpp glob leaves it out).
add_executable(acquisition_gzip_recorder ${CMAKE_CURRENT_SOURCE_DIR}/${area}/programs/gzip_recorder_main.cc)
target_link_libraries(acquisition_gzip_recorder PRIVATE ${libs} Threads::Threads)
add_dependencies(${target} acquisition_gzip_recorder)
zolt_test_path(ZOLT_GZIP_RECORDER $<TARGET_FILE:acquisition_gzip_recorder>)

# The simulated adapter libraries.
include(${PROJECT_SOURCE_DIR}/tests/support/usb_adapter_fakes.cmake)
zolt_add_usb_adapter_fakes()
zolt_use_usb_adapter_fakes(${target})

# Allocations that fail on the tests' word (replies longer than the host has memory for).
include(${PROJECT_SOURCE_DIR}/tests/support/failing_malloc.cmake)
zolt_use_failing_malloc(${target})
