# The program started with paths on its command line, and a second start beside it.
if(TARGET tablora)
  tablora_add_test(command_line_program_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/command_line_program_test.cpp
                   LIBS Qt6::Widgets LABELS xvfb)
  target_compile_definitions(command_line_program_tests PRIVATE TABLORA_VERSION="${PROJECT_VERSION}")
  add_dependencies(command_line_program_tests tablora)
endif()
