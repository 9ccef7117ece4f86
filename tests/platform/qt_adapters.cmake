if(TARGET tablora_platform_qt)
  tablora_add_test(qt_adapter_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/qt_adapters_test.cpp ${CMAKE_CURRENT_LIST_DIR}/qt_cursor_file_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt_instance_channel_test.cpp
    LIBS tablora_platform_qt tablora_engines LABELS xvfb)
endif()
