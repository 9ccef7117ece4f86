#include "sheet/numfmt_decimal.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace tablora::sheet::numfmt_detail {

namespace {

void stripTrailingZeros(Decimal& d) {
    while (d.count > 0 && d.digits[d.count - 1] == '0') --d.count;
    if (d.count == 0) d.pointPos = 0;
}

// Keeps the first `keep` digits, rounding half away from zero on the next one.
void keepDigits(Decimal& d, int keep) {
    if (keep >= d.count) return;
    if (keep < 0) {
        d.count = 0;
        d.pointPos = 0;
        return;
    }
    bool up = d.digits[keep] >= '5';
    d.count = keep;
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') {
            d.digits[i] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[i];
        } else {
            // Every kept digit was 9 (or none was kept): the value becomes 1 followed by zeros.
            d.digits[0] = '1';
            d.count = 1;
            ++d.pointPos;
            return;
        }
    }
    stripTrailingZeros(d);
}

// Fifteen digits rounded in decade `e` (`m`, which rounding may have carried to 10^15): true with
// the digits and the decade of their first set, or false when `m` runs to sixteen digits because
// `e` was one too low.
bool settleFifteen(std::uint64_t m, int e, std::uint64_t& digits, int& exp10) {
    constexpr std::uint64_t kSixteenDigits = 1000000000000000ULL;
    if (m > kSixteenDigits) return false;
    if (m == kSixteenDigits) { // 10^15 is 10^14 a decade higher
        m /= 10;
        ++e;
    }
    digits = m;
    exp10 = e;
    return true;
}

// The 15 significant digits of value (> 0) as a whole number and the decimal exponent of the
// first digit, by one extended-precision multiplication; false when the value is outside the
// range where powers of ten are exact or when it lies too close to a rounding tie to be sure.
bool fifteenDigitsFast(double value, std::uint64_t& digits, int& exp10) {
    // Powers of ten up to 10^27 are exact in the 64-bit mantissa of an x87 long double.
    static constexpr long double kPow10[28] = {
        1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
        1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
    if (std::numeric_limits<long double>::digits < 64) return false;
    int binExp = 0;
    std::frexp(value, &binExp);
    int e = static_cast<int>(std::floor((binExp - 1) * 0.30102999566398120)); // log10(2)
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int shift = 14 - e;
        if (shift > 27 || shift < -27) return false;
        const long double scaled = shift >= 0 ? static_cast<long double>(value) * kPow10[shift]
                                              : static_cast<long double>(value) / kPow10[-shift];
        if (scaled < 99999999999999.5L) { // the estimate of e was one too high
            --e;
            continue;
        }
        const long double whole = std::floor(scaled);
        const long double frac = scaled - whole;
        if (std::fabs(frac - 0.5L) < 1e-3L) return false; // too near a tie: let the exact path decide
        if (settleFifteen(static_cast<std::uint64_t>(whole) + (frac > 0.5L ? 1 : 0), e, digits, exp10))
            return true;
        ++e;
    }
    return false;
}

// The same digits in integers only, for the values cells mostly hold (10^-5 to 10^15): the 53-bit
// mantissa times a power of ten up to 10^19 fits in 128 bits, so the scaled value and what is left
// below its units are exact. False outside that range and on an exact tie, which the text
// conversion decides.
__extension__ typedef unsigned __int128 Wide;

bool fifteenDigitsExact(double value, std::uint64_t& digits, int& exp10) {
    static constexpr std::uint64_t kPow10[20] = {1ULL,
                                                 10ULL,
                                                 100ULL,
                                                 1000ULL,
                                                 10000ULL,
                                                 100000ULL,
                                                 1000000ULL,
                                                 10000000ULL,
                                                 100000000ULL,
                                                 1000000000ULL,
                                                 10000000000ULL,
                                                 100000000000ULL,
                                                 1000000000000ULL,
                                                 10000000000000ULL,
                                                 100000000000000ULL,
                                                 1000000000000000ULL,
                                                 10000000000000000ULL,
                                                 100000000000000000ULL,
                                                 1000000000000000000ULL,
                                                 10000000000000000000ULL};
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0 || biased == 0x7FF) return false; // zero, subnormal, infinite, NaN
    const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int binExp = biased - 1075; // value = mantissa * 2^binExp
    if (binExp >= 0 || binExp <= -128) return false;
    const int shiftBits = -binExp;
    // The decade of the first digit: floor(log10(2) * (binExp + 52)) in integers, one too low at
    // most, which the comparison with the power of ten above mostly settles.
    int e = ((binExp + 52) * 315653) >> 20;
    if (e >= 0 && e < 19 && value >= static_cast<double>(kPow10[e + 1])) ++e;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int shift = 14 - e;
        if (shift < 0 || shift > 19) return false;
        const Wide scaled = static_cast<Wide>(mantissa) * kPow10[shift];
        const Wide whole = scaled >> shiftBits;
        if (whole < 100000000000000ULL) { // the estimate of e was one too high
            --e;
            continue;
        }
        const Wide rest = scaled - (whole << shiftBits);
        const Wide half = Wide{1} << (shiftBits - 1);
        if (rest == half) return false; // an exact tie
        if (settleFifteen(static_cast<std::uint64_t>(whole) + (rest > half ? 1 : 0), e, digits, exp10))
            return true;
        ++e;
    }
    return false;
}

} // namespace

bool fifteenDigits(double value, std::uint64_t& digits, int& exp10) {
    value = std::fabs(value);
    if (!(value > 0) || !std::isfinite(value)) return false;
    return fifteenDigitsExact(value, digits, exp10) || fifteenDigitsFast(value, digits, exp10);
}

Decimal toDecimal(double value) {
    std::uint64_t digits = 0;
    int exp10 = 0;
    if (!fifteenDigits(value, digits, exp10)) return toDecimalByText(value);
    Decimal d;
    int count = 15;
    while (digits % 10 == 0) { // trailing zeros are no digits
        digits /= 10;
        --count;
    }
    for (int i = count - 1; i >= 0; --i) {
        d.digits[i] = static_cast<char>('0' + digits % 10);
        digits /= 10;
    }
    d.count = count;
    d.pointPos = exp10 + 1;
    return d;
}

Decimal toDecimalByText(double value) {
    Decimal d;
    value = std::fabs(value);
    if (!(value > 0) || !std::isfinite(value)) return d;
    char buf[40];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    // buf: d.dddddddddddddde[+-]xx
    const char* p = buf;
    d.digits[d.count++] = *p++;
    if (*p == '.') {
        ++p;
        while (p < res.ptr && *p != 'e') d.digits[d.count++] = *p++;
    }
    int exp = 0;
    if (p < res.ptr && *p == 'e') {
        ++p;
        bool neg = *p == '-';
        ++p;
        std::from_chars(p, res.ptr, exp);
        if (neg) exp = -exp;
    }
    d.pointPos = exp + 1;
    stripTrailingZeros(d);
    return d;
}

Decimal fromInteger(std::uint64_t value) {
    Decimal d;
    if (value == 0) return d;
    auto res = std::to_chars(d.digits, d.digits + sizeof d.digits, value);
    d.count = static_cast<int>(res.ptr - d.digits);
    d.pointPos = d.count;
    stripTrailingZeros(d);
    return d;
}

void roundDecimals(Decimal& d, int decimals) {
    if (d.zero()) return;
    keepDigits(d, d.pointPos + decimals);
}

void roundSignificant(Decimal& d, int significant) {
    if (d.zero()) return;
    keepDigits(d, significant);
}

} // namespace tablora::sheet::numfmt_detail
