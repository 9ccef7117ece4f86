#include "document/docx_writer.h"
#include "document/save.h"
#include "sample_ranges.h"
#include "sheet/csv/delimited_parser.h"
#include "test_support.h"

#include <cmath>
#include <csignal>
#include <expat.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace tablora::doc {
namespace {

using namespace test;

std::string documentXml(const Document& d) {
    std::string xml;
    generateDocumentXml(d, [&](std::string_view chunk) { xml.append(chunk); });
    return xml;
}

// Empty when the XML is well-formed, else expat's complaint.
std::string wellFormedError(const std::string& xml) {
    XML_Parser p = XML_ParserCreate(nullptr);
    std::string err;
    if (XML_Parse(p, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_ERROR)
        err = std::string(XML_ErrorString(XML_GetErrorCode(p))) + " at line " +
              std::to_string(XML_GetCurrentLineNumber(p));
    XML_ParserFree(p);
    return err;
}

std::size_t count(const std::string& hay, const std::string& needle) {
    std::size_t n = 0;
    for (auto i = hay.find(needle); i != std::string::npos; i = hay.find(needle, i + needle.size())) ++n;
    return n;
}

// The document of the end-to-end checks: two formatted ranges pasted one after the other, then
// typed text.
Document reportDocument() {
    Document d("Document1");
    d.pasteRange(formattedReport());
    d.pasteRange(smallRange());
    d.typeText("Typed\tline one\r\nline two\n  spaced  ");
    return d;
}

TEST(DocxXml, TablesCarryTheRangesLayoutAndFormats) {
    const std::string xml = documentXml(reportDocument());
    ASSERT_EQ(wellFormedError(xml), "");
    // Grid from the visible column widths (pt * 20) with the 29-twip cell margins on both sides
    // outside them; the hidden column E is left out.
    EXPECT_NE(xml.find("<w:tblGrid><w:gridCol w:w=\"1258\"/><w:gridCol w:w=\"1508\"/><w:gridCol w:w=\"858\"/>"
                       "<w:gridCol w:w=\"2258\"/></w:tblGrid>"),
              std::string::npos);
    EXPECT_NE(xml.find("<w:tblW w:w=\"5882\" w:type=\"dxa\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<w:tblLayout w:type=\"fixed\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<w:trHeight w:val=\"480\" w:hRule=\"atLeast\"/>"), std::string::npos);
    EXPECT_EQ(xml.find("secret"), std::string::npos);
    EXPECT_EQ(xml.find("hidden row"), std::string::npos);
    // Merges: the title across four columns, "North" down two rows.
    EXPECT_NE(xml.find("<w:tcW w:w=\"5882\" w:type=\"dxa\"/><w:gridSpan w:val=\"4\"/>"), std::string::npos);
    EXPECT_EQ(count(xml, "<w:vMerge w:val=\"restart\"/>"), 1u);
    EXPECT_EQ(count(xml, "<w:vMerge/>"), 1u);
    // Borders with their colours, fills, fonts.
    EXPECT_NE(xml.find("<w:tcBorders><w:top w:val=\"single\" w:sz=\"4\" w:color=\"FF0000\"/>"
                       "<w:left w:val=\"single\" w:sz=\"12\" w:color=\"00B050\"/>"
                       "<w:bottom w:val=\"double\" w:sz=\"4\"/>"
                       "<w:right w:val=\"dashed\" w:sz=\"4\" w:color=\"0070C0\"/></w:tcBorders>"),
              std::string::npos);
    EXPECT_NE(xml.find("<w:top w:val=\"dotted\" w:sz=\"2\" w:color=\"808080\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"DDEBF7\"/>"), std::string::npos);
    EXPECT_NE(
        xml.find("<w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:cs=\"Arial\" w:eastAsia=\"Arial\"/>"
                 "<w:b/><w:bCs/><w:color w:val=\"1F3864\"/><w:sz w:val=\"28\"/><w:szCs w:val=\"28\"/>"
                 "</w:rPr>"),
        std::string::npos);
    EXPECT_NE(xml.find("<w:b/><w:bCs/><w:i/><w:iCs/><w:u w:val=\"double\"/>"), std::string::npos);
    // The number format's red wins over the font's automatic colour.
    EXPECT_NE(
        xml.find("<w:strike/><w:color w:val=\"FF0000\"/><w:sz w:val=\"18\"/><w:szCs w:val=\"18\"/></w:rPr>"
                 "<w:t xml:space=\"preserve\">-7</w:t>"),
        std::string::npos);
    // Alignment: centred title, General numbers right, logical values and errors centred.
    EXPECT_NE(xml.find("<w:jc w:val=\"center\"/><w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" "
                       "w:cs=\"Arial\" w:eastAsia=\"Arial\"/><w:sz w:val=\"28\"/><w:szCs "
                       "w:val=\"28\"/></w:rPr></w:pPr>"),
              std::string::npos);
    EXPECT_NE(xml.find("<w:jc w:val=\"right\"/></w:pPr><w:r><w:t xml:space=\"preserve\">1234.5</w:t>"),
              std::string::npos);
    EXPECT_NE(xml.find("<w:jc w:val=\"center\"/></w:pPr><w:r><w:t xml:space=\"preserve\">TRUE</w:t>"),
              std::string::npos);
    EXPECT_NE(xml.find("<w:vAlign w:val=\"center\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<w:vAlign w:val=\"top\"/>"), std::string::npos);
    // Escaping, kept spaces, tabs and line breaks, a control character dropped.
    EXPECT_NE(xml.find(">Quarterly &lt;report&gt; &amp; more<"), std::string::npos);
    EXPECT_NE(xml.find("<w:t xml:space=\"preserve\">  two  spaces  </w:t>"), std::string::npos);
    EXPECT_NE(xml.find("line1</w:t><w:br/><w:t xml:space=\"preserve\">line2"), std::string::npos);
    EXPECT_NE(xml.find("tab</w:t><w:tab/><w:t xml:space=\"preserve\">here"), std::string::npos);
    EXPECT_NE(xml.find(">badchar<"), std::string::npos);
    // Every cell ends with a paragraph; one thin paragraph keeps the two tables apart.
    EXPECT_EQ(count(xml, "<w:tc>"), count(xml, "</w:p></w:tc>"));
    EXPECT_EQ(count(xml, "</w:tbl><w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"20\" "
                         "w:lineRule=\"exact\"/>"),
              1u);
    EXPECT_NE(xml.find("<w:p><w:r><w:t xml:space=\"preserve\">Typed</w:t><w:tab/>"), std::string::npos);
    EXPECT_NE(xml.find("<w:sectPr>"), std::string::npos);
}

TEST(DocxXml, ATextFilesColumnsAreAsWideAsTheirText) {
    sheet::DelimitedParser csv("'stock.csv'", "stock", ',');
    csv.feed("SKU,Last counted,Description\nA-100,2026-01-12,Internationalisation\n");
    Document d("D");
    d.pasteRange(csv.finish());
    // The default 48 pt, 61.5 pt for "Last counted" and 92.25 pt for the long word, each with the
    // cell margins.
    EXPECT_NE(documentXml(d).find("<w:tblGrid><w:gridCol w:w=\"1018\"/><w:gridCol w:w=\"1288\"/>"
                                  "<w:gridCol w:w=\"1903\"/></w:tblGrid>"),
              std::string::npos);
}

// Right-to-left text under General alignment opens as the window shows it: a right-to-left
// paragraph, starting at the right. Its first letter decides, as in word processors.
TEST(DocxXml, RightToLeftTextIsARightToLeftParagraph) {
    struct Case {
        const char* text;
        sheet::HAlign align;
        bool bidi;
    };
    const Case cases[] = {
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", sheet::HAlign::General, true},      // Hebrew
        {"12 \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", sheet::HAlign::General, true},   // digits, then Arabic
        {"abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", sheet::HAlign::General, false}, // Latin first
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", sheet::HAlign::Left, false},        // aligned by the sheet
        {"\xD9\xA1\xD9\xA2 + \xE4\xB8\xAD", sheet::HAlign::General,
         false}, // Arabic-Indic digits decide nothing
    };
    for (const Case& c : cases) {
        auto r = std::make_shared<sheet::CopiedRange>();
        r->rows = r->cols = 1;
        sheet::CellStyle style;
        style.hAlign = c.align;
        r->addCell(0, 0, c.text, addStyle(*r, style), sheet::CellKind::Text);
        Document d("Document1");
        d.pasteRange(r);
        const std::string xml = documentXml(d);
        EXPECT_EQ(count(xml, "<w:bidi/>"), c.bidi ? 1u : 0u) << c.text;
        if (c.bidi) {
            EXPECT_EQ(xml.find("<w:jc "), std::string::npos) << c.text;
        }
    }
}

TEST(DocxXml, HostileContentStillGivesWellFormedXml) {
    auto r = std::make_shared<sheet::CopiedRange>();
    r->rows = 3;
    r->cols = 3;
    sheet::CellStyle s;
    s.font.name = "Evil\"<&>\x02"
                  "Font";
    s.font.sizePt = -5;
    r->styles.push_back(s);
    r->addCell(0, 0, "bad utf8 \xC3( \xED\xA0\x80 \xEF\xBF\xBF \xF5\x80 end", 1, sheet::CellKind::Text);
    r->addCell(0, 1, "covered by the merge", 1, sheet::CellKind::Text);
    r->addCell(1, 1, "x", 0, sheet::CellKind::Text);
    r->cells.back().style = 99;      // no such style
    r->cells.push_back(r->cells[0]); // out of order
    r->cells.back().row = 2;
    r->addCell(2, 2, std::string(40, 'z'), 0, sheet::CellKind::Text);
    r->textPool.resize(r->textPool.size() - 40); // its text now lies beyond the pool
    r->merges = {{0, 0, 1, 1}, {1, 1, 2, 2}, {2, 0, 9, 9}, {5, 5, 6, 6}, {1, 0, 0, 0}};
    r->colWidthsPt = {-1, 1e300};
    Document d("D");
    d.pasteRange(r);
    auto empty = std::make_shared<sheet::CopiedRange>(); // 0 x 0: nothing to lay out
    d.pasteRange(empty);
    auto allHidden = std::make_shared<sheet::CopiedRange>(*r);
    allHidden->hiddenCols = {true, true, true};
    d.pasteRange(allHidden);
    d.typeText(std::string("nul\0inside\x1F\x7F\n", 13));
    d.typeText("\x01\x02 para \xFF\xFE & <tag>\v next");
    const std::string xml = documentXml(d);
    EXPECT_EQ(wellFormedError(xml), "");
    EXPECT_NE(xml.find("bad utf8 \xEF\xBF\xBD( \xEF\xBF\xBD"), std::string::npos);
    EXPECT_NE(xml.find(">nulinside\x7F<"), std::string::npos);
    EXPECT_NE(xml.find("w:ascii=\"Evil&quot;&lt;&amp;&gt;Font\""), std::string::npos);
    EXPECT_NE(xml.find("<w:sz w:val=\"2\"/>"), std::string::npos);
    EXPECT_NE(xml.find("&amp; &lt;tag&gt;</w:t><w:br/>"), std::string::npos);
    EXPECT_EQ(count(xml, "<w:tbl>"), 1u);
    EXPECT_EQ(xml.find("covered by the merge"), std::string::npos);
    EXPECT_EQ(count(xml, "<w:gridSpan w:val=\"2\"/><w:vMerge w:val=\"restart\"/>"), 1u);
}

// The tables of a document.xml, each as "<grid columns>: <rows>", rows separated by " / ", cells
// by " "; a cell is its text ("." when empty), then "*N" when it spans N grid columns, "v" where
// a merged area starts down, "^" below that; a header row starts with "H ".
std::vector<std::string> tablesOf(const std::string& xml) {
    std::vector<std::string> tables;
    auto between = [](const std::string& s, std::size_t from, const std::string& open,
                      const std::string& close) {
        const auto a = s.find(open, from);
        return a == std::string::npos
                   ? std::string()
                   : s.substr(a + open.size(), s.find(close, a + open.size()) - a - open.size());
    };
    for (auto t = xml.find("<w:tbl>"); t != std::string::npos; t = xml.find("<w:tbl>", t + 1)) {
        const std::string table = xml.substr(t, xml.find("</w:tbl>", t) - t);
        std::string out = std::to_string(count(table, "<w:gridCol ")) + ":";
        bool firstRow = true;
        for (auto r = table.find("<w:tr>"); r != std::string::npos; r = table.find("<w:tr>", r + 1)) {
            const std::string row = table.substr(r, table.find("</w:tr>", r) - r);
            out += firstRow ? " " : " / ";
            firstRow = false;
            if (row.find("<w:tblHeader/>") != std::string::npos) out += "H ";
            bool firstCell = true;
            for (auto c = row.find("<w:tc>"); c != std::string::npos; c = row.find("<w:tc>", c + 1)) {
                const std::string cell = row.substr(c, row.find("</w:tc>", c) - c);
                if (!firstCell) out += ' ';
                firstCell = false;
                const std::string text = between(cell, 0, "<w:t xml:space=\"preserve\">", "</w:t>");
                out += text.empty() ? "." : text;
                const std::string span = between(cell, 0, "<w:gridSpan w:val=\"", "\"");
                if (!span.empty()) out += "*" + span;
                if (cell.find("<w:vMerge w:val=\"restart\"/>") != std::string::npos) out += "v";
                if (cell.find("<w:vMerge/>") != std::string::npos) out += "^";
            }
        }
        tables.push_back(out);
    }
    return tables;
}

// A rows x cols range whose cells hold their address ("a1", "b1", ... "c2").
std::shared_ptr<sheet::CopiedRange> lettered(std::uint32_t rows, std::uint32_t cols) {
    auto r = std::make_shared<sheet::CopiedRange>();
    r->rows = rows;
    r->cols = cols;
    for (std::uint32_t row = 0; row < rows; ++row)
        for (std::uint32_t col = 0; col < cols; ++col)
            r->addCell(row, col, std::string(1, static_cast<char>('a' + col)) + std::to_string(row + 1), 0,
                       sheet::CellKind::Text);
    return r;
}

struct ScopedDocxLimits {
    DocxLimits saved = docxLimits();
    ~ScopedDocxLimits() { docxLimits() = saved; }
};

const std::string kSeparatorAfterTable =
    "</w:tbl><w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"20\" "
    "w:lineRule=\"exact\"/>";

TEST(DocxXml, ARangeWiderThanWordsColumnLimitBecomesBandsOfColumns) {
    ScopedDocxLimits restore;
    docxLimits().maxTableColumns = 3; // scaled down from 63
    struct Case {
        const char* scenario;
        std::uint32_t rows, cols;
        std::vector<bool> hiddenCols;
        std::vector<sheet::Merge> merges;
        std::uint32_t headerRows;
        std::vector<std::string> tables;
    };
    const std::vector<Case> cases{
        {"at the limit", 2, 3, {}, {}, 0, {"3: a1 b1 c1 / a2 b2 c2"}},
        {"one past it", 2, 4, {}, {}, 0, {"3: a1 b1 c1 / a2 b2 c2", "1: d1 / d2"}},
        {"three bands", 1, 7, {}, {}, 0, {"3: a1 b1 c1", "3: d1 e1 f1", "1: g1"}},
        {"hidden columns count for nothing", 1, 5, {false, true, false, true}, {}, 0, {"3: a1 c1 e1"}},
        {"hidden columns in the second band",
         1,
         6,
         {false, false, false, true},
         {},
         0,
         {"3: a1 b1 c1", "2: e1 f1"}},
        {"a merge crossing the edge is cut there",
         2,
         5,
         {},
         {{0, 1, 1, 3}},
         0,
         {"3: a1 b1*2v / a2 .*2^", "2: .v e1 / .^ e2"}},
        {"a merge ending at the edge", 1, 5, {}, {{0, 1, 0, 2}}, 0, {"3: a1 b1*2", "2: d1 e1"}},
        {"header rows in every band",
         3,
         4,
         {},
         {},
         2,
         {"3: H a1 b1 c1 / H a2 b2 c2 / a3 b3 c3", "1: H d1 / H d2 / d3"}},
        {"a header row merged across the edge",
         2,
         4,
         {},
         {{0, 0, 0, 3}},
         1,
         {"3: H a1*3 / a2 b2 c2", "1: H . / d2"}},
    };
    for (const auto& c : cases) {
        auto r = lettered(c.rows, c.cols);
        r->hiddenCols = c.hiddenCols;
        r->merges = c.merges;
        r->headerRows = c.headerRows;
        Document d("D");
        d.pasteRange(r);
        const std::string xml = documentXml(d);
        EXPECT_EQ(wellFormedError(xml), "") << c.scenario;
        EXPECT_EQ(tablesOf(xml), c.tables) << c.scenario;
        // Bands are kept apart like any two tables.
        EXPECT_EQ(count(xml, kSeparatorAfterTable), c.tables.size() - 1) << c.scenario;
    }
}

TEST(DocxXml, BandsHoldAtMost63ColumnsEach) {
    struct Case {
        std::uint32_t cols;
        std::vector<std::size_t> gridColumns;
    };
    const std::vector<Case> cases{
        {63, {63}},
        {64, {63, 1}},
        {127, {63, 63, 1}},
        {200, {63, 63, 63, 11}},
    };
    for (const auto& c : cases) {
        Document d("D");
        d.pasteRange(gridRange(2, c.cols));
        d.pasteRange(smallRange()); // the next table stays apart from the last band
        const std::string xml = documentXml(d);
        std::vector<std::size_t> grid;
        for (const std::string& t : tablesOf(xml)) grid.push_back(std::stoul(t));
        auto expected = c.gridColumns;
        expected.push_back(2);
        EXPECT_EQ(grid, expected) << c.cols << " columns";
        EXPECT_EQ(count(xml, kSeparatorAfterTable), expected.size() - 1) << c.cols << " columns";
        // Every cell once, in band order.
        EXPECT_EQ(count(xml, "<w:tc>"), 2u * c.cols + 4) << c.cols << " columns";
        EXPECT_LT(xml.find(">r1c62<"), xml.find(">r0c63<")) << c.cols << " columns";
    }
}

TEST(DocxXml, ARangeWiderThanThePageKeepsItsWidthsUnlessTheDocumentFitsItTextAndAll) {
    // Columns of (48 + 2 x 1.45) pt; fitted: to the text area less a thick border line, 465.75 pt,
    // by one factor for widths, heights, margins and fonts (half points rounded down), but not
    // below 6/11.
    struct Case {
        const char* scenario;
        std::uint32_t columns;
        bool fit;
        long width;                  // twips
        std::string margin, sz, row; // cell margin, font size, row height
    };
    const std::vector<Case> cases{
        {"faithful by default", 14, false, 14252, "29", "", "300"},
        {"fitted, 1.53 times too wide", 14, true, 9315, "19", "14", "196"},
        {"fitted, twice too wide: to 6/11 only", 20, true, 11105, "16", "12", "164"},
    };
    auto narrow = lettered(1, 2);
    narrow->colWidthsPt = {100, 100};
    for (const auto& c : cases) {
        Document d("D");
        d.setFitWideTables(c.fit);
        auto wide = lettered(1, c.columns);
        wide->rowHeightsPt = {15};
        d.pasteRange(wide);
        d.pasteRange(narrow);
        const std::string xml = documentXml(d);
        const auto second = xml.find("<w:tbl>", xml.find("<w:tbl>") + 1);
        const std::string table = xml.substr(0, second);
        EXPECT_NE(table.find("<w:tblW w:w=\"" + std::to_string(c.width) + "\" w:type=\"dxa\"/>"),
                  std::string::npos)
            << c.scenario;
        // The grid adds up to the table's width, give or take the rounding of each column.
        long sum = 0;
        for (auto at = table.find("<w:gridCol w:w=\""); at != std::string::npos;
             at = table.find("<w:gridCol", at + 1))
            sum += std::stol(table.substr(at + 16));
        EXPECT_NEAR(sum, c.width, 20) << c.scenario;
        // The cell margins stay outside the text.
        EXPECT_NE(table.find("<w:left w:w=\"" + c.margin + "\" w:type=\"dxa\"/>"), std::string::npos)
            << c.scenario;
        EXPECT_NE(table.find("<w:trHeight w:val=\"" + c.row + "\""), std::string::npos) << c.scenario;
        EXPECT_EQ(table.find("<w:sz w:val=\"" + c.sz + "\"/>") != std::string::npos, !c.sz.empty())
            << c.scenario;
        // A table that fits keeps its size.
        EXPECT_NE(xml.find("<w:tblW w:w=\"4116\"", second), std::string::npos) << c.scenario;
        EXPECT_NE(xml.find("<w:left w:w=\"29\" w:type=\"dxa\"/>", second), std::string::npos) << c.scenario;
    }
}

TEST(DocxXml, TheSectionDeclaresTheDocumentsPage) {
    Document d("D");
    const PageSetup& page = d.pageSetup();
    const std::string xml = documentXml(d);
    auto tw = [](double pt) { return std::to_string(std::lround(pt * 20)); };
    EXPECT_NE(xml.find("<w:sectPr><w:pgSz w:w=\"" + tw(page.widthPt) + "\" w:h=\"" + tw(page.heightPt) +
                       "\"/><w:pgMar w:top=\"" + tw(page.marginTopPt) + "\" w:right=\"" +
                       tw(page.marginRightPt) + "\" w:bottom=\"" + tw(page.marginBottomPt) + "\" w:left=\"" +
                       tw(page.marginLeftPt) + "\""),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<w:pgSz w:w=\"12240\" w:h=\"15840\"/>"), std::string::npos); // US Letter
}

TEST(DocxFile, WordProcessorsReadThePagesSizeOrientationAndMargins) {
    struct Case {
        const char* scenario;
        PageSetup page;
        const char* seen; // python-docx: width height orientation top right bottom left, in points
    };
    PageSetup a4Turned = pageSetupFor(Paper::A4, true);
    a4Turned.marginTopPt = 36;
    a4Turned.marginLeftPt = 54;
    const Case cases[] = {
        {"Letter portrait", PageSetup{}, "612 792 0 72 72 72 72"},
        {"A4 landscape, margins changed", a4Turned, "842 595 1 36 72 72 54"},
        {"Legal portrait", pageSetupFor(Paper::Legal), "612 1008 0 72 72 72 72"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        Document d("D");
        d.setPageSetup(c.page);
        const std::string path = dir.file("page.docx");
        writeDocx(d, path);
        auto r = run("/usr/bin/python3 -c " +
                     quote("import sys, docx\n"
                           "s = docx.Document(sys.argv[1]).sections[-1]\n"
                           "v = [s.page_width.pt, s.page_height.pt, int(s.orientation), s.top_margin.pt,\n"
                           "     s.right_margin.pt, s.bottom_margin.pt, s.left_margin.pt]\n"
                           "print(' '.join(str(round(x)) for x in v))\n") +
                     " " + quote(path));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.output, std::string(c.seen) + "\n") << c.scenario;
    }
}

TEST(DocxFile, PythonDocxSeesBothTablesTheirCellsMergesAndTheTypedParagraphs) {
    TempDir dir;
    const std::string path = dir.file("report.docx");
    const auto stats = writeDocx(reportDocument(), path);
    EXPECT_GT(stats.documentXmlBytes, 1000u);
    EXPECT_EQ(stats.fileBytes, std::filesystem::file_size(path));
    auto r = run("/usr/bin/python3 " +
                 quote(std::string(TABLORA_SOURCE_DIR) + "/tests/document/docx_dump.py") + " " + quote(path));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string title = "\"Quarterly <report> & more\"";
    const std::string expected = "T 5 4\n"
                                 "R [" +
                                 title + ", " + title + ", " + title + ", " + title +
                                 "]\n"
                                 "R [\"Region\", \"Amount\", \"Ok\", \"Note\"]\n"
                                 "R [\"North\", \"1234.5\", \"TRUE\", \"  two  spaces  \"]\n"
                                 "R [\"North\", \"-7\", \"#DIV/0!\", \"line1\\nline2\"]\n"
                                 "R [\"tab\\there\", \"3\", \"FALSE\", \"badchar\"]\n"
                                 "M 0 0 0 3\n"
                                 "M 2 0 3 0\n"
                                 "P \"\"\n"
                                 "T 2 2\n"
                                 "R [\"Größe\", \"€ 5\"]\n"
                                 "R [\"x\", \"42\"]\n"
                                 "P \"Typed\\tline one\"\n"
                                 "P \"line two\"\n"
                                 "P \"  spaced  \"\n";
    EXPECT_EQ(r.output, expected);
}

TEST(DocxFile, TheSharedCheckerPassesIt) {
    const std::string checker = sharedDocxChecker();
    if (checker.empty()) GTEST_SKIP() << "no docx_check.py beside the repository";
    TempDir dir;
    const std::string path = dir.file("report.docx");
    writeDocx(reportDocument(), path);
    auto r = run("/usr/bin/python3 " + quote(checker) + " --no-lo " + quote(path));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("result=PASS"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("WARN"), std::string::npos) << r.output;
}

TEST(DocxFile, AWideRangeGivesTablesThatPythonDocxAndTheSharedCheckerAccept) {
    TempDir dir;
    const std::string path = dir.file("wide.docx");
    Document d("D");
    auto r = lettered(2, 5);
    r->merges = {{0, 1, 1, 3}};
    r->headerRows = 1;
    {
        ScopedDocxLimits restore;
        docxLimits().maxTableColumns = 3;
        writeDocx(d, path); // empty
        d.pasteRange(r);
        writeDocx(d, path);
    }
    auto dump =
        run("/usr/bin/python3 " + quote(std::string(TABLORA_SOURCE_DIR) + "/tests/document/docx_dump.py") +
            " " + quote(path));
    ASSERT_EQ(dump.exitCode, 0) << dump.output;
    EXPECT_EQ(dump.output, "T 2 3\n"
                           "R [\"a1\", \"b1\", \"b1\"]\n"
                           "R [\"a2\", \"b1\", \"b1\"]\n"
                           "M 0 1 1 2\n"
                           "P \"\"\n"
                           "T 2 2\n"
                           "R [\"\", \"e1\"]\n"
                           "R [\"\", \"e2\"]\n"
                           "M 0 0 1 0\n"
                           "P \"\"\n");
    const std::string checker = sharedDocxChecker();
    if (checker.empty()) GTEST_SKIP() << "no docx_check.py beside the repository";
    Document wide("W");
    wide.pasteRange(gridRange(3, 100));
    wide.pasteRange(gridRange(2, 200));
    writeDocx(wide, path);
    auto check = run("/usr/bin/python3 " + quote(checker) + " --no-lo " + quote(path));
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_NE(check.output.find("result=PASS"), std::string::npos) << check.output;
}

TEST(DocxFile, TheZipHoldsEveryPartAndPassesItsIntegrityTest) {
    TempDir dir;
    const std::string path = dir.file("parts.docx");
    Document d("D");
    d.pasteRange(gridRange(3000, 10)); // document.xml spans several chunks
    writeDocx(d, path);
    auto r = run("/usr/bin/python3 -c " +
                 quote("import sys, zipfile\n"
                       "z = zipfile.ZipFile(sys.argv[1])\n"
                       "assert z.testzip() is None\n"
                       "print(' '.join(z.namelist()))\n") +
                 " " + quote(path));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output, "[Content_Types].xml _rels/.rels word/_rels/document.xml.rels word/document.xml "
                        "word/styles.xml word/settings.xml docProps/core.xml docProps/app.xml\n");
}

TEST(DocxFile, ARangeTooLargeForTheFormatIsRefusedBeforeWriting) {
    // Two cells at opposite corners of the largest sheet: 17 billion grid cells.
    auto r = std::make_shared<sheet::CopiedRange>();
    r->rows = 1048576;
    r->cols = 16384;
    r->addCell(0, 0, "a", 0, sheet::CellKind::Text);
    r->addCell(1048575, 16383, "z", 0, sheet::CellKind::Text);
    Document d("D");
    d.pasteRange(r);
    TempDir dir;
    writeFile(dir.file("big.docx"), "old");
    try {
        writeDocx(d, dir.file("big.docx"));
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
    }
    EXPECT_EQ(readFile(dir.file("big.docx")), "old");
}

// ---------------------------------------------------------------- atomic saves

class AtomicSave : public ::testing::TestWithParam<const char*> {};

TEST_P(AtomicSave, OverwritesAndLeavesNoTemporaryFile) {
    TempDir dir;
    const std::string path = dir.file(std::string("out.") + GetParam());
    writeFile(path, "old");
    ::chmod(path.c_str(), 0640);
    save(reportDocument(), path);
    EXPECT_NE(readFile(path), "old");
    EXPECT_EQ(entryCount(dir.path()), 1);
    struct stat st {};
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u); // the file keeps its permissions
}

TEST_P(AtomicSave, SavingThroughASymbolicLinkReplacesTheFileItPointsTo) {
    TempDir dir;
    const std::string real = dir.file(std::string("real.") + GetParam());
    const std::string link = dir.file(std::string("link.") + GetParam());
    writeFile(real, "old");
    std::filesystem::create_symlink(real, link);
    save(reportDocument(), link);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_NE(readFile(real), "old");
    EXPECT_EQ(entryCount(dir.path()), 2);
}

TEST_P(AtomicSave, AFolderInTheWayFailsClearly) {
    TempDir dir;
    const std::string path = dir.file(std::string("folder.") + GetParam());
    std::filesystem::create_directory(path);
    try {
        save(reportDocument(), path);
        FAIL() << "saved over a folder";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot save \"" + path + "\""), std::string::npos) << e.what();
    }
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(entryCount(dir.path()), 1);
}

TEST_P(AtomicSave, AMissingFolderFailsClearly) {
    TempDir dir;
    EXPECT_THROW(save(reportDocument(), dir.file(std::string("no/such.") + GetParam())), std::runtime_error);
    EXPECT_EQ(entryCount(dir.path()), 0);
}

TEST_P(AtomicSave, AReadOnlyFolderKeepsTheExistingFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TempDir dir;
    const std::string path = dir.file(std::string("keep.") + GetParam());
    writeFile(path, "precious");
    ::chmod(dir.path().c_str(), 0555);
    EXPECT_THROW(save(reportDocument(), path), std::runtime_error);
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(readFile(path), "precious");
    EXPECT_EQ(entryCount(dir.path()), 1);
}

TEST_P(AtomicSave, AWriteThatFailsHalfwayKeepsTheExistingFile) {
    // A child limited to small files: the write fails in the middle of the document.
    TempDir dir;
    const std::string path = dir.file(std::string("big.") + GetParam());
    writeFile(path, "precious");
    Document d("D");
    d.pasteRange(gridRange(20000, 10));
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        try {
            save(d, path);
        } catch (const std::runtime_error& e) {
            std::_Exit(std::string(e.what()).find("Cannot save") == 0 ? 3 : 4);
        }
        std::_Exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(readFile(path), "precious");
    EXPECT_EQ(entryCount(dir.path()), 1);
}

INSTANTIATE_TEST_SUITE_P(Formats, AtomicSave, ::testing::Values("docx", "html", "txt"));

} // namespace
} // namespace tablora::doc
