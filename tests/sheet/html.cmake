tablora_add_test(range_html_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/html_test.cpp LIBS tablora_sheet)
