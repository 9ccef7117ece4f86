tablora_add_fuzzer(xls_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/xls_fuzz.cpp LIBS tablora_sheet)
