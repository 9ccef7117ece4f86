tablora_add_test(posix_fs_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/posix_fs_test.cpp LIBS tablora_platform)
