tablora_add_test(splash_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/splash_test.cpp LIBS tablora_applogic tablora_platform_fake)
