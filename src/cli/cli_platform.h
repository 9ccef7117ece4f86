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

class TerminalProgress;

// Prints messages on standard error; questions are answered Yes (nothing to ask in a batch). A
// failure is one line, as command-line tools word them: "tablora-cli: FILE: REASON", or
// "tablora-cli: REASON" when no workbook is concerned. Other messages are printed unless quiet.
// A progress bar on the same terminal is taken off its line while a message is printed.
class StderrMessageBox : public platform::MessageBox {
public:
    explicit StderrMessageBox(bool quiet = false, TerminalProgress* progress = nullptr)
        : quiet_(quiet)
        , progress_(progress) {}
    int errorReports() const { return errorReports_; }
    void showReport(const std::string& text, const std::string& file, const std::string& reason) override;

    // The line a failure is reported with.
    static std::string failureLine(const std::string& file, const std::string& reason);

protected:
    platform::Answer showResolved(const std::string& text, platform::Buttons buttons, platform::Icon icon,
                                  const std::string& title) override;

private:
    void print(const std::string& line);

    bool quiet_;
    TerminalProgress* progress_;
    int errorReports_ = 0;
};

// A progress bar drawn on standard error when it is a terminal, on a line of its own. The run puts
// the bar back to 0 once it is over; here the bar keeps its last value until finish() ends its line.
class TerminalProgress : public platform::ProgressBar {
public:
    TerminalProgress();
    ~TerminalProgress() override;
    void setValue(double percent) override;

    // Clears the bar's line so that something else can be printed from its start.
    void hide();
    // Draws the bar again after hide().
    void show();
    // Leaves the bar as it stands on its own line, the cursor on the next line.
    void finish();

private:
    void draw();

    bool enabled_;
    double value_ = 0;
    bool drawn_ = false;   // the bar has been drawn since the run began
    bool visible_ = false; // it stands on the current line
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
