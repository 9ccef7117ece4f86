tablora_add_fuzzer(xlsx_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/xlsx_fuzz.cpp LIBS tablora_sheet)
