#include "platform/message_box.h"

#include "platform/app_identity.h"
#include "platform/failure_trap.h"

namespace tablora::platform {

std::string boxTitle(const std::string& title) {
    return title.empty() ? std::string(kAppTitle) : title;
}

Answer MessageBox::show(const std::string& text, Buttons buttons, Icon icon, const std::string& title) {
    return showResolved(text, buttons, icon, boxTitle(title));
}

void MessageBox::showReport(const std::string& text, const std::string&, const std::string&) {
    show(text, Buttons::Ok, Icon::Exclamation, FailureTrap::kReportTitle);
}

std::string InputBox::ask(const std::string& prompt, const std::string& defaultAnswer,
                          const std::string& title) {
    return askResolved(prompt, defaultAnswer, boxTitle(title));
}

} // namespace tablora::platform
