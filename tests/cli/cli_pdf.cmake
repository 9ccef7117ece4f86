# tablora-cli writing PDF: without a display, and the shared medium workload's every cell in the
# PDF's text (generating that workload and its PDF takes about a minute).
if(TABLORA_GUI)
  tablora_add_test(cli_pdf_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/cli_pdf_test.cpp
    LABELS slow)
  add_dependencies(cli_pdf_tests tablora-cli)
endif()
