# The shared library's exports of the data path (kept as .sh so the area's *.cpp glob leaves it out).
add_test(NAME AcquisitionExports.DynamicSymbolTable
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/${area}/programs/check_exports.sh $<TARGET_FILE:ZOLT_DataProcess>)
set_tests_properties(AcquisitionExports.DynamicSymbolTable PROPERTIES LABELS ${area})
add_dependencies(${target} ZOLT_DataProcess)
