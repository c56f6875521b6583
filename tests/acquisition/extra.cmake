# The shared library's exports of the data path (kept as .sh so the area's *.cpp glob leaves it out).
add_test(NAME AcquisitionExports.DynamicSymbolTable
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/${area}/programs/check_exports.sh $<TARGET_FILE:ZOLT_DataProcess>)
set_tests_properties(AcquisitionExports.DynamicSymbolTable PROPERTIES LABELS ${area})
add_dependencies(${target} ZOLT_DataProcess)

# A recorder process the tests kill (kept as .cc so the area's *.cpp glob leaves it out).
add_executable(acquisition_gzip_recorder ${CMAKE_CURRENT_SOURCE_DIR}/${area}/programs/gzip_recorder_main.cc)
target_link_libraries(acquisition_gzip_recorder PRIVATE ${libs} Threads::Threads)
add_dependencies(${target} acquisition_gzip_recorder)
target_compile_definitions(${target} PRIVATE ZOLT_GZIP_RECORDER="$<TARGET_FILE:acquisition_gzip_recorder>")

# Processes that leave while the control object's tree runs: one calls exit(), one closes the
# library it loaded (kept as .cc so the area's *.cpp glob leaves them out).
add_executable(acquisition_control_exit ${CMAKE_CURRENT_SOURCE_DIR}/${area}/programs/control_exit_main.cc)
target_link_libraries(acquisition_control_exit PRIVATE ${libs} Threads::Threads)
add_executable(acquisition_control_dlclose ${CMAKE_CURRENT_SOURCE_DIR}/${area}/programs/control_dlclose_main.cc)
target_link_libraries(acquisition_control_dlclose PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(${target} acquisition_control_exit acquisition_control_dlclose)
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/${area}/RadarControlExitTest.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  ZOLT_CONTROL_EXIT="$<TARGET_FILE:acquisition_control_exit>"
  ZOLT_CONTROL_DLCLOSE="$<TARGET_FILE:acquisition_control_dlclose>"
  ZOLT_DATAPROCESS_LIBRARY="$<TARGET_FILE:ZOLT_DataProcess>")

# The two USB adapter libraries as simulated sensor modules (C, kept under programs/ so the area's
# *.cpp glob leaves them out), and a first library without its UART read. Each lives in a folder
# of its own under its real file name; tests name the file through the loader's variables.
set(usb_adapter_fake ${CMAKE_CURRENT_SOURCE_DIR}/${area}/programs/usb_adapter_fake.c)
foreach(variant IN ITEMS first second first_no_uart_read)
  add_library(usb_adapter_fake_${variant} SHARED ${usb_adapter_fake})
  target_include_directories(usb_adapter_fake_${variant} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(usb_adapter_fake_${variant} PRIVATE Threads::Threads)
  set_target_properties(usb_adapter_fake_${variant} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/usb_adapter_fakes/${variant})
  add_dependencies(${target} usb_adapter_fake_${variant})
endforeach()
target_compile_definitions(usb_adapter_fake_first PRIVATE FAKE_FIRST_LIBRARY)
target_compile_definitions(usb_adapter_fake_first_no_uart_read PRIVATE FAKE_FIRST_LIBRARY FAKE_NO_UART_READ)
target_compile_definitions(usb_adapter_fake_second PRIVATE FAKE_SECOND_LIBRARY)
set_target_properties(usb_adapter_fake_first usb_adapter_fake_first_no_uart_read PROPERTIES OUTPUT_NAME USB2XXX)
set_target_properties(usb_adapter_fake_second PROPERTIES OUTPUT_NAME USB2UARTSPIIICDLL)
target_compile_definitions(${target} PRIVATE
  ZOLT_FAKE_USB2XXX="$<TARGET_FILE:usb_adapter_fake_first>"
  ZOLT_FAKE_USB2XXX_NO_UART_READ="$<TARGET_FILE:usb_adapter_fake_first_no_uart_read>"
  ZOLT_FAKE_USB2UARTSPIIIC="$<TARGET_FILE:usb_adapter_fake_second>")
