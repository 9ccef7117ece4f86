// Working out a parsed formula: its operators here, its functions through the registry, each
// seeing its arguments through Args.
#include "sheet/formula/formula_functions.h"

#include <algorithm>
#include <cmath>

namespace tablora::sheet::formula {

Limits& limits() {
    static Limits l;
    return l;
}

namespace {

using Kind = Value::Kind;
using Op = Formula::Op;

constexpr std::int64_t kLastRow = 1048575, kLastCol = 16383;

class Evaluator;

// One call's arguments.
class CallArgs final : public Args {
public:
    CallArgs(Evaluator& e, const Formula::Node& n)
        : e_(e)
        , n_(n) {}
    std::uint32_t count() const override { return n_.count; }
    bool missing(std::uint32_t k) const override;
    Operand operand(std::uint32_t k) override;
    Value value(std::uint32_t k) override;
    Value valueOf(const Operand& o) override;
    bool forEach(const Ref& ref, const Cells::Visit& visit) override;
    Value cell(const Ref& ref, std::uint32_t row, std::uint32_t col) override;
    const Cells::LookupIndex* lookupIndex(const Ref& ref) override;
    bool isSubtotal(const Ref& ref, std::uint32_t row, std::uint32_t col) override;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> arrayShape(std::uint32_t k) override;
    Value element(std::uint32_t k, std::uint32_t i, std::uint32_t j) override;
    std::optional<Ref> reference(std::string_view text) override;
    const Position& position() const override;
    bool step(std::uint64_t count) override;
    Operand fail() override;
    bool failed() const override;

private:
    Evaluator& e_;
    const Formula::Node& n_;
};

class Evaluator {
public:
    Evaluator(const Formula& f, const Position& at, Cells& cells)
        : f_(f)
        , at_(at)
        , cells_(cells) {}

    std::optional<Value> run() {
        if (f_.nodes.empty()) return std::nullopt;
        Value v = value(static_cast<std::uint32_t>(f_.nodes.size() - 1));
        if (failed_) return std::nullopt;
        if (v.kind == Kind::Empty) return Value::fromNumber(0);
        return v;
    }

    const Formula& f_;
    const Position& at_;
    Cells& cells_;
    bool failed_ = false;
    bool usedPosition_ = false;
    // Working out an argument element by element: the element.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> element_;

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
        const std::int64_t r1 = at(n.from, true, at_.rows), r2 = at(n.to, true, at_.rows);
        const std::int64_t c1 = at(n.from, false, at_.cols), c2 = at(n.to, false, at_.cols);
        for (std::int64_t r : {r1, r2})
            if (r < 0 || r > kLastRow) return false;
        for (std::int64_t c : {c1, c2})
            if (c < 0 || c > kLastCol) return false;
        out = {static_cast<std::uint32_t>(std::min(r1, r2)), static_cast<std::uint32_t>(std::min(c1, c2)),
               static_cast<std::uint32_t>(std::max(r1, r2)), static_cast<std::uint32_t>(std::max(c1, c2))};
        return true;
    }

    Operand operand(std::uint32_t i) {
        if (failed_) return {};
        const Formula::Node& n = node(i);
        if (n.op == Op::Range) {
            if (!cells_.step()) return fail();
            Ref r{n.sheet, n.lastSheet, {}};
            if (!areaOf(n, r.area)) return Value::fromError(kRef);
            return r;
        }
        if (n.op == Op::Call) {
            if (!cells_.step()) return fail();
            if (n.function == kUnknownFunction) return Value::fromError(kName);
            CallArgs args(*this, n);
            Operand out = functionAt(n.function).run(args);
            if (failed_) return {};
            return out;
        }
        return value(i);
    }

    Value deref(const Operand& o) {
        if (failed_) return {};
        if (!o.isRef) return o.value;
        const Ref& r = o.ref;
        // A range where one value is wanted: the cell in the formula's row or column (implicit
        // intersection) when the range is one row or column wide.
        std::uint32_t row = r.area.firstRow, col = r.area.firstCol;
        if (r.sheet != r.lastSheet) return Value::fromError(kValue);
        if (element_ && (r.rows() > 1 || r.cols() > 1)) {
            const auto [i, j] = *element_;
            if ((r.rows() > 1 && i >= r.rows()) || (r.cols() > 1 && j >= r.cols()))
                return Value::fromError(kNA);
            std::optional<Value> v =
                cells_.cell(r.sheet, r.rows() > 1 ? row + i : row, r.cols() > 1 ? col + j : col);
            if (!v) return fail();
            return std::move(*v);
        }
        if (r.area.firstRow != r.area.lastRow || r.area.firstCol != r.area.lastCol) usedPosition_ = true;
        if (r.area.firstRow != r.area.lastRow) {
            if (r.area.firstCol != r.area.lastCol || at_.row < r.area.firstRow || at_.row > r.area.lastRow)
                return Value::fromError(kValue);
            row = at_.row;
        } else if (r.area.firstCol != r.area.lastCol) {
            if (at_.col < r.area.firstCol || at_.col > r.area.lastCol) return Value::fromError(kValue);
            col = at_.col;
        }
        std::optional<Value> v = cells_.cell(r.sheet, row, col);
        if (!v) return fail();
        return std::move(*v);
    }

    // A value where one is wanted.
    Value value(std::uint32_t i) {
        if (failed_) return {};
        const Formula::Node& n = node(i);
        if (n.op == Op::Range || n.op == Op::Call) return deref(operand(i));
        if (!cells_.step()) return fail();
        switch (n.op) {
        case Op::Number: return Value::fromNumber(n.number);
        case Op::Text: return Value::fromText(n.text);
        case Op::Boolean: return Value::fromBoolean(n.number != 0);
        case Op::Error: return Value::fromError(n.text);
        case Op::Missing: return {};
        case Op::Name: return Value::fromError(kName);
        case Op::Plus: return value(operandOf(n, 0)); // changes nothing, not even text
        case Op::Negate:
        case Op::Percent: {
            const Value a = value(operandOf(n, 0));
            double x;
            Value error;
            if (!toNumber(a, x, error)) return error;
            return numberResult(n.op == Op::Negate ? -x : x / 100);
        }
        case Op::Concat: {
            const Value a = value(operandOf(n, 0));
            const Value b = value(operandOf(n, 1));
            if (a.isError()) return a;
            if (b.isError()) return b;
            std::string s = toText(a) + toText(b);
            if (!cells_.step(s.size() / 16)) return fail(); // text made costs its length
            return textResult(std::move(s));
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
};

bool CallArgs::missing(std::uint32_t k) const {
    return k >= n_.count || e_.node(e_.operandOf(n_, k)).op == Op::Missing;
}
Operand CallArgs::operand(std::uint32_t k) {
    return e_.operand(e_.operandOf(n_, k));
}
Value CallArgs::value(std::uint32_t k) {
    return e_.value(e_.operandOf(n_, k));
}
Value CallArgs::valueOf(const Operand& o) {
    return e_.deref(o);
}
bool CallArgs::forEach(const Ref& ref, const Cells::Visit& visit) {
    bool stopped = false;
    for (std::uint32_t s = ref.sheet; s <= ref.lastSheet && !stopped; ++s) {
        const bool known =
            e_.cells_.forEach(s, ref.area, [&](std::uint32_t r, std::uint32_t c, const Value& v) {
                if (visit(r, c, v)) return true;
                stopped = true;
                return false;
            });
        if (!known && !stopped) {
            e_.fail();
            return false;
        }
    }
    return !stopped;
}
Value CallArgs::cell(const Ref& ref, std::uint32_t row, std::uint32_t col) {
    std::optional<Value> v = e_.cells_.cell(ref.sheet, row, col);
    if (!v) return e_.fail();
    return std::move(*v);
}
const Cells::LookupIndex* CallArgs::lookupIndex(const Ref& ref) {
    return e_.cells_.lookupIndex(ref.sheet, ref.area);
}
std::optional<std::pair<std::uint32_t, std::uint32_t>> CallArgs::arrayShape(std::uint32_t k) {
    const std::uint32_t root = e_.operandOf(n_, k);
    if (e_.node(root).op == Op::Range) return std::nullopt;
    std::uint32_t rows = 0, cols = 0;
    std::vector<std::uint32_t> stack{root};
    while (!stack.empty()) {
        const Formula::Node& n = e_.node(stack.back());
        stack.pop_back();
        Area area;
        if (n.op == Op::Range && e_.areaOf(n, area) &&
            (area.firstRow != area.lastRow || area.firstCol != area.lastCol)) {
            rows = std::max(rows, area.lastRow - area.firstRow + 1);
            cols = std::max(cols, area.lastCol - area.firstCol + 1);
        }
        for (std::uint32_t c = 0; c < n.count; ++c) stack.push_back(e_.operandOf(n, c));
    }
    if (rows == 0) return std::nullopt;
    return std::make_pair(rows, cols);
}
Value CallArgs::element(std::uint32_t k, std::uint32_t i, std::uint32_t j) {
    const auto saved = e_.element_;
    e_.element_ = std::make_pair(i, j);
    Value v = e_.value(e_.operandOf(n_, k));
    e_.element_ = saved;
    return v;
}
std::optional<Ref> CallArgs::reference(std::string_view text) {
    const auto r = e_.cells_.reference(e_.at_.sheet, text);
    if (!r) return std::nullopt;
    return Ref{r->sheet, r->lastSheet, r->area};
}
bool CallArgs::isSubtotal(const Ref& ref, std::uint32_t row, std::uint32_t col) {
    return e_.cells_.isSubtotal(ref.sheet, row, col);
}
const Position& CallArgs::position() const {
    e_.usedPosition_ = true;
    return e_.at_;
}
bool CallArgs::step(std::uint64_t count) {
    if (e_.cells_.step(count)) return true;
    e_.fail();
    return false;
}
Operand CallArgs::fail() {
    return e_.fail();
}
bool CallArgs::failed() const {
    return e_.failed_;
}

} // namespace

std::optional<Value> evaluate(const Formula& formula, const Position& at, Cells& cells, bool* usedPosition) {
    Evaluator e(formula, at, cells);
    std::optional<Value> v = e.run();
    if (usedPosition) *usedPosition = e.usedPosition_;
    return v;
}

} // namespace tablora::sheet::formula
