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
        std::fprintf(stderr, "%s\n", shown.c_str());
    }
    return buttons == platform::Buttons::YesNo ? platform::Answer::Yes : platform::Answer::Ok;
}

TerminalProgress::TerminalProgress()
    : enabled_(isatty(STDERR_FILENO) == 1) {}

TerminalProgress::~TerminalProgress() {
    if (drawn_) std::fputs("\n", stderr);
}

void TerminalProgress::setValue(double percent) {
    if (!enabled_) return;
    constexpr int kWidth = 40;
    int filled = static_cast<int>(percent / 100.0 * kWidth + 0.5);
    if (filled < 0) filled = 0;
    if (filled > kWidth) filled = kWidth;
    std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(kWidth - filled), ' ').c_str(),
                 static_cast<int>(percent + 0.5));
    std::fflush(stderr);
    drawn_ = true;
}

} // namespace tablora::cli
