// The page layout with a fixed-width measure: every character of an N-point font is N/2 points
// wide, a line is N + 1 points tall. A US Letter page with one-inch margins holds a text area of
// 468 x 648 points: 54 lines of the 11-point body font, 85 of its characters on a line.
#include "document/document.h"
#include "document/layout/page_layout.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace tablora;
using namespace tablora::doc;
using namespace tablora::doc::layout;

namespace {

class FixedMeasure : public TextMeasure {
public:
    double advancePt(const sheet::Font& font, std::string_view text) const override {
        double n = 0;
        for (char c : text)
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
        ++calls;
        return n * font.sizePt / 2;
    }
    LineMetrics lineMetrics(const sheet::Font& font) const override {
        return {font.sizePt + 1, font.sizePt, font.sizePt / 2};
    }
    mutable long calls = 0;
};

const sheet::Font kBody{};

std::vector<std::string> lines(std::string_view text, double width) {
    FixedMeasure m;
    std::vector<std::string> out;
    for (const LineSpan& s : breakLines(text, kBody, width, m))
        out.emplace_back(text.substr(s.begin, s.end - s.begin));
    return out;
}

// A table of `rows` x `cols` cells "r<row>c<col>", rows of `rowHeight` points, columns 48 wide.
std::shared_ptr<sheet::CopiedRange> grid(std::uint32_t rows, std::uint32_t cols, double rowHeight = 15) {
    auto r = std::make_shared<sheet::CopiedRange>();
    r->rows = rows;
    r->cols = cols;
    r->colWidthsPt.assign(cols, 48);
    r->rowHeightsPt.assign(rows, rowHeight);
    for (std::uint32_t i = 0; i < rows; ++i)
        for (std::uint32_t j = 0; j < cols; ++j)
            r->addCell(i, j, "r" + std::to_string(i) + "c" + std::to_string(j), 0, sheet::CellKind::Text);
    return r;
}

std::uint32_t wrapStyle(sheet::CopiedRange& r) {
    sheet::CellStyle s;
    s.wrap = true;
    s.vAlign = sheet::VAlign::Top;
    r.styles.push_back(s);
    return static_cast<std::uint32_t>(r.styles.size() - 1);
}

// One document, laid out in full.
struct Laid {
    Document doc{"Test"};
    FixedMeasure measure;
    std::unique_ptr<PageLayout> layout;

    void paste(std::shared_ptr<const sheet::CopiedRange> r) { doc.pasteRange(std::move(r)); }
    PageLayout& run() {
        layout = std::make_unique<PageLayout>(doc, measure);
        layout->layoutAll();
        return *layout;
    }
    std::vector<PageStart> starts() {
        std::vector<PageStart> s;
        for (std::size_t i = 0; i < layout->pageCount(); ++i) s.push_back(layout->pageStart(i));
        return s;
    }
    // The texts a painter shows on a page, top to bottom: each line of a cell whose middle lies in
    // the part of the page the cell covers.
    std::vector<std::string> shown(std::size_t page) {
        std::vector<std::string> out;
        PageContent c = layout->page(page);
        for (const PlacedLine& l : c.lines) out.emplace_back(l.text);
        for (const PlacedRow& row : c.rows)
            for (const PlacedCell& cell : row.cells)
                for (const PlacedLine& l : cell.lines) {
                    const double mid = row.topPt + l.topPt + l.heightPt / 2;
                    if (mid >= row.clipTopPt && mid <= cell.clipBottomPt) out.emplace_back(l.text);
                }
        return out;
    }
};

TEST(PageLayout, LinesBreakBetweenWordsAtLineBreaksAndInsideWordsTooWide) {
    struct Case {
        const char* name;
        std::string text;
        double width;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"fits", "aaa bbb", 100, {"aaa bbb"}},
        {"breaks between words", "aaa bbb ccc", 38.5, {"aaa bbb", "ccc"}},
        {"spaces at a break go with the line before", "aaa   bbb", 27.5, {"aaa", "bbb"}},
        {"leading spaces stay", "  aa", 100, {"  aa"}},
        {"vertical tab", "a\vb", 100, {"a", "b"}},
        {"CR LF, CR and LF", "a\r\nb\rc\nd", 100, {"a", "b", "c", "d"}},
        {"empty text is one empty line", "", 100, {""}},
        {"empty lines stay", "a\v\vb", 100, {"a", "", "b"}},
        {"a word wider than the line", "abcdefghij", 22, {"abcd", "efgh", "ij"}},
        {"a word too wide after others", "ab abcdefghij", 22, {"ab", "abcd", "efgh", "ij"}},
        {"multi-byte characters are not cut",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         11,
         {"\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9", "\xC3\xA9"}},
        {"one character always goes on a line", "ab", 1, {"a", "b"}},
        {"a hyphen inside a word is a break", "2020-04-19", 27.5, {"2020-", "04-19"}},
        {"the part of a word before a hyphen that fits", "2020-04-19", 22, {"2020", "-04-", "19"}},
        {"a hyphen cut from its word stays alone", "SKU-0000000", 16.5, {"SKU", "-", "000", "000", "0"}},
        {"a leading minus stays with its number", "-1234 5", 27.5, {"-1234", "5"}},
        {"tab to the next half inch", "a\tb", 41.5, {"a\tb"}},
        {"a tab past the edge starts a line", "abcdefg\tb", 45, {"abcdefg", "\tb"}},
    };
    for (const Case& c : cases) EXPECT_EQ(lines(c.text, c.width), c.expected) << c.name;
}

TEST(PageLayout, ALongWordIsMeasuredOnceACharacter) {
    FixedMeasure m;
    const std::string word(100000, 'x');
    auto spans = breakLines(word, kBody, 44, m); // 8 characters a line
    EXPECT_EQ(spans.size(), 12500u);
    EXPECT_LE(m.calls, 100001);
}

TEST(PageLayout, LineWidthsAreMeasured) {
    FixedMeasure m;
    auto spans = breakLines("aaa bbb ccc", kBody, 38.5, m);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_DOUBLE_EQ(spans[0].widthPt, 38.5);
    EXPECT_DOUBLE_EQ(spans[1].widthPt, 16.5);
    EXPECT_DOUBLE_EQ(lineWidth("a\tb", kBody, m), 41.5);
}

TEST(PageLayout, PagesStartWhereTheRowOrLineBeforeFilledThePage) {
    struct Case {
        const char* name;
        std::function<void(Laid&)> build;
        std::vector<PageStart> expected;
    };
    const std::vector<Case> cases = {
        {"an empty document is one page", [](Laid&) {}, {{0, 0, 0}}},
        {"43 rows of 15 points fill a page",
         [](Laid& l) { l.paste(grid(100, 3)); },
         {{0, 0, 0}, {0, 43, 0}, {0, 86, 0}}},
        {"a row that does not fit goes to the next page",
         [](Laid& l) {
             auto r = grid(3, 1);
             r->rowHeightsPt = {600, 100, 15};
             l.paste(r);
         },
         {{0, 0, 0}, {0, 1, 0}}},
        {"print titles repeat: one row less of the body per page",
         [](Laid& l) {
             auto r = grid(100, 3);
             r->headerRows = 1;
             l.paste(r);
         },
         {{0, 0, 0}, {0, 43, 0}, {0, 85, 0}}},
        {"hidden print titles take no room",
         [](Laid& l) {
             auto r = grid(100, 3);
             r->headerRows = 1;
             r->hiddenRows = {true};
             l.paste(r);
         },
         {{0, 0, 0}, {0, 43, 0}, {0, 86, 0}}},
        {"print titles filling most of the page show once",
         [](Laid& l) {
             auto r = grid(100, 3);
             r->headerRows = 30; // 450 points, more than half of the 648
             l.paste(r);
         },
         {{0, 0, 0}, {0, 43, 0}, {0, 86, 0}}},
        {"54 paragraphs fill a page",
         [](Laid& l) { l.doc.typeText(std::string(60, '\n')); },
         {{0, 0, 0}, {54, 0, 0}}},
        {"a long paragraph goes on at its next line",
         [](Laid& l) { l.doc.typeText(std::string(70, '\v')); },
         {{0, 0, 0}, {0, 54, 0}}},
        {"a paragraph wraps at the text width",
         [](Laid& l) {
             std::string words;
             for (int i = 0; i < 60 * 17; ++i) words += "abcd "; // 17 five-character words a line
             l.doc.typeText(words);
         },
         {{0, 0, 0}, {0, 54, 0}}},
        {"a row taller than a page is split between whole lines",
         [](Laid& l) {
             auto r = std::make_shared<sheet::CopiedRange>();
             r->rows = 1;
             r->cols = 1;
             r->colWidthsPt = {48};
             std::string text;
             for (int i = 0; i < 120; ++i) text += "w" + std::to_string(i % 10) + "\v";
             r->addCell(0, 0, text, wrapStyle(*r), sheet::CellKind::Text);
             l.paste(r); // 121 lines of 12 points: 54 a page
         },
         {{0, 0, 0}, {0, 0, 648}, {0, 0, 1296}}},
        {"a table after text starts below it",
         [](Laid& l) {
             l.doc.typeText(std::string(50, '\n')); // 50 lines: 600 points
             l.paste(grid(10, 1));                  // 3 rows fit
         },
         {{0, 0, 0}, {50, 3, 0}}},
    };
    for (const Case& c : cases) {
        Laid l;
        c.build(l);
        l.run();
        EXPECT_TRUE(l.layout->finished()) << c.name;
        EXPECT_EQ(l.starts(), c.expected) << c.name;
    }
}

TEST(PageLayout, RepeatedPrintTitlesShowTheirRowsAtTheTopOfEachPage) {
    Laid l;
    auto r = grid(100, 2);
    r->headerRows = 2;
    l.paste(r);
    l.run();
    ASSERT_EQ(l.layout->pageCount(), 3u);
    for (std::size_t p = 1; p < 3; ++p) {
        PageContent c = l.layout->page(p);
        ASSERT_GE(c.rows.size(), 3u);
        EXPECT_TRUE(c.rows[0].header && c.rows[1].header && !c.rows[2].header);
        EXPECT_EQ(c.rows[0].cells[0].lines.at(0).text, "r0c0");
        EXPECT_EQ(c.rows[1].cells[0].lines.at(0).text, "r1c0");
        EXPECT_DOUBLE_EQ(c.rows[2].topPt, 72 + 30);
    }
    // Every body row shows once, in order.
    std::vector<std::string> firsts;
    for (std::size_t p = 0; p < 3; ++p) {
        PageContent c = l.layout->page(p);
        for (const PlacedRow& row : c.rows)
            if (!row.header) firsts.emplace_back(row.cells[0].lines.at(0).text);
    }
    ASSERT_EQ(firsts.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(firsts[i], "r" + std::to_string(i) + "c0");
}

TEST(PageLayout, ASplitRowShowsEachLineOnceAcrossItsPages) {
    Laid l;
    auto r = std::make_shared<sheet::CopiedRange>();
    r->rows = 1;
    r->cols = 2;
    r->colWidthsPt = {48, 48};
    std::string text;
    for (int i = 0; i < 100; ++i) text += "L" + std::to_string(i) + "\v";
    const auto wrap = wrapStyle(*r);
    r->addCell(0, 0, text, wrap, sheet::CellKind::Text);
    r->addCell(0, 1, "side", 0, sheet::CellKind::Text);
    l.paste(r);
    l.run();
    std::vector<std::string> all;
    for (std::size_t p = 0; p < l.layout->pageCount(); ++p)
        for (auto& s : l.shown(p))
            if (s != "side" && !s.empty()) all.push_back(s);
    ASSERT_EQ(all.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(all[i], "L" + std::to_string(i));
}

TEST(PageLayout, RowHeightsAreTheSheetsOrTheWrappedTextsWhicheverIsTaller) {
    // A word processor's table cell wraps whatever the sheet's wrap setting: both give the same.
    struct Case {
        const char* name;
        std::string text;
        double sheetHeight;
        double expected;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"short text keeps the sheet's height", "abc", 15, 15, {"abc"}},
        {"three wrapped lines of 12 points", "aaaa bbbb cccc", 15, 36, {"aaaa", "bbbb", "cccc"}},
        {"a tall sheet row stays tall", "aaaa bbbb cccc", 50, 50, {"aaaa", "bbbb", "cccc"}},
        {"text that fits the column stays on one line", "aaaa bbb", 15, 15, {"aaaa bbb"}},
        {"a line break starts a line", "aaaa\nbbbb", 10, 24, {"aaaa", "bbbb"}},
        {"a word wider than the cell is cut", "abcdefghijk", 10, 24, {"abcdefgh", "ijk"}},
        {"an empty cell", "", 15, 15, {}},
        {"an empty cell holds a line of its font", "", 10, 12, {}},
    };
    for (const Case& c : cases)
        for (const bool wrap : {true, false}) {
            const std::string name = std::string(c.name) + (wrap ? " (wrap)" : " (no wrap)");
            Laid l;
            auto r = std::make_shared<sheet::CopiedRange>();
            r->rows = 1;
            r->cols = 1;
            r->colWidthsPt = {48}; // 45.1 points of text: 8 characters
            r->rowHeightsPt = {c.sheetHeight};
            sheet::CellStyle s;
            s.wrap = wrap;
            r->styles.push_back(s);
            if (!c.text.empty()) r->addCell(0, 0, c.text, 1, sheet::CellKind::Text);
            l.paste(r);
            l.run();
            PageContent page = l.layout->page(0);
            ASSERT_EQ(page.rows.size(), 1u) << name;
            EXPECT_DOUBLE_EQ(page.rows[0].heightPt, c.expected) << name;
            std::vector<std::string> shown;
            for (const PlacedLine& line : page.rows[0].cells[0].lines) shown.emplace_back(line.text);
            EXPECT_EQ(shown, c.lines) << name;
        }
}

TEST(PageLayout, TextThatCannotBeWiderThanItsCellIsNeverMeasured) {
    // "r999c9": 6 bytes of at most 5.5 points in 45.1 points of text.
    Laid l;
    l.paste(grid(1000, 9)); // as wide as fits the page
    l.run();
    EXPECT_EQ(l.measure.calls, 0);
    EXPECT_EQ(l.layout->pageCount(), 24u);
}

TEST(PageLayout, VerticalMergesSpanTheirRowsAndGoOnOnTheNextPage) {
    Laid l;
    auto r = grid(50, 2);
    r->merges.push_back({39, 0, 49, 0}); // A40:A50, rows 39 to 49: 39-42 on page 1, 43-49 on page 2
    l.paste(r);
    l.run();
    ASSERT_EQ(l.layout->pageCount(), 2u);
    PageContent p1 = l.layout->page(0);
    const PlacedCell& top = p1.rows[39].cells[0];
    EXPECT_EQ(top.grid.vmerge, GridCell::VMerge::Restart);
    EXPECT_DOUBLE_EQ(top.heightPt, 4 * 15);
    EXPECT_EQ(top.lines.at(0).text, "r39c0");
    PageContent p2 = l.layout->page(1);
    const PlacedCell& rest = p2.rows[0].cells[0];
    EXPECT_TRUE(rest.continued);
    EXPECT_TRUE(rest.lines.empty());
    EXPECT_DOUBLE_EQ(rest.heightPt, 7 * 15);
    EXPECT_DOUBLE_EQ(p2.rows[1].cells[0].heightPt, 0); // part of the merged cell above
}

// Where each body cell of a laid-out table shows: its text and page, and the bands in the order
// their pages come. Checks on the way that no cell reaches past the text area and that every page
// that goes on with a band starts with its print titles.
struct CellsOnPages {
    std::map<std::string, int> pages; // body cell text -> times shown
    std::vector<std::uint32_t> bands; // per page
    std::vector<std::string> problems;
};

CellsOnPages cellsOnPages(PageLayout& layout, std::uint32_t headerRows) {
    CellsOnPages out;
    const PageSetup& setup = layout.pageSetup();
    for (std::size_t i = 0; i < layout.pageCount(); ++i) {
        const PageStart start = layout.pageStart(i);
        out.bands.push_back(start.band);
        const PageContent c = layout.page(i);
        const std::string where = "page " + std::to_string(i + 1);
        if (headerRows > 0 && start.row >= headerRows) {
            if (c.rows.empty() || !c.rows[0].header) out.problems.push_back(where + ": no print titles");
        }
        for (const PlacedRow& row : c.rows)
            for (const PlacedCell& cell : row.cells) {
                if (cell.xPt < setup.marginLeftPt - 1e-9 ||
                    cell.xPt + cell.grid.widthPt > setup.widthPt - setup.marginRightPt + 1e-9)
                    out.problems.push_back(where + ": a cell past the text area");
                if (!row.header)
                    for (const PlacedLine& l : cell.lines) ++out.pages[std::string(l.text)];
            }
    }
    return out;
}

TEST(PageLayout, ATableWiderThanThePageIsPrintedInColumnBands) {
    // Columns of 102.9 points, four to a band; one of 1002.9 points is a band of its own, narrowed.
    Laid l;
    auto r = grid(100, 10);
    r->colWidthsPt = {100, 100, 100, 100, 100, 100, 100, 100, 1000, 100};
    r->headerRows = 1;
    l.paste(r);
    l.run();
    const CellsOnPages shown = cellsOnPages(*l.layout, 1);
    EXPECT_TRUE(shown.problems.empty()) << shown.problems.front();
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 10; ++j) {
            const std::string text = "r" + std::to_string(i) + "c" + std::to_string(j);
            EXPECT_EQ(shown.pages.count(text) ? shown.pages.at(text) : 0, 1) << text;
        }
    // Bands 0 to 3 in order, each of all the rows: three pages (43 rows, then 42 under the titles).
    EXPECT_EQ(shown.bands, (std::vector<std::uint32_t>{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}));
    EXPECT_EQ(l.layout->page(3).rows[0].cells[0].lines.at(0).text, "r0c4");
    EXPECT_EQ(l.layout->page(7).rows[0].cells[0].lines.at(0).text, "r0c8");
    EXPECT_EQ(l.layout->page(7).rows[1].cells[0].lines.at(0).text, "r43c8");
    EXPECT_DOUBLE_EQ(l.layout->page(6).rows[0].cells[0].grid.widthPt, 468);

    // Blank pages are left out: a band of columns without any cell, and the pages of a band whose
    // rows there are blank.
    Laid sparse;
    std::erase_if(r->cells, [](const sheet::RangeCell& c) {
        return (c.col >= 4 && c.col < 8) || (c.col == 8 && c.row >= 43);
    });
    sparse.paste(r);
    sparse.run();
    ASSERT_EQ(sparse.layout->pageCount(), 7u);
    EXPECT_EQ(sparse.layout->page(3).rows.size(), 43u);
    EXPECT_EQ(sparse.layout->page(3).rows[0].cells[0].lines.at(0).text, "r0c8");
    EXPECT_EQ(sparse.layout->page(4).rows[0].cells[0].lines.at(0).text, "r0c9");
}

TEST(PageLayout, EveryPageOfAVeryWideTableLaysOutAloneAsInSequence) {
    // 1100 columns: 123 bands of two pages, a saved position only every third page, so that many
    // pages start their band's walk again.
    Laid l;
    l.paste(grid(50, 1100));
    l.run();
    ASSERT_EQ(l.layout->pageCount(), 246u);
    const CellsOnPages shown = cellsOnPages(*l.layout, 0);
    EXPECT_TRUE(shown.problems.empty());
    EXPECT_EQ(shown.pages.size(), 50u * 1100u);
    EXPECT_TRUE(
        std::all_of(shown.pages.begin(), shown.pages.end(), [](const auto& p) { return p.second == 1; }));
}

TEST(PageLayout, FittingScalesAWideTableTextAndAllByOneFactor) {
    // Ten columns of 66.96 points of text: 1.5 times the 465.75 points a table is fitted to. Each
    // cell holds a twelve-character text, 66 points wide at 11 points: one line at full size.
    struct Case {
        const char* name;
        double columnWidth;
        double scale;
        bool banded;
    };
    const double fitTo = 468 - 2.25;
    const std::vector<Case> cases = {
        {"1.5 times too wide", fitTo * 1.5 / 10 - 2 * kCellPaddingPt, 1 / 1.5, false},
        {"three times too wide: the least factor, then bands", fitTo * 3 / 10 - 2 * kCellPaddingPt,
         kMinFitScale, true},
    };
    for (const Case& c : cases) {
        std::size_t pages[2] = {};
        for (bool fit : {false, true}) {
            Laid l;
            l.doc.setFitWideTables(fit);
            auto r = grid(300, 10);
            r->colWidthsPt.assign(10, c.columnWidth);
            for (auto& cell : r->cells) r->setText(cell, "abcdefghijkl");
            l.paste(r);
            l.run();
            pages[fit] = l.layout->pageCount();
            const CellsOnPages shown = cellsOnPages(*l.layout, 0);
            EXPECT_TRUE(shown.problems.empty()) << c.name;
            EXPECT_EQ(shown.bands.back() > 0, !fit || c.banded) << c.name << fit;
            const PageContent p = l.layout->page(0);
            const double scale = fit ? c.scale : 1;
            EXPECT_NEAR(p.rows[0].scale, scale, 1e-9) << c.name << fit;
            EXPECT_NEAR(p.rows[0].heightPt, 15 * scale, 1e-9) << c.name << fit;
            EXPECT_NEAR(p.rows[0].cells[0].grid.widthPt, (c.columnWidth + 2 * kCellPaddingPt) * scale, 1e-9)
                << c.name << fit;
            for (const PlacedRow& row : p.rows)
                for (const PlacedCell& cell : row.cells) EXPECT_EQ(cell.lines.size(), 1u) << c.name << fit;
        }
        EXPECT_LE(pages[1], pages[0]) << c.name;
    }
}

TEST(PageLayout, TouchingTablesKeepAOnePointGap) {
    Laid l;
    l.paste(grid(10, 1));
    l.paste(grid(10, 1));
    l.run();
    PageContent p = l.layout->page(0);
    ASSERT_EQ(p.rows.size(), 20u);
    EXPECT_DOUBLE_EQ(p.rows[10].topPt, 72 + 150 + 1);
    EXPECT_EQ(p.lines.size(), 1u); // the paragraph after them
}

TEST(PageLayout, LayoutIsIncrementalAndAnyPageLaysOutAloneAsInSequence) {
    Laid l;
    auto r = grid(2000, 4);
    r->headerRows = 1;
    r->merges.push_back({100, 1, 160, 2});
    l.paste(r);
    l.doc.typeText("after");
    PageLayout layout(l.doc, l.measure);
    EXPECT_FALSE(layout.layoutMore(1));
    EXPECT_EQ(layout.pageCount(), 1u);
    EXPECT_FALSE(layout.finished());
    layout.layoutAll();
    EXPECT_TRUE(layout.finished());
    const std::size_t n = layout.pageCount();
    ASSERT_GT(n, 40u);
    // From the last page back to the first: each page shows what it shows in order.
    std::vector<std::size_t> rowsPerPage(n);
    for (std::size_t i = n; i-- > 0;) {
        PageContent c = layout.page(i);
        for (const PlacedRow& row : c.rows) rowsPerPage[i] += row.header ? 0 : 1;
        if (i + 1 < n) {
            EXPECT_EQ(c.rows.back().cells[0].lines.at(0).text,
                      "r" + std::to_string(layout.pageStart(i + 1).row - 1) + "c0");
        }
    }
    std::size_t total = 0;
    for (auto k : rowsPerPage) total += k;
    EXPECT_EQ(total, 2000u);
    EXPECT_EQ(layout.page(n - 1).lines.back().text, "after");
}

} // namespace

namespace {

TEST(PageLayout, OddSizesStillGivePagesThatEnd) {
    struct Case {
        const char* name;
        std::function<void(sheet::CopiedRange&)> spoil;
    };
    const std::vector<Case> cases = {
        {"a huge indent leaves no room for text", [](sheet::CopiedRange& r) { r.styles[1].indent = 255; }},
        {"a font taller than the page", [](sheet::CopiedRange& r) { r.styles[1].font.sizePt = 2000; }},
        {"NaN sizes",
         [](sheet::CopiedRange& r) {
             r.colWidthsPt[0] = std::numeric_limits<double>::quiet_NaN();
             r.rowHeightsPt[0] = std::numeric_limits<double>::quiet_NaN();
         }},
        {"zero-width and negative columns",
         [](sheet::CopiedRange& r) {
             r.colWidthsPt = {0, -5};
         }},
    };
    for (const Case& c : cases) {
        Laid l;
        auto r = grid(3, 2);
        sheet::CellStyle s;
        s.wrap = true;
        r->styles.push_back(s);
        for (auto& cell : r->cells) cell.style = 1;
        r->addCell(3, 0, std::string(500, 'x'), 1, sheet::CellKind::Text);
        r->rows = 4;
        r->rowHeightsPt.push_back(15);
        c.spoil(*r);
        l.paste(r);
        l.run();
        EXPECT_TRUE(l.layout->finished()) << c.name;
        EXPECT_GE(l.layout->pageCount(), 1u) << c.name;
        EXPECT_LT(l.layout->pageCount(), 5000u) << c.name;
        for (std::size_t i = 0; i < l.layout->pageCount(); ++i) l.layout->page(i);
    }
}

} // namespace

namespace {

TEST(PageLayout, ARowOverManyPagesIsBrokenIntoLinesOnceForLayoutAndPainting) {
    // 20000 lines of two words, over some 370 pages.
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "ab " + std::to_string(i) + "\v";
    FixedMeasure once;
    breakLines(text, kBody, 45.1, once);
    Laid l;
    auto r = std::make_shared<sheet::CopiedRange>();
    r->rows = 1;
    r->cols = 1;
    r->colWidthsPt = {48};
    r->addCell(0, 0, text, wrapStyle(*r), sheet::CellKind::Text);
    l.paste(r);
    l.run();
    ASSERT_GT(l.layout->pageCount(), 300u);
    std::size_t shown = 0; // each line once
    for (std::size_t p = 0; p < l.layout->pageCount(); ++p)
        for (const std::string& line : l.shown(p)) shown += !line.empty();
    EXPECT_EQ(shown, 20000u);
    EXPECT_LE(l.measure.calls, 3 * once.calls);
}

} // namespace
