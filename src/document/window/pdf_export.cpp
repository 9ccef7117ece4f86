#include "document/window/pdf_export.h"

#include "document/atomic_file.h"
#include "document/save.h"
#include "document/window/page_settings.h"
#include "document/window/pdf_pages.h"

#include <QIODevice>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <exception>

namespace tablora::doc::window {

namespace {

// The PDF engine's output: the atomic save's temporary file. A failed write is kept to be
// reported once the engine is done (exceptions must not cross Qt's code).
class AtomicDevice : public QIODevice {
public:
    explicit AtomicDevice(AtomicFile& file)
        : file_(file) {
        open(QIODevice::WriteOnly);
    }
    bool isSequential() const override { return true; }
    const std::string& error() const { return error_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 n) override {
        if (!error_.empty()) return -1;
        try {
            file_.write(data, static_cast<std::size_t>(n));
        } catch (const std::exception& e) {
            error_ = e.what();
            return -1;
        }
        return n;
    }

private:
    AtomicFile& file_;
    std::string error_;
};

} // namespace

void writePdf(const PageSource& source, const std::string& path, const std::string& title) {
    AtomicFile file(path);
    file.limitSize(saveLimits().maxPdfBytes, "a PDF");
    std::string error;
    {
        AtomicDevice device(file);
        PdfPages pdf(device, source.pageSizePt(), QString::fromStdString(title));
        QPainter painter;
        if (!painter.begin(&pdf)) {
            error = device.error().empty() ? "the PDF writer could not start" : device.error();
        } else {
            const std::size_t pages = std::max<std::size_t>(1, source.pageCount());
            for (std::size_t i = 0; i < pages && device.error().empty(); ++i) {
                if (i > 0) pdf.newPage();
                source.paintPage(painter, i);
            }
            painter.end();
        }
        if (error.empty()) error = device.error();
    }
    if (!error.empty()) {
        // An AtomicFile error already names the file.
        if (error.rfind("Cannot save", 0) == 0) throw std::runtime_error(error);
        file.fail(error);
    }
    file.commit();
}

bool printPages(const PageSource& source, QPrinter& printer) {
    printer.setFullPage(true);
    // A landscape page goes on upright paper turned on its side, as printers take it.
    const QPageLayout paper = pageLayoutOf(source.pageSizePt());
    printer.setPageSize(paper.pageSize());
    printer.setPageOrientation(paper.orientation());
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    const std::size_t count = std::max<std::size_t>(1, source.pageCount());
    std::size_t first = 0, last = count - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::min<std::size_t>(static_cast<std::size_t>(printer.fromPage()) - 1, count - 1);
        if (printer.toPage() > 0)
            last = std::min<std::size_t>(static_cast<std::size_t>(printer.toPage()) - 1, count - 1);
        if (last < first) last = first;
    }
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const double scale = printer.resolution() / 72.0;
    for (std::size_t i = first; i <= last; ++i) {
        if (i > first && !printer.newPage()) break;
        painter.save();
        painter.scale(scale, scale);
        source.paintPage(painter, i);
        painter.restore();
    }
    return painter.end();
}

} // namespace tablora::doc::window
