add_executable(xlsb_bench ${CMAKE_CURRENT_LIST_DIR}/xlsb_bench.cpp ${PROJECT_SOURCE_DIR}/tests/sheet/xlsx_test_support.cpp)
target_include_directories(xlsb_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/sheet ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(xlsb_bench PRIVATE tablora_sheet PkgConfig::LIBZIP ZLIB::ZLIB)
