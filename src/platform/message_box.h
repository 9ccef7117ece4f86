#pragma once
#include <string>

namespace tablora::platform {

enum class Buttons { Ok, YesNo };
enum class Icon { None, Exclamation };
enum class Answer { Ok, Yes, No };

// Modal message box. A box without a title of its own shows the application title: callers
// pass an empty title and the rule is applied here, once, for every implementation.
class MessageBox {
public:
    virtual ~MessageBox() = default;
    Answer show(const std::string& text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
                const std::string& title = {});
    // A failure trap's report: `text` as the window shows it (FailureTrap::reportText), `file` the
    // workbook that failed (empty when none) and `reason` the failure's own description. Shown as
    // `text` with the report's title and an exclamation mark unless a box words it otherwise.
    virtual void showReport(const std::string& text, const std::string& file, const std::string& reason);

protected:
    virtual Answer showResolved(const std::string& text, Buttons buttons, Icon icon,
                                const std::string& title) = 0;
};

// Modal one-line input box. Cancel gives the empty answer; the title rule is the message box's.
class InputBox {
public:
    virtual ~InputBox() = default;
    std::string ask(const std::string& prompt, const std::string& defaultAnswer,
                    const std::string& title = {});

protected:
    virtual std::string askResolved(const std::string& prompt, const std::string& defaultAnswer,
                                    const std::string& title) = 0;
};

// The title a box shows for the title its caller gave.
std::string boxTitle(const std::string& title);

} // namespace tablora::platform
