#include "document/document.h"

#include <stdexcept>

namespace tablora::doc {

Document::Document(std::string name)
    : name_(std::move(name)) {
    blocks_.emplace_back(Paragraph{});
}

void Document::setInsertionPoint(Position p) {
    if (p.block >= blocks_.size() || !isParagraph(blocks_[p.block]))
        throw std::out_of_range("The insertion point must stand in a paragraph.");
    if (p.offset > std::get<Paragraph>(blocks_[p.block]).text.size())
        throw std::out_of_range("The insertion point lies beyond the end of its paragraph.");
    point_ = p;
}

Paragraph& Document::current() {
    return std::get<Paragraph>(blocks_[point_.block]);
}

// Splits the current paragraph at the insertion point; the point moves to the start of the new
// paragraph, which takes the text after it.
void Document::breakParagraph() {
    Paragraph& here = current();
    Paragraph tail{here.text.substr(point_.offset)};
    here.text.resize(point_.offset);
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(point_.block + 1), Block{std::move(tail)});
    ++point_.block;
    point_.offset = 0;
}

void Document::typeText(std::string_view text) {
    std::size_t i = 0;
    while (i <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", i);
        std::string_view piece =
            text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
        if (!piece.empty()) {
            current().text.insert(point_.offset, piece);
            point_.offset += piece.size();
        }
        if (end == std::string_view::npos) break;
        breakParagraph();
        i = end + 1;
        if (text[end] == '\r' && i < text.size() && text[i] == '\n') ++i; // CR LF is one break
        if (i == text.size()) break;
    }
    ++revision_;
}

void Document::pasteRange(Table range) {
    if (!range) throw std::invalid_argument("There is no range to paste.");
    const bool atStart = point_.offset == 0;
    if (!atStart) breakParagraph(); // the text before the point stays above the table
    // The point now stands at the start of the paragraph that goes below the table.
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(point_.block), Block{std::move(range)});
    ++point_.block;
    ++revision_;
}

void Document::insertBlocks(const std::vector<Block>& blocks) {
    for (const Block& b : blocks) {
        if (const auto* t = std::get_if<Table>(&b)) {
            if (*t) pasteRange(*t);
        } else {
            typeText(std::get<Paragraph>(b).text);
            breakParagraph();
        }
    }
    ++revision_;
}

std::size_t Document::tableCount() const {
    std::size_t n = 0;
    for (const Block& b : blocks_) n += isTable(b);
    return n;
}

std::size_t Document::paragraphCount() const {
    return blocks_.size() - tableCount();
}

double Document::fitWidthPt() const {
    constexpr double kWidestBorderPt = 2.25; // a thick line: 18 eighths of a point in a .docx
    return fitWideTables_ ? page_.textWidthPt() - kWidestBorderPt : 0;
}

void Document::setPageSetup(const PageSetup& page) {
    if (page_ == page) return;
    page_ = page;
    ++revision_;
}

void Document::setFitWideTables(bool on) {
    if (fitWideTables_ == on) return;
    fitWideTables_ = on;
    ++revision_;
}

} // namespace tablora::doc
