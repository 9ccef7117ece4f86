tablora_add_test(xls_crypto_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/xls_crypto_test.cpp LIBS tablora_sheet)
target_include_directories(xls_crypto_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
