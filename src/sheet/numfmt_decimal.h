#pragma once
// Decimal digits of a double as the spreadsheet sees them: at most 15 significant digits, rounded
// half away from zero at any chosen place. Internal to the number-format engine.
#include <cstdint>
#include <string>

namespace tablora::sheet::numfmt_detail {

struct Decimal {
    char digits[24] = {}; // significant digits, no leading or trailing zeros
    int count = 0;        // number of digits; 0 means the value is zero
    int pointPos = 0;     // digits before the decimal point: value = 0.digits * 10^pointPos
    bool zero() const { return count == 0; }
    // The digit at a position relative to the point: place 0 is the units, 1 the tens, -1 tenths.
    char digitAt(int place) const {
        int i = pointPos - 1 - place;
        return (i >= 0 && i < count) ? digits[i] : '0';
    }
};

// |value| to 15 significant digits. value must be finite.
Decimal toDecimal(double value);
// The same digits as one whole number from 10^14 to 10^15 - 1, the first of them worth 10^exp10;
// false for zero and whenever only the text conversion below can tell them.
bool fifteenDigits(double value, std::uint64_t& digits, int& exp10);
// The same by the correctly rounded text conversion of the standard library, which toDecimal
// falls back on; slower, and what its arithmetic is checked against.
Decimal toDecimalByText(double value);
// A whole number's digits.
Decimal fromInteger(std::uint64_t value);
// Rounds half away from zero, keeping `decimals` digits after the point (negative: tens, ...).
void roundDecimals(Decimal& d, int decimals);
// Rounds half away from zero to `significant` digits.
void roundSignificant(Decimal& d, int significant);

} // namespace tablora::sheet::numfmt_detail

namespace tablora::sheet::numfmt_detail {
// The longest General text, with room to spare.
inline constexpr std::size_t kGeneralMax = 32;
// Writes the General text of value to `out`, which has room for kGeneralMax bytes, and returns
// its length; the minus sign only when withSign.
std::size_t writeGeneral(char* out, double value, bool withSign);
// Appends the General text of value; the minus sign only when withSign.
void appendGeneral(std::string& out, double value, bool withSign);
// The same worked out digit by digit for every value, without the shortcut appendGeneral takes
// for the plain decimals from 1 to 10^10; what that shortcut is checked against.
void appendGeneralByDigits(std::string& out, double value, bool withSign);
} // namespace tablora::sheet::numfmt_detail
