if(NOT TARGET PkgConfig::XLSXWRITER)
  pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
endif()
tablora_add_test(sheet_xlsx_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/xlsx_test.cpp ${CMAKE_CURRENT_LIST_DIR}/xlsx_malformed_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/xlsx_formula_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/xml_feed_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/xlsx_test_support.cpp ${CMAKE_CURRENT_LIST_DIR}/workbook_test.cpp
  LIBS tablora_sheet PkgConfig::XLSXWRITER ZLIB::ZLIB)
