#pragma once
// Lays a document out in a QTextDocument for the document window: paragraphs as blocks, tables
// as QTextTables with their fonts, fills, borders, column widths and merged areas.
#include "document/document.h"

#include <cstdint>

class QTextDocument;

namespace tablora::doc::window {

// How much of a huge document the window lays out. The rest stays in the document (and in every
// file saved from it); the window shows a note row where a table was cut. Qt lays a table out
// at a few milliseconds per row of ten cells, so the window opens within seconds only when it
// lays out some ten thousand cells at most.
struct RenderLimits {
    std::uint64_t rowsPerTable = 1000;
    std::uint32_t columnsPerTable = 256;
    std::uint64_t cellsPerDocument = 10000;
};

struct RenderStats {
    std::uint64_t tables = 0;
    std::uint64_t paragraphs = 0;
    std::uint64_t renderedRows = 0;
    std::uint64_t omittedRows = 0;    // visible rows left out, over all tables
    std::uint64_t omittedColumns = 0; // visible columns left out, over all tables
};

// The note row of a table cut after its first rows.
std::string omittedRowsNote(std::uint64_t omitted);

// Replaces `out`'s content with the document's.
RenderStats renderDocument(const Document& document, QTextDocument& out, const RenderLimits& limits = {});

} // namespace tablora::doc::window
