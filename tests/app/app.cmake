tablora_add_test(app_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/pointer_rule_test.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/command_line_test.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/guide_file_test.cpp
                 LIBS tablora_applogic tablora_platform_fake)
