tablora_add_test(import_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/word_output_test.cpp ${CMAKE_CURRENT_LIST_DIR}/excel_extraction_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/import_run_test.cpp
  LIBS tablora_import tablora_platform_fake)
