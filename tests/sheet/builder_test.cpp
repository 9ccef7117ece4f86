#include "range_lookup.h"
#include "sheet/numfmt.h"
#include "sheet/range_codec.h"
#include "sheet/sheet_builder.h"
#include "sheet/sheet_common.h"
#include "sheet/workbook.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <utility>
#include <vector>

using namespace tablora::sheet;

using tablora::sheet::test::textAt;

namespace {

long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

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

// The limit on a copy's text holds for the text as written: quotes around a cell with a line
// break, its own quotes doubled, and its tabs turned into a longer separator.
TEST(CopiedRange, TheCopyLimitCountsEveryByteTheTextTakes) {
    struct Case {
        const char* cell;
        const char* separator;
    };
    const Case cases[] = {{"plain", "\t"}, {"\"\"\"\n\"\"", "\t"}, {"a\tb\n\"c\"", " | "}, {"a\tb", ", "}};
    const std::uint64_t was = maxCopyTextBytes();
    for (const Case& c : cases) {
        maxCopyTextBytes() = was;
        CopiedRange r;
        r.rows = 1;
        r.cols = 2;
        r.addCell(0, 0, c.cell, 0, CellKind::Text);
        maxCopyTextBytes() = r.plainText(c.separator).size();
        EXPECT_NO_THROW(r.plainText(c.separator)) << c.cell;
        --maxCopyTextBytes();
        EXPECT_THROW(r.plainText(c.separator), Error) << c.cell;
    }
    maxCopyTextBytes() = was;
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
        EXPECT_EQ(r->style(*c).font.color, Rgb(0xFF0000));
        EXPECT_EQ(r->text(c[1]), "-2");
        EXPECT_EQ(r->style(c[1]).font.color, std::nullopt);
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

TEST(SheetBuilder, TheUsedRangeOfOneFinishIsNotCarriedIntoTheNext) {
    SheetBuilder b("S");
    b.textCell(0, 0, "far", 0);
    b.textCell(900, 40, "far", 0);
    b.textCell(900, 40, "again", 0);
    EXPECT_EQ(b.finish()->rows, 901u);
    b.numberCell(7, 3, 1, 0);
    b.textCell(5, 9, "b", 0); // out of order
    auto r = b.finish();
    EXPECT_EQ(r->sheetRow, 5u);
    EXPECT_EQ(r->sheetCol, 3u);
    EXPECT_EQ(r->rows, 3u);
    EXPECT_EQ(r->cols, 7u);
    EXPECT_EQ(b.finish()->rows, 1u); // nothing since: one empty cell at A1
}

TEST(SheetBuilder, ALargeReservationHoldsTheCellsAsAnyOther) {
    SheetBuilder b("S");
    b.reserveCells(std::size_t{1} << 20); // tens of megabytes set aside, backed as they fill
    for (std::uint32_t row = 0; row < 70000; ++row) {
        b.numberCell(row, 0, row + 0.5, 0);
        b.textCell(row, 1, "text", 0);
    }
    auto r = b.finish();
    ASSERT_EQ(r->cells.size(), 140000u);
    EXPECT_EQ(textAt(*r, 69999, 0), "69999.5");
    EXPECT_EQ(textAt(*r, 69999, 1), "text");
}

TEST(CopiedRange, PlainTextOfAVastEmptyRangeIsRefused) {
    SheetBuilder b("S");
    b.textCell(0, 0, "first", 0);
    b.textCell(kMaxRows - 1, kMaxCols - 1, "last", 0);
    auto r = b.finish();
    EXPECT_EQ(r->cells.size(), 2u);
    EXPECT_THROW(r->plainText(), Error);
}

// A cell, row or merge written again takes the place of the earlier one: the builder holds what
// the sheet shows, not every record the file repeats.
TEST(SheetBuilder, ACellWrittenAgainKeepsOnlyItsLastText) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> order; // addresses, written in turn
    };
    const Case cases[] = {
        {"the same cell over and over", {{0, 0}}},
        {"two cells in turn", {{0, 0}, {0, 1}}},
        {"three cells backwards", {{2, 0}, {1, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SheetBuilder b("S");
        const int rounds = 30000;
        for (int i = 0; i < rounds; ++i)
            for (const auto& [row, col] : c.order)
                b.textCell(row, col, "text written in round " + std::to_string(i), 0);
        auto r = b.finish();
        ASSERT_EQ(r->cells.size(), c.order.size()) << c.what;
        for (const auto& [row, col] : c.order)
            EXPECT_EQ(textAt(*r, row - r->sheetRow, col - r->sheetCol),
                      "text written in round " + std::to_string(rounds - 1))
                << c.what;
        // The texts written before are gone, not kept beside the last ones.
        EXPECT_LT(r->textPool.size(), 100 * c.order.size()) << c.what;
    }
}

TEST(SheetBuilder, CellsWrittenAgainNeverAddUpToTheTextLimit) {
    // 600 MB of text written in all, more than a sheet may hold; 2 MB of it is shown.
    const std::string big(1 << 20, 'x');
    [[maybe_unused]] const long before = peakRssKb();
    for (bool alternate : {false, true}) {
        SheetBuilder b("S");
        for (std::uint32_t i = 0; i < 600; ++i)
            b.textCell(0, alternate ? i % 2 : 0, big + std::to_string(i), 0);
        auto r = b.finish();
        ASSERT_EQ(r->cells.size(), alternate ? 2u : 1u);
        EXPECT_EQ(textAt(*r, 0, 0), big + (alternate ? "598" : "599"));
        EXPECT_LT(r->textPool.size(), std::size_t{3} << 20);
        // One cell written again and again takes the memory of one cell all along, not only at the end
        // (the address sanitizer holds freed memory back, so only a plain build can tell).
#if !defined(__SANITIZE_ADDRESS__)
        if (!alternate) {
            EXPECT_LT(peakRssKb() - before, 32 * 1024);
        }
#endif
    }
}

TEST(SheetBuilder, ASheetOfMoreCellsThanASheetMayHoldIsRefused) {
    struct Limit {
        std::size_t was = maxSheetCells();
        Limit() { maxSheetCells() = 1000; }
        ~Limit() { maxSheetCells() = was; }
    } limit;
    SheetBuilder b("S");
    for (std::uint32_t i = 0; i < 1000; ++i) b.numberCell(i / 10, i % 10, i, 0);
    // Cells written again, out of order, take the place of the earlier ones and count once.
    for (std::uint32_t i = 0; i < 1000; ++i) b.textCell(99 - i / 10, i % 10, "again", 0);
    try {
        b.blankCell(100, 0, b.addFormat(CellStyle{}, "0.00"));
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "The sheet holds more cells than can be read (over 1000).");
    }
    SheetBuilder full("S");
    for (std::uint32_t i = 0; i < 1000; ++i) full.textCell(i, 0, "x", 0);
    EXPECT_EQ(full.finish()->cells.size(), 1000u);
}

TEST(SheetBuilder, CellsShowingOneSharedStringShareItsText) {
    SheetBuilder b("S");
    const auto quoted = b.addFormat(CellStyle{}, "\"[\"@\"]\"");
    for (std::uint32_t row = 0; row < 10000; ++row) {
        b.sharedTextCell(row, 0, 1, "the first shared string", 0);
        b.sharedTextCell(row, 1, 1, "the first shared string", quoted); // its own text
        b.sharedTextCell(row, 2, 3, "short", 0);
    }
    // Written again, four times, out of order: the earlier cells and their text are dropped as the
    // cells are tidied, and the text kept moves while cells are still coming.
    for (int pass = 0; pass < 4; ++pass)
        for (std::uint32_t row = 0; row < 10000; ++row)
            b.sharedTextCell(row, 0, 2, "the second shared string", 0);
    auto r = b.finish();
    ASSERT_EQ(r->cells.size(), 30000u);
    for (std::uint32_t row : {0u, 4095u, 4096u, 9999u}) {
        EXPECT_EQ(textAt(*r, row, 0), "the second shared string");
        EXPECT_EQ(textAt(*r, row, 1), "[the first shared string]");
        EXPECT_EQ(textAt(*r, row, 2), "short");
    }
    // The quoted column's own texts, and the second shared string a few times at most.
    EXPECT_LT(r->textPool.size(), 10000 * std::string("[the first shared string]").size() + 1000);
    // A copy keeps the sharing.
    const auto copied = decodeRange(encodeRange(*r));
    EXPECT_LE(copied->textPool.size(), r->textPool.size());
    EXPECT_EQ(copied->plainText(), r->plainText());
}

TEST(SheetBuilder, ASharedStringStaysRightWhenTheTextMoves) {
    SheetBuilder b("S");
    const std::string shared = "a shared string of some length";
    b.sharedTextCell(5000, 0, 2, shared, 0); // first in the text, last among the cells
    const auto text = [](const char* what, std::uint32_t row) {
        return what + std::to_string(row) + " long enough";
    };
    for (std::uint32_t row = 0; row < 5000; ++row) b.textCell(row, 0, text("first ", row), 0);
    for (std::uint32_t row = 0; row < 5000; ++row) b.textCell(row, 0, text("second ", row), 0);
    // By now the cells were tidied and the text kept moved: the shared string comes after the rest.
    for (std::uint32_t row = 5001; row < 5100; ++row) b.sharedTextCell(row, 0, 2, shared, 0);
    auto r = b.finish();
    ASSERT_EQ(r->cells.size(), 5100u);
    for (std::uint32_t row : {0u, 4999u}) EXPECT_EQ(textAt(*r, row, 0), text("second ", row));
    for (std::uint32_t row : {5000u, 5001u, 5099u}) EXPECT_EQ(textAt(*r, row, 0), shared);
}

TEST(SheetBuilder, CellsOutOfOrderStayCorrectWhileTheyAreTidied) {
    SheetBuilder b("S");
    // Column by column, with every cell of the first column written twice.
    for (std::uint32_t col = 0; col < 3; ++col)
        for (std::uint32_t row = 0; row < 10000; ++row) b.numberCell(row, col, row * 10 + col, 0);
    for (std::uint32_t row = 0; row < 10000; ++row) b.textCell(row, 0, "again", 0);
    auto r = b.finish();
    ASSERT_EQ(r->cells.size(), 30000u);
    for (std::uint32_t row : {0u, 4095u, 9999u}) {
        EXPECT_EQ(textAt(*r, row, 0), "again");
        EXPECT_EQ(textAt(*r, row, 2), std::to_string(row * 10 + 2));
    }
}

TEST(SheetBuilder, RepeatedMergesAndRowsAreKeptOnce) {
    SheetBuilder b("S");
    b.textCell(0, 0, "x", 0);
    for (int i = 0; i < 20000; ++i) {
        b.merge({0, 0, 0, 3});          // A1:D1
        b.merge({2, 0, 3, 0});          // A3:A4
        b.setRow(2, 10 + i % 7, false); // rows 3 and 2 in turn
        b.setRow(1, 30, i % 2 == 1);
    }
    auto r = b.finish();
    EXPECT_EQ(r->merges, (std::vector<Merge>{{0, 0, 0, 3}, {2, 0, 3, 0}})); // as first declared
    EXPECT_EQ(r->rowHeightsPt, (std::vector<double>{15, 30, 10 + 19999 % 7, 15}));
    EXPECT_EQ(r->hiddenRows, (std::vector<bool>{false, true, false, false}));
}

TEST(SheetBuilder, DeclaringTheSameThingsAgainWithoutEndIsDamage) {
    struct Case {
        const char* what;
        std::function<void(SheetBuilder&, std::uint32_t)> declare; // the i-th declaration
    };
    const Case cases[] = {
        {"one cell", [](SheetBuilder& b, std::uint32_t) { b.numberCell(0, 0, 1, 0); }},
        {"two cells in turn", [](SheetBuilder& b, std::uint32_t i) { b.numberCell(0, i % 2, 1, 0); }},
        {"two rows in turn", [](SheetBuilder& b, std::uint32_t i) { b.setRow(4 + i % 2, 20, false); }},
        {"one merged area",
         [](SheetBuilder& b, std::uint32_t) {
             b.merge({0, 0, 1, 1});
         }},
        {"one column span", [](SheetBuilder& b, std::uint32_t) { b.setColumns(0, kMaxCols - 1, 10, false); }},
        {"spans over each other",
         [](SheetBuilder& b, std::uint32_t i) { b.setColumns(i % 7, 100 + i % 5, 10, false); }},
    };
    constexpr std::uint32_t kAllowed = 1048576;
    for (const Case& c : cases) {
        SheetBuilder fine("S");
        for (std::uint32_t i = 0; i <= kAllowed; ++i) c.declare(fine, i); // the first and 2^20 again
        EXPECT_NO_THROW(fine.finish()) << c.what;
        SheetBuilder damaged("S");
        try {
            for (std::uint32_t i = 0; i <= 2 * kAllowed; ++i) c.declare(damaged, i);
            damaged.finish();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(),
                         "The sheet declares the same cells, rows, columns or merged areas again more than "
                         "1048576 times, so it is damaged.")
                << c.what;
        }
    }
}

TEST(SheetBuilder, OverlappingColumnSpansLaterDeclarationsWin) {
    struct Span {
        std::uint32_t first, last;
        double width;
    };
    struct Case {
        const char* what;
        std::vector<Span> spans;
        std::vector<double> widths; // of columns A to F
    };
    const Case cases[] = {
        {"inside an earlier span", {{0, 5, 10}, {2, 3, 20}}, {10, 10, 20, 20, 10, 10}},
        {"over its start", {{2, 5, 10}, {0, 3, 20}}, {20, 20, 20, 20, 10, 10}},
        {"over its end", {{0, 3, 10}, {2, 5, 20}}, {10, 10, 20, 20, 20, 20}},
        {"over several", {{0, 0, 1}, {1, 1, 2}, {2, 2, 3}, {4, 5, 4}, {1, 4, 9}}, {1, 9, 9, 9, 9, 4}},
        {"exactly again", {{1, 2, 10}, {1, 2, 20}}, {48, 20, 20, 48, 48, 48}},
        {"backwards and beyond the sheet", {{5, 3, 10}, {4, 99999, 20}}, {48, 48, 48, 10, 20, 20}},
    };
    for (const Case& c : cases) {
        SheetBuilder b("S");
        for (const Span& s : c.spans) b.setColumns(s.first, s.last, s.width, false);
        b.textCell(0, 0, "a", 0);
        b.textCell(0, 5, "f", 0);
        EXPECT_EQ(b.finish()->colWidthsPt, c.widths) << c.what;
    }
    // Many declarations over the whole width cost their number, not their width.
    SheetBuilder b("S");
    for (int i = 0; i < 200000; ++i) b.setColumns(0, kMaxCols - 1, 10 + i % 3, false);
    b.textCell(0, kMaxCols - 1, "z", 0);
    b.textCell(0, 0, "a", 0);
    auto r = b.finish();
    EXPECT_EQ(r->colWidthsPt.size(), kMaxCols);
    EXPECT_EQ(r->colWidthsPt.back(), 10 + 199999 % 3);
}

TEST(SheetBuilder, OneNumberFormatCodeSharedByManyFormatsIsHeldOnce) {
    SheetBuilder b("S");
    const std::string code(1000, '0'); // a thousand digit placeholders: some 50 KB compiled
    std::uint32_t last = 0;
    const long before = peakRssKb();
    for (int i = 0; i < 20000; ++i) last = b.addFormat(CellStyle{}, code);
    EXPECT_LT(peakRssKb() - before, 100 * 1024); // not a gigabyte of copies
    b.numberCell(0, 0, 7, last);
    EXPECT_EQ(textAt(*b.finish(), 0, 0), std::string(999, '0') + "7");
}

TEST(SheetBuilder, NumberFormatsPastTheirMemoryShowInGeneral) {
    SheetBuilder b("S");
    std::vector<std::uint32_t> formats;
    for (int i = 0; i < 2000; ++i) // distinct codes of some 50 KB each when compiled
        formats.push_back(b.addFormat(CellStyle{}, std::string(1000, '0') + "\"" + std::to_string(i) + "\""));
    b.numberCell(0, 0, 7, formats.front());
    b.numberCell(0, 1, 7, formats.back());
    auto r = b.finish();
    EXPECT_EQ(textAt(*r, 0, 0), std::string(999, '0') + "70");
    EXPECT_EQ(textAt(*r, 0, 1), "7");
}

TEST(SheetCommon, QuotedInputIsShortAndOnOneLine) {
    struct Case {
        std::string input, quoted;
    };
    const Case cases[] = {
        {"12x", "'12x'"},
        {"", "''"},
        {"two\nlines\t!", "'two lines !'"},
        {std::string(100, 'a'), "'" + std::string(100, 'a') + "'"},
        {std::string(10 << 20, '7'), "'" + std::string(100, '7') + "...'"},
        {std::string(99, 'a') + "\xC3\xA9\xC3\xA9", "'" + std::string(99, 'a') + "\xC3\xA9...'"},
    };
    for (const Case& c : cases) EXPECT_EQ(quotedInput(c.input), c.quoted) << c.input.substr(0, 20);
    EXPECT_EQ(cellName(0, 0), "A1");
    EXPECT_EQ(cellName(11, 1), "B12");
    EXPECT_EQ(cellName(kMaxRows - 1, kMaxCols - 1), "XFD1048576");
    EXPECT_EQ(cellName(0, 26), "AA1");
}

// Copies a range whose text takes some 190 MB with 160 MB of memory in all; exits with 0 and the
// message when that gives an Error.
[[noreturn]] void copyLargeRangeWithLittleMemory() {
    CopiedRange r;
    r.rows = kMaxRows;
    r.cols = 180; // under the limit on the text of one copy, over the memory left
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(160) << 20;
    setrlimit(RLIMIT_AS, &limit);
    try {
        r.plainText();
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        std::exit(0);
    } catch (...) {}
    std::exit(1);
}

TEST(CopiedRange, RunningOutOfMemoryIsReportedInASentence) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
    EXPECT_EXIT(copyLargeRangeWithLittleMemory(), ::testing::ExitedWithCode(0),
                "^There is not enough memory to copy the range \\(1048576 rows by 180 columns\\) as text\\.");
#endif
}

TEST(SheetBuilder, PrintTitleRowsThatStartTheUsedRangeAreItsHeaderRows) {
    struct Case {
        const char* scenario;
        int first, last; // -1: none
        std::uint32_t headerRows;
    };
    // The used range is rows 3 to 6 (0-based 2 to 5).
    const std::vector<Case> cases{
        {"none", -1, -1, 0},
        {"the first two rows", 2, 3, 2},
        {"given the other way round", 3, 2, 2},
        {"starting above the range", 0, 3, 0},
        {"starting below its first row", 3, 4, 0},
        {"running past its end", 2, 100, 4},
    };
    for (const auto& c : cases) {
        SheetBuilder b("S");
        for (std::uint32_t row = 2; row <= 5; ++row) b.numberCell(row, 1, row, 0);
        if (c.first >= 0) b.setPrintTitleRows(std::uint32_t(c.first), std::uint32_t(c.last));
        EXPECT_EQ(b.finish()->headerRows, c.headerRows) << c.scenario;
    }
}
