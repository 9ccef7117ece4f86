tablora_add_test(csv_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/csv_test.cpp ${CMAKE_CURRENT_LIST_DIR}/text_width_test.cpp
  LIBS tablora_sheet)
