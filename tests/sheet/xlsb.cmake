tablora_add_test(sheet_xlsb_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/xlsb_test.cpp ${CMAKE_CURRENT_LIST_DIR}/xlsx_test_support.cpp
  LIBS tablora_sheet ZLIB::ZLIB)
target_include_directories(sheet_xlsb_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
