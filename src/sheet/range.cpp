#include "sheet/range.h"

#include "sheet/workbook.h"

#include <limits>
#include <new>

namespace tablora::sheet {

void CopiedRange::addCell(std::uint32_t row, std::uint32_t col, std::string_view text, std::uint32_t style,
                          CellKind kind) {
    if (textPool.size() + text.size() > std::numeric_limits<std::uint32_t>::max())
        throw Error("The range holds more text than a copy can carry.");
    RangeCell c;
    c.row = row;
    c.col = col;
    c.textOffset = static_cast<std::uint32_t>(textPool.size());
    c.textLength = static_cast<std::uint32_t>(text.size());
    c.style = style < styles.size() ? style : 0;
    c.kind = kind;
    textPool.append(text);
    cells.push_back(c);
}

namespace {

// Far beyond any document, and still within what a process can hold.
constexpr std::uint64_t kMaxPlainTextBytes = std::uint64_t{1} << 30;

bool hasLineBreak(std::string_view t) {
    for (char c : t)
        if (c == '\n' || c == '\r') return true;
    return false;
}

void appendCellText(std::string& out, std::string_view t) {
    if (!hasLineBreak(t)) {
        out.append(t);
        return;
    }
    out.push_back('"');
    for (char ch : t) {
        if (ch == '"') out.push_back('"');
        out.push_back(ch);
    }
    out.push_back('"');
}

} // namespace

std::string CopiedRange::plainText() const try {
    std::string out;
    // Every cell separator and row end, plus the text itself.
    std::uint64_t size = textPool.size();
    if (cols > 0) size += std::uint64_t{rows} * (cols - 1 + 2);
    if (size > kMaxPlainTextBytes)
        throw Error("The range (" + std::to_string(rows) + " rows by " + std::to_string(cols) +
                    " columns) is too large to copy as text.");
    out.reserve(static_cast<std::size_t>(size));
    std::size_t next = 0;
    for (std::uint32_t r = 0; r < rows; ++r) {
        std::uint32_t col = 0;
        while (next < cells.size() && cells[next].row < r) ++next; // tolerate out-of-range rows
        while (next < cells.size() && cells[next].row == r) {
            const RangeCell& c = cells[next++];
            if (c.col >= cols) continue;
            while (col < c.col) {
                out.push_back('\t');
                ++col;
            }
            appendCellText(out, text(c));
        }
        while (col + 1 < cols) {
            out.push_back('\t');
            ++col;
        }
        out.append("\r\n");
    }
    return out;
} catch (const std::bad_alloc&) {
    throw Error("There is not enough memory to copy the range (" + std::to_string(rows) + " rows by " +
                std::to_string(cols) + " columns) as text.");
}

} // namespace tablora::sheet
