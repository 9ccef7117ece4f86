#include "document/atomic_file.h"
#include "document/html_writer.h"
#include "document/save.h"
#include "document/text_writer.h"
#include "sample_ranges.h"
#include "test_support.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace tablora::doc {
namespace {

using namespace test;

std::size_t count(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

struct TextCell {
    std::uint32_t row, col;
    const char* text;
};
// A range of `rows` by `cols` holding those texts in the default style.
sheet::CopiedRange textRange(std::uint32_t rows, std::uint32_t cols, const std::vector<TextCell>& cells) {
    sheet::CopiedRange r;
    r.rows = rows;
    r.cols = cols;
    for (const TextCell& c : cells) r.addCell(c.row, c.col, c.text, 0, sheet::CellKind::Text);
    return r;
}

// The text between the first `a` and the `b` after it.
std::string between(const std::string& s, const std::string& a, const std::string& b) {
    auto i = s.find(a);
    if (i == std::string::npos) return {};
    i += a.size();
    return s.substr(i, s.find(b, i) - i);
}

TEST(SaveFormat, TheExtensionChoosesTheFormat) {
    EXPECT_EQ(formatForPath("/a/b.docx"), SaveFormat::Docx);
    EXPECT_EQ(formatForPath("/a/b.DOCX"), SaveFormat::Docx);
    EXPECT_EQ(formatForPath("/a/b"), SaveFormat::Docx);
    EXPECT_EQ(formatForPath("/a.html/b"), SaveFormat::Docx);
    EXPECT_EQ(formatForPath("b.HTM"), SaveFormat::Html);
    EXPECT_EQ(formatForPath("b.html"), SaveFormat::Html);
    EXPECT_EQ(formatForPath("/x/b.Txt"), SaveFormat::Text);
}

TEST(SaveLimits, HtmlAndTextPastTheirLimitAreRefusedAsTheyGrowAndTheOldFileStays) {
    Document d("D");
    d.pasteRange(smallRange());
    const std::uint64_t html = documentHtml(d).size(), text = documentText(d).size();
    struct Case {
        const char* name;
        std::uint64_t SaveLimits::*limit;
        std::uint64_t size;
        const char* format;
    };
    TempDir dir;
    const SaveLimits defaults = saveLimits();
    for (const auto& c : {Case{"a.html", &SaveLimits::maxHtmlBytes, html, "an HTML page"},
                          Case{"a.txt", &SaveLimits::maxTextBytes, text, "a text file"}}) {
        const std::string path = dir.file(c.name);
        writeFile(path, "before");
        saveLimits().*c.limit = c.size;
        EXPECT_NO_THROW(save(d, path)) << c.name; // the limit itself is allowed
        saveLimits().*c.limit = c.size - 1;
        try {
            save(d, path);
            ADD_FAILURE() << c.name << " saved past its limit";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot save \"" + path + "\": the document is too large for " +
                                                 c.format + " (more than " + std::to_string(c.size - 1) +
                                                 " bytes).");
        }
        saveLimits() = defaults;
        EXPECT_EQ(readFile(path).size(), c.size) << c.name; // the save within the limit, kept
        EXPECT_EQ(entryCount(dir.path()), 1) << c.name;
        std::filesystem::remove(path);
    }
    EXPECT_EQ(sizeText(defaults.maxHtmlBytes), "4 GB");
    EXPECT_EQ(sizeText(defaults.maxTextBytes), "4 GB");
    EXPECT_EQ(sizeText(defaults.maxPdfBytes), "2 GB");
}

TEST(TextWriter, ParagraphsAreLinesAndTablesTabSeparatedRows) {
    Document d("D");
    d.typeText("Intro  \tx");
    d.pasteRange(formattedReport());
    d.pasteRange(smallRange());
    d.typeText("end");
    EXPECT_EQ(documentText(d), "Intro  \tx\n"
                               "Quarterly <report> & more\t\t\t\n"
                               "Region\tAmount\tOk\tNote\n"
                               "North\t1234.5\tTRUE\t  two  spaces  \n"
                               "\t-7\t#DIV/0!\t\"line1\nline2\"\n"
                               "tab\there\t3\tFALSE\tbad\x01"
                               "char\n"
                               "Größe\t€ 5\n"
                               "x\t42\n"
                               "end\n");
    TempDir dir;
    writeText(d, dir.file("a.txt"));
    EXPECT_EQ(readFile(dir.file("a.txt")), documentText(d));
}

TEST(HtmlWriter, TablesAreTheRangesAsACopyOffersThemAndParagraphsFollow) {
    Document d("Doc <1>");
    d.typeText("before");
    d.pasteRange(formattedReport());
    d.pasteRange(smallRange());
    d.typeText("a & b\r\n  c");
    const std::string html = documentHtml(d);
    EXPECT_NE(html.find("<title>Doc &lt;1&gt;</title>"), std::string::npos);
    // Each table is the one a copy of the range offers, in document order between the paragraphs.
    for (const auto& range : {formattedReport(), smallRange()}) {
        const std::string page = rangeHtml(*range);
        const std::string table =
            page.substr(page.find("<table"), page.rfind("</table>") + 8 - page.find("<table"));
        EXPECT_NE(html.find(table), std::string::npos);
    }
    const auto before = html.find("<p>before</p>");
    const auto first = html.find("<table");
    const auto second = html.find("<table", first + 1);
    const auto after = html.find("<p>a &amp; b</p>\n<p>  c</p>");
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(before, first);
    EXPECT_LT(second, after);
    EXPECT_NE(after, std::string::npos);
    EXPECT_EQ(html.find("<table", second + 1), std::string::npos);
    EXPECT_NE(html.find("colspan=\"4\""), std::string::npos);
    EXPECT_NE(html.find("rowspan=\"2\""), std::string::npos);
    EXPECT_EQ(html.find("secret"), std::string::npos);
    TempDir dir;
    save(d, dir.file("a.html"));
    EXPECT_EQ(readFile(dir.file("a.html")), html);
}

TEST(HtmlWriter, OverlappingMergedAreasFollowTheLayoutOfEveryWriter) {
    // A1:B2 and B2:C3 overlap (malformed input): the first area wins, the second is dropped, and
    // every row still covers the three columns.
    auto r = std::make_shared<sheet::CopiedRange>();
    r->rows = 3;
    r->cols = 3;
    for (std::uint32_t row = 0; row < 3; ++row)
        for (std::uint32_t col = 0; col < 3; ++col)
            r->addCell(row, col, std::string(1, static_cast<char>('a' + row * 3 + col)), 0,
                       sheet::CellKind::Text);
    r->merges = {{0, 0, 1, 1}, {1, 1, 2, 2}};
    Document d("D");
    d.pasteRange(r);
    const std::string html = documentHtml(d);
    std::vector<std::string> rows;
    for (auto at = html.find("<tr"); at != std::string::npos; at = html.find("<tr", at + 1))
        rows.push_back(html.substr(at, html.find("</tr>", at) - at));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].rfind("<tr><td colspan=\"2\" rowspan=\"2\"", 0), 0u) << rows[0];
    EXPECT_EQ(documentText(d), "a\t\tc\n\t\tf\ng\th\ti\n\n");
    for (const char* text : {">c</td>", ">f</td>", ">g</td>", ">h</td>", ">i</td>"})
        EXPECT_NE(html.find(text), std::string::npos) << text;
    auto cellsOf = [](const std::string& row) {
        std::size_t n = 0;
        for (auto at = row.find("<td"); at != std::string::npos; at = row.find("<td", at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(cellsOf(rows[1]), 1u) << rows[1];
    EXPECT_EQ(cellsOf(rows[2]), 3u) << rows[2];
}

TEST(HtmlWriter, PrintTitlesHeadTheTableUnlessAMergedAreaRunsOnBelowThem) {
    struct Case {
        const char* scenario;
        std::uint32_t titles;
        std::vector<sheet::Merge> merges;
        const char* head; // the rows in the table's head, or none
    };
    const std::vector<Case> cases{
        {"no print titles", 0, {}, nullptr},
        {"two title rows", 2, {}, "r0c0 1 / r1c0 3"},
        {"every row a title", 3, {}, "r0c0 1 / r1c0 3 / r2c0 5"},
        {"a title merged across", 1, {{0, 0, 0, 1}}, "r0c0"},
        {"a title merged down into the rows below", 1, {{0, 0, 1, 0}}, nullptr},
        {"a merge below the titles", 1, {{1, 0, 2, 0}}, "r0c0 1"},
    };
    for (const auto& c : cases) {
        auto r = std::make_shared<sheet::CopiedRange>(*gridRange(3, 2));
        r->headerRows = c.titles;
        r->merges = c.merges;
        Document d("D");
        d.pasteRange(r);
        const std::string html = documentHtml(d);
        EXPECT_EQ(count(html, "<tr"), 3u) << c.scenario;
        if (!c.head) {
            EXPECT_EQ(html.find("<thead>"), std::string::npos) << c.scenario;
            continue;
        }
        EXPECT_NE(html.find("</colgroup>\n<thead><tr"), std::string::npos) << c.scenario;
        // The texts of the head's rows, cells by spaces and rows by slashes.
        const std::string markup = between(html, "<thead>", "</thead>");
        std::string head;
        for (auto tr = markup.find("<tr"); tr != std::string::npos; tr = markup.find("<tr", tr + 1)) {
            const std::string rowMarkup = markup.substr(tr, markup.find("</tr>", tr) - tr);
            if (!head.empty()) head += " / ";
            for (auto td = rowMarkup.find("<td"); td != std::string::npos; td = rowMarkup.find("<td", td + 1))
                head += (td == rowMarkup.find("<td") ? "" : " ") + between(rowMarkup.substr(td), ">", "<");
        }
        EXPECT_EQ(head, c.head) << c.scenario;
    }
}

TEST(HtmlWriter, AWideTableKeepsItsColumnsAndIsFittedToThePageOnlyWhenAsked) {
    auto wide = std::make_shared<sheet::CopiedRange>(*gridRange(2, 100)); // far wider than a page
    wide->colWidthsPt.assign(100, 48);
    auto narrow = smallRange();
    struct Case {
        const char* scenario;
        bool fit;
        std::string wideColumns;
    };
    const std::vector<Case> cases{
        {"faithful by default", false, "<colgroup><col span=\"100\" style=\"width:48pt\"></colgroup>"},
        // 465.75 pt (the text area less a thick border line) over 100 columns, less the padding around each
        // column's text
        {"fitted", true, "<colgroup><col span=\"100\" style=\"width:1.76pt\"></colgroup>"},
    };
    for (const auto& c : cases) {
        Document d("D");
        d.setFitWideTables(c.fit);
        d.pasteRange(wide);
        d.pasteRange(narrow);
        const std::string html = documentHtml(d);
        EXPECT_NE(html.find(c.wideColumns), std::string::npos) << c.scenario;
        EXPECT_NE(html.find("<colgroup><col span=\"2\" style=\"width:50pt\"></colgroup>"), std::string::npos)
            << c.scenario;
        EXPECT_NE(html.find("td{padding:0 1.45pt}"), std::string::npos) << c.scenario;
        EXPECT_NE(html.find(">r1c98<"), std::string::npos) << c.scenario; // one table, every column
        std::size_t tables = 0;
        for (auto at = html.find("<table"); at != std::string::npos; at = html.find("<table", at + 1))
            ++tables;
        EXPECT_EQ(tables, 2u) << c.scenario;
    }
}

TEST(HtmlWriter, AVastSparseRangeCostsItsCellsNotItsArea) {
    auto r = std::make_shared<sheet::CopiedRange>();
    r->rows = 2000;
    r->cols = 16384;
    r->addCell(0, 0, "first", 0, sheet::CellKind::Text);
    r->addCell(1999, 16383, "last", 0, sheet::CellKind::Text);
    Document d("D");
    d.pasteRange(r);
    const std::string html = documentHtml(d);
    EXPECT_LT(html.size(), 200000u);
    EXPECT_NE(html.find("<td colspan=\"16383\"></td><td style="), std::string::npos);
}

// --- the HTML a copy of a range offers: what a browser or a word processor shows of it ---------

TEST(RangeHtml, OnePageWithTheTableAndItsTextEscaped) {
    sheet::CopiedRange r;
    r.rows = 2;
    r.cols = 2;
    r.addCell(0, 0, "<b>Tom & \"Jerry\"</b>", 0, sheet::CellKind::Text);
    r.addCell(0, 1, "one\ntwo\r\nthree", 0, sheet::CellKind::Text);
    r.addCell(1, 0, "42", 0, sheet::CellKind::Number);
    r.addCell(1, 1, "  two  spaces", 0, sheet::CellKind::Text);
    r.colWidthsPt = {48, 96.5};
    r.rowHeightsPt = {15, 30};
    const std::string html = rangeHtml(r);
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(html.find("</table>\n</body></html>"), std::string::npos);
    EXPECT_NE(html.find("&lt;b&gt;Tom &amp; &quot;Jerry&quot;&lt;/b&gt;"), std::string::npos);
    EXPECT_NE(html.find("one<br>two<br>three"), std::string::npos);
    EXPECT_NE(html.find("&nbsp; two &nbsp;spaces"), std::string::npos);
    EXPECT_NE(html.find("<col style=\"width:48pt\"><col style=\"width:96.5pt\">"), std::string::npos);
    EXPECT_NE(html.find("<tr style=\"height:30pt\">"), std::string::npos);
    EXPECT_EQ(count(html, "<tr"), 2u);
    EXPECT_EQ(count(html, "<td"), 4u);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
}

TEST(RangeHtml, EachCellsCssCarriesItsFormatting) {
    sheet::CopiedRange r;
    r.rows = 1;
    r.cols = 5;
    sheet::CellStyle s;
    s.font =
        sheet::Font{"Liberation Sans", 10, true, true, true, sheet::Underline::Double, sheet::Rgb(0x0000FF)};
    s.fill = 0xFFFF00;
    s.left = {sheet::BorderStyle::Thin, sheet::Rgb(0xFF0000)};
    s.bottom = {sheet::BorderStyle::Thick, std::nullopt};
    s.top = {sheet::BorderStyle::Dashed, std::nullopt};
    s.vAlign = sheet::VAlign::Center;
    s.wrap = true;
    r.styles.push_back(s);
    sheet::CellStyle right;
    right.hAlign = sheet::HAlign::Right;
    r.styles.push_back(right);
    r.addCell(0, 0, "styled", 1, sheet::CellKind::Text);
    r.addCell(0, 1, "1.5", 0, sheet::CellKind::Number);
    r.addCell(0, 2, "TRUE", 0, sheet::CellKind::Boolean);
    r.addCell(0, 3, "text", 2, sheet::CellKind::Text);
    sheet::CellStyle red; // a number format's colour
    red.font.color = 0xFF0000;
    r.styles.push_back(red);
    r.addCell(0, 4, "-5", 3, sheet::CellKind::Number);
    const std::string html = rangeHtml(r);
    struct Case {
        const char* cell;
        std::string css;      // the cell's style attribute
        const char* expected; // what it holds
    };
    const std::string styled = between(html, "<td style=\"", "\">styled");
    const std::vector<Case> cases{
        {"styled", styled, "font-family:'Liberation Sans';"},
        {"styled", styled, "font-size:10pt;"},
        {"styled", styled, "font-weight:bold;"},
        {"styled", styled, "font-style:italic;"},
        {"styled", styled, "text-decoration:underline line-through;"},
        {"styled", styled, "text-decoration-style:double;"},
        {"styled", styled, "color:#0000FF;"},
        {"styled", styled, "background:#FFFF00;"},
        {"styled", styled, "border-left:.5pt solid #FF0000;"},
        {"styled", styled, "border-bottom:1.5pt solid #000000;"},
        {"styled", styled, "border-top:.5pt dashed #000000;"},
        {"styled", styled, "vertical-align:middle;"},
        {"styled", styled, "white-space:normal;"},
        {"styled", styled, "text-align:left;"},
        {"number", between(html, "</td><td style=\"", "\">1.5"), "text-align:right;"},
        {"number", between(html, "</td><td style=\"", "\">1.5"), "white-space:nowrap;"},
        {"number", between(html, "</td><td style=\"", "\">1.5"), "font-family:'Calibri';font-size:11pt;"},
        {"boolean", between(html, "1.5</td><td style=\"", "\">TRUE"), "text-align:center;"},
        {"aligned right", between(html, "TRUE</td><td style=\"", "\">text"), "text-align:right;"},
        {"coloured by its number format", between(html, "text</td><td style=\"", "\">-5"), "color:#FF0000;"},
    };
    for (const Case& c : cases)
        EXPECT_NE(c.css.find(c.expected), std::string::npos)
            << c.cell << ": " << c.expected << " in " << c.css;
    EXPECT_EQ(styled.find("border-right"), std::string::npos);
}

TEST(RangeHtml, MergedAreasSpanAndTheCellsTheyCoverAreLeftOut) {
    sheet::CopiedRange r = textRange(3, 3, {{0, 0, "big"}, {0, 1, "covered"}, {0, 2, "c"}, {2, 2, "z"}});
    r.merges = {{0, 0, 1, 1}};
    const std::string html = rangeHtml(r);
    EXPECT_NE(html.find("<td colspan=\"2\" rowspan=\"2\" style="), std::string::npos);
    EXPECT_EQ(html.find("covered"), std::string::npos);
    // Row 1: the merge covers two cells, one empty cell follows. Row 2: two empty cells, then z.
    EXPECT_NE(html.find("<tr><td></td></tr>"), std::string::npos);
    EXPECT_NE(html.find("<tr><td colspan=\"2\"></td><td style="), std::string::npos);
}

TEST(RangeHtml, HiddenRowsAndColumnsAreLeftOut) {
    sheet::CopiedRange r =
        textRange(3, 3, {{0, 0, "a"}, {0, 1, "hidden col"}, {1, 0, "hidden row"}, {2, 0, "b"}, {2, 2, "c"}});
    r.colWidthsPt = {10, 20, 30};
    r.hiddenCols = {false, true, false};
    r.hiddenRows = {false, true, false};
    r.merges = {{0, 1, 2, 1}, {0, 2, 1, 2}}; // wholly hidden; half hidden
    const std::string html = rangeHtml(r);
    EXPECT_EQ(html.find("hidden"), std::string::npos);
    EXPECT_EQ(count(html, "<tr"), 2u);
    EXPECT_EQ(html.find("width:20pt"), std::string::npos);
    EXPECT_NE(html.find("<col style=\"width:10pt\"><col style=\"width:30pt\">"), std::string::npos);
    EXPECT_EQ(html.find("rowspan"), std::string::npos); // the second merge shows one row only
}

TEST(RangeHtml, ASparseHugeRangeStaysSmall) {
    const sheet::CopiedRange r = textRange(100000, 16384, {{0, 0, "first"}, {99999, 16383, "last"}});
    const std::string html = rangeHtml(r);
    EXPECT_LT(html.size(), 4'000'000u);
    EXPECT_EQ(count(html, "<tr"), 100000u);
    EXPECT_NE(html.find("<td colspan=\"16383\"></td><td style="), std::string::npos);
}

TEST(RangeHtml, AnEmptyRangeIsOneEmptyCell) {
    EXPECT_NE(rangeHtml(textRange(1, 1, {})).find("<tr><td></td></tr>"), std::string::npos);
}

TEST(RangeHtml, ARangeWithoutStylesStillShowsItsText) {
    sheet::CopiedRange r = textRange(1, 1, {{0, 0, "x"}});
    r.styles.clear();
    EXPECT_NE(rangeHtml(r).find("<td>x</td>"), std::string::npos);
}

} // namespace
} // namespace tablora::doc
