tablora_add_test(numfmt_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/numfmt_test.cpp LIBS tablora_sheet)
tablora_add_test(locale_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/locale_test.cpp LIBS tablora_sheet)
