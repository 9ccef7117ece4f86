#pragma once
// Writes a document as Office Open XML (.docx) that Word, LibreOffice and python-docx open
// without repair.
//
// Layout of a pasted range: a fixed-layout table whose grid columns take the range's column
// widths (with the cell margins outside them, see table_walk.h) and whose rows take its row
// heights as minimum heights; hidden rows and columns are left out; merged areas span columns
// (gridSpan) and rows (vMerge); fonts, fills, borders and alignment come from the cells' formats.
// Text wraps inside its cell, so nothing is cut off. (Word honours a cell's noWrap only in
// tables of automatic layout, so none is written: the widths keep one-line cells on one line.)
// The sheet's print-title rows at the top of the range repeat on every page (tblHeader). When the
// document fits wide tables to the page, a table wider than the text area is scaled down to it.
//
// Wide ranges: Word opens no table of more than 63 columns, so a wider range becomes consecutive
// tables of at most 63 visible columns each, the first 63 columns with all the rows first, then
// the next ones; a merged area that crosses a band's edge is cut there, and print titles repeat
// in every band.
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

// What a .docx can hold. Word opens no table wider than 63 columns (wider ranges are split into
// bands of that many), and a zip entry (here word/document.xml) must stay below 4 GiB; every table
// cell takes at least 80 bytes of it. Tests lower the limits.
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
// .docx: more than 4 GiB.
void checkDocxCanHold(std::uint64_t documentBytes, const sheet::CopiedRange& range);

// Generates word/document.xml, handing it to `sink` chunk by chunk. Returns its size.
std::uint64_t generateDocumentXml(const Document& doc, const std::function<void(std::string_view)>& sink);

// Saves atomically (see atomic_file.h). Throws std::runtime_error naming the file and the reason.
DocxStats writeDocx(const Document& doc, const std::string& path, int compressionLevel = 1);

} // namespace tablora::doc
