#pragma once
// Reading HTML put on the clipboard by another program into document blocks (paragraphs and
// tables). The Qt program implements it with Qt's HTML reader; the document engine only asks.
#include "document/document.h"

#include <string>
#include <vector>

namespace tablora::platform {

class HtmlReader {
public:
    virtual ~HtmlReader() = default;
    // The blocks of the HTML, in order. Throws std::exception when it cannot be read.
    virtual std::vector<doc::Block> read(const std::string& html) = 0;
};

} // namespace tablora::platform
