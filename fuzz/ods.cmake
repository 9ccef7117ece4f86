# OpenDocument spreadsheets, delimited text and the engine's own range format.
tablora_add_fuzzer(ods_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/ods_fuzz.cpp LIBS tablora_document)
tablora_add_fuzzer(csv_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/csv_fuzz.cpp LIBS tablora_sheet)
tablora_add_fuzzer(range_codec_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/range_codec_fuzz.cpp LIBS tablora_document)
