#include "platform/clipboard.h"

namespace tablora::platform {

void StaticClipboardContent::add(std::string format, std::string bytes) {
    items_.emplace_back(std::move(format), std::move(bytes));
}

std::vector<std::string> StaticClipboardContent::formats() const {
    std::vector<std::string> out;
    for (const auto& item : items_) out.push_back(item.first);
    return out;
}

std::string StaticClipboardContent::data(const std::string& format) const {
    for (const auto& item : items_)
        if (item.first == format) return item.second;
    return {};
}

} // namespace tablora::platform
