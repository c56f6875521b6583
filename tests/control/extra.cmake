# Processes that leave while the control object's tree runs: one calls exit(), one closes the
# library it loaded (kept as .cc so the area's *.cpp glob leaves them out).
add_executable(control_exit ${CMAKE_CURRENT_SOURCE_DIR}/${area}/programs/control_exit_main.cc)
target_link_libraries(control_exit PRIVATE ${libs} Threads::Threads)
add_executable(control_dlclose ${CMAKE_CURRENT_SOURCE_DIR}/${area}/programs/control_dlclose_main.cc)
target_link_libraries(control_dlclose PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(${target} control_exit control_dlclose ZOLT_DataProcess)
zolt_test_path(ZOLT_CONTROL_EXIT $<TARGET_FILE:control_exit>)
zolt_test_path(ZOLT_CONTROL_DLCLOSE $<TARGET_FILE:control_dlclose>)
zolt_test_path(ZOLT_DATAPROCESS_LIBRARY $<TARGET_FILE:ZOLT_DataProcess>)

# The simulated adapter libraries.
include(${PROJECT_SOURCE_DIR}/tests/support/usb_adapter_fakes.cmake)
zolt_add_usb_adapter_fakes()
zolt_use_usb_adapter_fakes(${target})

# Allocations that fail on the tests' word (planes the host has no memory for).
include(${PROJECT_SOURCE_DIR}/tests/support/failing_malloc.cmake)
zolt_use_failing_malloc(${target})
