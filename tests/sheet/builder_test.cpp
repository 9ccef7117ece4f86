#include "range_lookup.h"
#include "sheet/numfmt.h"
#include "sheet/sheet_builder.h"
#include "sheet/workbook.h"

#include <gtest/gtest.h>
#include <string>

using namespace tablora::sheet;

using tablora::sheet::test::textAt;

TEST(SheetBuilder, UsedRangeStartsAtFirstCellWithAValue) {
    SheetBuilder b("Data");
    b.textCell(2, 1, "Name", 0);  // B3
    b.numberCell(2, 2, 42, 0);    // C3
    b.booleanCell(4, 1, true, 0); // B5
    b.errorCell(4, 3, "#N/A", 0); // D5
    auto r = b.finish();
    EXPECT_EQ(r->sheetName, "Data");
    EXPECT_EQ(r->sheetRow, 2u);
    EXPECT_EQ(r->sheetCol, 1u);
    EXPECT_EQ(r->rows, 3u);
    EXPECT_EQ(r->cols, 3u);
    EXPECT_EQ(textAt(*r, 0, 0), "Name");
    EXPECT_EQ(textAt(*r, 0, 1), "42");
    EXPECT_EQ(textAt(*r, 2, 0), "TRUE");
    EXPECT_EQ(textAt(*r, 2, 2), "#N/A");
    EXPECT_EQ(r->cells[2].kind, CellKind::Boolean);
    EXPECT_EQ(r->cells[3].kind, CellKind::Error);
    EXPECT_EQ(r->plainText(), "Name\t42\t\r\n\t\t\r\nTRUE\t\t#N/A\r\n");
}

TEST(SheetBuilder, FormattedBlankCellExtendsTheRangeButADefaultBlankDoesNot) {
    SheetBuilder b("S");
    CellStyle filled;
    filled.fill = 0xFFFF00;
    const auto yellow = b.addFormat(filled, "General");
    b.textCell(0, 0, "a", 0);
    b.blankCell(5, 3, yellow); // D6
    b.blankCell(9, 9, 0);      // J10, default format: no cell
    auto r = b.finish();
    EXPECT_EQ(r->rows, 6u);
    EXPECT_EQ(r->cols, 4u);
    ASSERT_EQ(r->cells.size(), 2u);
    EXPECT_EQ(r->cells[1].kind, CellKind::Empty);
    EXPECT_EQ(r->style(r->cells[1]).fill, std::optional<Rgb>(0xFFFF00));
}

TEST(SheetBuilder, MergedAreaExtendsTheRangeAndStaysRelative) {
    SheetBuilder b("S");
    b.textCell(1, 1, "title", 0);
    b.merge({1, 1, 1, 4}); // B2:E2
    auto r = b.finish();
    EXPECT_EQ(r->cols, 4u);
    ASSERT_EQ(r->merges.size(), 1u);
    EXPECT_EQ(r->merges[0], (Merge{0, 0, 0, 3}));
}

TEST(SheetBuilder, UnsortedInputIsOrderedAndTheLastDuplicateWins) {
    SheetBuilder b("S");
    b.textCell(3, 0, "d", 0);
    b.textCell(0, 2, "c", 0);
    b.textCell(0, 0, "first", 0);
    b.textCell(3, 0, "D", 0); // same cell, not adjacent
    b.textCell(0, 0, "a", 0); // same cell again
    b.textCell(0, 0, "A", 0); // and right after itself
    auto r = b.finish();
    ASSERT_EQ(r->cells.size(), 3u);
    EXPECT_EQ(textAt(*r, 0, 0), "A");
    EXPECT_EQ(textAt(*r, 0, 2), "c");
    EXPECT_EQ(textAt(*r, 3, 0), "D");
    for (std::size_t i = 1; i < r->cells.size(); ++i) {
        const auto &p = r->cells[i - 1], &c = r->cells[i];
        EXPECT_TRUE(p.row < c.row || (p.row == c.row && p.col < c.col));
    }
}

TEST(SheetBuilder, EmptySheetIsOneCellAtA1) {
    SheetBuilder b("Empty");
    auto r = b.finish();
    EXPECT_EQ(r->sheetRow, 0u);
    EXPECT_EQ(r->sheetCol, 0u);
    EXPECT_EQ(r->rows, 1u);
    EXPECT_EQ(r->cols, 1u);
    EXPECT_TRUE(r->cells.empty());
    EXPECT_EQ(r->plainText(), "\r\n");
    EXPECT_EQ(r->colWidthsPt, std::vector<double>{48.0});
    EXPECT_EQ(r->rowHeightsPt, std::vector<double>{15.0});
}

TEST(SheetBuilder, FarAddressWithFewCellsStaysSmall) {
    SheetBuilder b("S");
    b.textCell(kMaxRows - 1, kMaxCols - 1, "corner", 0); // XFD1048576
    b.textCell(kMaxRows - 2, kMaxCols - 1, "above", 0);
    auto r = b.finish();
    EXPECT_EQ(r->sheetRow, kMaxRows - 2);
    EXPECT_EQ(r->sheetCol, kMaxCols - 1);
    EXPECT_EQ(r->rows, 2u);
    EXPECT_EQ(r->cols, 1u);
    EXPECT_EQ(r->cells.size(), 2u);
    EXPECT_EQ(r->rowHeightsPt.size(), 2u);
    EXPECT_EQ(r->plainText(), "above\r\ncorner\r\n");
}

TEST(SheetBuilder, AddressBeyondTheSheetThrows) {
    SheetBuilder b("S");
    EXPECT_THROW(b.textCell(kMaxRows, 0, "x", 0), Error);
    EXPECT_THROW(b.numberCell(0, kMaxCols, 1, 0), Error);
    EXPECT_THROW(b.blankCell(kMaxRows, 0, 0), Error);
    EXPECT_THROW(b.merge({0, 0, kMaxRows, 1}), Error);
}

TEST(SheetBuilder, SizesAndHiddenRowsAndColumnsFollowTheRange) {
    SheetBuilder b("S");
    b.setDefaultColumnWidthPt(50);
    b.setDefaultRowHeightPt(20);
    b.setColumns(0, 2, 30, false); // A:C
    b.setColumns(2, 2, 0, true);   // C hidden, later wins
    b.setRow(5, 40, false);        // before the range reaches it
    b.setRow(1, 10, true);
    b.textCell(1, 1, "x", 0);
    b.textCell(3, 3, "y", 0);
    auto r = b.finish();
    EXPECT_EQ(r->colWidthsPt, (std::vector<double>{30, 0, 50}));
    EXPECT_EQ(r->hiddenCols, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(r->rowHeightsPt, (std::vector<double>{10, 20, 20}));
    EXPECT_EQ(r->hiddenRows, (std::vector<bool>{true, false, false}));
}

TEST(SheetBuilder, UnusedAndRepeatedStylesAreNotCopied) {
    SheetBuilder b("S");
    CellStyle bold;
    bold.font.bold = true;
    b.addFormat(CellStyle{}, "0.00"); // unused
    const auto f1 = b.addFormat(bold, "General");
    const auto f2 = b.addFormat(bold, "General");
    b.textCell(0, 0, "a", f1);
    b.textCell(0, 1, "b", f2);
    b.textCell(0, 2, "c", 12345); // unknown format: default
    auto r = b.finish();
    ASSERT_EQ(r->styles.size(), 2u);
    EXPECT_EQ(r->cells[0].style, 1u);
    EXPECT_EQ(r->cells[1].style, 1u);
    EXPECT_EQ(r->cells[2].style, 0u);
}

TEST(CopiedRange, PlainTextQuotesCellsWithLineBreaks) {
    CopiedRange r;
    r.rows = 2;
    r.cols = 3;
    r.addCell(0, 0, "one\ntwo", 0, CellKind::Text);
    r.addCell(0, 2, "say \"hi\"", 0, CellKind::Text);
    r.addCell(1, 1, "a \"q\"\r\nb", 0, CellKind::Text);
    EXPECT_EQ(r.plainText(), "\"one\ntwo\"\t\tsay \"hi\"\r\n\t\"a \"\"q\"\"\r\nb\"\t\r\n");
}

TEST(SheetBuilder, RepeatedValuesRenderAlikeInEachFormat) {
    SheetBuilder b("S");
    const auto red = b.addFormat(CellStyle{}, "0.00;[Red]-0.00");
    const auto pct = b.addFormat(CellStyle{}, "0%");
    // Enough rows for rendered texts to be reused, and for formats whose values never repeat.
    for (std::uint32_t row = 0; row < 6000; ++row) {
        b.numberCell(row, 0, -2, red);
        b.numberCell(row, 1, -2, 0);
        b.numberCell(row, 2, (row % 7) / 10.0, pct);
        b.numberCell(row, 3, row * 1.5, 0);
    }
    auto r = b.finish();
    for (std::uint32_t row : {0u, 1u, 4095u, 4096u, 5999u}) {
        const RangeCell* c = &r->cells[row * 4];
        EXPECT_EQ(r->text(*c), "-2.00");
        EXPECT_TRUE(c->hasTextColor);
        EXPECT_EQ(c->textColor, 0xFF0000u);
        EXPECT_EQ(r->text(c[1]), "-2");
        EXPECT_FALSE(c[1].hasTextColor);
        EXPECT_EQ(r->text(c[2]), std::to_string((row % 7) * 10) + "%");
        EXPECT_EQ(r->text(c[3]), formatGeneral(row * 1.5));
    }
}

TEST(SheetBuilder, GeneralNumbersAtTheEdgeOfWholeNumberDigits) {
    SheetBuilder b("S");
    const double values[] = {0.0, -0.0, 9999999999.0, -9999999999.0, 1e10, 123456789012.0, 2.5, -7.0};
    std::uint32_t row = 0;
    for (double v : values) b.numberCell(row++, 0, v, 0);
    auto r = b.finish();
    row = 0;
    for (double v : values) EXPECT_EQ(r->text(r->cells[row++]), formatGeneral(v)) << v;
}

TEST(CopiedRange, PlainTextOfAVastEmptyRangeIsRefused) {
    SheetBuilder b("S");
    b.textCell(0, 0, "first", 0);
    b.textCell(kMaxRows - 1, kMaxCols - 1, "last", 0);
    auto r = b.finish();
    EXPECT_EQ(r->cells.size(), 2u);
    EXPECT_THROW(r->plainText(), Error);
}
