// The page layout of a 200,000 x 10 formatted table: the time to the first page, to the whole
// pagination and to laying out a middle page alone, each against a TableWalk pass over the same
// table measured in the same run (what any writer of the table costs at least). With --pdf FILE
// it also writes the table's PDF and reports the time and the peak memory of the process.
// Runs on Qt's offscreen platform (no display needed).
#include "document/document.h"
#include "document/table_walk.h"
#include "document/window/page_painter.h"
#include "document/window/pdf_export.h"

#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Text, numbers and dates in thin borders, a header row in bold with a fill repeated on every
// page, one wrapping column of notes.
std::shared_ptr<tablora::sheet::CopiedRange> table(std::uint32_t rows, std::uint32_t cols) {
    using namespace tablora::sheet;
    auto r = std::make_shared<CopiedRange>();
    r->rows = rows;
    r->cols = cols;
    r->headerRows = 1;
    r->colWidthsPt.assign(cols, 43); // ten columns as wide as the page's text area holds
    r->rowHeightsPt.assign(rows, 15);
    CellStyle body;
    body.top = body.bottom = body.left = body.right = {BorderStyle::Thin, std::nullopt};
    CellStyle head = body;
    head.font.bold = true;
    head.fill = 0xDDEBF7;
    CellStyle note = body;
    note.wrap = true;
    r->styles = {CellStyle{}, body, head, note};
    for (std::uint32_t j = 0; j < cols; ++j)
        r->addCell(0, j, "Column " + std::to_string(j + 1), 2, CellKind::Text);
    for (std::uint32_t i = 1; i < rows; ++i)
        for (std::uint32_t j = 0; j < cols; ++j) {
            if (j == cols - 1) {
                r->addCell(i, j, i % 7 ? "ok" : "call before delivery", 3, CellKind::Text);
            } else if (j % 3 == 0) {
                r->addCell(i, j, "Item " + std::to_string(i * cols + j), 1, CellKind::Text);
            } else {
                r->addCell(i, j, std::to_string((i * 7919 + j) % 100000) + ".25", 1, CellKind::Number);
            }
        }
    return r;
}

} // namespace

int main(int argc, char** argv) {
    std::string pdf;
    std::uint32_t rows = 200000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--pdf") == 0) pdf = argv[i + 1];
        if (std::strcmp(argv[i], "--rows") == 0) rows = static_cast<std::uint32_t>(std::stoul(argv[i + 1]));
    }
    static int qtArgc = 3;
    static char name[] = "layout_bench", option[] = "-platform", platform[] = "offscreen";
    static char* qtArgv[] = {name, option, platform, nullptr};
    QGuiApplication app(qtArgc, qtArgv);

    const std::uint32_t cols = 10;
    auto range = table(rows, cols);
    auto document = std::make_shared<tablora::doc::Document>("Document1");
    document->pasteRange(range);

    auto t = Clock::now();
    std::uint64_t cells = 0;
    {
        tablora::doc::TableWalk walk(*range, true);
        std::vector<tablora::doc::GridCell> row;
        while (walk.nextRow(row)) cells += row.size();
    }
    const double walkMs = msSince(t);

    tablora::doc::window::PagePainter pages(document);
    t = Clock::now();
    pages.layoutMore(1);
    const double firstMs = msSince(t);
    t = Clock::now();
    pages.layoutAll();
    const double allMs = firstMs + msSince(t);
    t = Clock::now();
    const auto middle = pages.layout().page(pages.pageCount() / 2);
    const double middleMs = msSince(t);

    std::printf("layout of a %u x %u table (%llu cells walked), %zu pages\n", rows, cols,
                static_cast<unsigned long long>(cells), pages.pageCount());
    std::printf("reference: TableWalk pass        %8.2f ms\n", walkMs);
    std::printf("first page                       %8.2f ms  (%.3f x the reference)\n", firstMs,
                firstMs / walkMs);
    std::printf("whole pagination                 %8.2f ms  (%.2f x the reference)\n", allMs, allMs / walkMs);
    std::printf("middle page laid out alone       %8.2f ms  (%.3f x the reference; %zu rows)\n", middleMs,
                middleMs / walkMs, middle.rows.size());
    if (!pdf.empty()) {
        t = Clock::now();
        tablora::doc::window::writePdf(pages, pdf, "Document1");
        const double pdfMs = msSince(t);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("PDF of every page                %8.0f ms  (%.2f ms a page), peak memory %ld MB\n",
                    pdfMs, pdfMs / static_cast<double>(pages.pageCount()), usage.ru_maxrss / 1024);
    }
    return 0;
}
