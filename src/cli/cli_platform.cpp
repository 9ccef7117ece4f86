#include "cli/cli_platform.h"

#include <string_view>
#include <unistd.h>

namespace tablora::cli {

std::string StderrMessageBox::failureLine(const std::string& file, const std::string& reason) {
    // A reason that begins with the file's name says it once; line breaks become spaces.
    std::string_view why = reason;
    if (!file.empty()) {
        const std::string quoted = "'" + file + "'";
        if (why.starts_with(quoted + ": ") || why.starts_with(quoted + " ")) why.remove_prefix(quoted.size());
        if (why.starts_with(":")) why.remove_prefix(1);
        while (why.starts_with(" ")) why.remove_prefix(1);
    }
    std::string line = "tablora-cli: " + (file.empty() ? std::string() : file + ": ");
    for (char c : why) line.push_back(c == '\r' || c == '\n' ? ' ' : c);
    return line;
}

void StderrMessageBox::showReport(const std::string&, const std::string& file, const std::string& reason) {
    ++errorReports_;
    print(failureLine(file, reason));
}

platform::Answer StderrMessageBox::showResolved(const std::string& text, platform::Buttons buttons,
                                                platform::Icon, const std::string&) {
    if (!quiet_) {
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
        print(shown);
    }
    return buttons == platform::Buttons::YesNo ? platform::Answer::Yes : platform::Answer::Ok;
}

void StderrMessageBox::print(const std::string& text) {
    if (progress_) progress_->hide();
    std::fprintf(stderr, "%s\n", text.c_str());
    if (progress_) progress_->show();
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
