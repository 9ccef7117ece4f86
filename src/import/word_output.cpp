#include "import/word_output.h"

#include "platform/automation.h"
#include "platform/clipboard.h"
#include "platform/message_box.h"

#include <algorithm>
#include <stdexcept>

namespace tablora::import {

std::string separateColumns(std::string text, std::string_view separator) {
    if (separator.size() > 1) {
        const auto tabs = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\t'));
        const std::uint64_t size = text.size() + tabs * (separator.size() - 1);
        if (size > sheet::maxCopyTextBytes())
            throw std::runtime_error("The text is too large to insert: " + sheet::copyTextSizeReason(size));
    }
    if (separator.size() == 1) { // a space or a comma: in place, no second copy of a large text
        std::replace(text.begin(), text.end(), '\t', separator.front());
        return text;
    }
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\t')
            out.append(separator);
        else
            out.push_back(c);
    }
    return out;
}

SeparatedText::SeparatedText(const platform::ClipboardContent& content, std::string_view separator)
    : range_(content.range()) {
    if (range_)
        pieces_.emplace(*range_, separator, kPieceBytes);
    else
        whole_ = separateColumns(content.data(platform::mime::kText), separator);
}

bool SeparatedText::next(std::string& piece) {
    if (pieces_) return pieces_->next(piece);
    if (given_) return false;
    given_ = true;
    piece = std::move(whole_);
    return true;
}

bool IsWordRunning(platform::WordServer& word) {
    try {
        auto running = word.getObject();
        return running && running->name() == "Microsoft Word";
    } catch (...) {
        return false;
    }
}

bool CancelIfWordOpen(platform::WordServer& word, platform::MessageBox& box) {
    if (!IsWordRunning(word)) return false;
    return box.show(kWordOpenQuestion, platform::Buttons::YesNo) != platform::Answer::Yes;
}

} // namespace tablora::import
