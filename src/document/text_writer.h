#pragma once
// Writes a document as plain UTF-8 text: each paragraph one line, each table row one line with
// its cells separated by tabs (hidden rows and columns left out, a merged area's text in its
// first cell). A cell whose text holds a line break is quoted as a copy puts
// it on the clipboard. Lines end with LF.
#include "document/document.h"

#include <string>

namespace tablora::doc {

// Saves atomically. Throws std::runtime_error naming the file and the reason.
void writeText(const Document& doc, const std::string& path);
// The same text, in memory.
std::string documentText(const Document& doc);

} // namespace tablora::doc
