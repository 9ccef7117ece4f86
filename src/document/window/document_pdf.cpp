#include "document/window/document_pdf.h"

#include "document/window/page_painter.h"
#include "document/window/pdf_export.h"

#include <QGuiApplication>
#include <cstdio>

namespace tablora::doc::window {

namespace {

// Qt's warnings about the session (no runtime folder, no display) mean nothing to a PDF; real
// failures reach the caller as errors.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}

void ensureApplication() {
    if (QCoreApplication::instance()) return;
    qInstallMessageHandler(quietMessages);
    static int argc = 3;
    static char name[] = "tablora-cli", option[] = "-platform", platform[] = "offscreen";
    static char* argv[] = {name, option, platform, nullptr};
    // Kept to the end of the process: a Qt application destroyed among static objects may crash.
    static auto* app = new QGuiApplication(argc, argv);
    (void)app;
}

} // namespace

std::size_t writeDocumentPdf(std::shared_ptr<const Document> document, const std::string& path) {
    ensureApplication();
    const std::string title = document->name();
    PagePainter pages(std::move(document));
    pages.layoutAll();
    writePdf(pages, path, title);
    return pages.pageCount();
}

} // namespace tablora::doc::window
