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

bool FakeOptions::isSelected(int option) const {
    if (failReads) throw std::runtime_error("The option could not be read.");
    return option == selected;
}

} // namespace tablora::platform::fake
