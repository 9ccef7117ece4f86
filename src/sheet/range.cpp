#include "sheet/range.h"

#include "sheet/memory_limits.h"
#include "sheet/workbook.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>

namespace tablora::sheet {

void CopiedRange::setPooledText(RangeCell& c, std::string_view text) {
    CellText& t = c.textRef;
    if (text.size() > std::numeric_limits<std::uint32_t>::max() - textPool.size())
        throw Error("The range holds more text than a copy can carry.");
    const auto offset = static_cast<std::uint32_t>(textPool.size());
    const auto length = static_cast<std::uint32_t>(text.size());
    textPool.append(text);
    t.size_ = CellText::kPooled;
    std::memcpy(t.bytes_, &offset, 4);
    std::memcpy(t.bytes_ + 4, &length, 4);
}

bool CopiedRange::setPoolText(RangeCell& c, std::uint32_t offset, std::uint32_t length) {
    if (offset > textPool.size() || length > textPool.size() - offset) return false;
    CellText& t = c.textRef;
    t.size_ = CellText::kPooled;
    std::memcpy(t.bytes_, &offset, 4);
    std::memcpy(t.bytes_ + 4, &length, 4);
    return true;
}

std::size_t CopiedRange::dropText(RangeCell& c) {
    const bool pooled = c.textRef.size_ == CellText::kPooled;
    const std::size_t size = text(c).size();
    c.textRef.size_ = 0;
    return pooled ? size : 0;
}

void CopiedRange::repackText() {
    std::string live;
    // Cells that shared a text still share it.
    std::unordered_map<std::uint64_t, std::uint32_t> moved; // by offset and length
    for (RangeCell& c : cells) {
        if (c.textRef.size_ != CellText::kPooled) continue;
        const std::string_view t = text(c);
        std::uint64_t from;
        std::memcpy(&from, c.textRef.bytes_, 8);
        auto [it, added] = moved.try_emplace(from, static_cast<std::uint32_t>(live.size()));
        if (added) live.append(t);
        const auto length = static_cast<std::uint32_t>(t.size());
        std::memcpy(c.textRef.bytes_, &it->second, 4);
        std::memcpy(c.textRef.bytes_ + 4, &length, 4);
    }
    textPool.swap(live);
}

void CopiedRange::addCell(std::uint32_t row, std::uint32_t col, std::string_view text, std::uint32_t style,
                          CellKind kind) {
    RangeCell c;
    c.row = row;
    c.col = static_cast<std::uint16_t>(col);
    c.style = style < styles.size() ? style : 0;
    c.kind = kind;
    setText(c, text);
    cells.push_back(c);
}

namespace {

bool hasLineBreak(std::string_view t) {
    for (char c : t)
        if (c == '\n' || c == '\r') return true;
    return false;
}

// A cell's own tabs are column separators to whoever reads the text: they take the separator too.
void appendSeparated(std::string& out, std::string_view t, std::string_view separator) {
    if (separator == "\t" || t.find('\t') == std::string_view::npos) {
        out.append(t);
        return;
    }
    for (char ch : t) {
        if (ch == '\t')
            out.append(separator);
        else
            out.push_back(ch);
    }
}

// The bytes appendCellText() writes for `t`.
std::uint64_t cellTextBytes(std::string_view t, std::string_view separator) {
    std::uint64_t size = t.size();
    if (separator.size() > 1) // a cell's own tabs grow too
        size += std::count(t.begin(), t.end(), '\t') * (separator.size() - 1);
    if (hasLineBreak(t)) size += 2 + std::count(t.begin(), t.end(), '"'); // quoted, quotes doubled
    return size;
}

void appendCellText(std::string& out, std::string_view t, std::string_view separator) {
    if (!hasLineBreak(t)) {
        appendSeparated(out, t, separator);
        return;
    }
    out.push_back('"');
    for (char ch : t) {
        if (ch == '"') out.push_back('"');
        appendSeparated(out, std::string_view(&ch, 1), separator);
    }
    out.push_back('"');
}

} // namespace

std::uint64_t& maxCopyTextBytes() {
    static std::uint64_t limit = kMaxCopyTextBytes;
    return limit;
}

std::string copyTextSizeReason(std::uint64_t bytes) {
    const std::uint64_t limit = maxCopyTextBytes();
    const std::string most =
        limit % (1u << 20) == 0 ? std::to_string(limit >> 20) + " MB" : std::to_string(limit) + " bytes";
    return "it would take " + std::to_string(bytes) + " bytes, more than the " + most +
           " that the text of one copy may take.";
}

std::string CopiedRange::plainText(std::string_view separator) const try {
    PlainTextPieces pieces(*this, separator, std::numeric_limits<std::size_t>::max());
    std::string out;
    out.reserve(static_cast<std::size_t>(pieces.size()));
    pieces.next(out);
    return out;
} catch (const std::bad_alloc&) {
    throw Error("There is not enough memory to copy the range (" + std::to_string(rows) + " rows by " +
                std::to_string(cols) + " columns) as text.");
}

PlainTextPieces::PlainTextPieces(const CopiedRange& range, std::string_view separator, std::size_t pieceBytes)
    : range_(range)
    , separator_(separator)
    , pieceBytes_(std::max<std::size_t>(pieceBytes, 1)) {
    // Every cell separator and row end, plus the text itself.
    for (const RangeCell& c : range.cells) size_ += cellTextBytes(range.text(c), separator);
    if (range.cols > 0)
        size_ += std::uint64_t{range.rows} * ((range.cols - 1) * std::uint64_t{separator.size()} + 2);
    if (size_ > maxCopyTextBytes())
        throw Error("The range (" + std::to_string(range.rows) + " rows by " + std::to_string(range.cols) +
                    " columns) is too large to copy as text: " + copyTextSizeReason(size_));
}

// A run of empty cells is one fill, not a step per cell: a row of a wide, nearly empty range is
// mostly separators.
void PlainTextPieces::appendSeparators(std::string& out, std::uint32_t count) const {
    if (separator_.size() == 1) {
        out.append(count, separator_.front());
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) out.append(separator_);
}

bool PlainTextPieces::next(std::string& piece) {
    if (started_ && row_ >= range_.rows) return false;
    started_ = true;
    piece.clear();
    const auto& cells = range_.cells;
    const std::uint32_t cols = range_.cols;
    while (row_ < range_.rows && piece.size() < pieceBytes_) {
        const std::uint32_t r = row_++;
        std::uint32_t col = 0;
        while (cell_ < cells.size() && cells[cell_].row < r) ++cell_; // tolerate out-of-range rows
        while (cell_ < cells.size() && cells[cell_].row == r) {
            const RangeCell& c = cells[cell_++];
            if (c.col >= cols) continue;
            if (c.col > col) {
                appendSeparators(piece, c.col - col);
                col = c.col;
            }
            appendCellText(piece, range_.text(c), separator_);
        }
        if (col + 1 < cols) appendSeparators(piece, cols - 1 - col);
        piece.append("\r\n");
    }
    return true;
}

} // namespace tablora::sheet
