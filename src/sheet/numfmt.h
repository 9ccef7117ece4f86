#pragma once
// The number-format engine: a cell's value and format code to the text a spreadsheet application
// displays for it with given regional settings (English, United States, unless told otherwise).
#include "sheet/locale.h"
#include "sheet/range.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tablora::sheet {

struct Rendered {
    std::string text;
    std::optional<Rgb> color; // a [Red], [Color10] ... section colour
};

// A format code compiled once and applied to many values.
//
// What the spreadsheet would show in a cell wide enough for the text: fills ("*x") add nothing,
// "_x" adds one space, and "########" appears only for a date or time outside the calendar
// (before 1900-01-00, after 9999-12-31, or negative in the 1900 date system) and for a number
// that both sections of a two-section conditional code refuse ("[>=100]0;[<=-100]0" for 5).
// Numbers are rounded half away from zero on their 15-significant-digit decimal form.
class NumberFormat {
public:
    // Never throws: a code that cannot be parsed renders as General, and so does one whose
    // compiled form would pass kMaxCompiledBytes. The code's "." and "," show as the locale's
    // separators, its month and day names and AM/PM in the locale's language (or in the one its
    // own [$-xxxx] code names); nullptr is English (United States).
    static NumberFormat compile(std::string_view code, std::shared_ptr<const Locale> locale = nullptr);
    // No code an application writes comes near this: Excel takes codes of up to 255 characters,
    // which compile to some 12 KB at most.
    static constexpr std::size_t kMaxCompiledBytes = 64 * 1024;
    // The memory the compiled form holds (0 for General).
    std::size_t compiledBytes() const;
    // The code of a built-in format id (0 to 49 and the other ids applications write) as the
    // spreadsheet maps it for a locale (14 is the short date, 20 the short time...), "" if none.
    static std::string builtinCode(int id, const Locale& locale = *Locale::enUS());

    Rendered number(double value, bool date1904) const;
    Rendered text(std::string_view value) const; // text sections ("@") and plain text
    Rendered boolean(bool value) const;          // "TRUE" / "FALSE" in the locale's language
    const Locale& locale() const;
    bool isDate() const; // the code shows a date or time
    bool isGeneral() const;

    NumberFormat();
    ~NumberFormat();
    NumberFormat(const NumberFormat&);
    NumberFormat& operator=(const NumberFormat&);
    NumberFormat(NumberFormat&&) noexcept;
    NumberFormat& operator=(NumberFormat&&) noexcept;

    struct Compiled;

private:
    std::shared_ptr<const Compiled> compiled_;
    std::shared_ptr<const Locale> locale_; // nullptr: English (United States)
};

// General format as the spreadsheet shows it: at most 11 characters besides the minus sign, in
// plain decimals unless scientific notation shows more significant digits (123456789012 as
// "1.23457E+11", 0.00001 as "0.00001", 0.0000012345 as "1.2345E-06").
std::string formatGeneral(double value);

} // namespace tablora::sheet
