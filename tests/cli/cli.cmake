if(NOT TARGET PkgConfig::XLSXWRITER)
  pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
endif()
tablora_add_test(cli_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cli_test.cpp
  LIBS tablora_sheet PkgConfig::XLSXWRITER util)
add_dependencies(cli_tests tablora-cli)
target_compile_definitions(cli_tests PRIVATE TABLORA_VERSION="${PROJECT_VERSION}")
