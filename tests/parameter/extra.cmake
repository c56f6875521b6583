# Programs beside test_parameter (kept as .cc/.sh so the area's *.cpp glob leaves them out):
# the record's static order in both link orders, and the shared library's exports.
set(record_unit ${PROJECT_SOURCE_DIR}/dataprocess/parameter/RadarParameterGlobal.cpp)
set(caller_unit ${CMAKE_CURRENT_SOURCE_DIR}/${area}/programs/static_order_main.cc)
foreach(order caller_first record_first)
  if(order STREQUAL "caller_first")
    set(units ${caller_unit} ${record_unit})
  else()
    set(units ${record_unit} ${caller_unit})
  endif()
  add_executable(parameter_static_order_${order} ${units})
  target_link_libraries(parameter_static_order_${order} PRIVATE ${libs} Threads::Threads)
  add_test(NAME RadarParameterStaticOrder.LinkOrder_${order} COMMAND parameter_static_order_${order})
  set_tests_properties(RadarParameterStaticOrder.LinkOrder_${order} PROPERTIES LABELS ${area})
endforeach()

add_executable(parameter_dlsym_check ${CMAKE_CURRENT_SOURCE_DIR}/${area}/programs/dlsym_check.cc)
target_link_libraries(parameter_dlsym_check PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(parameter_dlsym_check ZOLT_DataProcess)
add_test(NAME RadarParameterExports.DlsymFindsPlainNames
  COMMAND parameter_dlsym_check $<TARGET_FILE:ZOLT_DataProcess>)
add_test(NAME RadarParameterExports.DynamicSymbolTable
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/${area}/programs/check_exports.sh $<TARGET_FILE:ZOLT_DataProcess>)
set_tests_properties(RadarParameterExports.DlsymFindsPlainNames RadarParameterExports.DynamicSymbolTable
  PROPERTIES LABELS ${area})

# The key table's rows are checked against their fields at compile time: a correct row compiles,
# a row whose element type, capacity or kind does not fit its field does not.
set(key_row_cases
  "0|RowsOfTheTableCompile|"
  "1|WrongElementTypeDoesNotCompile|the element type is not the field's"
  "2|WrongCapacityDoesNotCompile|the capacity is not the field's"
  "3|DecimalKeyOnDoubleFieldDoesNotCompile|tagRADAR_CONFIG_FIELD<double>"
  "4|RealKeyOnIntFieldDoesNotCompile|tagRADAR_CONFIG_FIELD<int>"
  "5|TextKeyOnIntArrayDoesNotCompile|no matching function")
foreach(entry IN LISTS key_row_cases)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 number)
  list(GET parts 1 name)
  list(GET parts 2 expect)
  set(expect_arg "")
  if(NOT expect STREQUAL "")
    set(expect_arg "-DEXPECT=${expect}")
  endif()
  add_test(NAME RadarConfigKeyRows.${name}
    COMMAND ${CMAKE_COMMAND} -DCXX=${CMAKE_CXX_COMPILER} -DCASE=${number} ${expect_arg}
      "-DINCLUDES=${PROJECT_SOURCE_DIR};${ZOLT_GENERATED_INCLUDE_DIR}"
      -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/${area}/programs/key_row_check.cc
      -P ${CMAKE_CURRENT_SOURCE_DIR}/${area}/programs/check_compile_fails.cmake)
  set_tests_properties(RadarConfigKeyRows.${name} PROPERTIES LABELS ${area})
endforeach()
