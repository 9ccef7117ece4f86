#pragma once
// Number styles (number:number-style, number:date-style ...): each one read into the format code
// that shows a value the same way.
#include "sheet/ods/ods_names.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tablora::sheet::ods {

enum class DataKind { Number, Currency, Percentage, Date, Time, Boolean, Text };

class NumberStyles {
public:
    // Starts reading a number style when `name` opens one; everything up to its end then goes to
    // start, end and text while active() is true.
    bool begin(N name, const Attrs& a);
    bool active() const { return current_ != nullptr; }
    void start(N name, const Attrs& a);
    void end(N name);
    void text(const char* s, int len);

    // The format code of a number style, with the sections its conditions name; "General" when it
    // is unknown.
    std::string code(const std::string& name, int depth = 0) const;
    std::optional<DataKind> kind(const std::string& name) const;
    // The language a number style is shown in ("de-DE", "fr"), "" when it names none.
    std::string language(const std::string& name) const;
    // False when the style, or one its conditions name, holds something no format code shows
    // (eras, quarters, weeks, other calendars or digits, text inside the digits, other conditions).
    bool convertible(const std::string& name, int depth = 0) const;

private:
    struct Style {
        DataKind kind = DataKind::Number;
        std::string code;                                      // this style's own section
        std::string language;                                  // number:language and number:country
        bool general = false;                                  // a plain number without fixed decimals
        std::string colorName;                                 // "[Red]" ...
        std::vector<std::pair<std::string, std::string>> maps; // condition, style name
        bool convertible = true;
    };

    // The day, month, year and weekday of a date style whose order follows the display language:
    // held back and written in the United States order where the date ends.
    struct DateOrder {
        bool active = false;
        bool started = false, textualMonth = false;
        bool languageFormat = false; // the language's own format: "MM/DD/YY" in the United States
        std::string weekday, day, month, year;
        std::string after; // the text that followed the last of them
    };
    void flushDate();

    std::unordered_map<std::string, Style> styles_;
    Style* current_ = nullptr;
    int depth_ = 0;
    bool captureText_ = false, elapsedHours_ = false;
    std::string text_;
    DateOrder date_;
};

} // namespace tablora::sheet::ods
