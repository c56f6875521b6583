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
