// Rendering a value with a number section: placeholders, grouping, scaling, exponents, fractions.
#include "sheet/numfmt_decimal.h"
#include "sheet/numfmt_internal.h"

#include <charconv>
#include <cmath>
#include <cstdint>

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
    if (s.grouping && place > 0 && place % 3 == 0) out += ',';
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
    if (minus) out += '-';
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
            out += '.';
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
    Decimal ed = toDecimal(static_cast<double>(exp < 0 ? -exp : exp));
    Digits eg = integerDigits(ed);
    Section expSection; // no grouping inside the exponent
    for (const auto& t : s.tokens) {
        switch (t.kind) {
        case Tok::Literal: out += t.text; break;
        case Tok::Digit:
            if (t.role == Role::Int)
                emitIntPlaceholder(s, t, g, false, out);
            else if (t.role == Role::Dec)
                emitDecPlaceholder(t, m, last, out);
            else if (t.role == Role::Exp)
                emitIntPlaceholder(expSection, t, eg, false, out);
            break;
        case Tok::Point:
            if (s.intDigits == 0) emitAllIntegerDigits(s, g, out);
            out += '.';
            break;
        case Tok::Exponent:
            out += 'E';
            if (exp < 0)
                out += '-';
            else if (t.flag)
                out += '+';
            break;
        default: break;
        }
    }
}

struct Fraction {
    std::uint64_t num = 0;
    std::uint64_t den = 1;
};

// The fraction closest to x (0 <= x) whose denominator is at most maxDen; on a tie the
// smaller denominator.
Fraction closestFraction(double x, std::uint64_t maxDen) {
    double whole = std::floor(x);
    double f = x - whole;
    // Continued fraction convergents of f, then the best semiconvergent below the limit.
    std::uint64_t p0 = 0, q0 = 1, p1 = 1, q1 = 0;
    double y = f;
    for (int iter = 0; iter < 64; ++iter) {
        double af = std::floor(y);
        if (af > 1e18) break;
        auto an = static_cast<std::uint64_t>(af);
        if (q1 != 0 && an > (maxDen - q0) / q1) break;
        std::uint64_t q2 = an * q1 + q0;
        if (q2 > maxDen) break;
        std::uint64_t p2 = an * p1 + p0;
        p0 = p1, q0 = q1, p1 = p2, q1 = q2;
        double rest = y - af;
        if (rest <= 1e-15 || std::fabs(f - static_cast<double>(p1) / static_cast<double>(q1)) <= 1e-15) break;
        y = 1.0 / rest;
    }
    Fraction best{p1, q1};
    if (q1 == 0) best = {0, 1};
    if (q1 != 0) {
        std::uint64_t k = (maxDen - q0) / q1;
        if (k > 0) {
            Fraction semi{p0 + k * p1, q0 + k * q1};
            double e1 = std::fabs(f - static_cast<double>(best.num) / static_cast<double>(best.den));
            double e2 = std::fabs(f - static_cast<double>(semi.num) / static_cast<double>(semi.den));
            if (e2 < e1 || (e2 == e1 && semi.den < best.den)) best = semi;
        }
    }
    // 0/1 and 1/1 are candidates too.
    double eBest = std::fabs(f - static_cast<double>(best.num) / static_cast<double>(best.den));
    if (f < eBest) best = {0, 1};
    if (1.0 - f < std::fabs(f - static_cast<double>(best.num) / static_cast<double>(best.den))) best = {1, 1};
    best.num += static_cast<std::uint64_t>(whole) * best.den;
    return best;
}

void appendUnsigned(std::string& out, std::uint64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void renderFraction(const Section& s, double a, bool minus, std::string& out) {
    if (s.scale10 != 0) a *= std::pow(10.0, s.scale10);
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
            int digits = s.denDigits > 7 ? 7 : s.denDigits;
            std::uint64_t maxDen = 1;
            for (int i = 0; i < digits; ++i) maxDen *= 10;
            fr = closestFraction(f, maxDen - 1);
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
            int digits = s.denDigits > 7 ? 7 : s.denDigits;
            std::uint64_t maxDen = 1;
            for (int i = 0; i < digits; ++i) maxDen *= 10;
            fr = closestFraction(a, maxDen - 1);
        }
    } else {
        fr = {static_cast<std::uint64_t>(a < kMaxExact ? a : kMaxExact), 1};
    }
    if (minus) out += '-';
    Decimal wd = toDecimal(whole);
    roundDecimals(wd, 0);
    Digits g = integerDigits(wd);
    const bool blank = hasInt && fr.num == 0; // a whole number: the fraction becomes spaces
    const bool forceZero = hasInt && whole == 0 && fr.num == 0;
    std::string num, den;
    appendUnsigned(num, fr.num);
    appendUnsigned(den, fr.den);
    const int numLen = static_cast<int>(num.size());
    const int denLen = static_cast<int>(den.size());
    for (const auto& t : s.tokens) {
        switch (t.kind) {
        case Tok::Literal: out += t.text; break;
        case Tok::Digit:
            if (t.role == Role::Int) {
                emitIntPlaceholder(s, t, g, forceZero, out);
            } else if (t.role == Role::Num) {
                if (blank) {
                    out += ' ';
                    break;
                }
                if (t.flag)
                    for (int q = numLen - 1; q > t.index; --q) out += num[numLen - 1 - q];
                if (t.index < numLen)
                    out += num[numLen - 1 - t.index];
                else if (t.ch == '0')
                    out += '0';
                else if (t.ch == '?')
                    out += ' ';
            } else if (t.role == Role::Den) {
                if (blank) {
                    out += ' ';
                    break;
                }
                if (t.index <= denLen)
                    out += den[t.index - 1];
                else if (t.ch == '0')
                    out += '0';
                else if (t.ch == '?')
                    out += ' ';
                if (t.flag && denLen > t.index) out.append(den, t.index, std::string::npos);
            }
            break;
        case Tok::FracBar: out += blank ? ' ' : '/'; break;
        case Tok::FixedDen:
            if (blank)
                out.append(t.text.size(), ' ');
            else
                out += t.text;
            break;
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
