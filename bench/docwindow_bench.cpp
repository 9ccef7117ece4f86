// The document window on a 200,000 x 10 table with borders, as wide as the text area: how long the window
// takes to open and to jump to the last page, each beside a reference measured in the same run (a one-row
// document opening; a repaint of the page shown). Run under a display (xvfb-run) or with
// QT_QPA_PLATFORM=offscreen.
//
//   docwindow_bench [--screenshots FOLDER [--workbook FILE]]
//
// With --screenshots, the window is saved as it shows the first, a middle and the last page:
// FOLDER/document-window-page-first.png, -middle.png and -last.png. With --workbook too, the
// used range of FILE, wider than the page, is shown as well: its first column band
// (document-window-band-first.png), the first page of the next band (-band-next.png), and its
// first page fitted to the page (-fitted.png).
#include "document/window/document_window.h"
#include "document/window/page_painter.h"
#include "document/window/page_source.h"
#include "document/window/page_view.h"
#include "sheet/workbook.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QWindow>
#include <cstdio>
#include <cstring>

namespace {

class NoDialogs : public tablora::doc::window::DocumentWindowDialogs {
public:
    std::optional<std::string> askSavePath(QWidget*, const std::string&) override { return {}; }
    std::optional<std::string> askPdfPath(QWidget*, const std::string&) override { return {}; }
    UnsavedAnswer askUnsaved(QWidget*, const std::string&) override { return UnsavedAnswer::Discard; }
    bool askPrint(QWidget*, QPrinter&) override { return false; }
    bool askPageSetup(QWidget*, QPrinter&) override { return false; }
    void showError(QWidget*, const std::string&) override {}
    bool openExternally(const std::string&) override { return false; }
};

class NoSettings : public tablora::platform::SettingsStore {
public:
    std::optional<std::string> get(const std::string&) const override { return {}; }
    void set(const std::string&, const std::string&) override {}
};

std::shared_ptr<tablora::sheet::CopiedRange> grid(std::uint32_t rows, std::uint32_t cols) {
    using namespace tablora::sheet;
    auto r = std::make_shared<CopiedRange>();
    r->rows = rows;
    r->cols = cols;
    CellStyle s;
    s.top = s.bottom = s.left = s.right = {BorderStyle::Thin, std::nullopt};
    r->styles.push_back(s); // style 1; 0 is the default
    r->colWidthsPt.assign(cols, 45.0);
    for (std::uint32_t i = 0; i < rows; ++i)
        for (std::uint32_t j = 0; j < cols; ++j)
            r->addCell(i, j, std::to_string(i * cols + j), 1, j % 2 ? CellKind::Number : CellKind::Text);
    return r;
}

std::shared_ptr<tablora::doc::Document> tableDocument(std::uint32_t rows) {
    auto document = std::make_shared<tablora::doc::Document>("Document1");
    document->pasteRange(grid(rows, 10));
    return document;
}

using Window = tablora::doc::window::DocumentWindow;

// Lets the window system show the window, so that painting reaches the screen.
void waitUntilOnScreen(QWidget& w) {
    QElapsedTimer timer;
    timer.start();
    while (!(w.windowHandle() && w.windowHandle()->isExposed()) && timer.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Milliseconds to build the window (`built`) and to show its first page on the screen (the
// result: the window system's own work included, during which the window lays out more pages).
double openMs(const std::shared_ptr<tablora::doc::Document>& document, NoDialogs& dialogs,
              NoSettings& settings, std::unique_ptr<Window>& out, double* built = nullptr) {
    QElapsedTimer timer;
    timer.start();
    out = std::make_unique<Window>(document, dialogs, settings);
    if (built) *built = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    out->resize(760, 560);
    out->show();
    waitUntilOnScreen(*out);
    out->view()->viewport()->repaint();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double repaintMs(Window& w) {
    QElapsedTimer timer;
    timer.start();
    w.view()->viewport()->repaint();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double lastPageMs(Window& w) {
    QElapsedTimer timer;
    timer.start();
    w.findChild<QAction*>(QStringLiteral("lastPage"))->trigger();
    w.view()->viewport()->repaint();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void shoot(Window& w, const char* folder, const char* which) {
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    const QString path =
        QStringLiteral("%1/document-window-%2.png").arg(QString::fromLocal8Bit(folder), which);
    if (!w.grab().toImage().save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// A wide sheet's pages: the first band, the next band's first page, and fitted.
void shootBands(const char* workbook, const char* folder, NoDialogs& dialogs, NoSettings& settings) {
    auto document = std::make_shared<tablora::doc::Document>("Document1");
    document->pasteRange(tablora::sheet::Workbook::open(workbook)->copyActiveSheetUsedRange());
    Window w(document, dialogs, settings);
    w.resize(900, 700);
    w.show();
    waitUntilOnScreen(w);
    w.view()->setZoom(0.75);
    shoot(w, folder, "band-first");
    w.findChild<QAction*>(QStringLiteral("lastPage"))->trigger(); // lays out every page
    const auto& layout = dynamic_cast<const tablora::doc::window::PagePainter&>(w.pages()).layout();
    std::size_t next = 0;
    while (next < layout.pageCount() && layout.pageStart(next).band == 0) ++next;
    w.view()->goToPage(next);
    shoot(w, folder, "band-next");
    w.findChild<QAction*>(QStringLiteral("fitWideTables"))->trigger();
    w.view()->goToPage(0);
    shoot(w, folder, "fitted");
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const char* shots = nullptr;
    const char* workbook = nullptr;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshots") == 0) shots = argv[i + 1];
        if (std::strcmp(argv[i], "--workbook") == 0) workbook = argv[i + 1];
    }
    NoDialogs dialogs;
    NoSettings settings;
    auto small = tableDocument(1);
    auto big = tableDocument(200000);

    // Warm up fonts and the window machinery once, so neither measure pays for it.
    std::unique_ptr<Window> w;
    openMs(small, dialogs, settings, w);
    w.reset();

    std::unique_ptr<Window> reference;
    const double smallOpen = openMs(small, dialogs, settings, reference);
    double bigBuilt = 0;
    const double bigOpen = openMs(big, dialogs, settings, w, &bigBuilt);
    const std::size_t pagesAtOpen = w->pages().pageCount();
    const double repaint = repaintMs(*w);

    // Right after opening, Last Page lays out the pages not laid out yet.
    const double jump = lastPageMs(*w);
    const std::size_t pages = w->pages().pageCount();
    w->findChild<QAction*>(QStringLiteral("firstPage"))->trigger();
    // Once laid out, it only scrolls and paints.
    const double jumpAgain = lastPageMs(*w);

    std::printf("window on a 200000 x 10 table: %zu pages (%zu laid out when it opened)\n", pages,
                pagesAtOpen);
    std::printf("open:          %8.1f ms   reference, a one-row document: %6.1f ms   ratio %.2f   (goal < "
                "300 ms; the "
                "window itself built in %.1f ms)\n",
                bigOpen, smallOpen, bigOpen / smallOpen, bigBuilt);
    std::printf("last page:     %8.1f ms   reference, a repaint of page 1: %6.1f ms   ratio %.1f   "
                "(lays out the remaining pages)\n",
                jump, repaint, jump / repaint);
    std::printf("last page, laid out: %6.1f ms   reference, a repaint of page 1: %6.1f ms   ratio %.2f\n",
                jumpAgain, repaint, jumpAgain / repaint);

    // The widest and tallest sheet with a cell in two far corners: the pages of a row of 16,384
    // columns.
    auto corners = std::make_shared<tablora::sheet::CopiedRange>();
    corners->rows = 60000;
    corners->cols = 16384;
    corners->addCell(0, 0, "top left", 0, tablora::sheet::CellKind::Text);
    corners->addCell(59999, 16383, "bottom right", 0, tablora::sheet::CellKind::Text);
    auto sparse = std::make_shared<tablora::doc::Document>("Document1");
    sparse->pasteRange(corners);
    std::unique_ptr<Window> wide;
    const double sparseOpen = openMs(sparse, dialogs, settings, wide);
    const double sparseJump = lastPageMs(*wide);
    std::printf("two cells 60000 x 16384 apart: open %.1f ms (ratio %.2f), last page %.1f ms, %zu pages\n",
                sparseOpen, sparseOpen / smallOpen, sparseJump, wide->pages().pageCount());
    wide.reset();

    if (shots) {
        w->findChild<QAction*>(QStringLiteral("firstPage"))->trigger();
        shoot(*w, shots, "page-first");
        w->view()->goToPage(pages / 2);
        shoot(*w, shots, "page-middle");
        w->findChild<QAction*>(QStringLiteral("lastPage"))->trigger();
        shoot(*w, shots, "page-last");
        if (workbook) shootBands(workbook, shots, dialogs, settings);
    }
    return 0;
}
