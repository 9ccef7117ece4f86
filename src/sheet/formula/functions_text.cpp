// Text functions. Positions and lengths count characters as the spreadsheet does (UTF-16 units).
#include "sheet/formula/formula_functions.h"
#include "sheet/numfmt.h"
#include "sheet/sheet_common.h"

#include <algorithm>
#include <cmath>

namespace tablora::sheet::formula {

namespace {

using Kind = Value::Kind;

// A text of argument 0 mapped by F.
template <std::string (*F)(std::string_view)> Operand mapText(Args& a) {
    std::string s;
    Value error;
    if (!a.text(0, s, error)) return error;
    return textResult(F(s));
}

std::string upperFn(std::string_view s) {
    return upperText(s);
}
std::string lowerFn(std::string_view s) {
    return lowerText(s);
}
// No spaces at either end, one between words.
std::string trimFn(std::string_view s) {
    std::string out;
    bool space = false;
    for (char c : s) {
        if (c == ' ') {
            space = !out.empty();
            continue;
        }
        if (space) out.push_back(' ');
        space = false;
        out.push_back(c);
    }
    return out;
}
// Without the control characters 0-31.
std::string cleanFn(std::string_view s) {
    std::string out;
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 32) out.push_back(c);
    return out;
}
// The first letter of each word in capitals, the others in small letters.
std::string properFn(std::string_view s) {
    const std::string lower = lowerText(s), upper = upperText(s);
    if (lower.size() != upper.size()) return lower; // case changes the length: left as it is
    std::string out = lower;
    bool start = true;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(lower[i]);
        const bool letter = std::isalpha(c) || c >= 0x80;
        if (letter && start && (c & 0xC0) != 0x80) {
            // The whole character in capitals.
            std::size_t end = i + 1;
            while (end < out.size() && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80) ++end;
            std::copy(upper.begin() + static_cast<std::ptrdiff_t>(i),
                      upper.begin() + static_cast<std::ptrdiff_t>(end),
                      out.begin() + static_cast<std::ptrdiff_t>(i));
        }
        start = !letter;
    }
    return out;
}

Operand len(Args& a) {
    std::string s;
    Value error;
    if (!a.text(0, s, error)) return error;
    return Value::fromNumber(static_cast<double>(textLength(s)));
}

Operand concat(Args& a, bool ranges) {
    std::string out;
    Value error;
    for (std::uint32_t k = 0; k < a.count(); ++k) {
        if (!ranges) {
            const Value v = a.value(k);
            if (v.isError()) return v;
            out += toText(v);
        } else {
            a.each(k, [&](const Value& v, bool) {
                if (v.isError()) error = v;
                out += toText(v);
                return !v.isError() && out.size() <= 4 * kMaxTextChars;
            });
            if (error.isError()) return error;
        }
        if (a.failed()) return a.fail();
        if (out.size() > 4 * kMaxTextChars) return Value::fromError(kValue);
    }
    if (!a.step(out.size() / 16)) return a.fail();
    return textResult(std::move(out));
}

Operand textjoin(Args& a) {
    std::string delimiter, out;
    bool skipEmpty;
    Value error;
    if (!a.text(0, delimiter, error) || !a.boolean(1, skipEmpty, error)) return error;
    bool first = true;
    auto join = [&](const Value& v) {
        if (v.isError()) {
            error = v;
            return false;
        }
        const std::string s = toText(v);
        if (skipEmpty && s.empty()) return true;
        if (!first) out += delimiter;
        first = false;
        out += s;
        return out.size() <= 4 * kMaxTextChars;
    };
    for (std::uint32_t k = 2; k < a.count(); ++k) {
        const Operand o = a.operand(k);
        if (a.failed()) return a.fail();
        if (!o.isRef) {
            join(o.value);
        } else {
            // Every place of the range, the empty ones too.
            const Ref& r = o.ref;
            std::uint64_t next = 0;
            auto gapTo = [&](std::uint64_t place) {
                for (; next < place && error.kind == Kind::Empty && out.size() <= 4 * kMaxTextChars; ++next)
                    if (!join(Value{})) return false;
                next = place + 1;
                return out.size() <= 4 * kMaxTextChars;
            };
            for (std::uint32_t s = r.sheet; s <= r.lastSheet && error.kind == Kind::Empty; ++s) {
                Ref one = r;
                one.sheet = one.lastSheet = s;
                next = 0;
                a.forEach(one, [&](std::uint32_t row, std::uint32_t col, const Value& v) {
                    const std::uint64_t place =
                        std::uint64_t{row - r.area.firstRow} * r.cols() + (col - r.area.firstCol);
                    return (skipEmpty || gapTo(place)) && join(v);
                });
                if (a.failed()) return a.fail();
                if (!skipEmpty) gapTo(r.area.cellCount());
            }
        }
        if (error.isError()) return error;
        if (out.size() > 4 * kMaxTextChars) return Value::fromError(kValue);
    }
    return textResult(std::move(out));
}

// LEFT, RIGHT: `n` characters (1 when left out); MID: `n` from position `start`.
Operand leftRight(Args& a, bool left) {
    std::string s;
    double n;
    Value error;
    if (!a.text(0, s, error) || !a.number(1, 1, n, error)) return error;
    if (n < 0) return Value::fromError(kValue);
    const std::size_t length = textLength(s);
    const auto take = static_cast<std::size_t>(std::min<double>(std::trunc(n), static_cast<double>(length)));
    if (left) return textResult(s.substr(0, byteOffset(s, take)));
    return textResult(s.substr(byteOffset(s, length - take)));
}
Operand mid(Args& a) {
    std::string s;
    double start, n;
    Value error;
    if (!a.text(0, s, error) || !a.number(1, start, error) || !a.number(2, n, error)) return error;
    start = std::trunc(start), n = std::trunc(n);
    if (start < 1 || n < 0) return Value::fromError(kValue);
    const double length = static_cast<double>(textLength(s));
    if (start > length) return Value::fromText("");
    const std::size_t from = byteOffset(s, static_cast<std::size_t>(start - 1));
    const std::size_t to = byteOffset(s, static_cast<std::size_t>(std::min(length, start - 1 + n)));
    return textResult(s.substr(from, to - from));
}

// FIND (case matters, no wildcards) and SEARCH (case does not matter, wildcards): the position of
// `what` in `in` from `start` on.
Operand findSearch(Args& a, bool search) {
    std::string what, in;
    double start;
    Value error;
    if (!a.text(0, what, error) || !a.text(1, in, error) || !a.number(2, 1, start, error)) return error;
    start = std::trunc(start);
    const double length = static_cast<double>(textLength(in));
    if (start < 1 || start > length + (what.empty() ? 1 : 0)) return Value::fromError(kValue);
    const std::size_t from = byteOffset(in, static_cast<std::size_t>(start - 1));
    if (what.empty()) return Value::fromNumber(start);
    std::size_t found = std::string::npos;
    if (!search) {
        found = in.find(what, from);
    } else {
        const std::string pattern = upperText(what), text = upperText(in);
        if (pattern.size() != what.size() || text.size() != in.size()) return a.fail();
        if (pattern.find_first_of("*?~") == std::string::npos) {
            found = text.find(pattern, from);
        } else {
            // The first place where the pattern matches some text from there on.
            const std::string open = pattern + "*";
            for (std::size_t i = from; i < text.size() && found == std::string::npos; ++i) {
                if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
                if (!a.step(pattern.size())) return a.fail();
                if (wildcardMatch(open, std::string_view(text).substr(i))) found = i;
            }
        }
    }
    if (found == std::string::npos) return Value::fromError(kValue);
    return Value::fromNumber(static_cast<double>(textLength(std::string_view(in).substr(0, found)) + 1));
}

Operand substitute(Args& a) {
    std::string s, from, to;
    double which;
    Value error;
    if (!a.text(0, s, error) || !a.text(1, from, error) || !a.text(2, to, error) ||
        !a.number(3, 0, which, error))
        return error;
    if (a.count() > 3 && !a.missing(3) && std::trunc(which) < 1) return Value::fromError(kValue);
    if (from.empty()) return textResult(s);
    std::string out;
    std::size_t at = 0, n = 0;
    while (true) {
        const std::size_t found = s.find(from, at);
        if (found == std::string::npos) break;
        ++n;
        out.append(s, at, found - at);
        out += (which == 0 || n == static_cast<std::size_t>(which)) ? to : from;
        at = found + from.size();
        if (out.size() > 4 * kMaxTextChars) return Value::fromError(kValue);
    }
    out.append(s, at);
    return textResult(std::move(out));
}

Operand replace(Args& a) {
    std::string s, with;
    double start, n;
    Value error;
    if (!a.text(0, s, error) || !a.number(1, start, error) || !a.number(2, n, error) ||
        !a.text(3, with, error))
        return error;
    start = std::trunc(start), n = std::trunc(n);
    if (start < 1 || n < 0) return Value::fromError(kValue);
    const std::size_t length = textLength(s);
    const std::size_t from = byteOffset(s, static_cast<std::size_t>(std::min<double>(start - 1, length)));
    const std::size_t to = byteOffset(s, static_cast<std::size_t>(std::min<double>(start - 1 + n, length)));
    return textResult(s.substr(0, from) + with + s.substr(to));
}

Operand rept(Args& a) {
    std::string s;
    double n;
    Value error;
    if (!a.text(0, s, error) || !a.number(1, n, error)) return error;
    n = std::trunc(n);
    if (n < 0 || static_cast<double>(textLength(s)) * n > kMaxTextChars) return Value::fromError(kValue);
    std::string out;
    for (double i = 0; i < n; ++i) out += s;
    return textResult(std::move(out));
}

Operand exact(Args& a) {
    std::string x, y;
    Value error;
    if (!a.text(0, x, error) || !a.text(1, y, error)) return error;
    return Value::fromBoolean(x == y);
}

Operand valueFn(Args& a) {
    const Value v = a.value(0);
    if (v.isError()) return v;
    if (v.kind == Kind::Boolean) return Value::fromError(kValue);
    double x;
    Value error;
    if (v.kind == Kind::Text && v.text.empty()) return Value::fromError(kValue);
    if (!toNumber(v, x, error)) return error;
    return Value::fromNumber(x);
}

// TEXT(value, format): the value as the number format shows it.
Operand textFn(Args& a) {
    const Value v = a.value(0);
    std::string code;
    Value error;
    if (v.isError()) return v;
    if (!a.text(1, code, error)) return error;
    const NumberFormat format = NumberFormat::compile(code);
    double x;
    if (v.kind == Kind::Boolean) return textResult(toText(v));
    if (toNumber(v, x, error)) return textResult(format.number(x, false).text);
    return textResult(format.text(v.text).text);
}

Operand charFn(Args& a) {
    double n;
    Value error;
    if (!a.number(0, n, error)) return error;
    n = std::trunc(n);
    if (n < 1 || n > 255) return Value::fromError(kValue);
    // The Windows-1252 characters of 128-159; Latin-1 above.
    static constexpr char16_t k1252[32] = {0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021,
                                           0x2C6,  0x2030, 0x160,  0x2039, 0x152,  0x8D,   0x17D,  0x8F,
                                           0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};
    const auto code = static_cast<char32_t>(n);
    std::string out;
    appendUtf8(out, code >= 128 && code < 160 ? k1252[code - 128] : code);
    return Value::fromText(out);
}
Operand unichar(Args& a) {
    double n;
    Value error;
    if (!a.number(0, n, error)) return error;
    n = std::trunc(n);
    if (n < 1 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return Value::fromError(kValue);
    std::string out;
    appendUtf8(out, static_cast<char32_t>(n));
    return Value::fromText(out);
}
Operand code(Args& a, bool unicode) {
    std::string s;
    Value error;
    if (!a.text(0, s, error)) return error;
    if (s.empty()) return Value::fromError(kValue);
    const auto b = static_cast<unsigned char>(s[0]);
    char32_t cp = b;
    if (b >= 0xC0) {
        const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
        cp = b & (0x3F >> extra);
        for (int k = 1; k <= extra && static_cast<std::size_t>(k) < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[static_cast<std::size_t>(k)]) & 0x3F);
    }
    if (!unicode && cp > 255) return Value::fromNumber(63); // no such character in the code page: "?"
    return Value::fromNumber(static_cast<double>(cp));
}

Operand tFn(Args& a) {
    const Value v = a.value(0);
    if (v.isError()) return v;
    return v.kind == Kind::Text ? v : Value::fromText("");
}

// FIXED(number, [decimals], [no commas])
Operand fixed(Args& a) {
    double x, d;
    bool plain = false;
    Value error;
    if (!a.number(0, x, error) || !a.number(1, 2, d, error)) return error;
    if (a.count() > 2 && !a.boolean(2, plain, error)) return error;
    d = std::trunc(d);
    if (d > 127) return Value::fromError(kValue);
    x = roundDecimal(x, d);
    std::string code = plain ? "0" : "#,##0";
    if (d > 0) code += "." + std::string(static_cast<std::size_t>(d), '0');
    return textResult(NumberFormat::compile(code).number(x, false).text);
}

// TEXTBEFORE, TEXTAFTER (first argument forms): the text before or after the n-th delimiter.
Operand textAround(Args& a, bool before) {
    std::string s, delimiter;
    double n;
    Value error;
    if (!a.text(0, s, error) || !a.text(1, delimiter, error) || !a.number(2, 1, n, error)) return error;
    if (a.count() > 3) return a.fail();
    n = std::trunc(n);
    if (n == 0) return Value::fromError(kValue);
    std::size_t at = std::string::npos;
    if (n > 0) {
        std::size_t from = 0;
        for (double i = 0; i < n; ++i) {
            at = s.find(delimiter, from);
            if (at == std::string::npos) return Value::fromError(kNA);
            from = at + std::max<std::size_t>(delimiter.size(), 1);
        }
    } else {
        std::size_t from = s.size();
        for (double i = 0; i > n; --i) {
            at = s.rfind(delimiter, from);
            if (at == std::string::npos) return Value::fromError(kNA);
            if (at == 0 && i > n + 1) return Value::fromError(kNA);
            from = at == 0 ? 0 : at - 1;
        }
    }
    return textResult(before ? s.substr(0, at) : s.substr(at + delimiter.size()));
}

const FunctionInfo kFunctions[] = {
    {"CHAR", 1, 1, charFn},
    {"CLEAN", 1, 1, mapText<cleanFn>},
    {"CODE", 1, 1, [](Args& a) { return code(a, false); }},
    {"CONCAT", 1, 255, [](Args& a) { return concat(a, true); }},
    {"CONCATENATE", 1, 255, [](Args& a) { return concat(a, false); }},
    {"EXACT", 2, 2, exact},
    {"FIND", 2, 3, [](Args& a) { return findSearch(a, false); }},
    {"FIXED", 1, 3, fixed},
    {"LEFT", 1, 2, [](Args& a) { return leftRight(a, true); }},
    {"LEN", 1, 1, len},
    {"LOWER", 1, 1, mapText<lowerFn>},
    {"MID", 3, 3, mid},
    {"PROPER", 1, 1, mapText<properFn>},
    {"REPLACE", 4, 4, replace},
    {"REPT", 2, 2, rept},
    {"RIGHT", 1, 2, [](Args& a) { return leftRight(a, false); }},
    {"SEARCH", 2, 3, [](Args& a) { return findSearch(a, true); }},
    {"SUBSTITUTE", 3, 4, substitute},
    {"T", 1, 1, tFn},
    {"TEXT", 2, 2, textFn},
    {"TEXTAFTER", 2, 3, [](Args& a) { return textAround(a, false); }},
    {"TEXTBEFORE", 2, 3, [](Args& a) { return textAround(a, true); }},
    {"TEXTJOIN", 3, 255, textjoin},
    {"TRIM", 1, 1, mapText<trimFn>},
    {"UNICHAR", 1, 1, unichar},
    {"UNICODE", 1, 1, [](Args& a) { return code(a, true); }},
    {"UPPER", 1, 1, mapText<upperFn>},
    {"VALUE", 1, 1, valueFn},
};

} // namespace

std::span<const FunctionInfo> textFunctions() {
    return kFunctions;
}

} // namespace tablora::sheet::formula
