tablora_add_fuzzer(xlsb_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/xlsb_fuzz.cpp LIBS tablora_sheet ZLIB::ZLIB)
target_include_directories(xlsb_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/tests/sheet)
