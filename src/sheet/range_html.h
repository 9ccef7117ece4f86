#pragma once
// A copied range as an HTML document: one table with inline CSS per cell, so that pasting it into
// a word processor or a browser editor keeps fonts, fills, borders, alignment, sizes and merges.
#include "sheet/range.h"

#include <string>

namespace tablora::sheet {

// A complete document (<html><head>...</head><body><table>...</table></body></html>), UTF-8.
// Hidden rows and columns are left out; covered cells of merged areas are left out. Runs of empty
// unformatted cells become one cell with a colspan, so the size grows with the cells that exist.
std::string rangeToHtml(const CopiedRange& range);

} // namespace tablora::sheet
