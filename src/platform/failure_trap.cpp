#include "platform/failure_trap.h"

#include "platform/app_identity.h"
#include "platform/message_box.h"

#include <exception>

namespace tablora::platform {

FailureTrap::FailureTrap(MessageBox* box, std::string location)
    : box_(box)
    , location_(std::move(location)) {}

std::string trapLocation(const std::string& module, const std::string& routine) {
    return "in Tablorix11/7/2013." + module + "." + routine + " ";
}

std::string FailureTrap::reportText(const std::string& description, const std::string& location, int line) {
    return description + "\r\n" + location + "at line " + std::to_string(line) + "\r\r" +
           "Please email screenshot of this message to " + kSupportAddress;
}

void FailureTrap::report(const std::string& description, int line) {
    ++failures_;
    if (!box_) return;
    const bool named = file_.empty() || description.find(file_) != std::string::npos;
    box_->showReport(reportText(named ? description : "'" + file_ + "': " + description, location_, line),
                     file_, description);
}

bool FailureTrap::step(int line, const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        report(e.what(), line);
    } catch (...) {
        report("Unknown error", line);
    }
    return false;
}

bool FailureTrap::test(int line, const std::function<bool()>& condition) {
    try {
        return condition();
    } catch (const std::exception& e) {
        report(e.what(), line);
    } catch (...) {
        report("Unknown error", line);
    }
    return true;
}

} // namespace tablora::platform
