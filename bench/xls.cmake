add_executable(xls_bench ${CMAKE_CURRENT_LIST_DIR}/xls_bench.cpp)
target_include_directories(xls_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/sheet ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(xls_bench PRIVATE tablora_sheet)
