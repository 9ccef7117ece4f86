#include "platform/memory.h"

#include <stdexcept>

namespace tablora::platform {

std::shared_ptr<const ClipboardContent> MemoryClipboard::content() {
    ++reads;
    if (failReads) throw std::runtime_error("The clipboard could not be read");
    if (!content_) return std::make_shared<StaticClipboardContent>();
    return content_;
}

void MemoryClipboard::setText(const std::string& text) {
    auto c = std::make_shared<StaticClipboardContent>();
    c->add(mime::kText, text);
    content_ = c;
}

MemoryList::MemoryList(const std::vector<std::string>& texts) {
    for (const auto& t : texts) append(t);
}

std::vector<std::string> MemoryList::texts() const {
    std::vector<std::string> out;
    for (const auto& e : items_) out.push_back(e.text);
    return out;
}

ItemId MemoryList::item(int index) const {
    if (index < 1 || index > count()) throw std::out_of_range("Index out of bounds");
    return items_[static_cast<std::size_t>(index - 1)].id;
}

int MemoryList::indexOf(ItemId id) const {
    if (id == kNoItem) return 0;
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].id == id) return static_cast<int>(i + 1);
    return 0;
}

std::string MemoryList::text(ItemId id) const {
    int i = indexOf(id);
    if (!i) throw std::out_of_range("Element not found");
    return items_[static_cast<std::size_t>(i - 1)].text;
}

void MemoryList::setText(ItemId id, const std::string& text) {
    int i = indexOf(id);
    if (!i) throw std::out_of_range("Element not found");
    items_[static_cast<std::size_t>(i - 1)].text = text;
}

ItemId MemoryList::add(int index, const std::string& text) {
    if (index < 1 || index > count() + 1) throw std::out_of_range("Index out of bounds");
    ItemId id = nextId_++;
    items_.insert(items_.begin() + (index - 1), Entry{id, text});
    return id;
}

void MemoryList::remove(int index) {
    if (index < 1 || index > count()) throw std::out_of_range("Index out of bounds");
    items_.erase(items_.begin() + (index - 1));
}

void MemoryList::clear() {
    items_.clear();
}

void MemoryList::select(ItemId id) {
    if (!indexOf(id)) throw std::out_of_range("Element not found");
    selected_ = id;
}

ItemId MemoryList::hitTest(int, int y) const {
    if (y < 0 || rowHeight <= 0) return kNoItem;
    int row = y / rowHeight;
    return row < count() ? items_[static_cast<std::size_t>(row)].id : kNoItem;
}

void MemoryList::setMouseIcon(const std::string& path) {
    if (failMouseIcon) throw std::runtime_error("Invalid picture");
    mouseIcon = path;
}

} // namespace tablora::platform
