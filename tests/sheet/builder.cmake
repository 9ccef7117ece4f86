tablora_add_test(sheet_builder_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/builder_test.cpp LIBS tablora_sheet)
