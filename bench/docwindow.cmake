# Opening the document window on a 200,000 x 10 table (needs a display or QT_QPA_PLATFORM=offscreen).
if(TABLORA_GUI)
  add_executable(docwindow_bench ${CMAKE_CURRENT_LIST_DIR}/docwindow_bench.cpp)
  target_link_libraries(docwindow_bench PRIVATE tablora_docwindow)
endif()
