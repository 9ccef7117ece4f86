// How values convert, compare and match criteria as the spreadsheet does, for the operators and
// every function.
#include "sheet/formula/formula_functions.h"
#include "sheet/number_text.h"
#include "sheet/sheet_common.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace tablora::sheet::formula {

namespace {

using Kind = Value::Kind;

// Decodes one UTF-8 character at `i` (a broken sequence is taken byte by byte).
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (i + static_cast<std::size_t>(extra) >= s.size() + (extra ? 0 : 1)) extra = 0;
    char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((c & 0xC0) != 0x80) {
            ++i;
            return b;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

// Case mapping of ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic; other characters stay.
char32_t toUpper(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c < 0x80) return c;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
    if (c == 0xFF) return 0x178;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c & ~char32_t{1};
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
    if (c == 0x3C2) return 0x3A3;
    if (c >= 0x3B1 && c <= 0x3C9) return c - 32;
    if (c >= 0x430 && c <= 0x44F) return c - 32;
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    return c;
}
char32_t toLower(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0x80) return c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
    if (c == 0x178) return 0xFF;
    if ((c >= 0x100 && c <= 0x137 && c != 0x130) || (c >= 0x14A && c <= 0x177)) return c | 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

template <class Map> std::string mapCase(std::string_view s, Map map) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) appendUtf8(out, map(nextCodePoint(s, i)));
    return out;
}

} // namespace

std::string upperText(std::string_view s) {
    return mapCase(s, toUpper);
}
std::string lowerText(std::string_view s) {
    return mapCase(s, toLower);
}

std::size_t textLength(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) n += nextCodePoint(s, i) >= 0x10000 ? 2 : 1;
    return n;
}

std::size_t byteOffset(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t counted = 0; i < s.size() && counted < n;)
        counted += nextCodePoint(s, i) >= 0x10000 ? 2 : 1;
    return i;
}

bool toNumber(const Value& in, double& out, Value& error) {
    switch (in.kind) {
    case Kind::Empty: out = 0; return true;
    case Kind::Number:
    case Kind::Boolean: out = in.number; return true;
    case Kind::Text:
        // Text that reads as a number: " 12", "-1.5e3", "1,000", "25%".
        if (const auto n = parseNumberText(in.text)) {
            out = n->value;
            return true;
        }
        error = Value::fromError(kValue);
        return false;
    case Kind::Error: error = in; return false;
    }
    return false;
}

std::string toText(const Value& in) {
    switch (in.kind) {
    case Kind::Empty: return {};
    case Kind::Number: return numberText(in.number);
    case Kind::Boolean: return in.number != 0 ? "TRUE" : "FALSE";
    case Kind::Text:
    case Kind::Error: return in.text;
    }
    return {};
}

bool toBoolean(const Value& in, bool& out, Value& error) {
    switch (in.kind) {
    case Kind::Empty: out = false; return true;
    case Kind::Number:
    case Kind::Boolean: out = in.number != 0; return true;
    case Kind::Text: {
        const std::string up = upperText(in.text);
        if (up == "TRUE" || up == "FALSE") {
            out = up == "TRUE";
            return true;
        }
        error = Value::fromError(kValue);
        return false;
    }
    case Kind::Error: error = in; return false;
    }
    return false;
}

Value numberResult(double v) {
    return std::isfinite(v) ? Value::fromNumber(v == 0 ? 0.0 : v) : Value::fromError(kNum);
}

Value textResult(std::string s) {
    if (s.size() > kMaxTextChars && textLength(s) > kMaxTextChars) return Value::fromError(kValue);
    return Value::fromText(std::move(s));
}

int compare(const Value& a, const Value& b) {
    auto rank = [](Kind k) { return k == Kind::Number ? 0 : k == Kind::Text ? 1 : 2; };
    Kind ka = a.kind, kb = b.kind;
    if (ka == Kind::Empty && kb == Kind::Empty) return 0;
    if (ka == Kind::Empty) ka = kb;
    if (kb == Kind::Empty) kb = ka;
    if (ka != kb) return rank(ka) < rank(kb) ? -1 : 1;
    if (ka == Kind::Text) {
        if (a.kind == b.kind && a.text == b.text) return 0;
        const std::string x = upperText(a.kind == Kind::Empty ? "" : a.text);
        const std::string y = upperText(b.kind == Kind::Empty ? "" : b.text);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    const double x = a.kind == Kind::Empty ? 0 : a.number, y = b.kind == Kind::Empty ? 0 : b.number;
    return x < y ? -1 : x > y ? 1 : 0;
}

double fifteenDigits(double v) {
    if (v == 0 || !std::isfinite(v)) return v;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    double out = v;
    std::from_chars(buf, buf + std::char_traits<char>::length(buf), out);
    return out;
}

double roundDecimal(double x, double digits) {
    const int d = static_cast<int>(std::clamp(std::trunc(digits), -400.0, 400.0));
    if (x == 0 || d > 308) return x;
    if (d < -308) return 0;
    if (d >= 0) {
        const double scale = std::pow(10.0, d);
        const double scaled = fifteenDigits(x * scale);
        if (!std::isfinite(scaled)) return x;
        return std::round(scaled) / scale;
    }
    const double scale = std::pow(10.0, -d);
    return std::round(fifteenDigits(x / scale)) * scale;
}

std::string numberText(double value) {
    if (value == 0) return "0";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    std::string s(buf);
    if (const auto e = s.find('e'); e != std::string::npos) s[e] = 'E';
    return s;
}

bool wildcardMatch(std::string_view p, std::string_view t) {
    // Iterative matching with one point to come back to for the last '*'.
    std::size_t pi = 0, ti = 0, star = std::string_view::npos, mark = 0;
    while (ti < t.size()) {
        if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ti;
            continue;
        }
        if (pi < p.size()) {
            const bool escaped = p[pi] == '~' && pi + 1 < p.size();
            const char want = escaped ? p[pi + 1] : p[pi];
            if ((!escaped && want == '?') || want == t[ti]) {
                // '?' takes one character, with its UTF-8 continuation bytes.
                if (!escaped && want == '?')
                    while (ti + 1 < t.size() && (static_cast<unsigned char>(t[ti + 1]) & 0xC0) == 0x80) ++ti;
                pi += escaped ? 2 : 1;
                ++ti;
                continue;
            }
        }
        if (star == std::string_view::npos) return false;
        pi = star + 1;
        ti = ++mark;
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

Criterion::Criterion(const Value& criterion) {
    if (criterion.kind != Kind::Text) {
        operand_ = criterion.kind == Kind::Empty ? Value::fromNumber(0) : criterion;
        return;
    }
    std::string_view s = criterion.text;
    const std::pair<std::string_view, Cmp> ops[] = {{"<=", Cmp::Le}, {">=", Cmp::Ge}, {"<>", Cmp::Ne},
                                                    {"<", Cmp::Lt},  {">", Cmp::Gt},  {"=", Cmp::Eq}};
    for (const auto& [text, cmp] : ops)
        if (s.starts_with(text)) {
            cmp_ = cmp;
            s.remove_prefix(text.size());
            break;
        }
    double n;
    Value ignored;
    const std::string rest(s);
    const std::string up = upperText(rest);
    if (!rest.empty() && toNumber(Value::fromText(rest), n, ignored))
        operand_ = Value::fromNumber(n);
    else if (up == "TRUE" || up == "FALSE")
        operand_ = Value::fromBoolean(up == "TRUE");
    else if (!rest.empty() && rest[0] == '#' && Value::fromError(up).text == up &&
             (up == kDiv0 || up == kValue || up == kRef || up == kName || up == kNum || up == kNA ||
              up == kNull))
        operand_ = Value::fromError(up);
    else {
        operand_ = rest.empty() ? Value{} : Value::fromText(rest);
        wildcard_ = (cmp_ == Cmp::Eq || cmp_ == Cmp::Ne) && rest.find_first_of("*?~") != std::string::npos;
        pattern_ = up;
    }
}

bool Criterion::matches(const Value& v) const {
    // "=" alone or "" matches empty cells; "<>" matches anything not empty.
    if (operand_.kind == Kind::Empty) {
        const bool empty = v.kind == Kind::Empty || (v.kind == Kind::Text && v.text.empty());
        return cmp_ == Cmp::Ne ? !empty : cmp_ == Cmp::Eq && empty;
    }
    bool same;
    int c = 0;
    if (operand_.kind == Kind::Error || v.kind == Kind::Error) {
        same = v.kind == operand_.kind && v.text == operand_.text;
        if (cmp_ != Cmp::Eq && cmp_ != Cmp::Ne) return false;
    } else if (wildcard_) {
        same = v.kind == Kind::Text && wildcardMatch(pattern_, upperText(v.text));
    } else {
        // Numbers match numbers (and text that reads as one only for "="), text matches text.
        Kind vk = v.kind;
        Value probe = v;
        if (operand_.kind == Kind::Number && vk == Kind::Text && cmp_ == Cmp::Eq) {
            double n;
            Value ignored;
            if (toNumber(v, n, ignored)) probe = Value::fromNumber(n), vk = Kind::Number;
        }
        if (vk != operand_.kind) return cmp_ == Cmp::Ne;
        c = compare(probe, operand_);
        same = c == 0;
    }
    switch (cmp_) {
    case Cmp::Eq: return same;
    case Cmp::Ne: return !same;
    case Cmp::Lt: return c < 0;
    case Cmp::Gt: return c > 0;
    case Cmp::Le: return c <= 0;
    case Cmp::Ge: return c >= 0;
    }
    return false;
}

bool Args::number(std::uint32_t k, double& out, Value& error) {
    if (k >= count() || missing(k)) {
        out = 0;
        return true;
    }
    return toNumber(value(k), out, error);
}
bool Args::number(std::uint32_t k, double fallback, double& out, Value& error) {
    if (k >= count() || missing(k)) {
        out = fallback;
        return true;
    }
    return toNumber(value(k), out, error);
}
bool Args::integer(std::uint32_t k, double& out, Value& error) {
    if (!number(k, out, error)) return false;
    out = std::trunc(out);
    return true;
}
bool Args::text(std::uint32_t k, std::string& out, Value& error) {
    const Value v = k < count() ? value(k) : Value{};
    if (v.isError()) {
        error = v;
        return false;
    }
    out = toText(v);
    return true;
}
bool Args::boolean(std::uint32_t k, bool& out, Value& error) {
    return toBoolean(k < count() ? value(k) : Value{}, out, error);
}

} // namespace tablora::sheet::formula
