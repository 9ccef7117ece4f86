tablora_add_test(ods_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/ods_test.cpp LIBS tablora_sheet PkgConfig::LIBZIP)
