# The document window and the Qt HTML reader: need a display.
if(TABLORA_GUI)
  tablora_add_test(document_window_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp ${CMAKE_CURRENT_LIST_DIR}/page_view_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/window_fonts_test.cpp
    LIBS tablora_docwindow tablora_engines tablora_platform_fake
    LABELS xvfb)
  tablora_add_test(html_reader_qt_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_html_reader_test.cpp
    LIBS tablora_platform_qt
    LABELS xvfb)
endif()
# Pages painted with Qt, their PDF and printing (offscreen platform: no display needed).
if(TABLORA_GUI)
  tablora_add_test(page_painter_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/page_painter_test.cpp
    LIBS tablora_docwindow)
endif()
