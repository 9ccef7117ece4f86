# The page layout of a 200,000 x 10 table, and optionally its PDF (offscreen: no display needed).
if(TABLORA_GUI)
  add_executable(layout_bench ${CMAKE_CURRENT_LIST_DIR}/layout_bench.cpp)
  target_link_libraries(layout_bench PRIVATE tablora_docwindow)
endif()
