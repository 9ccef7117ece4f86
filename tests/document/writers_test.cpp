#include "document/html_writer.h"
#include "document/save.h"
#include "document/text_writer.h"
#include "sample_ranges.h"
#include "test_support.h"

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

TEST(HtmlWriter, TablesKeepLayoutMergesAndFormats) {
    Document d("Doc <1>");
    d.pasteRange(formattedReport());
    d.pasteRange(smallRange());
    d.typeText("a & b\r\n  c");
    const std::string html = documentHtml(d);
    EXPECT_NE(html.find("<title>Doc &lt;1&gt;</title>"), std::string::npos);
    EXPECT_NE(html.find("colspan=\"4\""), std::string::npos);
    EXPECT_NE(html.find("rowspan=\"2\""), std::string::npos);
    EXPECT_NE(html.find("<col style=\"width:72.50pt\">"), std::string::npos);
    EXPECT_NE(html.find("font-family:'Arial';font-size:14.00pt;font-weight:bold;"), std::string::npos);
    EXPECT_NE(html.find("border-top:1px solid #FF0000;"), std::string::npos);
    EXPECT_NE(html.find("background:#DDEBF7;"), std::string::npos);
    EXPECT_NE(html.find(" style=\"color:#FF0000\">-7</td>"), std::string::npos);
    EXPECT_NE(html.find(">line1<br>line2</td>"), std::string::npos);
    EXPECT_NE(html.find(">Quarterly &lt;report&gt; &amp; more</td>"), std::string::npos);
    EXPECT_EQ(html.find("secret"), std::string::npos);
    EXPECT_EQ(html.find("hidden row"), std::string::npos);
    EXPECT_NE(html.find("<p>a &amp; b</p>\n<p>  c</p>"), std::string::npos);
    EXPECT_EQ(html.find('\x01'), std::string::npos);
    // Two separate tables.
    std::size_t tables = 0;
    for (auto i = html.find("<table"); i != std::string::npos; i = html.find("<table", i + 1)) ++tables;
    EXPECT_EQ(tables, 2u);
    TempDir dir;
    save(d, dir.file("a.html"));
    EXPECT_EQ(readFile(dir.file("a.html")), html);
}

} // namespace
} // namespace tablora::doc
