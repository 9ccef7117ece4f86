if(NOT TARGET PkgConfig::XLSXWRITER)
  pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
endif()
if(TARGET tablora_ui AND TARGET tablora_engines AND TARGET tablora_docwindow)
  tablora_add_test(program_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_test.cpp
                   LIBS tablora_ui tablora_engines tablora_docwindow PkgConfig::XLSXWRITER LABELS xvfb)
endif()
