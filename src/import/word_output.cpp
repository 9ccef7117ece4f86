#include "import/word_output.h"

#include "platform/automation.h"
#include "platform/message_box.h"

#include <algorithm>

namespace tablora::import {

std::string separateColumns(std::string text, std::string_view separator) {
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
