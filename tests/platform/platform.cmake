tablora_add_test(platform_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/failure_trap_test.cpp ${CMAKE_CURRENT_LIST_DIR}/fakes_test.cpp LIBS tablora_platform_fake)
