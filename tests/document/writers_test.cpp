#include "document/html_writer.h"
#include "document/save.h"
#include "document/text_writer.h"
#include "sample_ranges.h"
#include "sheet/range_html.h"
#include "test_support.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace tablora::doc {
namespace {

using namespace test;

TEST(SaveFormat, TheExtensionChoosesTheFormat) {
    EXPECT_EQ(formatForPath("/a/b.docx"), SaveFormat::Docx);
    EXPECT_EQ(formatForPath("/a/b.DOCX"), SaveFormat::Docx);
    EXPECT_EQ(formatForPath("/a/b"), SaveFormat::Docx);
    EXPECT_EQ(formatForPath("/a.html/b"), SaveFormat::Docx);
    EXPECT_EQ(formatForPath("b.HTM"), SaveFormat::Html);
    EXPECT_EQ(formatForPath("b.html"), SaveFormat::Html);
    EXPECT_EQ(formatForPath("/x/b.Txt"), SaveFormat::Text);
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
    // Each table is the range's own HTML table, in document order between the paragraphs.
    for (const auto& range : {formattedReport(), smallRange()}) {
        const std::string page = sheet::rangeToHtml(*range);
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
        // 468 pt of text area over 100 columns, less the padding around each column's text
        {"fitted", true, "<colgroup><col span=\"100\" style=\"width:1.78pt\"></colgroup>"},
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

TEST(HtmlWriter, ARangeAloneIsThePageACopyOffers) {
    for (const auto& range : {formattedReport(), smallRange()})
        EXPECT_EQ(rangeHtml(*range), sheet::rangeToHtml(*range));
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

} // namespace
} // namespace tablora::doc
