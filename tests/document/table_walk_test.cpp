#include "document/table_walk.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tablora::doc {
namespace {

// A rows x cols range whose cells hold their address ("a1", "b1", ... "c2"); every column 40 pt.
std::shared_ptr<sheet::CopiedRange> lettered(std::uint32_t rows, std::uint32_t cols) {
    auto r = std::make_shared<sheet::CopiedRange>();
    r->rows = rows;
    r->cols = cols;
    for (std::uint32_t row = 0; row < rows; ++row)
        for (std::uint32_t col = 0; col < cols; ++col)
            r->addCell(row, col, std::string(1, static_cast<char>('a' + col)) + std::to_string(row + 1), 0,
                       sheet::CellKind::Text);
    r->colWidthsPt.assign(cols, 40);
    return r;
}

// The walk as text: rows separated by " / ", cells by " "; a cell is its text ("." when it has
// none), then "*N" when it spans N columns, "v" when a merged area starts down, "^" below that.
std::string walked(TableWalk& walk, const sheet::CopiedRange& r) {
    std::string out;
    std::vector<GridCell> cells;
    while (walk.nextRow(cells)) {
        if (!out.empty()) out += " / ";
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const GridCell& g = cells[i];
            if (i) out += ' ';
            out += g.cell ? std::string(r.text(*g.cell)) : ".";
            if (g.span > 1) out += "*" + std::to_string(g.span);
            if (g.vmerge == GridCell::VMerge::Restart) out += "v";
            if (g.vmerge == GridCell::VMerge::Continue) out += "^";
        }
    }
    return out;
}

TEST(TableWalk, ABandWalksItsVisibleColumnsAsATableOfTheirOwn) {
    struct Case {
        const char* scenario;
        std::uint32_t rows, cols;
        std::vector<bool> hiddenCols;
        std::vector<sheet::Merge> merges;
        ColumnBand band;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"whole table", 2, 4, {}, {}, {}, "a1 b1 c1 d1 / a2 b2 c2 d2"},
        {"first band", 2, 4, {}, {}, {0, 3}, "a1 b1 c1 / a2 b2 c2"},
        {"second band", 2, 4, {}, {}, {3, 3}, "d1 / d2"},
        {"past the end", 2, 4, {}, {}, {4, 3}, ""},
        {"hidden columns do not count", 1, 6, {false, true, false, true}, {}, {1, 2}, "c1 e1"},
        {"a merge inside a band", 2, 6, {}, {{0, 3, 1, 4}}, {3, 3}, "d1*2v f1 / .*2^ f2"},
        {"a merge cut at the edge: the part with its content",
         2,
         6,
         {},
         {{0, 1, 1, 4}},
         {0, 3},
         "a1 b1*2v / a2 .*2^"},
        {"a merge cut at the edge: the part without", 2, 6, {}, {{0, 1, 1, 4}}, {3, 3}, ".*2v f1 / .*2^ f2"},
        {"a one-column part of a cut merge", 1, 6, {}, {{0, 2, 0, 3}}, {3, 3}, ". e1 f1"},
        {"overlaps are settled on the whole table",
         3,
         6,
         {},
         {{0, 0, 1, 2}, {1, 2, 2, 4}},
         {3, 3},
         "d1 e1 f1 / d2 e2 f2 / d3 e3 f3"},
    };
    for (const auto& c : cases) {
        auto r = lettered(c.rows, c.cols);
        r->hiddenCols = c.hiddenCols;
        r->merges = c.merges;
        TableWalk walk(*r, false, {}, c.band);
        EXPECT_EQ(walked(walk, *r), c.expected) << c.scenario;
        EXPECT_EQ(walk.rangeVisibleColumns(), c.cols - static_cast<std::uint32_t>(std::count(
                                                           c.hiddenCols.begin(), c.hiddenCols.end(), true)))
            << c.scenario;
    }
}

TEST(TableWalk, ACutMergeKeepsItsStyleOnBothSides) {
    auto r = lettered(1, 4);
    sheet::CellStyle filled;
    filled.fill = 0xFFFF00;
    r->styles.push_back(filled);
    r->cells[1].style = 1;
    r->merges = {{0, 1, 0, 2}};
    std::vector<GridCell> cells;
    TableWalk right(*r, false, {}, {2, 2});
    ASSERT_TRUE(right.nextRow(cells));
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].cell, nullptr);
    EXPECT_EQ(cells[0].style, 1u);
    EXPECT_TRUE(cells[0].merged);
}

TEST(TableWalk, WidthsHoldTheSheetsColumnWidthWithThePaddingOutside) {
    auto r = lettered(1, 3);
    r->colWidthsPt = {40, 100, 0}; // no width: the default
    TableWalk walk(*r);
    const std::vector<double> expected{40 + 2 * kCellPaddingPt, 100 + 2 * kCellPaddingPt,
                                       kDefaultColumnWidthPt + 2 * kCellPaddingPt};
    EXPECT_EQ(walk.columnWidthsPt(), expected);
    EXPECT_DOUBLE_EQ(walk.totalWidthPt(), 188 + 6 * kCellPaddingPt);
    EXPECT_EQ(walk.widthScale(), 1.0);
}

TEST(TableWalk, FittingScalesAWideTableItsPaddingAndRowsByOneFactor) {
    struct Case {
        const char* scenario;
        Fit fit;
        double total;
        double scale;
    };
    const double natural = 10 * (40 + 2 * kCellPaddingPt); // 429 pt
    const std::vector<Case> cases{
        {"no fitting", {}, natural, 1},
        {"narrower than the width", {468}, natural, 1},
        {"as wide as the width", {natural}, natural, 1},
        {"wider than the width", {214.5}, 214.5, 0.5},
        {"no smaller than the least factor", {107.25, 0.5}, 214.5, 0.5},
    };
    for (const auto& c : cases) {
        auto r = lettered(2, 10);
        r->rowHeightsPt = {20, 20};
        TableWalk walk(*r, false, c.fit);
        EXPECT_DOUBLE_EQ(walk.totalWidthPt(), c.total) << c.scenario;
        EXPECT_DOUBLE_EQ(walk.widthScale(), c.scale) << c.scenario;
        std::vector<GridCell> cells;
        ASSERT_TRUE(walk.nextRow(cells));
        EXPECT_DOUBLE_EQ(walk.rowHeightPt(), 20 * c.scale) << c.scenario;
        double sum = 0;
        for (const auto& g : cells) sum += g.widthPt;
        EXPECT_NEAR(sum, c.total, 1e-9) << c.scenario;
    }
    // A band is scaled as the whole table is.
    auto r = lettered(1, 10);
    TableWalk band(*r, false, {214.5}, {8, 5});
    EXPECT_DOUBLE_EQ(band.widthScale(), 0.5);
    EXPECT_DOUBLE_EQ(band.totalWidthPt(), 40 + 2 * kCellPaddingPt);
}

} // namespace
} // namespace tablora::doc
