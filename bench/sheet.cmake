# The spreadsheet engine against a raw decompress-and-parse pass over the same workbook.
if(NOT TARGET PkgConfig::XLSXWRITER)
  pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
endif()
add_executable(sheet_bench ${CMAKE_CURRENT_LIST_DIR}/sheet_bench.cpp)
target_link_libraries(sheet_bench PRIVATE tablora_sheet PkgConfig::XLSXWRITER PkgConfig::LIBZIP EXPAT::EXPAT)
