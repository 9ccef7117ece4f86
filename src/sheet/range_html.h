#pragma once
// A copied range as an HTML table with inline CSS per cell, so that pasting it into a word
// processor or a browser editor keeps fonts, fills, borders, alignment, sizes and merges. The
// document engine's HTML writer (document/html_writer.h) lays the rows out and writes the page.
#include "sheet/range.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tablora::sheet {

// The markup of the table, piece by piece, for the writer that lays out the rows.
class HtmlTableMarkup {
public:
    explicit HtmlTableMarkup(const CopiedRange& range);
    // <table ...><colgroup>...</colgroup> and a line end. With `visibleWidthsPt`, the columns take
    // those widths (one per visible column, in order) instead of the range's.
    void begin(std::string& out, const std::vector<double>* visibleWidthsPt = nullptr) const;
    // <tr> with the row's height, when the range gives one.
    void beginRow(std::string& out, std::uint32_t row) const;
    // One <td>; `cell` null for an empty, unformatted cell.
    void cell(std::string& out, const RangeCell* cell, std::uint32_t colSpan, std::uint32_t rowSpan) const;
    static void endRow(std::string& out) { out += "</tr>\n"; }
    static void end(std::string& out) { out += "</table>\n"; }

private:
    const CopiedRange& range_;
    std::vector<std::string> css_; // per style
};

} // namespace tablora::sheet
