# Formulas saved without their values, worked out by the spreadsheet engine.
tablora_add_fuzzer(formula_fuzz SOURCE ${CMAKE_CURRENT_LIST_DIR}/formula_fuzz.cpp LIBS tablora_sheet)
