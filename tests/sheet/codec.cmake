tablora_add_test(range_codec_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/codec_test.cpp LIBS tablora_sheet)
