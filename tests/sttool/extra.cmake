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
# The demo without a display: it must end within a minute with a screenshot and both logs.
add_test(NAME sttool.demo_headless
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY STTOOL_DEMO_DIR=${CMAKE_CURRENT_BINARY_DIR}/sttool-demo
    bash ${PROJECT_SOURCE_DIR}/scripts/sttool-demo.sh ${CMAKE_BINARY_DIR} CHS)
set_tests_properties(sttool.demo_headless PROPERTIES LABELS "sttool;slow" COST 1000 TIMEOUT 60
  PASS_REGULAR_EXPRESSION "Screenshot: .*Distance_Report_.*RadarData_"
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
