#pragma once
// Writes a document as one HTML page: paragraphs as <p>, each pasted range as a <table> laid out
// as in the .docx (column widths, row heights, merges, fonts, fills, borders, alignment; hidden
// rows and columns left out) with one CSS class per cell format.
#include "document/document.h"

#include <string>

namespace tablora::doc {

// Saves atomically. Throws std::runtime_error naming the file and the reason.
void writeHtml(const Document& doc, const std::string& path);
// The same page, in memory.
std::string documentHtml(const Document& doc);

} // namespace tablora::doc
