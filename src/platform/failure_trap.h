#pragma once
#include <functional>
#include <string>

namespace tablora::platform {

class MessageBox;

// The one failure trap of the routines that number their steps. A routine runs each step through
// the trap; when a step throws, the trap shows the error report (the description, the routine's
// location and the step's line number) and the routine goes on with the step that follows.
// A test that fails counts as passed, so the routine goes on into the step the test guards.
//
//   FailureTrap trap(box, "in Tablorix11/7/2013.Form1.PushButton1_Click ");
//   trap.step(104, [&] { dialog.setFileName(""); });
//   if (trap.test(114, [&] { return dialog.fileName().empty(); })) return;
class FailureTrap {
public:
    // Reports through `box`; a null box skips failing steps silently.
    FailureTrap(MessageBox* box, std::string location);

    // Runs one step. Returns true when it completed, false when it failed (and was reported).
    bool step(int line, const std::function<void()>& body);
    // Evaluates a test. A test that throws is reported and counts as true.
    bool test(int line, const std::function<bool()>& condition);

    // The workbook the steps that follow work on (empty: none). Each report names it: the
    // window's text begins with it when the failure's description does not say it already.
    void setFile(std::string file) { file_ = std::move(file); }

    // Number of failures reported so far.
    int failures() const { return failures_; }
    const std::string& location() const { return location_; }

    // The report's text for a failure with this description at this line.
    static std::string reportText(const std::string& description, const std::string& location, int line);
    static constexpr const char* kReportTitle = "Application Error";

private:
    void report(const std::string& description, int line);

    MessageBox* box_;
    std::string location_;
    std::string file_;
    int failures_ = 0;
};

// The location text of a routine: "in Tablorix11/7/2013." + module + "." + routine + " ".
std::string trapLocation(const std::string& module, const std::string& routine);

} // namespace tablora::platform
