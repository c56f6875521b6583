# The codec tests build PNG headers with a real CRC.
target_link_libraries(${target} PRIVATE ZLIB::ZLIB)
# Pictures as resources of the test program: a neutral and a German (1031) entry of one id.
zolt_add_resources(${target}
  PNG 101 0 ${CMAKE_CURRENT_SOURCE_DIR}/sttool/fuzz/corpus/image_loader_fuzz/rgba.png
  PNG 101 1031 ${CMAKE_CURRENT_SOURCE_DIR}/sttool/fuzz/corpus/image_loader_fuzz/l.png
  PNG 65535 0 ${CMAKE_CURRENT_SOURCE_DIR}/sttool/fuzz/corpus/image_loader_fuzz/rgb.bmp)
# The export test reads the program's dynamic symbols; the settings test runs a copy of it.
add_dependencies(${target} ZOLT_ZyphK207_STTool)
zolt_test_path(ZOLT_STTOOL_PROGRAM $<TARGET_FILE:ZOLT_ZyphK207_STTool>)
# The about library finds the window functions it calls in the test program.
set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
target_link_libraries(${target} PRIVATE ZOLT_DlgResource)
# The demo without a display: it must end within a minute with a screenshot, the tool closed
# by its SIGTERM, and both logs whole (the checker reads them against what the sensor sent).
set(zolt_demo_dir ${CMAKE_CURRENT_BINARY_DIR}/sttool-demo)
add_test(NAME sttool.demo_headless
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY STTOOL_DEMO_DIR=${zolt_demo_dir}
    bash -c "set -o pipefail; bash \"$0\" \"$1\" CHS | tee \"$2.out\" && /usr/bin/python3 \"$3\" \"$2\" \"$2.out\""
    ${PROJECT_SOURCE_DIR}/scripts/sttool-demo.sh ${CMAKE_BINARY_DIR} ${zolt_demo_dir}
    ${CMAKE_CURRENT_SOURCE_DIR}/sttool/demo_logs_check.py)
# Its virtual X server takes its turn with those of the display tests (xvfb-run -a can pick a
# display number that another server is just taking).
set_tests_properties(sttool.demo_headless PROPERTIES LABELS "sttool;slow" COST 1000 TIMEOUT 120
  RESOURCE_LOCK zolt_xvfb ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
