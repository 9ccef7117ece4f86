# Atomic saves: links, the temporaries of interrupted and killed saves, and signals during a save.
tablora_add_test(atomic_file_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/atomic_file_test.cpp
  LIBS tablora_document)
