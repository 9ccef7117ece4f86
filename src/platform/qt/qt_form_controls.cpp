#include "platform/qt/qt_form_controls.h"

#include <algorithm>
#include <cmath>

namespace tablora::platform::qt {

bool QtOptionGroup::isSelected(int option) const {
    if (option < 1 || option > 4) return false;
    const auto& button = options_[static_cast<std::size_t>(option - 1)];
    return button && button->isChecked();
}

std::string QtTextBox::text() const {
    return edit_ ? edit_->text().toStdString() : std::string();
}

void QtTextBox::setText(const std::string& text) {
    if (edit_) edit_->setText(QString::fromStdString(text));
}

void QtProgressBar::setValue(double percent) {
    if (!bar_) return;
    int value = std::isfinite(percent) ? static_cast<int>(std::lround(percent)) : bar_->minimum();
    value = std::clamp(value, bar_->minimum(), bar_->maximum());
    bar_->setValue(value);
}

} // namespace tablora::platform::qt
