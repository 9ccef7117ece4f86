tablora_add_test(skin_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/skin_test.cpp LIBS tablora_applogic tablora_platform_fake)
