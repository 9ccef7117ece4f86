# The splash on its Qt window (needs a display). The window's source is built in directly.
if(TABLORA_GUI)
  tablora_add_test(splash_window_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/splash_window_test.cpp ${PROJECT_SOURCE_DIR}/src/app/ui/splash_window.cpp
    LIBS tablora_applogic tablora_platform_fake Qt6::Widgets
    LABELS xvfb)
endif()
