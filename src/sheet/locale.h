#pragma once
// The regional settings cells are shown in: separators, date and time patterns, month and day
// names, and the words the spreadsheet application shows for booleans and errors in the
// language. The number-format engine takes one as a value; nothing here reads or changes the
// process's own locale.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tablora::sheet {

struct Locale {
    std::string name = "en-US"; // a language tag
    std::string decimal = ".";  // what "." in a format code shows
    std::string group = ",";    // what "," between digits in a format code shows
    // Format codes, in the codes' own (United States) notation.
    std::string shortDate = "m/d/yyyy";
    std::string longDate = "dddd, mmmm d, yyyy";
    std::string longTime = "h:mm:ss AM/PM";
    std::string shortTime = "h:mm"; // built-in 20, always 24-hour
    std::string dayMonthYear = "d-mmm-yy";
    std::string dayMonth = "d-mmm";
    std::string monthYear = "mmm-yy";
    std::array<std::string, 12> months{"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
    std::array<std::string, 12> monthsShort{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 7> days{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                    "Thursday", "Friday", "Saturday"};
    std::array<std::string, 7> daysShort{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::string am = "AM", pm = "PM";
    std::string trueWord = "TRUE", falseWord = "FALSE";
    // In the order of kErrorCodes.
    std::array<std::string, 7> errors{"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};

    // The error codes as files store them, in English.
    static constexpr std::array<std::string_view, 7> kErrorCodes = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!",
                                                                    "#NAME?", "#NUM!",   "#N/A"};
    // The word this language shows for an error code stored in English; any other text as it is.
    std::string_view errorWord(std::string_view code) const;
    // Whether numbers show with "." and "," as the codes write them.
    bool plainSeparators() const { return decimal == "." && group == ","; }

    // English (United States), the default.
    static const std::shared_ptr<const Locale>& enUS();
    // The locale a name stands for: a language tag ("de-DE", "de") or a POSIX locale name
    // ("de_DE.UTF-8", "de_DE@euro"); "C" and "POSIX" are English (United States). Nothing for a
    // name with no locale data. Each locale is read once and kept.
    static std::shared_ptr<const Locale> named(std::string_view name);
    // The locale of a Windows locale identifier (0x407 German, 0x40C French), nothing if unknown.
    static std::shared_ptr<const Locale> ofLcid(std::uint32_t lcid);
    // The locale a Linux program takes from its environment for numbers and dates: LC_ALL, then
    // LC_NUMERIC, then LC_TIME, then LANG; the first one set and non-empty decides. English
    // (United States) when none is set or the one that is has no locale data.
    static std::shared_ptr<const Locale> fromEnvironment();
};

} // namespace tablora::sheet
