# Recalculation: a sheet of a million formula cells read with their saved values and without.
add_executable(formula_bench ${CMAKE_CURRENT_LIST_DIR}/formula_bench.cpp ${PROJECT_SOURCE_DIR}/tests/sheet/xlsx_test_support.cpp)
target_include_directories(formula_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/sheet ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(formula_bench PRIVATE tablora_sheet PkgConfig::LIBZIP ZLIB::ZLIB)
