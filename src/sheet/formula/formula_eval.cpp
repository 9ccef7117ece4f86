// Working out a parsed formula as the spreadsheet does: how each operator and function treats
// numbers, text, booleans, errors and empty cells, in references and in direct arguments.
#include "sheet/formula/formula.h"
#include "sheet/number_text.h"
#include "sheet/sheet_common.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace tablora::sheet::formula {

Limits& limits() {
    static Limits l;
    return l;
}

namespace {

using Kind = Value::Kind;
using Op = Formula::Op;
using Fn = Formula::Function;

constexpr std::int64_t kLastRow = 1048575, kLastCol = 16383;
// The longest text a cell holds; a longer result is #VALUE!.
constexpr std::size_t kMaxTextChars = 32767;

const std::string kDiv0 = "#DIV/0!", kValue = "#VALUE!", kRef = "#REF!", kName = "#NAME?", kNum = "#NUM!";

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

// Case mapping of the scripts sheets mostly hold: ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic. Other characters stay as they are.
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

// Characters as the spreadsheet counts them (UTF-16 units).
std::size_t textLength(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) n += nextCodePoint(s, i) >= 0x10000 ? 2 : 1;
    return n;
}

// Text that reads as a number: " 12", "-1.5e3", "1,000", "25%".
bool textNumber(std::string_view s, double& out) {
    const auto n = parseNumberText(s);
    if (n) out = n->value;
    return n.has_value();
}

bool toNumber(const Value& in, double& out, Value& error) {
    switch (in.kind) {
    case Kind::Empty: out = 0; return true;
    case Kind::Number:
    case Kind::Boolean: out = in.number; return true;
    case Kind::Text:
        if (textNumber(in.text, out)) return true;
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
        const std::string up = mapCase(in.text, toUpper);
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

// Excel's order: numbers, then text, then booleans; empty is the other side's zero.
int compare(const Value& a, const Value& b) {
    auto rank = [](Kind k) { return k == Kind::Number ? 0 : k == Kind::Text ? 1 : 2; };
    Kind ka = a.kind, kb = b.kind;
    if (ka == Kind::Empty && kb == Kind::Empty) return 0;
    if (ka == Kind::Empty) ka = kb;
    if (kb == Kind::Empty) kb = ka;
    if (ka != kb) return rank(ka) < rank(kb) ? -1 : 1;
    if (ka == Kind::Text) {
        const std::string x = mapCase(a.kind == Kind::Empty ? "" : a.text, toUpper);
        const std::string y = mapCase(b.kind == Kind::Empty ? "" : b.text, toUpper);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    const double x = a.kind == Kind::Empty ? 0 : a.number, y = b.kind == Kind::Empty ? 0 : b.number;
    return x < y ? -1 : x > y ? 1 : 0;
}

// Rounds half away from zero at `digits` decimals, after cutting the binary noise off at 15
// significant digits as the spreadsheet does (ROUND(2.675, 2) is 2.68).
double roundDecimal(double x, double digits) {
    const int d = static_cast<int>(std::clamp(std::trunc(digits), -400.0, 400.0));
    if (x == 0 || d > 308) return x;
    if (d < -308) return 0;
    auto clean = [](double v) {
        if (v == 0 || !std::isfinite(v)) return v;
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.15g", v);
        double out = v;
        std::from_chars(buf, buf + std::char_traits<char>::length(buf), out);
        return out;
    };
    if (d >= 0) {
        const double scale = std::pow(10.0, d);
        const double scaled = clean(x * scale);
        if (!std::isfinite(scaled)) return x;
        return std::round(scaled) / scale;
    }
    const double scale = std::pow(10.0, -d);
    return std::round(clean(x / scale)) * scale;
}

// An operand: a value, or an area of the sheet (a reference).
struct Operand {
    bool isArea = false;
    Area area;
    Value value;
};

class Evaluator {
public:
    Evaluator(const Formula& f, std::int64_t rows, std::int64_t cols, Cells& cells)
        : f_(f)
        , rows_(rows)
        , cols_(cols)
        , cells_(cells) {}

    std::optional<Value> run() {
        if (f_.nodes.empty()) return std::nullopt;
        Value v = value(static_cast<std::uint32_t>(f_.nodes.size() - 1));
        if (failed_) return std::nullopt;
        if (v.kind == Kind::Empty) return Value::fromNumber(0);
        return v;
    }

private:
    const Formula& f_;
    std::int64_t rows_, cols_;
    Cells& cells_;
    bool failed_ = false;

    Value fail() {
        failed_ = true;
        return {};
    }
    const Formula::Node& node(std::uint32_t i) const { return f_.nodes[i]; }
    std::uint32_t operandOf(const Formula::Node& n, std::uint32_t k) const {
        return f_.children[n.first + k];
    }

    // A reference's area where the formula stands; false when it falls off the sheet.
    bool areaOf(const Formula::Node& n, Area& out) const {
        auto at = [](const Formula::Corner& c, bool rows, std::int64_t by) {
            const std::int64_t p = rows ? c.row : c.col;
            return (rows ? c.absRow : c.absCol) ? p : p + by;
        };
        const std::int64_t r1 = at(n.from, true, rows_), r2 = at(n.to, true, rows_);
        const std::int64_t c1 = at(n.from, false, cols_), c2 = at(n.to, false, cols_);
        for (std::int64_t r : {r1, r2})
            if (r < 0 || r > kLastRow) return false;
        for (std::int64_t c : {c1, c2})
            if (c < 0 || c > kLastCol) return false;
        out = {static_cast<std::uint32_t>(std::min(r1, r2)), static_cast<std::uint32_t>(std::min(c1, c2)),
               static_cast<std::uint32_t>(std::max(r1, r2)), static_cast<std::uint32_t>(std::max(c1, c2))};
        return true;
    }

    Operand operand(std::uint32_t i) {
        const Formula::Node& n = node(i);
        Operand out;
        if (n.op == Op::Range) {
            if (!cells_.step()) {
                fail();
                return out;
            }
            if (!areaOf(n, out.area)) {
                out.value = Value::fromError(kRef);
                return out;
            }
            out.isArea = true;
            return out;
        }
        if (n.op == Op::Call && n.function == Fn::If) return ifCall(n);
        out.value = value(i);
        return out;
    }

    // A value where one is wanted: a reference to one cell gives that cell's value.
    Value value(std::uint32_t i) {
        if (failed_) return {};
        const Formula::Node& n = node(i);
        if (n.op == Op::Range || (n.op == Op::Call && n.function == Fn::If)) return deref(operand(i));
        if (!cells_.step()) return fail();
        switch (n.op) {
        case Op::Number: return Value::fromNumber(n.number);
        case Op::Text: return Value::fromText(n.text);
        case Op::Boolean: return Value::fromBoolean(n.number != 0);
        case Op::Error: return Value::fromError(n.text);
        case Op::Missing: return {};
        case Op::Name: return Value::fromError(kName);
        case Op::Call: return call(n);
        case Op::Plus: return value(operandOf(n, 0)); // changes nothing, not even text
        case Op::Negate:
        case Op::Percent: {
            const Value a = value(operandOf(n, 0));
            double x;
            Value error;
            if (!toNumber(a, x, error)) return error;
            return numberResult(n.op == Op::Negate ? -x : n.op == Op::Percent ? x / 100 : x);
        }
        case Op::Concat: {
            const Value a = value(operandOf(n, 0));
            const Value b = value(operandOf(n, 1));
            if (a.isError()) return a;
            if (b.isError()) return b;
            return textResult(toText(a) + toText(b));
        }
        case Op::Equal:
        case Op::NotEqual:
        case Op::Less:
        case Op::Greater:
        case Op::LessEqual:
        case Op::GreaterEqual: {
            const Value a = value(operandOf(n, 0));
            const Value b = value(operandOf(n, 1));
            if (a.isError()) return a;
            if (b.isError()) return b;
            const int c = compare(a, b);
            const bool r = n.op == Op::Equal       ? c == 0
                           : n.op == Op::NotEqual  ? c != 0
                           : n.op == Op::Less      ? c < 0
                           : n.op == Op::Greater   ? c > 0
                           : n.op == Op::LessEqual ? c <= 0
                                                   : c >= 0;
            return Value::fromBoolean(r);
        }
        default: return arithmetic(n);
        }
    }

    Value deref(const Operand& o) {
        if (failed_) return {};
        if (!o.isArea) return o.value;
        const Area& a = o.area;
        if (a.firstRow != a.lastRow || a.firstCol != a.lastCol) return fail(); // an array in a cell
        std::optional<Value> v = cells_.cell(a.firstRow, a.firstCol);
        if (!v) return fail();
        return std::move(*v);
    }

    Value textResult(std::string s) {
        if (!cells_.step(s.size() / 16)) return fail(); // text made costs its length
        if (textLength(s) > kMaxTextChars) return Value::fromError(kValue);
        return Value::fromText(std::move(s));
    }

    Value arithmetic(const Formula::Node& n) {
        const Value a = value(operandOf(n, 0));
        const Value b = value(operandOf(n, 1));
        if (failed_) return {};
        double x, y;
        Value error;
        if (!toNumber(a, x, error) || !toNumber(b, y, error)) return error;
        switch (n.op) {
        case Op::Add: return numberResult(x + y);
        case Op::Subtract: return numberResult(x - y);
        case Op::Multiply: return numberResult(x * y);
        case Op::Divide: return y == 0 ? Value::fromError(kDiv0) : numberResult(x / y);
        case Op::Power:
            if (x == 0 && y == 0) return Value::fromError(kNum);
            if (x == 0 && y < 0) return Value::fromError(kDiv0);
            return numberResult(std::pow(x, y));
        default: return fail();
        }
    }

    Operand ifCall(const Formula::Node& n) {
        Operand out;
        const Value c = value(operandOf(n, 0));
        if (failed_) return out;
        bool yes;
        Value error;
        if (!toBoolean(c, yes, error)) {
            out.value = error;
            return out;
        }
        if (yes || n.count == 3) {
            const std::uint32_t branch = operandOf(n, yes ? 1 : 2);
            if (node(branch).op == Op::Missing) {
                out.value = Value::fromNumber(0);
                return out;
            }
            return operand(branch);
        }
        out.value = Value::fromBoolean(false);
        return out;
    }

    // Each argument's values: a reference gives the cells it holds (`inArea` true), anything else
    // its one value. False when `visit` asked to stop or the formula failed.
    template <class Visit> bool eachArgument(const Formula::Node& n, Visit visit) {
        for (std::uint32_t k = 0; k < n.count && !failed_; ++k) {
            const std::uint32_t i = operandOf(n, k);
            if (node(i).op == Op::Missing) {
                fail(); // left out: not worked out here
                return false;
            }
            const Operand o = operand(i);
            if (failed_) return false;
            if (!o.isArea) {
                if (!visit(o.value, false)) return false;
                continue;
            }
            bool stopped = false;
            const bool known = cells_.forEach(o.area, [&](const Value& v) {
                if (!visit(v, true)) {
                    stopped = true;
                    return false;
                }
                return true;
            });
            if (stopped) return false;
            if (!known) {
                fail();
                return false;
            }
        }
        return !failed_;
    }

    Value call(const Formula::Node& n) {
        switch (n.function) {
        case Fn::Unknown: return Value::fromError(kName);
        case Fn::Sum:
        case Fn::Average:
        case Fn::Min:
        case Fn::Max:
        case Fn::Count: return numbers(n);
        case Fn::CountA: {
            double count = 0;
            eachArgument(n, [&](const Value& v, bool) {
                if (v.kind != Kind::Empty) ++count;
                return true;
            });
            return Value::fromNumber(count);
        }
        case Fn::And:
        case Fn::Or: return logical(n);
        case Fn::If: return deref(ifCall(n));
        case Fn::True: return Value::fromBoolean(true);
        case Fn::False: return Value::fromBoolean(false);
        case Fn::Not: {
            bool b;
            Value error;
            if (!toBoolean(value(operandOf(n, 0)), b, error)) return error;
            return Value::fromBoolean(!b);
        }
        case Fn::Abs:
        case Fn::Int:
        case Fn::Round:
        case Fn::Mod: return math(n);
        case Fn::Len:
        case Fn::Upper:
        case Fn::Lower:
        case Fn::Trim: {
            const Value a = value(operandOf(n, 0));
            if (a.isError()) return a;
            const std::string s = toText(a);
            if (n.function == Fn::Len) return Value::fromNumber(static_cast<double>(textLength(s)));
            if (n.function == Fn::Upper) return Value::fromText(mapCase(s, toUpper));
            if (n.function == Fn::Lower) return Value::fromText(mapCase(s, toLower));
            return Value::fromText(trimSpaces(s));
        }
        case Fn::Concatenate: {
            std::string out;
            for (std::uint32_t k = 0; k < n.count && !failed_; ++k) {
                const Value a = value(operandOf(n, k));
                if (a.isError()) return a;
                out += toText(a);
                if (out.size() > 4 * kMaxTextChars) return Value::fromError(kValue);
            }
            return textResult(std::move(out));
        }
        }
        return fail();
    }

    // SUM, AVERAGE, MIN, MAX, COUNT: in references only numbers count; direct arguments are
    // converted (booleans, text that reads as a number), and text that does not is #VALUE!.
    Value numbers(const Formula::Node& n) {
        double sum = 0, count = 0, lo = INFINITY, hi = -INFINITY;
        std::optional<Value> error;
        const bool counting = n.function == Fn::Count;
        eachArgument(n, [&](const Value& v, bool inArea) {
            double x;
            if (inArea || v.kind == Kind::Empty) {
                if (v.kind == Kind::Error && !counting) {
                    error = v;
                    return false;
                }
                if (v.kind != Kind::Number) return true;
                x = v.number;
            } else {
                Value e;
                if (!toNumber(v, x, e)) {
                    if (counting) return true;
                    error = e;
                    return false;
                }
            }
            sum += x;
            ++count;
            lo = std::min(lo, x);
            hi = std::max(hi, x);
            return true;
        });
        if (failed_) return {};
        if (error) return *error;
        switch (n.function) {
        case Fn::Sum: return numberResult(sum);
        case Fn::Average: return count == 0 ? Value::fromError(kDiv0) : numberResult(sum / count);
        case Fn::Min: return Value::fromNumber(count == 0 ? 0 : lo);
        case Fn::Max: return Value::fromNumber(count == 0 ? 0 : hi);
        default: return Value::fromNumber(count);
        }
    }

    // AND, OR: references give their numbers and booleans (text and empty cells are passed over);
    // direct arguments are converted. No logical value at all is #VALUE!.
    Value logical(const Formula::Node& n) {
        const bool isAnd = n.function == Fn::And;
        bool result = isAnd, any = false;
        std::optional<Value> error;
        eachArgument(n, [&](const Value& v, bool inArea) {
            bool b;
            if (inArea && (v.kind == Kind::Text || v.kind == Kind::Empty)) return true;
            Value e;
            if (!toBoolean(v, b, e)) {
                error = e;
                return false;
            }
            any = true;
            result = isAnd ? result && b : result || b;
            return true;
        });
        if (failed_) return {};
        if (error) return *error;
        if (!any) return Value::fromError(kValue);
        return Value::fromBoolean(result);
    }

    Value math(const Formula::Node& n) {
        double x, y = 0;
        Value error;
        if (!toNumber(value(operandOf(n, 0)), x, error)) return error;
        if (n.count == 2 && !toNumber(value(operandOf(n, 1)), y, error)) return error;
        if (failed_) return {};
        switch (n.function) {
        case Fn::Abs: return numberResult(std::fabs(x));
        case Fn::Int: return numberResult(std::floor(x));
        case Fn::Round: return numberResult(roundDecimal(x, y));
        case Fn::Mod: {
            if (y == 0) return Value::fromError(kDiv0);
            const double r = x - y * std::floor(x / y);
            return numberResult(r);
        }
        default: return fail();
        }
    }

    // TRIM: no spaces at either end, one between words.
    static std::string trimSpaces(std::string_view s) {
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
};

} // namespace

std::string numberText(double value) {
    if (value == 0) return "0";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    std::string s(buf);
    if (const auto e = s.find('e'); e != std::string::npos) s[e] = 'E';
    return s;
}

std::optional<Value> evaluate(const Formula& formula, std::int64_t rows, std::int64_t cols, Cells& cells) {
    return Evaluator(formula, rows, cols, cells).run();
}

} // namespace tablora::sheet::formula
