#include "platform/fake/fakes.h"

#include <algorithm>
#include <stdexcept>

namespace tablora::platform::fake {

Answer FakeMessageBox::showResolved(const std::string& text, Buttons buttons, Icon icon,
                                    const std::string& title) {
    shown.push_back({text, buttons, icon, title});
    if (onShow) onShow(shown.back());
    if (!answers.empty()) {
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
}

std::string FakeInputBox::askResolved(const std::string& prompt, const std::string& defaultAnswer,
                                      const std::string& title) {
    asked.push_back({prompt, defaultAnswer, title});
    if (answers.empty()) return defaultAnswer;
    std::string a = answers.front();
    answers.pop_front();
    return a;
}

void FakeOpenFileDialog::setFileName(const std::string& name) {
    calls.push_back("FileName=" + name);
    fileNameValue = name;
}
void FakeOpenFileDialog::setFlags(std::uint32_t f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Flags=0x%X", f);
    calls.emplace_back(buf);
    flags = f;
}
void FakeOpenFileDialog::setDialogTitle(const std::string& t) {
    calls.push_back("DialogTitle=" + t);
    title = t;
}
void FakeOpenFileDialog::setFilter(const std::string& f) {
    calls.push_back("Filter=" + f);
    filter = f;
}
void FakeOpenFileDialog::showOpen() {
    calls.emplace_back("ShowOpen");
    fileNameValue = answer;
}

std::optional<std::string> FakeSettings::get(const std::string& key) const {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
}
void FakeSettings::set(const std::string& key, const std::string& value) {
    values[key] = value;
    writes.emplace_back(key, value);
}

std::shared_ptr<const ClipboardContent> FakeClipboard::content() {
    ++reads;
    if (failReads) throw std::runtime_error("The clipboard could not be read");
    if (!content_) return std::make_shared<StaticClipboardContent>();
    return content_;
}

void FakeClipboard::setText(const std::string& text) {
    auto c = std::make_shared<StaticClipboardContent>();
    c->add(mime::kText, text);
    content_ = c;
}

FakeList::FakeList(const std::vector<std::string>& texts) {
    for (const auto& t : texts) append(t);
}

std::vector<std::string> FakeList::texts() const {
    std::vector<std::string> out;
    for (const auto& e : items_) out.push_back(e.text);
    return out;
}

ItemId FakeList::item(int index) const {
    if (index < 1 || index > count()) throw std::out_of_range("Index out of bounds");
    return items_[static_cast<std::size_t>(index - 1)].id;
}

int FakeList::indexOf(ItemId id) const {
    if (id == kNoItem) return 0;
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].id == id) return static_cast<int>(i + 1);
    return 0;
}

std::string FakeList::text(ItemId id) const {
    int i = indexOf(id);
    if (!i) throw std::out_of_range("Element not found");
    return items_[static_cast<std::size_t>(i - 1)].text;
}

void FakeList::setText(ItemId id, const std::string& text) {
    int i = indexOf(id);
    if (!i) throw std::out_of_range("Element not found");
    items_[static_cast<std::size_t>(i - 1)].text = text;
}

ItemId FakeList::add(int index, const std::string& text) {
    if (index < 1 || index > count() + 1) throw std::out_of_range("Index out of bounds");
    ItemId id = nextId_++;
    items_.insert(items_.begin() + (index - 1), Entry{id, text});
    return id;
}

void FakeList::remove(int index) {
    if (index < 1 || index > count()) throw std::out_of_range("Index out of bounds");
    items_.erase(items_.begin() + (index - 1));
}

void FakeList::clear() {
    items_.clear();
}

void FakeList::select(ItemId id) {
    if (!indexOf(id)) throw std::out_of_range("Element not found");
    selected_ = id;
}

ItemId FakeList::hitTest(int, int y) const {
    if (y < 0 || rowHeight <= 0) return kNoItem;
    int row = y / rowHeight;
    return row < count() ? items_[static_cast<std::size_t>(row)].id : kNoItem;
}

void FakeList::setMouseIcon(const std::string& path) {
    if (failMouseIcon) throw std::runtime_error("Invalid picture");
    mouseIcon = path;
}

} // namespace tablora::platform::fake
