// The pages as Qt paints them: onto images (where text lands in its cell), into PDF files (every
// page, text kept as text, saved atomically) and onto a printer. Runs on the offscreen platform:
// no display needed.
#include "document/document.h"
#include "document/window/page_painter.h"
#include "document/window/pdf_export.h"
#include "document/window/qt_text_measure.h"
#include "test_support.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QString>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>

using namespace tablora;
using namespace tablora::doc;
using namespace tablora::doc::window;
using tablora::doc::test::TempDir;

namespace {

void qtApp() {
    static int argc = 3;
    static char name[] = "page-painter-tests", option[] = "-platform", platform[] = "offscreen";
    static char* argv[] = {name, option, platform, nullptr};
    static auto* app = new QGuiApplication(argc, argv); // never destroyed, as Qt prefers
    (void)app;
}

std::string runText(const std::string& command) {
    return tablora::doc::test::run(command).output;
}

// The page count pdfinfo reads in a PDF; -1 when it reads none.
long pdfPages(const std::string& path) {
    const std::string info = runText("pdfinfo " + path);
    const std::size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::strtol(info.c_str() + at + 6, nullptr, 10);
}

// A table of `rows` x `cols` cells "r<row>c<col>" in 60-point columns.
std::shared_ptr<sheet::CopiedRange> grid(std::uint32_t rows, std::uint32_t cols) {
    auto r = std::make_shared<sheet::CopiedRange>();
    r->rows = rows;
    r->cols = cols;
    r->colWidthsPt.assign(cols, 60);
    r->rowHeightsPt.assign(rows, 15);
    for (std::uint32_t i = 0; i < rows; ++i)
        for (std::uint32_t j = 0; j < cols; ++j)
            r->addCell(i, j, "r" + std::to_string(i) + "c" + std::to_string(j), 0, sheet::CellKind::Text);
    return r;
}

std::shared_ptr<Document> documentWith(std::shared_ptr<const sheet::CopiedRange> range) {
    auto d = std::make_shared<Document>("Pages");
    d->pasteRange(std::move(range));
    return d;
}

class PagePainterTest : public ::testing::Test {
protected:
    void SetUp() override { qtApp(); }
    TempDir dir;
};

TEST_F(PagePainterTest, QtMeasureGivesWidthsAndLineHeightsInPoints) {
    QtTextMeasure m;
    const sheet::Font calibri;
    EXPECT_GT(m.advancePt(calibri, "abc"), m.advancePt(calibri, "ab"));
    const double h = m.lineMetrics(calibri).heightPt;
    EXPECT_GT(h, 11);
    EXPECT_LT(h, 16);
    sheet::Font big = calibri;
    big.sizePt = 22;
    EXPECT_NEAR(m.advancePt(big, "abc"), 2 * m.advancePt(calibri, "abc"), 0.5);
}

TEST_F(PagePainterTest, EveryPageGoesIntoThePdfWithItsTextAsText) {
    PagePainter pages(documentWith(grid(300, 3)));
    pages.layoutAll();
    ASSERT_GT(pages.pageCount(), 5u);
    const std::string pdf = dir.file("out.pdf");
    writePdf(pages, pdf, "Pages");
    EXPECT_EQ(pdfPages(pdf), static_cast<long>(pages.pageCount()));
    const std::string text = runText("pdftotext -raw " + pdf + " -");
    std::size_t at = 0;
    for (int i = 0; i < 300; ++i)
        for (int j = 0; j < 3; ++j) {
            const std::string cell = "r" + std::to_string(i) + "c" + std::to_string(j);
            at = text.find(cell, at);
            ASSERT_NE(at, std::string::npos) << cell;
        }
}

TEST_F(PagePainterTest, PagesAreTheDocumentsLetterSize) {
    PagePainter pages(documentWith(grid(2, 2)));
    pages.layoutAll();
    const std::string pdf = dir.file("out.pdf");
    writePdf(pages, pdf);
    EXPECT_NE(runText("pdfinfo " + pdf).find("612 x 792 pts"), std::string::npos);
}

// A source whose painting fails part way.
class FailingSource : public PageSource {
public:
    std::size_t pageCount() const override { return 3; }
    bool finished() const override { return true; }
    QSizeF pageSizePt() const override { return {612, 792}; }
    void paintPage(QPainter& p, std::size_t index) const override {
        if (index == 2) throw std::runtime_error("painting failed");
        p.drawText(QPointF(72, 72), QStringLiteral("page"));
    }
};

TEST_F(PagePainterTest, AFailedExportLeavesTheFileThatWasThere) {
    const std::string pdf = dir.file("out.pdf");
    tablora::doc::test::writeFile(pdf, "earlier");
    EXPECT_THROW(writePdf(FailingSource(), pdf), std::runtime_error);
    EXPECT_EQ(tablora::doc::test::readFile(pdf), "earlier");
    EXPECT_EQ(tablora::doc::test::entryCount(dir.path()), 1); // no temporary left
    try {
        PagePainter pages(documentWith(grid(1, 1)));
        pages.layoutAll();
        writePdf(pages, dir.file("no-such-folder/out.pdf"));
        FAIL() << "written into a missing folder";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("no-such-folder/out.pdf"), std::string::npos) << e.what();
    }
    PagePainter pages(documentWith(grid(1, 1)));
    pages.layoutAll();
    writePdf(pages, pdf);
    EXPECT_EQ(tablora::doc::test::readFile(pdf).rfind("%PDF", 0), 0u);
}

// Where a cell's text lands: the columns of the painted page holding dark pixels in the cell.
struct Ink {
    int left = -1, right = -1; // in points from the cell's left edge
};

Ink inkOfFirstCell(std::shared_ptr<sheet::CopiedRange> r) {
    PagePainter pages(documentWith(std::move(r)));
    pages.layoutAll();
    QImage image(612 * 2, 792 * 2, QImage::Format_RGB32);
    image.setDotsPerMeterX(5669); // 144 dpi: two pixels a point
    image.setDotsPerMeterY(5669);
    {
        QPainter p(&image);
        p.scale(2, 2);
        pages.paintPage(p, 0);
    }
    Ink ink;
    for (int x = 72 * 2; x < (72 + 120) * 2; ++x)
        for (int y = 72 * 2; y < (72 + 15) * 2; ++y)
            if (qGray(image.pixel(x, y)) < 128) {
                const int pt = x / 2 - 72;
                if (ink.left < 0) ink.left = pt;
                ink.right = pt;
                break;
            }
    return ink;
}

TEST_F(PagePainterTest, TextSitsWhereItsAlignmentAndDirectionSay) {
    enum Side { Left, Right, Middle };
    struct Case {
        const char* name;
        std::string text;
        sheet::CellKind kind;
        sheet::HAlign align;
        Side side;
    };
    const std::vector<Case> cases = {
        {"General text", "abc", sheet::CellKind::Text, sheet::HAlign::General, Left},
        {"General number", "123", sheet::CellKind::Number, sheet::HAlign::General, Right},
        {"General logical value", "TRUE", sheet::CellKind::Boolean, sheet::HAlign::General, Middle},
        {"right-aligned text", "abc", sheet::CellKind::Text, sheet::HAlign::Right, Right},
        {"centred text", "abc", sheet::CellKind::Text, sheet::HAlign::Center, Middle},
        {"General Arabic text reads from the right", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7",
         sheet::CellKind::Text, sheet::HAlign::General, Right},
        {"General Hebrew text reads from the right", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",
         sheet::CellKind::Text, sheet::HAlign::General, Right},
    };
    for (const Case& c : cases) {
        auto r = std::make_shared<sheet::CopiedRange>();
        r->rows = 1;
        r->cols = 2;
        r->colWidthsPt = {120, 60};
        sheet::CellStyle s;
        s.hAlign = c.align;
        r->styles.push_back(s);
        r->addCell(0, 0, c.text, 1, c.kind);
        const Ink ink = inkOfFirstCell(r);
        ASSERT_GE(ink.left, 0) << c.name;
        switch (c.side) {
        case Left: EXPECT_LT(ink.left, 5) << c.name; break;
        case Right:
            EXPECT_GT(ink.right, 112) << c.name;
            EXPECT_GT(ink.left, 60) << c.name;
            break;
        case Middle:
            EXPECT_GT(ink.left, 30) << c.name;
            EXPECT_LT(ink.right, 90) << c.name;
            break;
        }
    }
}

// A line drawn clipped to its cell (right to left, holding a tab, or too wide) takes its clip
// away with it: every border of the table is drawn, and nothing lands outside the painter's own
// clip.
TEST_F(PagePainterTest, EveryBorderIsDrawnWhateverTheLastCellHolds) {
    const std::vector<std::pair<const char*, std::string>> lastCells = {
        {"right to left", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},
        {"a tab", "a\tb"},
        {"too wide", "a text far too wide for its sixty-point column"},
    };
    for (const auto& [name, last] : lastCells) {
        SCOPED_TRACE(name);
        auto r = std::make_shared<sheet::CopiedRange>();
        r->rows = r->cols = 3;
        r->colWidthsPt.assign(3, 60);
        r->rowHeightsPt.assign(3, 15);
        sheet::CellStyle bordered;
        bordered.left = bordered.right = bordered.top = bordered.bottom = {sheet::BorderStyle::Medium, {}};
        r->styles = {sheet::CellStyle{}, bordered};
        for (std::uint32_t i = 0; i < 9; ++i)
            r->addCell(i / 3, i % 3, i == 8 ? last : "x" + std::to_string(i), 1, sheet::CellKind::Text);
        PagePainter pages(documentWith(r));
        pages.layoutAll();
        QImage image(612, 792, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.setClipRect(QRectF(0, 0, 612, 400)); // the page's clip, as the window sets it
            pages.paintPage(p, 0);
        }
        const auto dark = [&](double x, double y) {
            return qGray(image.pixel(int(std::lround(x)), int(std::lround(y)))) < 128 ||
                   qGray(image.pixel(int(x), int(y))) < 128;
        };
        const layout::PageContent page = pages.layout().page(0);
        ASSERT_EQ(page.rows.size(), 3u);
        for (const auto& row : page.rows)
            for (const auto& cell : row.cells) {
                const double l = cell.xPt, t = row.topPt, rt = l + cell.grid.widthPt, b = t + cell.heightPt;
                EXPECT_TRUE(dark(l, (t + b) / 2) && dark(rt, (t + b) / 2)) << "left/right of a cell at " << l;
                EXPECT_TRUE(dark((l + rt) / 2, t) && dark((l + rt) / 2, b))
                    << "top/bottom of a cell at " << l;
            }
        int outside = 0;
        for (int y = 400; y < 792; ++y)
            for (int x = 0; x < 612; ++x) outside += qGray(image.pixel(x, y)) < 250;
        EXPECT_EQ(outside, 0) << "painted outside the painter's clip";
    }
}

TEST_F(PagePainterTest, PrintingPaintsEveryPageOrTheChosenRange) {
    PagePainter pages(documentWith(grid(200, 2)));
    pages.layoutAll();
    ASSERT_GE(pages.pageCount(), 4u);
    for (int range : {0, 1}) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const std::string out = dir.file("print" + std::to_string(range) + ".pdf");
        printer.setOutputFileName(QString::fromStdString(out));
        if (range) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(2, 3);
        }
        ASSERT_TRUE(printPages(pages, printer));
        EXPECT_EQ(pdfPages(out), range ? 2 : static_cast<long>(pages.pageCount())) << range;
        const std::string text = runText("pdftotext -raw " + out + " -");
        EXPECT_EQ(text.find("r0c0") != std::string::npos, range == 0);
    }
}

} // namespace

// Text of each script in a table of one column and its PDF: every font is embedded, no glyph is a
// font's missing-glyph box (glyph 0), and the text comes back out of the PDF as it was, character
// for character, words apart.
TEST_F(PagePainterTest, EveryScriptGoesIntoThePdfWithFontsThatCoverIt) {
    const std::vector<std::string> scripts = {
        "Ünïcödé text",
        "Καλημέρα κόσμε",
        "Привет мир",
        "مرحبا بالعالم",
        "שלום עולם",
        "हिन्दी भाषा",
        "สวัสดีชาวโลก",
        "文日北京上海",
        "東京都 日本語",
        "서울 부산",
        "😀🎉👍❤️ ☕",
    };
    auto r = std::make_shared<sheet::CopiedRange>();
    r->rows = static_cast<std::uint32_t>(scripts.size());
    r->cols = 1;
    r->colWidthsPt = {300};
    r->rowHeightsPt.assign(scripts.size(), 20);
    for (std::uint32_t i = 0; i < scripts.size(); ++i) r->addCell(i, 0, scripts[i], 0, sheet::CellKind::Text);
    PagePainter pages(documentWith(r));
    pages.layoutAll();
    const std::string pdf = dir.file("scripts.pdf");
    writePdf(pages, pdf, "Scripts");

    const std::string fonts = runText("pdffonts " + pdf);
    std::istringstream lines(fonts);
    std::string line;
    int listed = 0;
    for (int n = 0; std::getline(lines, line); ++n) {
        if (n < 2 || line.empty()) continue; // the heading and its rule
        ++listed;
        // name type encoding emb sub uni object ID: "emb" is the fourth column from the right.
        std::vector<std::string> cols;
        std::istringstream words(line);
        for (std::string w; words >> w;) cols.push_back(w);
        ASSERT_GE(cols.size(), 7u) << line;
        EXPECT_EQ(cols[cols.size() - 5], "yes") << "not embedded: " << line;
    }
    EXPECT_GE(listed, 5) << fonts; // fonts of several scripts, and the emoji's

    // The glyphs drawn, font by font.
    const std::string trace = runText("mutool trace " + pdf);
    std::size_t glyphs = 0;
    for (std::size_t at = trace.find("<g "); at != std::string::npos; at = trace.find("<g ", at + 1)) {
        ++glyphs;
        const std::size_t end = trace.find('>', at);
        const std::string g = trace.substr(at, end - at);
        EXPECT_EQ(g.find(" glyph=\"0\""), std::string::npos) << "a missing glyph: " << g;
    }
    EXPECT_GE(glyphs, 100u) << trace.substr(0, 2000);

    // The text of the cells, line by line, as a reader gets it (right-to-left runs between
    // direction marks).
    QString shown = QString::fromStdString(runText("pdftotext -enc UTF-8 " + pdf + " -"));
    shown.remove(QChar(0x202B)).remove(QChar(0x202C));
    std::string expected;
    for (const std::string& s : scripts) expected += s + "\n";
    EXPECT_EQ(shown.trimmed().toStdString(), QString::fromStdString(expected).trimmed().toStdString());

    // Each word apart, with its box.
    const std::string boxes = runText("pdftotext -bbox " + pdf + " -");
    for (const char* word : {"Ünïcödé", "text", "हिन्दी", "भाषा", "日本語"})
        EXPECT_NE(boxes.find(std::string("\">") + word + "</word>"), std::string::npos)
            << word << " in " << boxes;
}

// Letters that join, as Arabic's do, take their joined forms: the word is not as wide as its
// letters set one by one.
TEST_F(PagePainterTest, ArabicLettersJoin) {
    QtTextMeasure m;
    const sheet::Font calibri;
    const std::string word = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"; // marhaba
    double letters = 0;
    for (std::size_t i = 0; i < word.size(); i += 2) letters += m.advancePt(calibri, word.substr(i, 2));
    EXPECT_GT(std::abs(m.advancePt(calibri, word) - letters), 0.5);
}

// Plain text is measured as Qt sets it, pairs that fonts kern included.
TEST_F(PagePainterTest, QtMeasureOfPlainTextIsQtsOwn) {
    QtTextMeasure m;
    QImage device(1, 1, QImage::Format_ARGB32);
    device.setDotsPerMeterX(2835);
    device.setDotsPerMeterY(2835);
    for (const char* family : {"Calibri", "Arial", "Times New Roman"}) {
        sheet::Font font;
        font.name = family;
        const QFontMetricsF qt(qtFont(font), &device);
        for (const char* text :
             {"AVATAR Te Yo", "12345.25", "Item 1999999", "call before delivery", "a\xC3\xA9z"})
            EXPECT_NEAR(m.advancePt(font, text), qt.horizontalAdvance(QString::fromUtf8(text)), 0.01)
                << family << ": " << text;
    }
}
