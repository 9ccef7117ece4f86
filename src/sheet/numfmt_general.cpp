// General format: the text that shows the most of a number within 11 characters (the minus sign
// not counted), in plain decimals or in scientific notation.
#include "sheet/numfmt.h"
#include "sheet/numfmt_decimal.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace tablora::sheet {

using numfmt_detail::Decimal;

namespace {

constexpr int kGeneralWidth = 11;

// The value rounded for scientific notation within the width; `exp` receives the exponent.
Decimal scientificDigits(const Decimal& x, int& exp) {
    Decimal y = x;
    exp = x.pointPos - 1;
    for (int pass = 0; pass < 2; ++pass) {
        int absExp = exp < 0 ? -exp : exp;
        int expLen = absExp >= 100 ? 3 : 2;
        int mantissaDecimals = kGeneralWidth - 4 - expLen;
        y = x;
        numfmt_detail::roundSignificant(y, mantissaDecimals + 1);
        if (y.pointPos - 1 == exp) break;
        exp = y.pointPos - 1; // 9.999999 became 10
    }
    return y;
}

// The General text is short: it is put together in a buffer of kGeneralMax bytes.
struct Text {
    char* chars;
    int size = 0;
    void add(char c) { chars[size++] = c; }
    void append(const char* from, int count) {
        std::memcpy(chars + size, from, static_cast<std::size_t>(count));
        size += count;
    }
};

void appendScientific(Text& out, const Decimal& y, int exp) {
    out.add(y.digits[0]);
    if (y.count > 1) {
        out.add('.');
        for (int i = 1; i < y.count; ++i) out.add(y.digits[i]);
    }
    out.add('E');
    out.add(exp < 0 ? '-' : '+');
    int absExp = exp < 0 ? -exp : exp;
    if (absExp >= 100) out.add(static_cast<char>('0' + absExp / 100));
    out.add(static_cast<char>('0' + absExp / 10 % 10));
    out.add(static_cast<char>('0' + absExp % 10));
}

// y has at most kGeneralWidth digits before the point and after it together.
void appendFixed(Text& out, const Decimal& y) {
    if (y.pointPos <= 0) {
        out.add('0');
    } else {
        for (int i = 0; i < y.pointPos; ++i) out.add(i < y.count ? y.digits[i] : '0');
    }
    if (y.count > y.pointPos) {
        out.add('.');
        for (int i = y.pointPos; i < 0; ++i) out.add('0');
        for (int i = y.pointPos < 0 ? 0 : y.pointPos; i < y.count; ++i) out.add(y.digits[i]);
    }
}

// The value rounded to fit the width in plain decimals; false when its whole part does not fit
// or nothing of it would show.
bool fixedDigits(const Decimal& x, Decimal& y) {
    if (x.pointPos > kGeneralWidth) return false;
    int intDigits = x.pointPos > 0 ? x.pointPos : 1;
    for (int pass = 0; pass < 2; ++pass) {
        int decimals = kGeneralWidth - intDigits - 1;
        if (decimals < 0) decimals = 0;
        y = x;
        numfmt_detail::roundDecimals(y, decimals);
        int after = y.pointPos > 0 ? y.pointPos : 1;
        if (after == intDigits) break;
        intDigits = after;
    }
    return intDigits <= kGeneralWidth && !y.zero();
}

// From 1 to 10^10 General shows plain decimals with ten significant digits (eleven when they
// round up to 10^10), worked out here on the fifteen digits as one whole number. False for the
// values outside, which take the digit-by-digit way.
bool appendTenDigits(Text& out, double value) {
    std::uint64_t digits = 0;
    int exp10 = 0;
    if (!numfmt_detail::fifteenDigits(value, digits, exp10) || exp10 < 0 || exp10 > 9) return false;
    // Half away from zero on the eleventh digit, as roundDecimals does.
    std::uint64_t ten = digits / 100000;
    if (digits % 100000 >= 50000) ++ten;
    char chars[11];
    int count = 10;
    if (ten == 10000000000ULL) { // 9,999,999,999.5 became 10^10: one more whole digit
        ten /= 10;
        count = 11;
        chars[10] = '0';
    }
    // Five digits at a time, in 32 bits.
    auto high = static_cast<std::uint32_t>(ten / 100000), low = static_cast<std::uint32_t>(ten % 100000);
    for (int i = 4; i >= 0; --i) {
        chars[i] = static_cast<char>('0' + high % 10);
        chars[i + 5] = static_cast<char>('0' + low % 10);
        high /= 10;
        low /= 10;
    }
    const int whole = exp10 + 1 + (count - 10);
    int end = count;
    while (end > whole && chars[end - 1] == '0') --end;
    for (int i = 0; i < whole; ++i) out.add(chars[i]);
    if (end > whole) {
        out.add('.');
        for (int i = whole; i < end; ++i) out.add(chars[i]);
    }
    return true;
}

// The values cells mostly hold, from 10^-9 to 10^10, in plain decimals, quickly. Scaled by the
// power of ten that leaves ten digits (nine places below 1), a double is off by at most 2^-53 of
// itself, under 1.1e-6 here, and rounding it to fifteen digits moves it by 5e-6 at most: so unless
// the scaled value is within 1e-5 of a half, it rounds to the same ten digits as General's
// rounding of the fifteen. Below 1 only a value of at most nine places, which is its own rounding,
// is taken: what else shows there depends on how many digits scientific notation would show.
// False for every other value, which the exact ways settle.
bool appendPlainDecimal(Text& out, double value) {
    static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};
    const double a = value < 0 ? -value : value;
    if (!(a >= 1e-9 && a < 1e10)) return false;
    int whole = 0; // digits before the point
    while (whole < 10 && a >= kPow10[whole]) ++whole;
    int decimals = whole > 0 ? 10 - whole : 9;
    const double scaled = a * kPow10[decimals];
    auto n = static_cast<std::uint64_t>(scaled);
    const double rest = scaled - static_cast<double>(n);
    if (whole == 0) {
        if (rest != 0 || scaled >= 1e9) return false;
    } else {
        if (rest > 0.5 - 1e-5 && rest < 0.5 + 1e-5) return false;
        if (rest > 0.5) ++n;
        if (n >= 10000000000ULL) { // rounded up to the next power of ten: one more whole digit
            out.add('1');
            for (int i = 0; i < whole; ++i) out.add('0');
            return true;
        }
    }
    // No zeros at the end of the decimals: four at a time, then one.
    while (decimals >= 4 && n % 10000 == 0) {
        n /= 10000;
        decimals -= 4;
    }
    while (decimals > 0 && n % 10 == 0) {
        n /= 10;
        --decimals;
    }
    // Written from the last digit back, in a local buffer the compiler keeps apart from `out`.
    char buffer[24];
    char* const end = buffer + sizeof buffer;
    char* p = end;
    for (int i = 0; i < decimals; ++i) { // below 1 this writes the zeros after the point too
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    if (decimals > 0) *--p = '.';
    do {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    out.append(p, static_cast<int>(end - p));
    return true;
}

void generalByDigits(Text& text, double value, bool withSign) {
    if (!std::isfinite(value)) {
        text.append("#NUM!", 5);
        return;
    }
    Decimal x = numfmt_detail::toDecimal(value);
    if (x.zero()) {
        text.add('0');
        return;
    }
    if (value < 0 && withSign) text.add('-');
    int exp = 0;
    Decimal sci = scientificDigits(x, exp);
    Decimal fixed;
    // Plain decimals unless scientific notation shows more significant digits.
    if (fixedDigits(x, fixed) && fixed.count >= sci.count)
        appendFixed(text, fixed);
    else
        appendScientific(text, sci, exp);
}

} // namespace

namespace numfmt_detail {

std::size_t writeGeneral(char* out, double value, bool withSign) {
    Text text{out};
    if (value < 0 && withSign) text.add('-');
    if (!appendPlainDecimal(text, value) && !appendTenDigits(text, value)) {
        text.size = 0;
        generalByDigits(text, value, withSign);
    }
    return static_cast<std::size_t>(text.size);
}

void appendGeneral(std::string& out, double value, bool withSign) {
    char text[kGeneralMax];
    out.append(text, writeGeneral(text, value, withSign));
}

void appendGeneralByDigits(std::string& out, double value, bool withSign) {
    char chars[kGeneralMax];
    Text text{chars};
    generalByDigits(text, value, withSign);
    out.append(chars, static_cast<std::size_t>(text.size));
}

} // namespace numfmt_detail

std::string formatGeneral(double value) {
    std::string out;
    numfmt_detail::appendGeneral(out, value, true);
    return out;
}

} // namespace tablora::sheet
