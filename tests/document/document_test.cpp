#include "document/document.h"
#include "sample_ranges.h"

#include <gtest/gtest.h>

namespace tablora::doc {
namespace {

using test::smallRange;

// The body as a compact string: paragraphs quoted, tables as [T].
std::string shape(const Document& d) {
    std::string s;
    for (const Block& b : d.blocks()) {
        if (!s.empty()) s += ' ';
        if (const auto* p = std::get_if<Paragraph>(&b))
            s += "\"" + p->text + "\"";
        else
            s += "[T]";
    }
    return s;
}

TEST(DocumentModel, NewDocumentIsOneEmptyParagraphWithThePointAtItsStart) {
    Document d("Document1");
    EXPECT_EQ(d.name(), "Document1");
    EXPECT_EQ(shape(d), "\"\"");
    EXPECT_EQ(d.insertionPoint(), (Document::Position{0, 0}));
}

struct TypeCase {
    const char* text;
    const char* shape;
};

class TypeText : public ::testing::TestWithParam<TypeCase> {};

TEST_P(TypeText, LineEndsBecomeParagraphBreaksAndEverythingElseStays) {
    Document d("D");
    d.typeText(GetParam().text);
    EXPECT_EQ(shape(d), GetParam().shape);
    // The point ends after the text: in the last paragraph, at its end.
    const auto& last = std::get<Paragraph>(d.blocks().back());
    EXPECT_EQ(d.insertionPoint(), (Document::Position{d.blocks().size() - 1, last.text.size()}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypeText,
    ::testing::Values(TypeCase{"", "\"\""}, TypeCase{"abc", "\"abc\""}, TypeCase{"a\tb\t", "\"a\tb\t\""},
                      TypeCase{"a\r\nb", "\"a\" \"b\""}, TypeCase{"a\rb\nc", "\"a\" \"b\" \"c\""},
                      TypeCase{"a\r\n", "\"a\" \"\""}, TypeCase{"\n\n", "\"\" \"\" \"\""},
                      TypeCase{"a\n\rb", "\"a\" \"\" \"b\""},
                      TypeCase{"Name,Qty\r\nPen,4\r\n", "\"Name,Qty\" \"Pen,4\" \"\""},
                      TypeCase{"  x  ", "\"  x  \""}));

TEST(DocumentModel, TypingContinuesWhereThePointStands) {
    Document d("D");
    d.typeText("ab");
    d.typeText("c\r\nd");
    d.typeText("e");
    EXPECT_EQ(shape(d), "\"abc\" \"de\"");
}

TEST(DocumentModel, PasteIntoAnEmptyParagraphPutsTheTableBeforeIt) {
    Document d("D");
    auto r = smallRange();
    d.pasteRange(r);
    EXPECT_EQ(shape(d), "[T] \"\"");
    EXPECT_EQ(d.insertionPoint(), (Document::Position{1, 0}));
    // Held by reference: the very range, no copy.
    EXPECT_EQ(std::get<Table>(d.blocks()[0]).get(), r.get());
}

TEST(DocumentModel, RangesPastedOneAfterAnotherTouchAndTextGoesAfterThem) {
    Document d("D");
    d.pasteRange(smallRange());
    d.pasteRange(smallRange());
    d.typeText("after");
    EXPECT_EQ(shape(d), "[T] [T] \"after\"");
    EXPECT_EQ(d.tableCount(), 2u);
    EXPECT_EQ(d.paragraphCount(), 1u);
}

TEST(DocumentModel, PasteAfterTypedTextSplitsTheParagraphAtThePoint) {
    Document d("D");
    d.typeText("before");
    d.pasteRange(smallRange());
    d.typeText("x\ny");
    EXPECT_EQ(shape(d), "\"before\" [T] \"x\" \"y\"");
    // A point inside a paragraph: text after it goes below the table.
    Document e("E");
    e.typeText("leftright");
    e.setInsertionPoint({0, 4});
    e.pasteRange(smallRange());
    e.typeText("!");
    EXPECT_EQ(shape(e), "\"left\" [T] \"!right\"");
}

TEST(DocumentModel, TheInsertionPointMustStandInsideAParagraph) {
    Document d("D");
    d.pasteRange(smallRange());
    EXPECT_THROW(d.setInsertionPoint({0, 0}), std::out_of_range); // a table
    EXPECT_THROW(d.setInsertionPoint({1, 1}), std::out_of_range); // past the end of ""
    EXPECT_THROW(d.setInsertionPoint({5, 0}), std::out_of_range);
    EXPECT_THROW(d.pasteRange(nullptr), std::invalid_argument);
    EXPECT_EQ(shape(d), "[T] \"\"");
}

TEST(DocumentModel, InsertedBlocksKeepTheirOrder) {
    Document d("D");
    d.typeText("start ");
    d.insertBlocks({Paragraph{"one"}, Paragraph{"two"}, smallRange(), Paragraph{"three"}});
    EXPECT_EQ(shape(d), "\"start one\" \"two\" [T] \"three\" \"\"");
    const auto before = d.revision();
    d.typeText("!");
    EXPECT_GT(d.revision(), before);
}

TEST(DocumentModel, ManyLargeTablesShareTheirCells) {
    // The model keeps references: pasting the same 200,000 x 10 range many times costs a pointer
    // per paste, never the cells.
    auto big = std::make_shared<sheet::CopiedRange>();
    big->rows = 200000;
    big->cols = 10;
    big->cells.resize(2000000);
    Document d("D");
    for (int i = 0; i < 1000; ++i) d.pasteRange(big);
    EXPECT_EQ(d.tableCount(), 1000u);
    EXPECT_EQ(big.use_count(), 1001);
}

} // namespace
} // namespace tablora::doc
