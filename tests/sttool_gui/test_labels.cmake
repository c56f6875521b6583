# Read by ctest after the display tests are discovered: each starts its own virtual X server,
# and servers started at the same moment can pick the same display number, so they take turns.
if(test_sttool_gui_TESTS)
  # One at a time, for seconds each: they start first (COST) so the chain runs beside the rest.
  set_tests_properties(${test_sttool_gui_TESTS} PROPERTIES RESOURCE_LOCK zolt_xvfb
    LABELS "sttool_gui;slow" COST 500)
endif()
