# Host programs that drive the control object from the installed copy as hosts do: two threads
# racing Start and Stop (1000 races over a replay). Seconds by nature: "slow", started first.
add_test(NAME install.control_race_host
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check_control_race_host.sh
    ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/race-scratch "${consumer_flags}")
set_tests_properties(install.control_race_host PROPERTIES TIMEOUT 900 LABELS "install;slow" COST 1000)
