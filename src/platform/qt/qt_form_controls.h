#pragma once
// The main window's option group, text box and progress bar over Qt widgets.
#include "platform/form_controls.h"

#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <array>

namespace tablora::platform::qt {

class QtOptionGroup : public OptionGroup {
public:
    QtOptionGroup(QRadioButton* option1, QRadioButton* option2, QRadioButton* option3, QRadioButton* option4)
        : options_{option1, option2, option3, option4} {}
    // Option n (1 to 4) as the window shows it now; false for any other n.
    bool isSelected(int option) const override;

private:
    std::array<QPointer<QRadioButton>, 4> options_;
};

class QtTextBox : public TextBox {
public:
    explicit QtTextBox(QLineEdit* edit)
        : edit_(edit) {}
    std::string text() const override;
    void setText(const std::string& text) override;

private:
    QPointer<QLineEdit> edit_;
};

class QtProgressBar : public ProgressBar {
public:
    explicit QtProgressBar(QProgressBar* bar)
        : bar_(bar) {}
    // Rounded to a whole percent and kept within the bar's range.
    void setValue(double percent) override;

private:
    QPointer<QProgressBar> bar_;
};

} // namespace tablora::platform::qt
