#pragma once
// Writes a document as one HTML page: paragraphs as <p>, each pasted range as the very table a
// copy of the range offers as HTML (the markup of sheet/range_html.h laid out by the walk of every
// writer: widths, heights, merges, fonts, fills, borders, alignment; hidden rows and columns left
// out), so the page looks like the paste.
#include "document/document.h"

#include <string>

namespace tablora::doc {

// Saves atomically. Throws std::runtime_error naming the file and the reason.
void writeHtml(const Document& doc, const std::string& path);
// The same page, in memory.
std::string documentHtml(const Document& doc);
// The HTML a copy of the range offers: a page holding the range's table as this writer lays it
// out (the cost follows the range's cells, whatever its merged areas).
std::string rangeHtml(const sheet::CopiedRange& range);

} // namespace tablora::doc
