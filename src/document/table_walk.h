#pragma once
// Walks a copied range the way every writer lays it out as a table: hidden rows and columns are
// left out (the reader sees what the spreadsheet shows), merged areas become one cell spanning
// the visible columns of the area and marked over its visible rows, cells come row by row in
// column order. Overlapping or out-of-range merges (malformed input) are dropped: the first area
// in row-major order wins, over the whole table.
//
// Widths: a column is the sheet's column width of text with kCellPaddingPt on each side, the way a
// pasted range keeps its look: what shows on one line in the sheet fits on one line in a cell.
#include "sheet/range.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace tablora::doc {

inline constexpr double kDefaultColumnWidthPt = 48.0; // 8.43 characters of Calibri 11
inline constexpr double kDefaultRowHeightPt = 15.0;
// The space between a cell's text and its left and right edges (the .docx's 29-twip cell margins).
inline constexpr double kCellPaddingPt = 1.45;

// Fitting scales a table's text with its widths (see the page layout and the .docx), never below
// this factor: the standard 11 pt font stays at 6 pt or more, still readable. A table that would
// need more is scaled this much and stays wider than the width it was to fit.
inline constexpr double kMinFitScale = 6.0 / 11.0;

// How a walk fits a wide table to a width: by one factor for all its visible columns, whatever
// the band, so that every band of the table is scaled alike.
struct Fit {
    double widthPt = 0;  // > 0: a table wider than this is scaled down to it
    double minScale = 0; // but by no less than this factor
};

// Some of a table's visible columns: `count` of them from the `first`-th (0-based) on.
struct ColumnBand {
    std::uint32_t first = 0;
    std::uint32_t count = std::numeric_limits<std::uint32_t>::max();
};

struct GridCell {
    enum class VMerge : std::uint8_t { None, Restart, Continue };
    // Where the content comes from (range-relative); for a merged area its top-left cell.
    std::uint32_t row = 0, col = 0;
    // Null: nothing stored there (an empty, default cell), or the part of a merged area that a
    // column band cut off from the part holding its content.
    const sheet::RangeCell* cell = nullptr;
    std::uint32_t style = 0;
    std::uint32_t span = 1;       // visible columns covered
    std::uint32_t rowSpan = 1;    // visible rows covered (on Restart)
    double widthPt = 0;           // padding included
    VMerge vmerge = VMerge::None; // Continue: a lower row of a merged area, shows nothing
    bool merged = false;          // the cell of a merged area
};

class TableWalk {
public:
    // With `joinBlanks`, each run of columns of a row that holds no stored cell and no merged area
    // comes as one cell (null, not merged) spanning its visible columns, so a row costs what its
    // cells cost, not its width. Without it every visible column has a cell of its own.
    //
    // With a `fit`, a table whose visible columns are wider than its width has all its column
    // widths and row heights scaled down by one factor (widthScale()).
    //
    // With a `band`, only those visible columns are walked, as a table of their own: widths and
    // cells are the band's (scaled as the whole table is), and a merged area that crosses the
    // band's edge is cut there (the part without the area's top-left cell comes empty, with the
    // area's style).
    //
    // `settled`: the range's settledMerges(), when the caller walks several bands of it and
    // settles its merged areas once for all of them.
    explicit TableWalk(const sheet::CopiedRange& range, bool joinBlanks = false, Fit fit = {},
                       ColumnBand band = {}, const std::vector<sheet::Merge>* settled = nullptr);

    // The range's merged areas as every walk keeps them: inside the range, more than one cell,
    // overlaps dropped (the first in row-major order wins), sorted by first row, then column.
    static std::vector<sheet::Merge> settledMerges(const sheet::CopiedRange& range);

    // False when no row or no column is visible: there is nothing to lay out.
    bool hasContent() const { return !visibleCols_.empty() && visibleRowCount_ > 0; }
    // Per visible column (of the band), padding included.
    const std::vector<double>& columnWidthsPt() const { return visibleWidths_; }
    double totalWidthPt() const { return totalWidth_; }
    // What fitting multiplied the widths by (1 when the table fits as it is).
    double widthScale() const { return scale_; }
    // Visible columns of the whole range, whatever the band.
    std::uint32_t rangeVisibleColumns() const { return rangeVisibleCols_; }
    std::uint64_t visibleRowCount() const { return visibleRowCount_; }

    // Advances to the next visible row and fills `cells` with its cells. False at the end.
    bool nextRow(std::vector<GridCell>& cells);
    // The range row of the row nextRow last produced, and its height (scaled as the widths are).
    std::uint32_t row() const { return row_; }
    double rowHeightPt() const;

private:
    struct Area {
        sheet::Merge m;          // within the band's columns
        std::uint32_t anchorCol; // the column of the area's top-left cell (may lie left of the band)
    };
    struct Active {
        sheet::Merge m;
        std::uint32_t anchorCol;
        std::uint32_t firstVisibleRow;
        std::uint32_t visibleRows;
    };
    bool rowHidden(std::uint32_t r) const { return r < range_.hiddenRows.size() && range_.hiddenRows[r]; }
    const sheet::RangeCell* find(std::uint32_t r, std::uint32_t c) const;
    void updateMerges(std::uint32_t r);

    const sheet::CopiedRange& range_;
    bool joinBlanks_;
    std::vector<std::uint32_t> visibleCols_;
    std::vector<double> visibleWidths_;
    // Of the band's visible columns before column c, for c from firstCol_ on.
    std::uint32_t visBefore(std::uint32_t c) const { return visBefore_[c - firstCol_]; }
    double widthBefore(std::uint32_t c) const { return widthBefore_[c - firstCol_]; }
    std::vector<std::uint32_t> visBefore_; // how many
    std::vector<double> widthBefore_;      // their width
    double totalWidth_ = 0;
    double scale_ = 1;
    std::uint32_t rangeVisibleCols_ = 0;
    std::uint32_t firstCol_ = 0; // the band's first visible column
    std::uint64_t visibleRowCount_ = 0;

    std::vector<Area> merges_; // clipped, pairwise disjoint, sorted by (firstRow, firstCol)
    std::size_t nextMerge_ = 0;
    std::vector<Active> active_; // sorted by firstCol, pairwise disjoint

    std::int64_t nextRow_ = 0;
    std::uint32_t row_ = 0;
    std::size_t cellCursor_ = 0;
};

} // namespace tablora::doc
