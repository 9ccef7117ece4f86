#pragma once
#include <string>

namespace tablora::platform {

// The output-format option group of the main window: exactly one of Option1 to Option4 is selected.
class OptionGroup {
public:
    virtual ~OptionGroup() = default;
    // Whether option n (1 to 4) is selected, read from the window at the moment of the call.
    virtual bool isSelected(int option) const = 0;
};

// A single-line text box.
class TextBox {
public:
    virtual ~TextBox() = default;
    virtual std::string text() const = 0;
    virtual void setText(const std::string& text) = 0;
};

// A progress bar from 0 to 100.
class ProgressBar {
public:
    virtual ~ProgressBar() = default;
    virtual void setValue(double percent) = 0;
};

} // namespace tablora::platform
