# Host programs that drive the control object from the installed copy as hosts do: two threads
# racing Start and Stop (1000 races over a replay), and a host that returns from main while a
# replay runs, its listeners in static objects (10 runs). Seconds by nature: "slow", started first.
add_test(NAME install.control_race_host
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check_control_race_host.sh
    ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/race-scratch "${consumer_flags}")
set_tests_properties(install.control_race_host PROPERTIES TIMEOUT 900 LABELS "install;slow" COST 1000)

add_test(NAME install.exit_host
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check_exit_host.sh
    ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/exit-scratch "${consumer_flags}")
set_tests_properties(install.exit_host PROPERTIES TIMEOUT 900 LABELS "install;slow" COST 1000)
