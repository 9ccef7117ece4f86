// A copied range as HTML for pasting with formatting.
#include "sheet/range_html.h"

#include <gtest/gtest.h>

using namespace tablora::sheet;

namespace {

std::size_t count(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

std::string between(const std::string& s, const std::string& a, const std::string& b) {
    auto i = s.find(a);
    if (i == std::string::npos) return {};
    i += a.size();
    return s.substr(i, s.find(b, i) - i);
}

} // namespace

TEST(RangeHtml, DocumentTableAndEscapedText) {
    CopiedRange r;
    r.rows = 2;
    r.cols = 2;
    r.addCell(0, 0, "<b>Tom & \"Jerry\"</b>", 0, CellKind::Text);
    r.addCell(0, 1, "one\ntwo\r\nthree", 0, CellKind::Text);
    r.addCell(1, 0, "42", 0, CellKind::Number);
    r.addCell(1, 1, "  two  spaces", 0, CellKind::Text);
    r.colWidthsPt = {48, 96.5};
    r.rowHeightsPt = {15, 30};
    std::string html = rangeToHtml(r);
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

TEST(RangeHtml, CellCssCarriesTheFormatting) {
    CopiedRange r;
    r.rows = 1;
    r.cols = 5;
    CellStyle s;
    s.font = Font{"Liberation Sans", 10, true, true, true, Underline::Double, Rgb(0x0000FF)};
    s.fill = 0xFFFF00;
    s.left = {BorderStyle::Thin, Rgb(0xFF0000)};
    s.bottom = {BorderStyle::Thick, std::nullopt};
    s.top = {BorderStyle::Dashed, std::nullopt};
    s.vAlign = VAlign::Center;
    s.wrap = true;
    r.styles.push_back(s);
    CellStyle right;
    right.hAlign = HAlign::Right;
    r.styles.push_back(right);
    r.addCell(0, 0, "styled", 1, CellKind::Text);
    r.addCell(0, 1, "1.5", 0, CellKind::Number);
    r.addCell(0, 2, "TRUE", 0, CellKind::Boolean);
    r.addCell(0, 3, "text", 2, CellKind::Text);
    r.addCell(0, 4, "-5", 0, CellKind::Number);
    r.cells.back().hasTextColor = true;
    r.cells.back().textColor = 0xFF0000;
    std::string html = rangeToHtml(r);
    std::string styled = between(html, "<td style=\"", "\">styled");
    for (const char* css :
         {"font-family:'Liberation Sans';", "font-size:10pt;", "font-weight:bold;", "font-style:italic;",
          "text-decoration:underline line-through;", "text-decoration-style:double;", "color:#0000FF;",
          "background:#FFFF00;", "border-left:.5pt solid #FF0000;", "border-bottom:1.5pt solid #000000;",
          "border-top:.5pt dashed #000000;", "vertical-align:middle;", "white-space:normal;",
          "text-align:left;"})
        EXPECT_NE(styled.find(css), std::string::npos) << css << " in " << styled;
    EXPECT_EQ(styled.find("border-right"), std::string::npos);
    std::string number = between(html, "</td><td style=\"", "\">1.5");
    EXPECT_NE(number.find("text-align:right;"), std::string::npos);
    EXPECT_NE(number.find("white-space:nowrap;"), std::string::npos);
    EXPECT_NE(number.find("font-family:'Calibri';font-size:11pt;"), std::string::npos);
    EXPECT_NE(between(html, "1.5</td><td style=\"", "\">TRUE").find("text-align:center;"), std::string::npos);
    EXPECT_NE(between(html, "TRUE</td><td style=\"", "\">text").find("text-align:right;"), std::string::npos);
    EXPECT_NE(between(html, "text</td><td style=\"", "\">-5").find("color:#FF0000;"), std::string::npos);
}

TEST(RangeHtml, MergesSpanAndCoveredCellsAreLeftOut) {
    CopiedRange r;
    r.rows = 3;
    r.cols = 3;
    r.addCell(0, 0, "big", 0, CellKind::Text);
    r.addCell(0, 1, "covered", 0, CellKind::Text);
    r.addCell(0, 2, "c", 0, CellKind::Text);
    r.addCell(2, 2, "z", 0, CellKind::Text);
    r.merges = {{0, 0, 1, 1}};
    std::string html = rangeToHtml(r);
    EXPECT_NE(html.find("<td colspan=\"2\" rowspan=\"2\" style="), std::string::npos);
    EXPECT_EQ(html.find("covered"), std::string::npos);
    // Row 1: the merge covers two cells, one empty cell follows. Row 2: two empty cells, then z.
    EXPECT_NE(html.find("<tr><td></td></tr>"), std::string::npos);
    EXPECT_NE(html.find("<tr><td colspan=\"2\"></td><td style="), std::string::npos);
}

TEST(RangeHtml, HiddenRowsAndColumnsAreLeftOut) {
    CopiedRange r;
    r.rows = 3;
    r.cols = 3;
    r.addCell(0, 0, "a", 0, CellKind::Text);
    r.addCell(0, 1, "hidden col", 0, CellKind::Text);
    r.addCell(1, 0, "hidden row", 0, CellKind::Text);
    r.addCell(2, 0, "b", 0, CellKind::Text);
    r.addCell(2, 2, "c", 0, CellKind::Text);
    r.colWidthsPt = {10, 20, 30};
    r.hiddenCols = {false, true, false};
    r.hiddenRows = {false, true, false};
    r.merges = {{0, 1, 2, 1}, {0, 2, 1, 2}}; // wholly hidden; half hidden
    std::string html = rangeToHtml(r);
    EXPECT_EQ(html.find("hidden"), std::string::npos);
    EXPECT_EQ(count(html, "<tr"), 2u);
    EXPECT_EQ(html.find("width:20pt"), std::string::npos);
    EXPECT_NE(html.find("<col style=\"width:10pt\"><col style=\"width:30pt\">"), std::string::npos);
    EXPECT_EQ(html.find("rowspan"), std::string::npos); // the second merge shows one row only
}

TEST(RangeHtml, SparseHugeRangeStaysSmall) {
    CopiedRange r;
    r.rows = 100000;
    r.cols = 16384;
    r.addCell(0, 0, "first", 0, CellKind::Text);
    r.addCell(99999, 16383, "last", 0, CellKind::Text);
    std::string html = rangeToHtml(r);
    EXPECT_LT(html.size(), 4'000'000u);
    EXPECT_EQ(count(html, "<tr"), 100000u);
    EXPECT_NE(html.find("<td colspan=\"16383\"></td><td style="), std::string::npos);
}

TEST(RangeHtml, EmptyRange) {
    CopiedRange r;
    r.rows = r.cols = 1;
    std::string html = rangeToHtml(r);
    EXPECT_NE(html.find("<tr><td></td></tr>"), std::string::npos);
}

TEST(RangeHtml, RangeWithoutStylesStillRenders) {
    CopiedRange r;
    r.rows = r.cols = 1;
    r.addCell(0, 0, "x", 0, CellKind::Text);
    r.styles.clear();
    EXPECT_NE(rangeToHtml(r).find("<td>x</td>"), std::string::npos);
}
