#include "sheet/numfmt_decimal.h"

#include <charconv>
#include <cmath>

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

} // namespace

Decimal toDecimal(double value) {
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
