# The document engine: model, writers (.docx checked by python-docx and, when present, the shared
# checker), atomic saves, and the word-processor server over it.
tablora_add_test(document_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/document_test.cpp ${CMAKE_CURRENT_LIST_DIR}/docx_writer_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/writers_test.cpp ${CMAKE_CURRENT_LIST_DIR}/table_walk_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/page_setup_test.cpp
  LIBS tablora_document EXPAT::EXPAT)
tablora_add_test(word_engine_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/word_engine_test.cpp
  LIBS tablora_engines tablora_platform_fake)
# LibreOffice converts a written document to PDF: slow (a few seconds).
tablora_add_test(document_lo_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/libreoffice_test.cpp
  LIBS tablora_document
  LABELS slow)
# The page layout of a document, with a fixed-width measure.
tablora_add_test(page_layout_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/page_layout_test.cpp
  LIBS tablora_document)
