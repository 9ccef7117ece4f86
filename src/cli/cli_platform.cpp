#include "cli/cli_platform.h"

#include "platform/failure_trap.h"

#include <unistd.h>

namespace tablora::cli {

platform::Answer StderrMessageBox::showResolved(const std::string& text, platform::Buttons buttons,
                                                platform::Icon, const std::string& title) {
    bool report = title == platform::FailureTrap::kReportTitle;
    if (report) ++errorReports_;
    if (report || !quiet_) {
        // A lone CR would send the terminal back to the start of the line: show line ends as LF.
        std::string shown;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r') {
                shown.push_back('\n');
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            } else {
                shown.push_back(text[i]);
            }
        }
        if (progress_) progress_->hide();
        std::fprintf(stderr, "%s\n", shown.c_str());
        if (progress_) progress_->show();
    }
    return buttons == platform::Buttons::YesNo ? platform::Answer::Yes : platform::Answer::Ok;
}

namespace {
constexpr int kBarWidth = 40;
constexpr int kLineWidth = kBarWidth + 7; // "[" bar "] " "100" "%"
} // namespace

TerminalProgress::TerminalProgress()
    : enabled_(isatty(STDERR_FILENO) == 1) {}

TerminalProgress::~TerminalProgress() {
    if (visible_) std::fputs("\n", stderr);
}

void TerminalProgress::setValue(double percent) {
    if (!enabled_ || (drawn_ && percent <= 0)) return;
    value_ = percent;
    draw();
}

void TerminalProgress::draw() {
    int filled = static_cast<int>(value_ / 100.0 * kBarWidth + 0.5);
    if (filled < 0) filled = 0;
    if (filled > kBarWidth) filled = kBarWidth;
    std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(kBarWidth - filled), ' ').c_str(),
                 static_cast<int>(value_ + 0.5));
    std::fflush(stderr);
    drawn_ = true;
    visible_ = true;
}

void TerminalProgress::hide() {
    if (!visible_) return;
    std::fprintf(stderr, "\r%*s\r", kLineWidth, "");
    std::fflush(stderr);
    visible_ = false;
}

void TerminalProgress::show() {
    if (drawn_ && !visible_) draw();
}

void TerminalProgress::finish() {
    if (!drawn_) return;
    show();
    std::fputs("\n", stderr);
    std::fflush(stderr);
    drawn_ = false;
    visible_ = false;
}

} // namespace tablora::cli
