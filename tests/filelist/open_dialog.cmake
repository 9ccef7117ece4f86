tablora_add_test(open_dialog_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/open_dialog_test.cpp
                 LIBS tablora_filelist tablora_platform_fake)
