tablora_add_test(filelist_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/list_editing_test.cpp ${CMAKE_CURRENT_LIST_DIR}/add_folder_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/folder_scan_test.cpp ${CMAKE_CURRENT_LIST_DIR}/drop_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/samples_test.cpp ${CMAKE_CURRENT_LIST_DIR}/walk_posix_test.cpp
  LIBS tablora_filelist tablora_platform_fake)
