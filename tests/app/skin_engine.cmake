# The skin on Qt widgets (needs a display). The engine's source is built in directly.
if(TABLORA_GUI)
  tablora_add_test(skin_engine_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/skin_engine_test.cpp ${PROJECT_SOURCE_DIR}/src/app/ui/skin_engine.cpp
    LIBS tablora_applogic Qt6::Widgets
    LABELS xvfb)
endif()
