#pragma once
// HTML from other programs (a clipboard's text/html) read with Qt's HTML reader into document
// blocks: tables become copied ranges with their text, fonts, fills and merged cells; every
// other block becomes a paragraph of its text.
#include "platform/html_reader.h"

#include <cstddef>

namespace tablora::platform::qt {

class QtHtmlReader : public HtmlReader {
public:
    // Larger HTML is refused: Qt keeps the whole layout in memory.
    static constexpr std::size_t kMaxHtmlBytes = 32u << 20;
    // Tables with more cells than this are refused.
    static constexpr std::size_t kMaxTableCells = 4'000'000;

    std::vector<doc::Block> read(const std::string& html) override;
};

} // namespace tablora::platform::qt
