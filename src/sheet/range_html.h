#pragma once
// A copied range as an HTML document: one table with inline CSS per cell, so that pasting it into
// a word processor or a browser editor keeps fonts, fills, borders, alignment, sizes and merges.
#include "sheet/range.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tablora::sheet {

// A complete document (<html><head>...</head><body><table>...</table></body></html>), UTF-8.
// Hidden rows and columns are left out; covered cells of merged areas are left out. Runs of empty
// unformatted cells become one cell with a colspan, so the size grows with the cells that exist.
std::string rangeToHtml(const CopiedRange& range);
// What stands before and after the table in that document.
inline constexpr const char* kRangeHtmlStart =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><meta name=\"generator\" content=\"Tablora\">"
    "<style>td{padding:0 2pt}</style></head><body>\n";
inline constexpr const char* kRangeHtmlEnd = "</body></html>\n";

// The markup of that table, piece by piece, for writers that lay out the rows themselves.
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
