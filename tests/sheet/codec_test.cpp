// The engine's own range format: lossless round trips and refusal of damaged or hostile bytes.
#include "sheet/ods/ods_reader.h"
#include "sheet/range_codec.h"
#include "sheet/readers.h"

#include <gtest/gtest.h>
#include <random>

using namespace tablora::sheet;

namespace {

CopiedRange richRange() {
    CopiedRange r;
    r.sheetRow = 2;
    r.sheetCol = 1;
    r.rows = 3;
    r.cols = 4;
    r.sheetName = "Données \"Q1\"";
    CellStyle s;
    s.font = Font{"Liberation Serif", 12.5, true, true, true, Underline::DoubleAccounting, Rgb(0x123456)};
    s.fill = 0xFFEE00;
    s.left = {BorderStyle::Thin, std::nullopt};
    s.right = {BorderStyle::SlantDashDot, Rgb(0xFF0000)};
    s.top = {BorderStyle::Double, Rgb(0)};
    s.bottom = {BorderStyle::Hair, std::nullopt};
    s.hAlign = HAlign::Distributed;
    s.vAlign = VAlign::Top;
    s.wrap = true;
    s.indent = 3;
    r.styles.push_back(s);
    r.addCell(0, 0, "Name", 1, CellKind::Text);
    r.addCell(0, 3, "", 1, CellKind::Empty);
    CellStyle red; // a number format's colour
    red.font.color = 0xFF0000;
    r.styles.push_back(red);
    r.addCell(1, 1, "1,234.50", 2, CellKind::Number);
    r.addCell(2, 0, "TRUE", 0, CellKind::Boolean);
    r.addCell(2, 2, "#N/A", 1, CellKind::Error);
    r.addCell(2, 3, "two\nlines\0zero", 0, CellKind::Text);
    r.colWidthsPt = {48, 0, 145.25, 1e5};
    r.rowHeightsPt = {15, 30.5, 0};
    r.hiddenCols = {false, true, false, false};
    r.hiddenRows = {false, false, true};
    r.merges = {{0, 0, 1, 1}, {2, 2, 2, 3}};
    r.headerRows = 2;
    return r;
}

void expectSame(const CopiedRange& a, const CopiedRange& b) {
    EXPECT_EQ(a.sheetRow, b.sheetRow);
    EXPECT_EQ(a.sheetCol, b.sheetCol);
    EXPECT_EQ(a.rows, b.rows);
    EXPECT_EQ(a.cols, b.cols);
    EXPECT_EQ(a.sheetName, b.sheetName);
    EXPECT_EQ(a.styles, b.styles);
    ASSERT_EQ(a.cells.size(), b.cells.size());
    for (std::size_t i = 0; i < a.cells.size(); ++i) {
        const RangeCell &x = a.cells[i], &y = b.cells[i];
        EXPECT_EQ(x.row, y.row);
        EXPECT_EQ(x.col, y.col);
        EXPECT_EQ(a.text(x), b.text(y));
        EXPECT_EQ(x.style, y.style);
        EXPECT_EQ(x.kind, y.kind);
    }
    EXPECT_EQ(a.colWidthsPt, b.colWidthsPt);
    EXPECT_EQ(a.rowHeightsPt, b.rowHeightsPt);
    EXPECT_EQ(a.hiddenCols, b.hiddenCols);
    EXPECT_EQ(a.hiddenRows, b.hiddenRows);
    EXPECT_EQ(a.merges, b.merges);
    EXPECT_EQ(a.headerRows, b.headerRows);
    EXPECT_EQ(a.plainText(), b.plainText());
}

} // namespace

TEST(RangeCodec, RoundTripsEveryField) {
    CopiedRange r = richRange();
    std::string bytes = encodeRange(r);
    EXPECT_EQ(bytes.substr(0, 8), "TBLRANGE");
    EXPECT_EQ(bytes[8], char(kRangeCodecVersion));
    expectSame(r, *decodeRange(bytes));
    EXPECT_EQ(encodeRange(*decodeRange(bytes)), bytes);
}

TEST(RangeCodec, TheFirstVersionIsReadWithoutHeaderRows) {
    // Version 1 ends with the merged areas.
    std::string bytes = encodeRange(richRange());
    bytes[8] = 1;
    bytes.resize(bytes.size() - 4);
    auto r = decodeRange(bytes);
    EXPECT_EQ(r->headerRows, 0u);
    EXPECT_EQ(r->merges, richRange().merges);
}

TEST(RangeCodec, ACellsOwnTextColourFromEarlierVersionsBecomesItsStyle) {
    // Earlier versions kept a number format's colour in the cell: it is the colour of the cell's
    // font now, each style and colour one style.
    CopiedRange r;
    r.rows = 3;
    r.cols = 2;
    r.addCell(2, 0, "-5.00", 0, CellKind::Number);
    r.addCell(2, 1, "-5.00", 0, CellKind::Number);
    std::string bytes = encodeRange(r);
    // Each cell's record ends with its text's length, its style, kind, colour flag and colour.
    const std::string record("\x05\0\0\0\0\0\0\0\x01\0\0\0\0\0", 14);
    for (std::size_t at = bytes.find(record); at != std::string::npos; at = bytes.find(record, at + 1)) {
        bytes[at + 9] = 1;
        bytes[at + 12] = '\xFF'; // 0xFF0000, little-endian
    }
    auto decoded = decodeRange(bytes);
    ASSERT_EQ(decoded->cells.size(), 2u);
    ASSERT_EQ(decoded->styles.size(), 2u);
    for (const RangeCell& c : decoded->cells) {
        EXPECT_EQ(c.style, 1u);
        EXPECT_EQ(decoded->style(c).font.color, Rgb(0xFF0000));
        EXPECT_EQ(decoded->text(c), "-5.00");
    }
}

TEST(RangeCodec, RoundTripsAReadSheet) {
    auto range = openOds(std::string(TABLORA_SOURCE_DIR) + "/tests/sheet/fixtures/ods/three_sheets.ods")
                     ->copyActiveSheetUsedRange();
    expectSame(*range, *decodeRange(encodeRange(*range)));
}

TEST(RangeCodec, EveryTruncationIsRefused) {
    std::string bytes = encodeRange(richRange());
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_THROW(decodeRange(std::string_view(bytes).substr(0, n)), Error) << n;
    EXPECT_THROW(decodeRange(bytes + '\0'), Error);
}

TEST(RangeCodec, RandomDamageNeverCrashes) {
    std::string bytes = encodeRange(richRange());
    std::mt19937 rng(7);
    int refused = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string damaged = bytes;
        int flips = 1 + int(rng() % 4);
        for (int f = 0; f < flips; ++f) damaged[rng() % damaged.size()] ^= char(1u << (rng() % 8));
        try {
            auto r = decodeRange(damaged);
            // Whatever is accepted is consistent enough to use.
            for (const RangeCell& c : r->cells) {
                EXPECT_LT(c.style, r->styles.size());
                const std::string_view t = r->text(c);
                if (c.textRef.inPool()) {
                    EXPECT_TRUE(t.data() >= r->textPool.data() &&
                                t.data() + t.size() <= r->textPool.data() + r->textPool.size());
                }
            }
            (void)r->plainText();
        } catch (const Error&) {
            ++refused;
        }
    }
    EXPECT_GT(refused, 1000);
}

TEST(RangeCodec, HostileHeadersAreRefused) {
    std::string good = encodeRange(richRange());
    auto withU32 = [&](std::size_t offset, std::uint32_t v) {
        std::string b = good;
        for (int i = 0; i < 4; ++i) b[offset + i] = char((v >> (8 * i)) & 0xFF);
        return b;
    };
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"wrong magic", "TBLRANGX" + good.substr(8)},
        {"newer version", withU32(8, 3)},
        {"more header rows than rows", good.substr(0, good.size() - 4) + std::string("\x04\0\0\0", 4)},
        {"zero rows", withU32(20, 0)},
        {"rows beyond the sheet", withU32(20, 0xFFFFFFFF)},
        {"columns beyond the sheet", withU32(24, 16384)},
        {"huge name length", withU32(28, 0x7FFFFFFF)},
        {"not a range at all", "hello"},
    };
    for (const Case& c : cases) EXPECT_THROW(decodeRange(c.bytes), Error) << c.name;
}

TEST(RangeCodec, CountsAreCheckedAgainstTheInputSize) {
    // A minimal range that claims four billion cells in a few bytes must fail before allocating.
    CopiedRange r;
    r.rows = r.cols = 1;
    std::string bytes = encodeRange(r);
    // Layout: magic 8, version 4, 4 x u32, name length 4 + 0, style count 4, style (52 + name),
    // text pool length 4, cell count.
    std::size_t cellCount = 8 + 4 + 16 + 4 + 4 + 52 + CellStyle{}.font.name.size() + 4;
    for (int i = 0; i < 4; ++i) bytes[cellCount + i] = char(0xFF);
    EXPECT_THROW(decodeRange(bytes), Error);
}
