# The skin on the real main window (needs a display).
if(TARGET tablora_ui)
  tablora_add_test(skin_form1_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/skin_form1_test.cpp ${PROJECT_SOURCE_DIR}/src/app/ui/skin_engine.cpp
    LIBS tablora_ui tablora_platform_fake
    LABELS xvfb)
endif()
