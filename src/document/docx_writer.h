#pragma once
// Writes a document as Office Open XML (.docx) that Word, LibreOffice and python-docx open
// without repair.
//
// Layout of a pasted range: a fixed-layout table whose grid columns take the range's column
// widths and whose rows take its row heights as minimum heights; hidden rows and columns are
// left out; merged areas span columns (gridSpan) and rows (vMerge); fonts, fills, borders and
// alignment come from the cells' formats. Text wraps inside its cell, so nothing is cut off.
//
// Touching tables: a word processor joins two tables with nothing between them into one, so
// between two tables that follow each other directly the writer puts the least it can: one
// empty paragraph of 1 pt exact line height and no spacing. Other formats need nothing.
//
// word/document.xml is generated in chunks and deflated into the zip as it is produced, so the
// memory a save takes does not grow with the document's size.
#include "document/document.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tablora::doc {

struct DocxStats {
    std::uint64_t documentXmlBytes = 0; // uncompressed size of word/document.xml
    std::uint64_t fileBytes = 0;
};

// What a .docx can hold. Word opens no table wider than 63 columns, and a zip entry (here
// word/document.xml) must stay below 4 GiB; every table cell takes at least 80 bytes of it.
// Tests lower the limits.
struct DocxLimits {
    std::uint32_t maxTableColumns = 63;
    std::uint64_t maxDocumentXmlBytes = 0xFFFFFFFFull;
};
DocxLimits& docxLimits();
inline constexpr std::uint64_t kDocxMinBytesPerCell = 80;

// The least word/document.xml a table takes (its visible cells times 80 bytes).
std::uint64_t docxTableBytesFloor(const sheet::CopiedRange& range);
// Throws std::runtime_error saying why when `range`, pasted into a document whose tables already
// take `documentBytes` (the sum of their floors), would give a document that cannot be saved as
// .docx: a table wider than Word's column limit, or more than 4 GiB.
void checkDocxCanHold(std::uint64_t documentBytes, const sheet::CopiedRange& range);

// Generates word/document.xml, handing it to `sink` chunk by chunk. Returns its size.
std::uint64_t generateDocumentXml(const Document& doc, const std::function<void(std::string_view)>& sink);

// Saves atomically (see atomic_file.h). Throws std::runtime_error naming the file and the reason.
DocxStats writeDocx(const Document& doc, const std::string& path, int compressionLevel = 1);

} // namespace tablora::doc
