tablora_add_test(formula_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/formula_functions_test.cpp LIBS tablora_sheet)
