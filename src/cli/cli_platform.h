#pragma once
// The platform of the command line: reports on standard error, a progress bar on a terminal, the
// format options from the arguments, and nothing to point at or yield to.
#include "platform/file_system.h"
#include "platform/form_controls.h"
#include "platform/message_box.h"
#include "platform/window.h"

#include <cstdio>
#include <string>

namespace tablora::cli {

// Prints every message on standard error; questions are answered Yes (nothing to ask in a batch).
class StderrMessageBox : public platform::MessageBox {
public:
    explicit StderrMessageBox(bool quiet = false)
        : quiet_(quiet) {}
    int errorReports() const { return errorReports_; }

protected:
    platform::Answer showResolved(const std::string& text, platform::Buttons buttons, platform::Icon icon,
                                  const std::string& title) override;

private:
    bool quiet_;
    int errorReports_ = 0;
};

// A progress bar drawn on standard error when it is a terminal.
class TerminalProgress : public platform::ProgressBar {
public:
    TerminalProgress();
    ~TerminalProgress() override;
    void setValue(double percent) override;

private:
    bool enabled_;
    bool drawn_ = false;
};

class FixedOptions : public platform::OptionGroup {
public:
    explicit FixedOptions(int selected)
        : selected_(selected) {}
    bool isSelected(int option) const override { return option == selected_; }

private:
    int selected_;
};

class FixedText : public platform::TextBox {
public:
    explicit FixedText(std::string text)
        : text_(std::move(text)) {}
    std::string text() const override { return text_; }
    void setText(const std::string& t) override { text_ = t; }

private:
    std::string text_;
};

class NoWindow : public platform::Window {
public:
    platform::Pointer mousePointer() const override { return pointer_; }
    void setMousePointer(platform::Pointer p) override { pointer_ = p; }
    platform::TwipRect frame() const override { return {}; }
    void move(int, int) override {}
    void setCaption(const std::string&) override {}

private:
    platform::Pointer pointer_ = platform::Pointer::Default;
};

class NoEvents : public platform::EventPump {
public:
    void doEvents() override {}
};

} // namespace tablora::cli
