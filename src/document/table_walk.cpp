#include "document/table_walk.h"

#include <algorithm>

namespace tablora::doc {

TableWalk::TableWalk(const sheet::CopiedRange& range, bool joinBlanks, double fitWidthPt)
    : range_(range)
    , joinBlanks_(joinBlanks) {
    const std::uint32_t cols = range.cols;
    visBefore_.resize(static_cast<std::size_t>(cols) + 1);
    widthBefore_.resize(static_cast<std::size_t>(cols) + 1);
    for (std::uint32_t c = 0; c < cols; ++c) {
        visBefore_[c + 1] = visBefore_[c];
        widthBefore_[c + 1] = widthBefore_[c];
        if (c < range.hiddenCols.size() && range.hiddenCols[c]) continue;
        double w = c < range.colWidthsPt.size() ? range.colWidthsPt[c] : kDefaultColumnWidthPt;
        if (!(w > 0) || w > 5000) w = kDefaultColumnWidthPt; // NaN, zero or absurd widths
        visibleCols_.push_back(c);
        visibleWidths_.push_back(w);
        totalWidth_ += w;
        visBefore_[c + 1] += 1;
        widthBefore_[c + 1] += w;
    }
    if (fitWidthPt > 0 && totalWidth_ > fitWidthPt) {
        const double scale = fitWidthPt / totalWidth_;
        for (double& w : visibleWidths_) w *= scale;
        for (double& w : widthBefore_) w *= scale;
        totalWidth_ = fitWidthPt;
    }
    std::uint64_t hidden = 0;
    for (std::uint32_t r = 0; r < range.rows && r < range.hiddenRows.size(); ++r)
        hidden += range.hiddenRows[r];
    visibleRowCount_ = range.rows - hidden;

    for (sheet::Merge m : range.merges) {
        if (m.firstRow > m.lastRow || m.firstCol > m.lastCol) continue;
        if (m.firstRow >= range.rows || m.firstCol >= cols) continue;
        m.lastRow = std::min(m.lastRow, range.rows - 1);
        m.lastCol = std::min(m.lastCol, cols - 1);
        if (m.firstRow == m.lastRow && m.firstCol == m.lastCol) continue;
        merges_.push_back(m);
    }
    std::sort(merges_.begin(), merges_.end(), [](const sheet::Merge& a, const sheet::Merge& b) {
        return a.firstRow != b.firstRow ? a.firstRow < b.firstRow : a.firstCol < b.firstCol;
    });
}

double TableWalk::rowHeightPt() const {
    double h = row_ < range_.rowHeightsPt.size() ? range_.rowHeightsPt[row_] : kDefaultRowHeightPt;
    if (!(h > 0) || h > 2000) h = kDefaultRowHeightPt;
    return h;
}

const sheet::RangeCell* TableWalk::find(std::uint32_t r, std::uint32_t c) const {
    auto it =
        std::lower_bound(range_.cells.begin(), range_.cells.end(), std::pair{r, c},
                         [](const sheet::RangeCell& x, const std::pair<std::uint32_t, std::uint32_t>& k) {
                             return x.row != k.first ? x.row < k.first : x.col < k.second;
                         });
    if (it != range_.cells.end() && it->row == r && it->col == c) return &*it;
    return nullptr;
}

void TableWalk::updateMerges(std::uint32_t r) {
    std::erase_if(active_, [r](const Active& a) { return a.m.lastRow < r; });
    while (nextMerge_ < merges_.size() && merges_[nextMerge_].firstRow == r) {
        const sheet::Merge& m = merges_[nextMerge_++];
        auto pos = std::lower_bound(active_.begin(), active_.end(), m.firstCol,
                                    [](const Active& a, std::uint32_t c) { return a.m.firstCol < c; });
        bool overlaps = (pos != active_.end() && pos->m.firstCol <= m.lastCol) ||
                        (pos != active_.begin() && std::prev(pos)->m.lastCol >= m.firstCol);
        if (overlaps) continue;
        Active a{m, m.firstRow, 0};
        // Rows past the end of hiddenRows are visible; only the listed ones need looking at.
        const std::uint64_t listed = range_.hiddenRows.size();
        std::uint32_t k = m.firstRow;
        for (; k <= m.lastRow && k < listed; ++k) {
            if (range_.hiddenRows[k]) continue;
            if (a.visibleRows++ == 0) a.firstVisibleRow = k;
        }
        if (k <= m.lastRow) {
            if (a.visibleRows == 0) a.firstVisibleRow = k;
            a.visibleRows += m.lastRow - k + 1;
        }
        active_.insert(pos, a);
    }
    // Merges that start on rows skipped by a malformed order never get here; merges_ is sorted.
}

bool TableWalk::nextRow(std::vector<GridCell>& cells) {
    cells.clear();
    while (nextRow_ < static_cast<std::int64_t>(range_.rows)) {
        auto r = static_cast<std::uint32_t>(nextRow_++);
        updateMerges(r);
        if (rowHidden(r)) continue;
        row_ = r;
        const auto& all = range_.cells;
        while (cellCursor_ < all.size() && all[cellCursor_].row < r) ++cellCursor_;
        std::size_t a = 0;
        std::size_t vi = 0;
        while (vi < visibleCols_.size()) {
            std::uint32_t c = visibleCols_[vi];
            while (a < active_.size() && active_[a].m.lastCol < c) ++a;
            if (a < active_.size() && active_[a].m.firstCol <= c) {
                const Active& act = active_[a];
                GridCell g;
                g.row = act.m.firstRow;
                g.col = act.m.firstCol;
                g.span = visBefore_[act.m.lastCol + 1] - visBefore_[c];
                g.widthPt = widthBefore_[act.m.lastCol + 1] - widthBefore_[c];
                g.cell = find(act.m.firstRow, act.m.firstCol);
                g.style = g.cell ? g.cell->style : 0;
                g.merged = true;
                if (act.visibleRows > 1) {
                    g.vmerge =
                        r == act.firstVisibleRow ? GridCell::VMerge::Restart : GridCell::VMerge::Continue;
                    g.rowSpan = act.visibleRows;
                    if (g.vmerge == GridCell::VMerge::Continue) g.cell = nullptr;
                }
                cells.push_back(g);
                vi = visBefore_[act.m.lastCol + 1];
                continue;
            }
            while (cellCursor_ < all.size() && all[cellCursor_].row == r && all[cellCursor_].col < c)
                ++cellCursor_;
            GridCell g;
            g.row = r;
            g.col = c;
            g.widthPt = visibleWidths_[vi];
            if (cellCursor_ < all.size() && all[cellCursor_].row == r && all[cellCursor_].col == c) {
                g.cell = &all[cellCursor_];
                g.style = g.cell->style;
            } else if (joinBlanks_) {
                // Up to the next stored cell (shown or not) or merged area.
                std::uint32_t end = range_.cols;
                if (cellCursor_ < all.size() && all[cellCursor_].row == r)
                    end = std::min(end, all[cellCursor_].col);
                if (a < active_.size()) end = std::min(end, active_[a].m.firstCol);
                g.span = visBefore_[end] - visBefore_[c];
                g.widthPt = widthBefore_[end] - widthBefore_[c];
                cells.push_back(g);
                vi = visBefore_[end];
                continue;
            }
            cells.push_back(g);
            ++vi;
        }
        return true;
    }
    return false;
}

} // namespace tablora::doc
