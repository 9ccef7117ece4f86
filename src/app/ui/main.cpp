// Tablora: gathers the used range of many workbooks into one document.
#include "app/ui/form1.h"
#include "document/atomic_file.h"
#include "document/window/document_window.h"
#include "platform/engine/excel_engine.h"
#include "platform/engine/word_engine.h"
#include "platform/qt/html_reader_qt.h"

#include <QApplication>
#include <QFont>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // A save cut short by a signal leaves no temporary file beside the document.
    tablora::doc::installSaveSignalHandlers();
    QApplication::setApplicationName(QStringLiteral("Tablora"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.quenwick.Tablora"));
    // Closing the main window ends the program; hidden windows (the splash) do not keep it alive.
    // Documents the user still has open in their own windows stay until they are closed, and an
    // import under way finishes first (Form1::PushButton2_Click), so its document shows too.
    QApplication::setQuitOnLastWindowClosed(true);
    // Arial metrics: where no Arial is installed, Liberation Sans has the same widths.
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));

    using namespace tablora;
    doc::window::DocumentWindows documents;
    ui::Form1 form;
    platform::qt::QtHtmlReader html;
    platform::engine::ExcelEngine excel(form.clipboard());
    platform::engine::WordEngine word(form.clipboard(), documents, &html);
    documents.setDocumentClosed([&word](const std::shared_ptr<doc::Document>& d) { word.documentClosed(d); });
    form.setAutomation(&word, &excel);

    form.Form_Load();
    form.show();
    return app.exec();
}
