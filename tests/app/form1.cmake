if(TARGET tablora_ui)
  tablora_add_test(form1_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/form1_test.cpp
                   LIBS tablora_ui tablora_platform_fake LABELS xvfb)
endif()
