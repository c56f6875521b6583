# The two USB adapter libraries as simulated sensor modules (usb_adapter_fake.c), and a first
# library without its UART read, for the tests and the benchmarks alike. Each lives in a folder of
# its own under its real file name; users name the file through the loader's variables.
function(zolt_add_usb_adapter_fakes)
  if(TARGET usb_adapter_fake_first)
    return()
  endif()
  foreach(variant IN ITEMS first second first_no_uart_read)
    add_library(usb_adapter_fake_${variant} SHARED ${PROJECT_SOURCE_DIR}/tests/support/usb_adapter_fake.c)
    target_include_directories(usb_adapter_fake_${variant} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(usb_adapter_fake_${variant} PRIVATE Threads::Threads)
    set_target_properties(usb_adapter_fake_${variant} PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/usb_adapter_fakes/${variant})
  endforeach()
  target_compile_definitions(usb_adapter_fake_first PRIVATE FAKE_FIRST_LIBRARY)
  target_compile_definitions(usb_adapter_fake_first_no_uart_read PRIVATE FAKE_FIRST_LIBRARY FAKE_NO_UART_READ)
  target_compile_definitions(usb_adapter_fake_second PRIVATE FAKE_SECOND_LIBRARY)
  set_target_properties(usb_adapter_fake_first usb_adapter_fake_first_no_uart_read PROPERTIES OUTPUT_NAME USB2XXX)
  set_target_properties(usb_adapter_fake_second PROPERTIES OUTPUT_NAME USB2UARTSPIIICDLL)
endfunction()

# The fakes are built before target, which finds them through the test paths file.
function(zolt_use_usb_adapter_fakes target)
  add_dependencies(${target} usb_adapter_fake_first usb_adapter_fake_second usb_adapter_fake_first_no_uart_read)
  get_property(entries GLOBAL PROPERTY ZOLT_TEST_PATHS)
  if(NOT entries MATCHES "ZOLT_FAKE_USB2XXX=")
    zolt_test_path(ZOLT_FAKE_USB2XXX $<TARGET_FILE:usb_adapter_fake_first>)
    zolt_test_path(ZOLT_FAKE_USB2XXX_NO_UART_READ $<TARGET_FILE:usb_adapter_fake_first_no_uart_read>)
    zolt_test_path(ZOLT_FAKE_USB2UARTSPIIIC $<TARGET_FILE:usb_adapter_fake_second>)
  endif()
endfunction()
