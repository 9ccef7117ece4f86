#include "document/layout/page_layout.h"

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

namespace tablora::doc::layout {

namespace {

constexpr double kIndentPt = 9.0; // one indent level: about three characters of the standard font
constexpr double kEpsilon = 1e-6;

const sheet::CellStyle kDefaultStyle{};
const sheet::Font kBodyFont{}; // Calibri 11: the document's paragraphs and the cells' default

const sheet::CellStyle& styleOf(const sheet::CopiedRange& r, std::uint32_t style) {
    if (r.styles.empty()) return kDefaultStyle;
    return r.styles[style < r.styles.size() ? style : 0];
}

std::string_view cellText(const sheet::CopiedRange& r, const sheet::RangeCell* c) {
    return c ? r.text(*c) : std::string_view{};
}

// Whether a cell leaves a mark on the page: text, a fill or a border.
bool inked(const sheet::CopiedRange& r, const sheet::RangeCell* cell, std::uint32_t style) {
    if (cell && !r.text(*cell).empty()) return true;
    const sheet::CellStyle& s = styleOf(r, style);
    return s.fill || s.left.style != sheet::BorderStyle::None || s.right.style != sheet::BorderStyle::None ||
           s.top.style != sheet::BorderStyle::None || s.bottom.style != sheet::BorderStyle::None;
}

bool hasBreaksOrTabs(std::string_view text) {
    return text.find_first_of("\r\n\v\t") != std::string_view::npos;
}

// A text of one line that cannot be wider than `width`: its bytes times the font's widest
// character fit (a character is at least one byte).
bool surelyFits(std::string_view text, const LineMetrics& m, double width) {
    return static_cast<double>(text.size()) * m.maxAdvancePt <= width;
}

// Places a cell's lines in its height as its vertical alignment says.
void alignLines(PlacedCell& cell, sheet::VAlign align) {
    double total = 0;
    for (const PlacedLine& l : cell.lines) total += l.heightPt;
    double y = 0;
    switch (align) {
    case sheet::VAlign::Top: break;
    case sheet::VAlign::Center:
    case sheet::VAlign::Justify:
    case sheet::VAlign::Distributed: y = std::max(0.0, (cell.heightPt - total) / 2); break;
    case sheet::VAlign::Bottom: y = std::max(0.0, cell.heightPt - total); break;
    }
    for (PlacedLine& l : cell.lines) {
        l.topPt = y;
        y += l.heightPt;
    }
}

} // namespace

// One column band of a table: its columns and print titles.
struct PageLayout::Band {
    ColumnBand columns;
    bool made = false; // the print titles below are known
    // The print-title rows, when they repeat.
    std::vector<std::vector<GridCell>> headerCells;
    std::vector<double> headerSheetHeights;
    std::uint64_t headerVisibleRows = 0;
    double headerHeightPt = 0;
    bool repeatHeader = false;
};

struct PageLayout::TableInfo {
    const sheet::CopiedRange* range = nullptr;
    bool hasContent = false;
    double scale = 1;                 // a fitted table's factor
    std::vector<sheet::Merge> merges; // settled once for all the bands
    std::vector<Band> bands;          // one when the table fits the page's text width
    std::uint32_t snapshotStride = 1; // pages between two saved positions in the table
    // Per style, made when first needed: the style's font scaled with the table, and its metrics.
    mutable std::vector<sheet::Font> fonts;
    mutable std::vector<LineMetrics> metrics;
    mutable std::vector<bool> known;
};

// A position inside a table: the walk has just produced row `row`, whose cells are `cells`.
struct PageLayout::Snapshot {
    std::size_t block = 0;
    std::uint32_t band = 0;
    TableWalk walk;
    std::vector<GridCell> cells;
    std::uint64_t row = 0;
};

struct PageLayout::Cursor {
    std::size_t block = 0;
    bool inBlock = false;
    bool afterTable = false; // the last block laid out was a table: a touching table keeps a gap
    bool inked = false;      // the page being laid out shows something (see layoutMore)
    // In a paragraph.
    std::vector<LineSpan> lines;
    std::uint64_t line = 0;
    // In a table.
    TableInfo* table = nullptr;
    std::uint32_t band = 0;
    std::optional<TableWalk> walk;
    std::vector<GridCell> cells;
    bool haveRow = false;
    std::uint64_t row = 0;
    double offset = 0;
    double sheetHeight = 0;
    double rowHeight = -1; // < 0: not measured yet
};

// A row split between pages: all its cells, placed once.
struct PageLayout::SplitRow {
    std::size_t block = std::numeric_limits<std::size_t>::max();
    std::uint32_t band = 0;
    std::uint64_t row = 0;
    double heightPt = 0;
    std::vector<PlacedCell> cells;
};

PageLayout::PageLayout(const Document& document, const TextMeasure& measure)
    : doc_(document)
    , measure_(measure)
    , page_(document.pageSetup())
    , body_(measure.lineMetrics(kBodyFont))
    , tables_(document.blocks().size())
    , cursor_(std::make_unique<Cursor>())
    , split_(std::make_unique<SplitRow>()) {
    if (!(page_.textHeightPt() > body_.heightPt)) page_ = PageSetup{}; // margins that leave no room
}

PageLayout::~PageLayout() = default;

PageLayout::TableInfo& PageLayout::table(std::size_t block) const {
    auto& slot = tables_[block];
    if (slot) return *slot;
    slot = std::make_unique<TableInfo>();
    TableInfo& t = *slot;
    const auto& range = std::get<Table>(doc_.blocks()[block]);
    if (!range) return t;
    t.range = range.get();
    t.merges = TableWalk::settledMerges(*range);
    const TableWalk whole(*range, /*joinBlanks=*/true, Fit{doc_.fitWidthPt(), kMinFitScale}, {}, &t.merges);
    t.hasContent = whole.hasContent();
    t.scale = whole.widthScale();
    t.fonts.resize(std::max<std::size_t>(1, range->styles.size()));
    t.metrics.resize(t.fonts.size());
    t.known.resize(t.fonts.size());
    t.snapshotStride = 1 + static_cast<std::uint32_t>((range->cols + range->merges.size()) / 512);
    // Column bands: greedily as many whole columns as fit the text width, at least one.
    const double room = page_.textWidthPt() + kEpsilon;
    const std::vector<double>& widths = whole.columnWidthsPt();
    double width = 0;
    for (std::uint32_t i = 0; i < widths.size(); ++i) {
        if (t.bands.empty() || width + widths[i] > room) {
            t.bands.push_back({});
            t.bands.back().columns = {i, 0};
            width = 0;
        }
        ++t.bands.back().columns.count;
        width += widths[i];
    }
    if (t.bands.size() == 1)
        t.bands[0].columns = {}; // all of them, as a table that fits
    else
        dropBlankBands(t);
    return t;
}

// Bands of columns with no inked cell (nor part of an inked merged area) would print blank pages,
// which a spreadsheet leaves out too: the far corner of a sparse used range does not cost
// thousands of pages. The first band stays, so that a table without any cell still shows.
void PageLayout::dropBlankBands(TableInfo& t) {
    const sheet::CopiedRange& r = *t.range;
    std::vector<std::uint32_t> before(std::size_t{r.cols} + 1); // visible columns before column c
    for (std::uint32_t c = 0; c < r.cols; ++c)
        before[c + 1] = before[c] + !(c < r.hiddenCols.size() && r.hiddenCols[c]);
    const auto bandOf = [&](std::uint32_t visible) {
        return static_cast<std::size_t>(
            std::upper_bound(t.bands.begin() + 1, t.bands.end(), visible,
                             [](std::uint32_t v, const Band& b) { return v < b.columns.first; }) -
            t.bands.begin() - 1);
    };
    // The bands that the visible columns [from, to) fall in hold something.
    std::vector<std::int64_t> marks(t.bands.size() + 1);
    const auto mark = [&](std::uint32_t from, std::uint32_t to) {
        if (to <= from) return;
        ++marks[bandOf(from)];
        --marks[bandOf(to - 1) + 1];
    };
    mark(0, 1);
    for (const sheet::RangeCell& cell : r.cells)
        if (cell.col < r.cols && inked(r, &cell, cell.style)) mark(before[cell.col], before[cell.col + 1]);
    // A merged area shows its text in its first band, its fill and borders in all.
    for (const sheet::Merge& m : t.merges) {
        const auto anchor =
            std::lower_bound(r.cells.begin(), r.cells.end(), std::pair{m.firstRow, m.firstCol},
                             [](const sheet::RangeCell& x, std::pair<std::uint32_t, std::uint32_t> k) {
                                 return x.row != k.first ? x.row < k.first : x.col < k.second;
                             });
        if (anchor != r.cells.end() && anchor->row == m.firstRow && anchor->col == m.firstCol &&
            inked(r, nullptr, anchor->style))
            mark(before[m.firstCol], before[std::min(m.lastCol + 1, r.cols)]);
    }
    std::size_t kept = 0;
    std::int64_t depth = 0;
    for (std::size_t b = 0; b < t.bands.size(); ++b)
        if ((depth += marks[b]) > 0) t.bands[kept++] = std::move(t.bands[b]);
    t.bands.resize(kept);
}

const PageLayout::Band& PageLayout::band(TableInfo& t, std::uint32_t index) const {
    Band& b = t.bands.at(index);
    if (b.made || t.range->headerRows == 0) return b;
    b.made = true;
    TableWalk walk = bandWalk(t, index);
    std::vector<GridCell> cells;
    // Titles that would fill most of every page are shown once, like any rows: they are not
    // kept past that. Judged at full size, so that a fitted table repeats what an unfitted one does.
    const double most = page_.textHeightPt() / 2 * t.scale;
    while (walk.nextRow(cells) && walk.row() < t.range->headerRows && b.headerHeightPt <= most) {
        b.headerSheetHeights.push_back(walk.rowHeightPt());
        b.headerHeightPt += rowHeight(t, cells, walk.rowHeightPt(), nullptr);
        b.headerCells.push_back(cells);
    }
    b.headerVisibleRows = b.headerCells.size();
    b.repeatHeader =
        b.headerVisibleRows > 0 && b.headerVisibleRows < walk.visibleRowCount() && b.headerHeightPt <= most;
    return b;
}

TableWalk PageLayout::bandWalk(const TableInfo& t, std::uint32_t index) const {
    return TableWalk(*t.range, /*joinBlanks=*/true, Fit{doc_.fitWidthPt(), kMinFitScale},
                     t.bands.at(index).columns, &t.merges);
}

const LineMetrics& PageLayout::styleMetrics(const TableInfo& t, std::uint32_t style) const {
    if (style >= t.metrics.size()) style = 0;
    if (!t.known[style]) {
        t.fonts[style] = styleOf(*t.range, style).font;
        t.fonts[style].sizePt *= t.scale;
        t.metrics[style] = measure_.lineMetrics(t.fonts[style]);
        t.known[style] = true;
    }
    return t.metrics[style];
}

const sheet::Font& PageLayout::styleFont(const TableInfo& t, std::uint32_t style) const {
    styleMetrics(t, style);
    return t.fonts[style < t.fonts.size() ? style : 0];
}

double PageLayout::rowHeight(const TableInfo& t, const std::vector<GridCell>& cells, double sheetHeightPt,
                             std::vector<PlacedCell>* placed) const {
    double h = sheetHeightPt;
    double x = page_.marginLeftPt;
    if (placed) placed->clear();
    for (GridCell g : cells) {
        g.widthPt = std::min(g.widthPt, page_.textWidthPt()); // a column band's one column too wide
        const double left = x;
        x += g.widthPt;
        std::string_view text;
        if (g.vmerge != GridCell::VMerge::Continue) text = cellText(*t.range, g.cell);
        if (text.empty() && !placed && g.vmerge != GridCell::VMerge::None) continue;
        const sheet::CellStyle& style = styleOf(*t.range, g.style);
        // A hair of room, so that a fitted text that fits at full size fits, whatever the rounding.
        const double textWidth =
            std::max(0.0, g.widthPt - (2 * kCellPaddingPt + kIndentPt * static_cast<double>(style.indent)) *
                                          t.scale) +
            kEpsilon;
        PlacedCell pc;
        // Even an empty cell holds a line of its font, as in a word processor's table.
        const LineMetrics& m = styleMetrics(t, g.style);
        double content = m.heightPt;
        bool measured = false;
        if (!text.empty()) {
            const bool oneLine = !hasBreaksOrTabs(text);
            double width = 0;
            if (oneLine && surelyFits(text, m, textWidth)) {
                if (placed) pc.lines.push_back({0, m.heightPt, m.ascentPt, text, 0});
            } else if (oneLine && !startIsWiderThan(text, styleFont(t, g.style), textWidth, measure_) &&
                       (width = measure_.advancePt(styleFont(t, g.style), text)) <= textWidth) {
                measured = true; // fits as a whole: no need to break it word by word
                if (placed) pc.lines.push_back({0, m.heightPt, m.ascentPt, text, width});
            } else {
                const std::vector<LineSpan> spans =
                    breakLines(text, styleFont(t, g.style), textWidth, measure_);
                content = static_cast<double>(spans.size()) * m.heightPt;
                measured = true;
                if (placed)
                    for (const LineSpan& s : spans)
                        pc.lines.push_back(
                            {0, m.heightPt, m.ascentPt, text.substr(s.begin, s.end - s.begin), s.widthPt});
            }
        }
        // A vertically merged cell shows what fits in its rows; it does not make them taller.
        if (g.vmerge != GridCell::VMerge::None) content = 0;
        h = std::max(h, content);
        if (placed) {
            pc.grid = g;
            pc.xPt = left;
            pc.textWidthPt = textWidth;
            pc.measured = measured;
            placed->push_back(std::move(pc));
        }
    }
    if (placed)
        for (PlacedCell& pc : *placed) {
            pc.heightPt = h;
            alignLines(pc, styleOf(*t.range, pc.grid.style).vAlign);
        }
    return h;
}

bool PageLayout::startBlock(Cursor& c) const {
    c.inBlock = false;
    c.table = nullptr;
    const Block& b = doc_.blocks()[c.block];
    if (const auto* p = std::get_if<Paragraph>(&b)) {
        c.lines = breakLines(p->text, kBodyFont, page_.textWidthPt(), measure_);
        c.line = 0;
        c.inBlock = true;
        return true;
    }
    TableInfo& t = table(c.block);
    if (!t.hasContent) return false;
    c.table = &t;
    c.band = 0;
    startBand(c);
    c.inBlock = true;
    return true;
}

void PageLayout::startBand(Cursor& c) const {
    c.walk.emplace(bandWalk(*c.table, c.band));
    c.haveRow = c.walk->nextRow(c.cells);
    c.row = 0;
    c.offset = 0;
    c.sheetHeight = c.walk->rowHeightPt();
    c.rowHeight = -1;
}

const PageLayout::SplitRow& PageLayout::splitRow(const Cursor& c, std::vector<PlacedCell>* placed) const {
    SplitRow& s = *split_;
    if (s.block == c.block && s.band == c.band && s.row == c.row) return s;
    if (placed)
        s.cells = std::move(*placed);
    else
        rowHeight(*c.table, c.cells, c.sheetHeight, &s.cells);
    s.block = c.block;
    s.band = c.band;
    s.row = c.row;
    s.heightPt = s.cells.empty() ? c.rowHeight : s.cells.front().heightPt;
    return s;
}

void PageLayout::fetchRow(Cursor& c) const {
    c.haveRow = c.walk->nextRow(c.cells);
    ++c.row;
    c.offset = 0;
    c.sheetHeight = c.haveRow ? c.walk->rowHeightPt() : 0;
    c.rowHeight = -1;
}

namespace {

// The first of a cell's lines (top to bottom) that reaches below `y` (row-relative).
std::vector<PlacedLine>::const_iterator firstBelow(const std::vector<PlacedLine>& lines, double y) {
    return std::partition_point(lines.begin(), lines.end(),
                                [y](const PlacedLine& l) { return l.topPt + l.heightPt <= y + kEpsilon; });
}

// Where a row split at `limit` (row-relative) ends on this page: above the first line that the
// limit would cut, so that every line shows whole on one page. `from` is where the part on this
// page starts. Each round looks up one line a cell, so the work follows the lines on the page.
double splitPoint(const std::vector<PlacedCell>& cells, double from, double limit) {
    double cut = limit;
    for (bool changed = true; changed;) {
        changed = false;
        for (const PlacedCell& pc : cells) {
            if (pc.grid.vmerge != GridCell::VMerge::None) continue;
            const auto l = firstBelow(pc.lines, cut);
            if (l != pc.lines.end() && l->topPt > from + kEpsilon && l->topPt < cut - kEpsilon) {
                cut = l->topPt;
                changed = true;
            }
        }
    }
    return cut > from + kEpsilon ? cut : limit;
}

// The part of a split row's cells between `from` and `to` (row-relative): their lines there.
std::vector<PlacedCell> cellsBetween(const std::vector<PlacedCell>& cells, double from, double to) {
    std::vector<PlacedCell> part;
    part.reserve(cells.size());
    for (const PlacedCell& pc : cells) {
        part.push_back(
            {pc.grid, pc.xPt, pc.heightPt, pc.textWidthPt, {}, pc.clipBottomPt, pc.measured, pc.continued});
        const auto first = firstBelow(pc.lines, from);
        const auto last = std::partition_point(first, pc.lines.end(),
                                               [to](const PlacedLine& l) { return l.topPt < to - kEpsilon; });
        part.back().lines.assign(first, last);
    }
    return part;
}

// The vertical merges open on the page being painted, by their top-left cell.
using OpenMerges = std::map<std::pair<std::uint32_t, std::uint32_t>, std::pair<std::size_t, std::size_t>>;

// Adds a row to the page's content: continued merges join the merged cell above them on the page.
void addRow(PageContent& out, PlacedRow row, OpenMerges& open) {
    const std::size_t index = out.rows.size();
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
        PlacedCell& pc = row.cells[i];
        pc.clipBottomPt = row.clipBottomPt;
        const auto key = std::pair{pc.grid.row, pc.grid.col};
        if (pc.grid.vmerge == GridCell::VMerge::Restart) {
            open[key] = {index, i};
        } else if (pc.grid.vmerge == GridCell::VMerge::Continue) {
            auto it = open.find(key);
            if (it != open.end()) {
                PlacedRow& first = out.rows[it->second.first];
                PlacedCell& merged = first.cells[it->second.second];
                merged.heightPt = row.topPt + row.heightPt - first.topPt;
                merged.clipBottomPt = row.clipBottomPt;
                pc.heightPt = 0; // painted by the merged cell
                continue;
            }
            pc.continued = true; // the merge started on an earlier page
            pc.lines.clear();
            open[key] = {index, i};
        }
    }
    out.rows.push_back(std::move(row));
}

} // namespace

bool PageLayout::fillPage(Cursor& c, PageContent* out) const {
    const double top = page_.marginTopPt;
    const double bottom = top + page_.textHeightPt();
    double y = top;
    bool empty = true;
    c.inked = false;
    // A page of a table in column bands shows something when a row on it has an inked cell (print
    // titles aside); other pages always do.
    const auto ink = [&c] {
        c.inked = c.inked || c.table->bands.size() == 1 ||
                  std::any_of(c.cells.begin(), c.cells.end(),
                              [&c](const GridCell& g) { return inked(*c.table->range, g.cell, g.style); });
    };
    OpenMerges open;
    std::vector<PlacedCell> placed;
    const auto placeRow = [&](const TableInfo& t, double rowTop, double height, double clipTop,
                              double clipBottom, bool header) {
        PlacedRow row;
        row.range = t.range;
        row.scale = t.scale;
        row.topPt = rowTop;
        row.heightPt = height;
        row.clipTopPt = clipTop;
        row.clipBottomPt = clipBottom;
        row.header = header;
        row.cells = std::move(placed);
        addRow(*out, std::move(row), open);
        placed.clear();
    };
    const auto finishMerges = [&] {
        if (!out) return;
        for (const auto& [key, at] : open) {
            PlacedCell& pc = out->rows[at.first].cells[at.second];
            alignLines(pc, styleOf(*out->rows[at.first].range, pc.grid.style).vAlign);
        }
        open.clear();
    };

    // The print titles of a table that goes on from an earlier page.
    if (c.inBlock && c.table && c.haveRow && band(*c.table, c.band).repeatHeader &&
        c.row >= band(*c.table, c.band).headerVisibleRows) {
        const TableInfo& t = *c.table;
        const Band& b = band(*c.table, c.band);
        for (std::size_t i = 0; i < b.headerCells.size(); ++i) {
            const double h = rowHeight(t, b.headerCells[i], b.headerSheetHeights[i], out ? &placed : nullptr);
            if (out) placeRow(t, y, h, y, y + h, true);
            y += h;
        }
        finishMerges();
    }

    const auto& blocks = doc_.blocks();
    for (;;) {
        if (!c.inBlock) {
            if (c.block >= blocks.size()) break;
            if (!startBlock(c)) {
                ++c.block;
                continue;
            }
            if (c.table && c.afterTable && y > top) y += kTableGapPt;
        }
        if (!c.table) {
            for (; c.line < c.lines.size(); ++c.line) {
                if (y + body_.heightPt > bottom + kEpsilon && !empty) return false;
                if (out) {
                    const LineSpan& s = c.lines[c.line];
                    const std::string& text = std::get<Paragraph>(blocks[c.block]).text;
                    out->lines.push_back({y, body_.heightPt, body_.ascentPt,
                                          std::string_view(text).substr(s.begin, s.end - s.begin),
                                          s.widthPt});
                }
                y += body_.heightPt;
                empty = false;
                c.inked = true;
            }
            c.afterTable = false;
        } else {
            const TableInfo& t = *c.table;
            while (c.haveRow) {
                // A row split between pages is placed once, for all of them.
                const SplitRow* split = nullptr;
                if (split_->block == c.block && split_->band == c.band && split_->row == c.row)
                    split = split_.get();
                else if (c.offset > 0)
                    split = &splitRow(c, nullptr);
                if (split)
                    c.rowHeight = split->heightPt;
                else if (c.rowHeight < 0 || out)
                    c.rowHeight = rowHeight(t, c.cells, c.sheetHeight, out ? &placed : nullptr);
                const double rest = c.rowHeight - c.offset;
                const double room = bottom - y;
                if (rest <= room + kEpsilon) {
                    if (out) {
                        if (split)
                            placed =
                                cellsBetween(split->cells, c.offset, std::numeric_limits<double>::infinity());
                        placeRow(t, y - c.offset, c.rowHeight, y, y + rest, false);
                    }
                    y += rest;
                    empty = false;
                    ink();
                    fetchRow(c);
                    continue;
                }
                if (!empty) {
                    finishMerges();
                    return false;
                }
                // Taller than a page: as much of it as fits, the rest on the next page.
                if (!split) split = &splitRow(c, out ? &placed : nullptr);
                const double cut = splitPoint(split->cells, c.offset, c.offset + room);
                if (out) {
                    placed = cellsBetween(split->cells, c.offset, cut);
                    placeRow(t, y - c.offset, c.rowHeight, y, y + (cut - c.offset), false);
                }
                c.offset = cut;
                ink();
                finishMerges();
                return false;
            }
            finishMerges();
            if (c.band + 1 < t.bands.size()) { // the next band from a new page
                ++c.band;
                startBand(c);
                if (!empty) return false;
                continue;
            }
            c.afterTable = true;
        }
        c.inBlock = false;
        ++c.block;
    }
    finishMerges();
    return true;
}

bool PageLayout::layoutMore(std::size_t pages) {
    Cursor& c = *cursor_;
    const auto& blocks = doc_.blocks();
    for (; pages > 0 && !finished_; --pages) {
        while (!c.inBlock && c.block < blocks.size() && !startBlock(c)) ++c.block;
        if (c.block >= blocks.size()) {
            if (pages_.empty()) pages_.push_back({PageStart{blocks.size(), 0, 0}, 0});
            finished_ = true;
            break;
        }
        PageRecord rec;
        rec.start = {c.block, c.table ? c.row : c.line, c.table ? c.offset : 0, c.table ? c.band : 0};
        if (c.table) {
            // A page of a band with no snapshot of its own starts the band's walk again: the band
            // started fewer than a stride of pages before.
            const bool firstOfTable = snapshots_.empty() || snapshots_.back().block != c.block;
            const std::size_t since = firstOfTable ? 0 : laid_ - lastSnapshotPage_;
            if (firstOfTable || since >= c.table->snapshotStride) {
                snapshots_.push_back({c.block, c.band, *c.walk, c.cells, c.row});
                lastSnapshotPage_ = laid_;
            }
            rec.snapshot = static_cast<std::uint32_t>(snapshots_.size() - 1);
        }
        pages_.push_back(rec);
        ++laid_;
        if (fillPage(c, nullptr)) {
            finished_ = true;
            // Whatever followed the last page's start was blocks without content.
        }
        // A blank page of a band, the empty rows of a sparse range, is left out as a spreadsheet
        // leaves it out of a printout.
        if (!c.inked && pages_.size() > 1) pages_.pop_back();
    }
    return finished_;
}

PageLayout::Cursor PageLayout::restore(std::size_t index) const {
    const PageRecord& rec = pages_.at(index);
    Cursor c;
    c.block = rec.start.block;
    if (c.block >= doc_.blocks().size()) return c;
    if (isParagraph(doc_.blocks()[c.block])) {
        startBlock(c);
        c.line = rec.start.row;
        return c;
    }
    const Snapshot& s = snapshots_.at(rec.snapshot);
    c.table = &table(c.block);
    c.band = rec.start.band;
    c.inBlock = true;
    if (s.band == c.band) {
        c.walk.emplace(s.walk);
        c.cells = s.cells;
        c.haveRow = true;
        c.row = s.row;
        c.sheetHeight = c.walk->rowHeightPt();
    } else {
        startBand(c);
    }
    while (c.haveRow && c.row < rec.start.row) fetchRow(c);
    c.offset = rec.start.offsetPt;
    return c;
}

PageContent PageLayout::page(std::size_t index) const {
    Cursor c = restore(index);
    PageContent out;
    fillPage(c, &out);
    return out;
}

} // namespace tablora::doc::layout
