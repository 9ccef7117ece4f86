// General format: the shortest faithful text that fits an 11-character cell.
#include "sheet/numfmt.h"
#include "sheet/numfmt_decimal.h"

#include <cmath>

namespace tablora::sheet {

using numfmt_detail::Decimal;

namespace {

constexpr int kGeneralWidth = 11;

void appendScientific(std::string& out, const Decimal& x, int width) {
    Decimal y = x;
    int exp = y.pointPos - 1;
    for (int pass = 0; pass < 2; ++pass) {
        int absExp = exp < 0 ? -exp : exp;
        int expLen = absExp >= 100 ? 3 : 2;
        int mantissaDecimals = width - 4 - expLen;
        if (mantissaDecimals < 0) mantissaDecimals = 0;
        y = x;
        numfmt_detail::roundSignificant(y, mantissaDecimals + 1);
        if (y.pointPos - 1 == exp) break;
        exp = y.pointPos - 1; // 9.999999 became 10: one more exponent digit may be needed
    }
    out += y.digits[0];
    if (y.count > 1) {
        out += '.';
        out.append(y.digits + 1, y.digits + y.count);
    }
    out += 'E';
    out += exp < 0 ? '-' : '+';
    int absExp = exp < 0 ? -exp : exp;
    if (absExp >= 100) out += static_cast<char>('0' + absExp / 100);
    out += static_cast<char>('0' + absExp / 10 % 10);
    out += static_cast<char>('0' + absExp % 10);
}

void appendFixed(std::string& out, const Decimal& y) {
    if (y.pointPos <= 0) {
        out += '0';
    } else {
        for (int i = 0; i < y.pointPos; ++i) out += i < y.count ? y.digits[i] : '0';
    }
    if (y.count > y.pointPos) {
        out += '.';
        for (int i = y.pointPos; i < 0; ++i) out += '0';
        for (int i = y.pointPos < 0 ? 0 : y.pointPos; i < y.count; ++i) out += y.digits[i];
    }
}

} // namespace

namespace numfmt_detail {

void appendGeneral(std::string& out, double value, bool withSign) {
    if (!std::isfinite(value)) {
        out += "#NUM!";
        return;
    }
    Decimal x = toDecimal(value);
    if (x.zero()) {
        out += '0';
        return;
    }
    bool neg = value < 0 && withSign;
    if (neg) out += '-';
    const int width = kGeneralWidth - (neg ? 1 : 0);
    if (x.pointPos > width || x.pointPos <= -4) {
        appendScientific(out, x, width);
        return;
    }
    Decimal y = x;
    int intDigits = x.pointPos > 0 ? x.pointPos : 1;
    for (int pass = 0; pass < 2; ++pass) {
        int decimals = width - intDigits - 1;
        if (decimals < 0) decimals = 0;
        y = x;
        roundDecimals(y, decimals);
        int after = y.pointPos > 0 ? y.pointPos : 1;
        if (after == intDigits) break;
        intDigits = after;
    }
    if (intDigits > width) {
        appendScientific(out, x, width);
        return;
    }
    appendFixed(out, y);
}

} // namespace numfmt_detail

std::string formatGeneral(double value) {
    std::string out;
    numfmt_detail::appendGeneral(out, value, true);
    return out;
}

} // namespace tablora::sheet
