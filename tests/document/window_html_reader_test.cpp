#include "platform/qt/html_reader_qt.h"
#include "window_qt_app.h"

#include <gtest/gtest.h>

namespace tablora::platform::qt {
namespace {

const sheet::RangeCell* cellAt(const sheet::CopiedRange& r, std::uint32_t row, std::uint32_t col) {
    for (const sheet::RangeCell& c : r.cells)
        if (c.row == row && c.col == col) return &c;
    return nullptr;
}

class HtmlReaderTest : public ::testing::Test {
protected:
    void SetUp() override { doc::window::test::qtApp(); }
    QtHtmlReader reader;
};

TEST_F(HtmlReaderTest, TableWithColspanAndAParagraph) {
    const auto blocks = reader.read(
        "<html><body><p>Intro text</p>"
        "<table><tr><td colspan=\"2\" style=\"background-color:#ff0000\"><b>Head</b></td></tr>"
        "<tr><td><i>left</i></td>"
        "<td><span style=\"font-family:Arial;font-size:14pt;color:#00ff00;text-decoration:underline\">right"
        "</span></td></tr></table><p>After</p></body></html>");
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(std::get<doc::Paragraph>(blocks[0]).text, "Intro text");
    EXPECT_EQ(std::get<doc::Paragraph>(blocks[2]).text, "After");
    const auto& t = std::get<doc::Table>(blocks[1]);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->rows, 2u);
    EXPECT_EQ(t->cols, 2u);
    EXPECT_EQ(t->merges, (std::vector<sheet::Merge>{{0, 0, 0, 1}}));

    const auto* head = cellAt(*t, 0, 0);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(t->text(*head), "Head");
    EXPECT_TRUE(t->style(*head).font.bold);
    EXPECT_EQ(t->style(*head).fill, std::optional<sheet::Rgb>(0xFF0000));

    const auto* left = cellAt(*t, 1, 0);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(t->text(*left), "left");
    EXPECT_TRUE(t->style(*left).font.italic);
    EXPECT_FALSE(t->style(*left).font.bold);

    const auto* right = cellAt(*t, 1, 1);
    ASSERT_NE(right, nullptr);
    const sheet::Font& f = t->style(*right).font;
    EXPECT_EQ(f.name, "Arial");
    EXPECT_DOUBLE_EQ(f.sizePt, 14);
    EXPECT_EQ(f.color, std::optional<sheet::Rgb>(0x00FF00));
    EXPECT_EQ(f.underline, sheet::Underline::Single);
    EXPECT_EQ(t->plainText(), "Head\t\r\nleft\tright\r\n");
}

TEST_F(HtmlReaderTest, RowspanBecomesAMergeDownwards) {
    const auto blocks = reader.read("<table><tr><td rowspan=\"3\">tall</td><td>a</td></tr>"
                                    "<tr><td>b</td></tr><tr><td>c</td></tr></table>");
    ASSERT_EQ(blocks.size(), 1u);
    const auto& t = std::get<doc::Table>(blocks[0]);
    EXPECT_EQ(t->merges, (std::vector<sheet::Merge>{{0, 0, 2, 0}}));
    EXPECT_EQ(t->plainText(), "tall\ta\r\n\tb\r\n\tc\r\n");
}

TEST_F(HtmlReaderTest, ParagraphsOnlyAndEmptyInput) {
    const auto blocks = reader.read("<p>one</p><div>two<br>lines</div>");
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(std::get<doc::Paragraph>(blocks[0]).text, "one");
    EXPECT_EQ(std::get<doc::Paragraph>(blocks[1]).text, "two\nlines");
    EXPECT_TRUE(reader.read("").empty());
}

TEST_F(HtmlReaderTest, MalformedAndOversizedInput) {
    EXPECT_NO_THROW(reader.read("<table><tr><td>open<td colspan=99999999>x</table></table></td>"));
    EXPECT_THROW(reader.read(std::string(QtHtmlReader::kMaxHtmlBytes + 1, 'a')), std::runtime_error);
}

} // namespace
} // namespace tablora::platform::qt
