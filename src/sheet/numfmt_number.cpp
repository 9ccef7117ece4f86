// Rendering a value with a number section: placeholders, grouping, scaling, exponents, fractions.
#include "sheet/numfmt_decimal.h"
#include "sheet/numfmt_internal.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tablora::sheet::numfmt_detail {

namespace {

// Digits of a whole number as a Decimal view: digits(i) for place i (0 = units).
struct Digits {
    const Decimal* dec = nullptr;
    int count = 0; // number of integer digits; 0 when the whole part is zero
    char at(int place) const { return dec->digitAt(place); }
};

Digits integerDigits(const Decimal& d) {
    Digits g;
    g.dec = &d;
    g.count = d.zero() || d.pointPos <= 0 ? 0 : d.pointPos;
    return g;
}

void groupSeparator(const Section& s, int place, std::string& out) {
    if (s.grouping && place > 0 && place % 3 == 0) out += s.group;
}

// An integer placeholder (place `t.index`); the leftmost one also shows every higher digit.
void emitIntPlaceholder(const Section& s, const Token& t, const Digits& g, bool forceZero, std::string& out) {
    int place = t.index;
    if (t.flag) {
        for (int q = g.count - 1; q > place; --q) {
            out += g.at(q);
            groupSeparator(s, q, out);
        }
    }
    if (place < g.count) {
        out += g.at(place);
        groupSeparator(s, place, out);
        return;
    }
    if (t.ch == '0' || (forceZero && place == 0)) {
        out += '0';
        groupSeparator(s, place, out);
    } else if (t.ch == '?') {
        out += ' ';
        if (s.grouping && place > 0 && place % 3 == 0) out += ' ';
    }
}

void emitAllIntegerDigits(const Section& s, const Digits& g, std::string& out) {
    for (int q = g.count - 1; q >= 0; --q) {
        out += g.at(q);
        groupSeparator(s, q, out);
    }
}

// Last decimal position (1-based) holding a non-zero digit, 0 if none.
int lastNonZeroDecimal(const Decimal& d, int decimals) {
    for (int i = decimals; i >= 1; --i)
        if (d.digitAt(-i) != '0') return i;
    return 0;
}

void emitDecPlaceholder(const Token& t, const Decimal& d, int lastNonZero, std::string& out) {
    if (t.index <= lastNonZero || t.ch == '0')
        out += d.digitAt(-t.index);
    else if (t.ch == '?')
        out += ' ';
}

void scaleDecimal(Decimal& d, int scale10) {
    if (!d.zero()) d.pointPos += scale10;
}

int floorDiv(int a, int b) {
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

void renderPlain(const Section& s, double a, bool minus, std::string& out) {
    Decimal d = toDecimal(a);
    scaleDecimal(d, s.scale10);
    roundDecimals(d, s.decDigits);
    // The automatic minus sign goes when every digit shown is zero (-0.001 as "0.00").
    if (minus && !(d.zero() && s.intDigits + s.decDigits > 0)) out += '-';
    Digits g = integerDigits(d);
    int last = lastNonZeroDecimal(d, s.decDigits);
    for (const auto& t : s.tokens) {
        switch (t.kind) {
        case Tok::Literal: out += t.text; break;
        case Tok::Digit:
            if (t.role == Role::Int)
                emitIntPlaceholder(s, t, g, false, out);
            else if (t.role == Role::Dec)
                emitDecPlaceholder(t, d, last, out);
            break;
        case Tok::Point:
            if (s.intDigits == 0) emitAllIntegerDigits(s, g, out);
            out += s.decimal;
            break;
        default: break;
        }
    }
}

void renderScientific(const Section& s, double a, bool minus, std::string& out) {
    Decimal d = toDecimal(a);
    scaleDecimal(d, s.scale10);
    const int p = s.intDigits;
    Decimal m = d;
    int exp = 0;
    if (!d.zero()) {
        int e = d.pointPos - 1;
        for (int pass = 0; pass < 3; ++pass) {
            exp = p > 0 ? floorDiv(e, p) * p : e + 1;
            m = d;
            m.pointPos -= exp;
            roundDecimals(m, s.decDigits);
            if (m.zero() || m.pointPos <= (p > 0 ? p : 0)) break;
            ++e; // rounding carried into one more integer digit
        }
    }
    if (minus) out += '-';
    Digits g = integerDigits(m);
    int last = lastNonZeroDecimal(m, s.decDigits);
    // Exponent digits as a Decimal of |exp|.
    Decimal ed = fromInteger(static_cast<std::uint64_t>(exp < 0 ? -exp : exp));
    Digits eg = integerDigits(ed);
    if (eg.count == 0) eg.count = 1; // an exponent of 0 still shows its digit
    static const Section expSection; // no grouping inside the exponent
    const std::string_view sign = exp < 0 ? "-" : s.expPlus ? "+" : "";
    for (const auto& t : s.tokens) {
        switch (t.kind) {
        case Tok::Literal: out += t.text; break;
        case Tok::Digit:
            if (t.role == Role::Int) {
                emitIntPlaceholder(s, t, g, m.zero(), out); // a zero mantissa shows "0"
            } else if (t.role == Role::Dec) {
                emitDecPlaceholder(t, m, last, out);
            } else if (t.role == Role::Exp) {
                if (t.flag) out += sign; // the sign stands right before the exponent's digits
                emitIntPlaceholder(expSection, t, eg, false, out);
            }
            break;
        case Tok::Point:
            if (s.intDigits == 0) emitAllIntegerDigits(s, g, out);
            out += s.decimal;
            break;
        case Tok::Exponent:
            out += t.ch;
            if (s.expDigits == 0) out += sign;
            break;
        default: break;
        }
    }
}

struct Fraction {
    std::uint64_t num = 0;
    std::uint64_t den = 1;
};

// The fraction the spreadsheet shows for x > 0: the last convergent of its continued fraction
// whose denominator stays below maxDen. Like the spreadsheet, the expansion runs in binary
// floating point, so 0.3 gives 2/7 with one-digit denominators (its double is a hair below 0.3).
Fraction spreadsheetFraction(double x, double maxDen) {
    if (x == std::floor(x)) return {static_cast<std::uint64_t>(x), 1};
    if (x < 1e-19) return {0, 1};
    double z = x;
    double lastD = 0, lastN = 0, currN = 0, currD = 1;
    for (int iter = 0; iter < 64; ++iter) {
        z = 1.0 / (z - std::floor(z));
        const double previousD = currD;
        currD = currD * std::floor(z) + lastD;
        lastD = previousD;
        lastN = currN;
        currN = std::floor(x * currD + 0.5);
        if (currD >= maxDen || !(currD < 1e18) || !(currN < 1e18)) {
            if (lastD < 1) return {0, 1};
            return {static_cast<std::uint64_t>(lastN), static_cast<std::uint64_t>(lastD)};
        }
        if (!(std::fabs(x - currN / currD) >= 1e-13) || z == std::floor(z)) break;
    }
    return {static_cast<std::uint64_t>(currN), static_cast<std::uint64_t>(currD)};
}

// Characters of UTF-8 text.
std::size_t displayWidth(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

void appendUnsigned(std::string& out, std::uint64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// A fraction format for a value too large to have a fraction: the whole number, then the
// fraction part as a zero numerator would show it.
void renderWholeOnly(const Section& s, double a, bool minus, std::string& out) {
    Decimal d = toDecimal(a);
    roundDecimals(d, 0);
    Digits g = integerDigits(d);
    if (minus) out += '-';
    const bool hasInt = s.intDigits > 0;
    for (int k = 0; k < static_cast<int>(s.tokens.size()); ++k) {
        const Token& t = s.tokens[k];
        if (k >= s.zeroFractionBegin && k < s.zeroFractionEnd && s.zeroFraction != '0' && hasInt) {
            if (s.zeroFraction == '?')
                out.append(t.kind == Tok::Literal || t.kind == Tok::FixedDen ? t.text.size() : 1, ' ');
            continue;
        }
        if (t.kind == Tok::Literal) {
            out += t.text;
        } else if (t.kind == Tok::Digit && (t.role == Role::Int || (!hasInt && t.role == Role::Num))) {
            if (t.flag) emitAllIntegerDigits(s, g, out);
        } else if (t.kind == Tok::Digit && t.role == Role::Num) {
            if (t.flag) out += '0';
        } else if (t.kind == Tok::Digit && t.role == Role::Den && t.index == 1) {
            out += '1';
        } else if (t.kind == Tok::Digit && t.role == Role::None && t.ch != '#') {
            out += t.ch == '0' ? '0' : ' ';
        } else if (t.kind == Tok::FracBar) {
            out += '/';
        } else if (t.kind == Tok::FixedDen) {
            out += t.text;
        }
    }
}

void renderFraction(const Section& s, double a, bool minus, std::string& out) {
    if (s.scale10 != 0) a *= std::pow(10.0, s.scale10);
    if (!(a < 1e15)) { // no fraction is left to show; keep the digits finite
        if (!std::isfinite(a)) a = std::numeric_limits<double>::max();
        renderWholeOnly(s, a, minus, out);
        return;
    }
    const bool hasInt = s.intDigits > 0;
    double whole = 0;
    Fraction fr;
    constexpr double kMaxExact = 9007199254740992.0; // 2^53
    if (hasInt) {
        whole = std::floor(a);
        double f = a - whole;
        if (s.fixedDen > 0) {
            fr = {static_cast<std::uint64_t>(std::llround(f * s.fixedDen)),
                  static_cast<std::uint64_t>(s.fixedDen)};
        } else {
            fr = spreadsheetFraction(f, std::pow(10.0, s.denDigits > 15 ? 15 : s.denDigits));
        }
        if (fr.num >= fr.den) {
            whole += 1;
            fr.num = 0;
        }
    } else if (a < kMaxExact / 1e7) {
        if (s.fixedDen > 0) {
            fr = {static_cast<std::uint64_t>(std::llround(a * s.fixedDen)),
                  static_cast<std::uint64_t>(s.fixedDen)};
        } else {
            fr = spreadsheetFraction(a, std::pow(10.0, s.denDigits > 15 ? 15 : s.denDigits));
        }
    } else {
        fr = {static_cast<std::uint64_t>(a < kMaxExact ? a : kMaxExact), 1};
    }
    if (minus) out += '-';
    Decimal wd = toDecimal(whole);
    roundDecimals(wd, 0);
    Digits g = integerDigits(wd);
    // A whole number: the fraction part becomes spaces, disappears or shows 0/1.
    const bool blank = hasInt && fr.num == 0 && s.zeroFraction != '0';
    const bool forceZero = hasInt && whole == 0 && fr.num == 0;
    const bool wholeOverOne = hasInt && fr.num == 0 && s.fixedDen == 0;
    std::string num, den;
    appendUnsigned(num, fr.num);
    appendUnsigned(den, fr.den);
    const int numLen = static_cast<int>(num.size());
    const int denLen = static_cast<int>(den.size());
    // A whole number that shows no digit takes the text after it along: "?:?/?" shows 0.75 as
    // "  3/4".
    const bool noWhole = hasInt && whole == 0 && fr.num != 0 && !s.wholeZeroShown;
    for (int k = 0; k < static_cast<int>(s.tokens.size()); ++k) {
        const Token& t = s.tokens[k];
        if (noWhole && k >= s.zeroFractionBegin && k < s.numeratorBegin && t.kind == Tok::Literal) {
            out.append(displayWidth(t.text), ' ');
            continue;
        }
        if (blank && k >= s.zeroFractionBegin && k < s.zeroFractionEnd) {
            if (s.zeroFraction == '?') {
                std::size_t width = t.kind == Tok::Literal || t.kind == Tok::FixedDen ? t.text.size() : 1;
                out.append(width, ' ');
            }
            continue;
        }
        switch (t.kind) {
        case Tok::Literal: out += t.text; break;
        case Tok::Digit:
            if (t.role == Role::Int) {
                emitIntPlaceholder(s, t, g, forceZero, out);
            } else if (t.role == Role::Num) {
                if (t.flag)
                    for (int q = numLen - 1; q > t.index; --q) out += num[numLen - 1 - q];
                if (t.index < numLen)
                    out += num[numLen - 1 - t.index];
                else if (t.ch == '0')
                    out += '0';
                else if (t.ch == '?')
                    out += ' ';
            } else if (t.role == Role::Den) {
                if (wholeOverOne) // 0/1 for a whole number keeps the 1 in the last place: "00/01"
                    out += t.flag ? "1" : t.ch == '0' ? "0" : t.ch == '?' ? " " : "";
                else if (t.index <= denLen)
                    out += den[t.index - 1];
                else if (t.ch == '0')
                    out += '0';
                else if (t.ch == '?')
                    out += ' ';
                if (t.flag && denLen > t.index) out.append(den, t.index, std::string::npos);
            } else if (t.ch == '0') { // padding after the denominator
                out += '0';
            } else if (t.ch == '?') {
                out += ' ';
            }
            break;
        case Tok::FracBar: out += '/'; break;
        case Tok::FixedDen: out += t.text; break;
        default: break;
        }
    }
}

} // namespace

void renderNumber(const Section& s, double value, bool showMinus, std::string& out) {
    const bool minus = showMinus && value < 0;
    const double a = std::fabs(value);
    if (s.hasFraction)
        renderFraction(s, a, minus, out);
    else if (s.hasExp)
        renderScientific(s, a, minus, out);
    else
        renderPlain(s, a, minus, out);
}

} // namespace tablora::sheet::numfmt_detail
