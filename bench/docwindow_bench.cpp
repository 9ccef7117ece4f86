// Opening the document window on a 200,000 x 10 formatted table: how long the window takes to
// lay out what it shows (the first rows and a note) and to come up. Run under a display
// (xvfb-run) or with QT_QPA_PLATFORM=offscreen.
#include "document/window/document_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTextEdit>
#include <cstdio>

namespace {

class NoDialogs : public tablora::doc::window::DocumentWindowDialogs {
public:
    std::optional<std::string> askSavePath(QWidget*, const std::string&) override { return {}; }
    std::optional<std::string> askPdfPath(QWidget*, const std::string&) override { return {}; }
    UnsavedAnswer askUnsaved(QWidget*, const std::string&) override { return UnsavedAnswer::Discard; }
    void showError(QWidget*, const std::string&) override {}
    bool openExternally(const std::string&) override { return false; }
};

std::shared_ptr<tablora::sheet::CopiedRange> grid(std::uint32_t rows, std::uint32_t cols) {
    using namespace tablora::sheet;
    auto r = std::make_shared<CopiedRange>();
    r->rows = rows;
    r->cols = cols;
    CellStyle s;
    s.top = s.bottom = s.left = s.right = {BorderStyle::Thin, std::nullopt};
    r->styles.push_back(s);
    for (std::uint32_t i = 0; i < rows; ++i)
        for (std::uint32_t j = 0; j < cols; ++j)
            r->addCell(i, j, std::to_string(i * cols + j), 1, j % 2 ? CellKind::Number : CellKind::Text);
    return r;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    auto document = std::make_shared<tablora::doc::Document>("Document1");
    document->pasteRange(grid(200000, 10));
    NoDialogs dialogs;
    QElapsedTimer timer;
    timer.start();
    tablora::doc::window::DocumentWindow window(document, dialogs);
    const qint64 open = timer.restart();
    window.show();
    QApplication::processEvents();
    const qint64 shown = timer.restart();
    window.view()->verticalScrollBar()->setValue(window.view()->verticalScrollBar()->maximum());
    QApplication::processEvents();
    const qint64 scrolled = timer.restart();
    const auto& stats = window.renderStats();
    std::printf("200000 x 10 table: %llu rows laid out, %llu rows in the note\n",
                static_cast<unsigned long long>(stats.renderedRows),
                static_cast<unsigned long long>(stats.omittedRows));
    std::printf("window built %lld ms, shown %lld ms, scrolled to the end %lld ms\n",
                static_cast<long long>(open), static_cast<long long>(shown),
                static_cast<long long>(scrolled));
    return 0;
}
