#pragma once
// Text typed as a number, as the spreadsheet reads it: integers, decimals, exponents, a leading
// sign, thousands separators in groups of three and a trailing percent sign, surrounded by
// optional spaces.
#include <optional>
#include <string_view>

namespace tablora::sheet {

struct NumberText {
    double value;
    const char* format; // the number format the spelling implies; "" for General
};

// Nothing when the text is not such a number.
std::optional<NumberText> parseNumberText(std::string_view s);

} // namespace tablora::sheet
