#include "document/table_walk.h"

#include <algorithm>

namespace tablora::doc {

TableWalk::TableWalk(const sheet::CopiedRange& range, bool joinBlanks, Fit fit, ColumnBand band,
                     const std::vector<sheet::Merge>* settled)
    : range_(range)
    , joinBlanks_(joinBlanks) {
    const std::uint32_t cols = range.cols;
    std::uint32_t lastCol = 0;
    double rangeWidth = 0; // of all the visible columns
    for (std::uint32_t c = 0; c < cols; ++c) {
        if (c < range.hiddenCols.size() && range.hiddenCols[c]) continue;
        const std::uint32_t index = rangeVisibleCols_++;
        double w = c < range.colWidthsPt.size() ? range.colWidthsPt[c] : kDefaultColumnWidthPt;
        if (!(w > 0) || w > 5000) w = kDefaultColumnWidthPt; // NaN, zero or absurd widths
        w += 2 * kCellPaddingPt;
        rangeWidth += w;
        if (index < band.first || index - band.first >= band.count) continue;
        if (visibleCols_.empty()) firstCol_ = c;
        lastCol = c;
        visibleCols_.push_back(c);
        visibleWidths_.push_back(w);
        totalWidth_ += w;
    }
    // Counts and widths before each column, over the band's columns alone: a walk of a narrow band
    // of a wide table stays small.
    const std::size_t span = visibleCols_.empty() ? 1 : std::size_t{lastCol} - firstCol_ + 2;
    visBefore_.assign(span, 0);
    widthBefore_.assign(span, 0);
    for (std::size_t i = 0, k = 0; i + 1 < span; ++i) {
        visBefore_[i + 1] = visBefore_[i];
        widthBefore_[i + 1] = widthBefore_[i];
        if (visibleCols_[k] == firstCol_ + i) {
            visBefore_[i + 1] += 1;
            widthBefore_[i + 1] += visibleWidths_[k++];
        }
    }
    if (fit.widthPt > 0 && rangeWidth > fit.widthPt) {
        scale_ = std::max(fit.widthPt / rangeWidth, std::min(fit.minScale, 1.0));
        for (double& w : visibleWidths_) w *= scale_;
        for (double& w : widthBefore_) w *= scale_;
        totalWidth_ *= scale_;
    }
    std::uint64_t hidden = 0;
    for (std::uint32_t r = 0; r < range.rows && r < range.hiddenRows.size(); ++r)
        hidden += range.hiddenRows[r];
    visibleRowCount_ = range.rows - hidden;

    std::vector<sheet::Merge> own;
    if (!settled) own = settledMerges(range);
    for (const sheet::Merge& m : settled ? *settled : own) {
        if (visibleCols_.empty() || m.lastCol < firstCol_ || m.firstCol > lastCol) continue;
        Area a{m, m.firstCol};
        a.m.firstCol = std::max(m.firstCol, firstCol_);
        a.m.lastCol = std::min(m.lastCol, lastCol);
        merges_.push_back(a);
    }
}

std::vector<sheet::Merge> TableWalk::settledMerges(const sheet::CopiedRange& range) {
    std::vector<sheet::Merge> all;
    for (sheet::Merge m : range.merges) {
        if (m.firstRow > m.lastRow || m.firstCol > m.lastCol) continue;
        if (m.firstRow >= range.rows || m.firstCol >= range.cols) continue;
        m.lastRow = std::min(m.lastRow, range.rows - 1);
        m.lastCol = std::min(m.lastCol, range.cols - 1);
        if (m.firstRow == m.lastRow && m.firstCol == m.lastCol) continue;
        all.push_back(m);
    }
    std::sort(all.begin(), all.end(), [](const sheet::Merge& a, const sheet::Merge& b) {
        return a.firstRow != b.firstRow ? a.firstRow < b.firstRow : a.firstCol < b.firstCol;
    });
    // The first area in row-major order wins over those it overlaps.
    std::vector<sheet::Merge> open; // sorted by firstCol, pairwise disjoint
    std::size_t kept = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const sheet::Merge m = all[i];
        if (i == 0 || all[i - 1].firstRow != m.firstRow)
            std::erase_if(open, [&](const sheet::Merge& o) { return o.lastRow < m.firstRow; });
        auto pos = std::lower_bound(open.begin(), open.end(), m.firstCol,
                                    [](const sheet::Merge& o, std::uint32_t c) { return o.firstCol < c; });
        const bool overlaps = (pos != open.end() && pos->firstCol <= m.lastCol) ||
                              (pos != open.begin() && std::prev(pos)->lastCol >= m.firstCol);
        if (overlaps) continue;
        open.insert(pos, m);
        all[kept++] = m;
    }
    all.resize(kept);
    return all;
}

double TableWalk::rowHeightPt() const {
    double h = row_ < range_.rowHeightsPt.size() ? range_.rowHeightsPt[row_] : kDefaultRowHeightPt;
    if (!(h > 0) || h > 2000) h = kDefaultRowHeightPt;
    return h * scale_;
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
    while (nextMerge_ < merges_.size() && merges_[nextMerge_].m.firstRow == r) {
        const Area& area = merges_[nextMerge_++];
        const sheet::Merge& m = area.m;
        auto pos = std::lower_bound(active_.begin(), active_.end(), m.firstCol,
                                    [](const Active& a, std::uint32_t c) { return a.m.firstCol < c; });
        Active a{m, area.anchorCol, m.firstRow, 0};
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
}

bool TableWalk::nextRow(std::vector<GridCell>& cells) {
    cells.clear();
    while (nextRow_ < static_cast<std::int64_t>(range_.rows)) {
        auto r = static_cast<std::uint32_t>(nextRow_++);
        updateMerges(r);
        if (rowHidden(r)) continue;
        row_ = r;
        const auto& all = range_.cells;
        // The row's first cell in the band: a band right of the first one skips the cells before.
        cellCursor_ = static_cast<std::size_t>(
            std::lower_bound(all.begin() + static_cast<std::ptrdiff_t>(cellCursor_), all.end(),
                             std::pair{r, visibleCols_.empty() ? 0u : visibleCols_.front()},
                             [](const sheet::RangeCell& x, const std::pair<std::uint32_t, std::uint32_t>& k) {
                                 return x.row != k.first ? x.row < k.first : x.col < k.second;
                             }) -
            all.begin());
        std::size_t a = 0;
        std::size_t vi = 0;
        while (vi < visibleCols_.size()) {
            std::uint32_t c = visibleCols_[vi];
            while (a < active_.size() && active_[a].m.lastCol < c) ++a;
            if (a < active_.size() && active_[a].m.firstCol <= c) {
                const Active& act = active_[a];
                GridCell g;
                g.row = act.m.firstRow;
                g.col = act.anchorCol;
                g.span = visBefore(act.m.lastCol + 1) - visBefore(c);
                g.widthPt = widthBefore(act.m.lastCol + 1) - widthBefore(c);
                g.cell = find(act.m.firstRow, act.anchorCol);
                g.style = g.cell ? g.cell->style : 0;
                if (act.anchorCol != act.m.firstCol) g.cell = nullptr; // cut off from its content
                g.merged = true;
                if (act.visibleRows > 1) {
                    g.vmerge =
                        r == act.firstVisibleRow ? GridCell::VMerge::Restart : GridCell::VMerge::Continue;
                    g.rowSpan = act.visibleRows;
                    if (g.vmerge == GridCell::VMerge::Continue) g.cell = nullptr;
                }
                cells.push_back(g);
                vi = visBefore(act.m.lastCol + 1);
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
                std::uint32_t end = visibleCols_.back() + 1;
                if (cellCursor_ < all.size() && all[cellCursor_].row == r)
                    end = std::min<std::uint32_t>(end, all[cellCursor_].col);
                if (a < active_.size()) end = std::min(end, active_[a].m.firstCol);
                g.span = visBefore(end) - visBefore(c);
                g.widthPt = widthBefore(end) - widthBefore(c);
                cells.push_back(g);
                vi = visBefore(end);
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
