# Writing a 200,000 x 10 formatted table to .docx: time, peak memory and MB/s against zlib level 1.
add_executable(docx_bench ${CMAKE_CURRENT_LIST_DIR}/docx_bench.cpp)
target_link_libraries(docx_bench PRIVATE tablora_document ZLIB::ZLIB)
# The example document under docs/ (paste-example.*).
add_executable(docx_example ${CMAKE_CURRENT_LIST_DIR}/docx_example.cpp)
target_link_libraries(docx_example PRIVATE tablora_document)
