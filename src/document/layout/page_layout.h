#pragma once
// The document on pages: paragraphs broken into lines, tables row by row with their cells'
// wrapped text, padding, borders, merged areas and row heights, on pages of the document's
// PageSetup. A row that does not fit on the rest of a page goes to the next one; a row taller
// than a page is split between pages (at a line of its text where it can); its text is broken
// into lines once, whatever the number of pages it spans. The print-title rows of a table repeat
// at the top of every page the table continues on.
//
// Nothing runs off a page. A table wider than the page's text area is printed the way a
// spreadsheet prints a range wider than its paper: in column bands, as many whole columns as fit
// (at least one), all the rows of a band, then the next band from a new page on (bands without
// any cell and pages of a band without any are left out, as a spreadsheet leaves out blank
// pages). A column wider
// than the text area alone is narrowed to it. With the document's "fit wide tables", a wide table
// is scaled down first, text, padding, indents and borders with its widths and heights, by one
// factor (TableWalk's Fit, never below kMinFitScale): a text on one line at full size stays on
// one line, and the table takes no more pages than unfitted.
//
// The layout is incremental: layoutMore() lays out a few more pages, so the first page is there
// at once. Each page records where it starts (block, row of a table or line of a paragraph,
// offset inside a split row), so page(i) lays out page i alone, from that start, to paint it.
// Every cell's text breaks into lines at its text width, as a word processor's table cell does
// whatever the sheet's wrap setting (the .docx is the document the user keeps; the widths keep
// what the sheet shows on one line on one line). Pagination measures only text that could be
// wider than its cell: a text of N bytes no wider than N times its font's widest character is
// one line, unmeasured.
#include "document/document.h"
#include "document/layout/line_break.h"
#include "document/table_walk.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace tablora::doc::layout {

// The 1 pt paragraph the .docx puts between two touching tables.
inline constexpr double kTableGapPt = 1.0;

struct PageStart {
    std::size_t block = 0;
    std::uint64_t row = 0;  // a table: visible row; a paragraph: line
    double offsetPt = 0;    // inside a split row: the part of it on earlier pages
    std::uint32_t band = 0; // a table printed in column bands: which one
    friend bool operator==(const PageStart&, const PageStart&) = default;
};

// One line of text placed on a page.
struct PlacedLine {
    double topPt = 0; // relative to what holds it: the page's top, or the row's top for a cell
    double heightPt = 0;
    double ascentPt = 0;
    std::string_view text;
    double widthPt = 0; // measured: paragraphs' lines and those of cells that are; 0 otherwise
};

struct PlacedCell {
    GridCell grid;
    double xPt = 0;      // left edge on the page
    double heightPt = 0; // the whole cell: its row, or the rows of a vertical merge on this page
    double textWidthPt = 0;
    std::vector<PlacedLine> lines; // relative to the row's top; none for a continued merge
    double clipBottomPt = 0;       // where the cell ends on the page (a vertical merge reaches below its row)
    bool measured = false;         // the lines' widths are measured (a short text's one line is not)
    bool continued = false;        // the rest of a vertical merge started above: fill and borders only
};

struct PlacedRow {
    const sheet::CopiedRange* range = nullptr;
    double topPt = 0;    // the row's top on the page (above the page's text area for a split row)
    double heightPt = 0; // the whole row
    double clipTopPt = 0, clipBottomPt = 0; // the part of the page it covers
    bool header = false;                    // a repeated print-title row
    // What the table's font sizes, cell padding, indents and border widths are multiplied by:
    // below 1 in a fitted table (its widths, heights and lines are already scaled).
    double scale = 1;
    std::vector<PlacedCell> cells; // a split row: those lines of its cells that are on the page
};

struct PageContent {
    std::vector<PlacedLine> lines; // paragraph lines, relative to the page, at its left margin
    std::vector<PlacedRow> rows;
};

class PageLayout {
public:
    // The document and the measure must outlive the layout; a document that changes needs a new
    // layout.
    PageLayout(const Document& document, const TextMeasure& measure);
    ~PageLayout();
    PageLayout(const PageLayout&) = delete;
    PageLayout& operator=(const PageLayout&) = delete;

    const PageSetup& pageSetup() const { return page_; }
    // Lays out up to `pages` more pages. True when the whole document is laid out.
    bool layoutMore(std::size_t pages);
    void layoutAll() { layoutMore(static_cast<std::size_t>(-1)); }
    bool finished() const { return finished_; }
    // Pages laid out so far (at least one once layoutMore has run).
    std::size_t pageCount() const { return pages_.size(); }
    const PageStart& pageStart(std::size_t index) const { return pages_.at(index).start; }
    // What page `index` (< pageCount()) holds, laid out again from its start.
    PageContent page(std::size_t index) const;

private:
    struct TableInfo;
    struct Band;
    struct Snapshot;
    struct Cursor;
    struct SplitRow;
    struct PageRecord {
        PageStart start;
        std::uint32_t snapshot = 0; // the table's nearest snapshot at or before the page
    };

    TableInfo& table(std::size_t block) const;
    static void dropBlankBands(TableInfo& t);
    const Band& band(TableInfo& t, std::uint32_t index) const;
    TableWalk bandWalk(const TableInfo& t, std::uint32_t index) const;
    bool startBlock(Cursor& c) const;
    void startBand(Cursor& c) const;
    const SplitRow& splitRow(const Cursor& c, std::vector<PlacedCell>* placed) const;
    void fetchRow(Cursor& c) const;
    Cursor restore(std::size_t index) const;
    bool fillPage(Cursor& c, PageContent* out) const;
    double rowHeight(const TableInfo& t, const std::vector<GridCell>& cells, double sheetHeightPt,
                     std::vector<PlacedCell>* placed) const;
    const LineMetrics& styleMetrics(const TableInfo& t, std::uint32_t style) const;
    const sheet::Font& styleFont(const TableInfo& t, std::uint32_t style) const;

    const Document& doc_;
    const TextMeasure& measure_;
    PageSetup page_;
    LineMetrics body_;
    std::vector<PageRecord> pages_;
    std::vector<Snapshot> snapshots_;
    std::size_t laid_ = 0;                                   // pages laid out, blank ones left out included
    std::size_t lastSnapshotPage_ = 0;                       // of those
    mutable std::vector<std::unique_ptr<TableInfo>> tables_; // per block, made when first reached
    std::unique_ptr<Cursor> cursor_;
    std::unique_ptr<SplitRow> split_; // the placed cells of the last row split between pages
    bool finished_ = false;
};

} // namespace tablora::doc::layout
