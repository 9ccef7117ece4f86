#pragma once
// The number-format engine: a cell's value and format code to the text a spreadsheet application
// (English, United States) displays for it.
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
class NumberFormat {
public:
    // Never throws: a code that cannot be parsed renders as General.
    static NumberFormat compile(std::string_view code);
    // The code of a built-in format id (0 to 49 and the other ids applications write), "" if none.
    static std::string builtinCode(int id);

    Rendered number(double value, bool date1904) const;
    Rendered text(std::string_view value) const; // text sections ("@") and plain text
    Rendered boolean(bool value) const;          // "TRUE" / "FALSE"
    bool isDate() const;                         // the code shows a date or time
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
};

// General format as the spreadsheet shows it in a standard-width cell (at most 11 characters).
std::string formatGeneral(double value);

} // namespace tablora::sheet
