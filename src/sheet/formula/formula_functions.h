#pragma once
// The functions formulas call, as a registry: each category's file (functions_*.cpp) lists its
// functions by name with their argument counts and an implementation that sees its arguments
// through Args. Shared here: how values convert and compare as the spreadsheet does.
#include "sheet/formula/formula.h"

#include <span>

namespace tablora::sheet::formula {

inline const std::string kDiv0 = "#DIV/0!", kValue = "#VALUE!", kRef = "#REF!", kName = "#NAME?",
                         kNum = "#NUM!", kNA = "#N/A", kNull = "#NULL!";

// The longest text a cell holds; a longer result is #VALUE!.
inline constexpr std::size_t kMaxTextChars = 32767;

// Cells of one or more sheets (a 3-D reference spans sheet..lastSheet).
struct Ref {
    std::uint32_t sheet = 0, lastSheet = 0;
    Area area;
    std::uint32_t rows() const { return area.lastRow - area.firstRow + 1; }
    std::uint32_t cols() const { return area.lastCol - area.firstCol + 1; }
};

// An argument or a result: a value, or a reference.
struct Operand {
    Operand() = default;
    Operand(Value v)
        : value(std::move(v)) {}
    Operand(const Ref& r)
        : isRef(true)
        , ref(r) {}
    bool isRef = false;
    Ref ref;
    Value value;
};

// What a function sees of its call.
class Args {
public:
    virtual ~Args() = default;
    virtual std::uint32_t count() const = 0;
    // Whether argument k was left out ("IF(A1,,2)") or not given at all.
    virtual bool missing(std::uint32_t k) const = 0;
    // Argument k worked out (each call works it out again): a reference stays one.
    virtual Operand operand(std::uint32_t k) = 0;
    // Argument k as one value: a reference to one cell gives that cell's value.
    virtual Value value(std::uint32_t k) = 0;
    // A value out of an operand: a one-cell reference gives its cell's value.
    virtual Value valueOf(const Operand& o) = 0;
    // The cells of a reference that hold a value, row by row; false when one cannot be known
    // (then the call has failed) or `visit` stopped.
    virtual bool forEach(const Ref& ref, const Cells::Visit& visit) = 0;
    // One cell of a reference's first sheet.
    virtual Value cell(const Ref& ref, std::uint32_t row, std::uint32_t col) = 0;
    // The index of a row or column for exact lookups; none when there is none (then, unless the
    // call failed, the cells are read one by one).
    virtual const Cells::LookupIndex* lookupIndex(const Ref& ref) = 0;
    virtual bool isSubtotal(const Ref& ref, std::uint32_t row, std::uint32_t col) = 0;
    // An argument worked out element by element, as SUMPRODUCT((A1:A3="x")*B1:B3) works it out:
    // the rows and columns of the ranges its expression reads (none when it is a reference itself
    // or reads no range of more than one cell), and its value at element (i, j), where each such
    // range gives its cell there (#N/A past its end).
    virtual std::optional<std::pair<std::uint32_t, std::uint32_t>> arrayShape(std::uint32_t k) = 0;
    virtual Value element(std::uint32_t k, std::uint32_t i, std::uint32_t j) = 0;
    // A reference written as text; none when the text is no reference.
    virtual std::optional<Ref> reference(std::string_view text) = 0;
    // Where the formula stands.
    virtual const Position& position() const = 0;
    // Work done: false once the budget is spent (then the call has failed).
    virtual bool step(std::uint64_t count = 1) = 0;
    // The call cannot be worked out here: the formula gives no value.
    virtual Operand fail() = 0;
    virtual bool failed() const = 0;

    // Every value of argument k: a reference's cells (`inRef` true) or its one value. False when
    // `visit` stopped or the call failed.
    template <class Visit> bool each(std::uint32_t k, Visit visit) {
        const Operand o = operand(k);
        if (failed()) return false;
        if (!o.isRef) return visit(o.value, false);
        return forEach(o.ref, [&](std::uint32_t, std::uint32_t, const Value& v) { return visit(v, true); });
    }
    template <class Visit> bool eachArgument(Visit visit) {
        for (std::uint32_t k = 0; k < count(); ++k) {
            if (missing(k)) {
                if (!visit(Value{}, false)) return false;
                continue;
            }
            if (!each(k, visit)) return false;
        }
        return !failed();
    }
    // Argument k as a number, text or boolean; false with `error` set when it is not one.
    bool number(std::uint32_t k, double& out, Value& error);
    bool integer(std::uint32_t k, double& out, Value& error); // truncated towards zero
    bool text(std::uint32_t k, std::string& out, Value& error);
    bool boolean(std::uint32_t k, bool& out, Value& error);
    // Optional arguments: `fallback` when left out.
    bool number(std::uint32_t k, double fallback, double& out, Value& error);
};

using Implementation = Operand (*)(Args&);
struct FunctionInfo {
    std::string_view name; // as a formula stores it ("CONCAT", not "_xlfn.CONCAT")
    std::uint8_t minArgs, maxArgs;
    Implementation run;
    bool isVolatile = false;
};
// A call of a name that is no function: #NAME?.
inline constexpr std::uint16_t kUnknownFunction = 0xFFFF;
// A function by its name in upper case (without "_xlfn."), its index in the registry.
std::optional<std::uint16_t> findFunction(std::string_view upperName);
const FunctionInfo& functionAt(std::uint16_t index);

// Each category's functions.
std::span<const FunctionInfo> mathFunctions();
std::span<const FunctionInfo> statisticalFunctions();
std::span<const FunctionInfo> logicalFunctions();
std::span<const FunctionInfo> textFunctions();
std::span<const FunctionInfo> dateFunctions();
std::span<const FunctionInfo> lookupFunctions();
std::span<const FunctionInfo> informationFunctions();
std::span<const FunctionInfo> financialFunctions();
std::span<const FunctionInfo> engineeringFunctions();
std::span<const FunctionInfo> databaseFunctions();

// Conversions and comparisons as the spreadsheet makes them.
bool toNumber(const Value& in, double& out, Value& error);
std::string toText(const Value& in);
bool toBoolean(const Value& in, bool& out, Value& error);
// A finite number (-0 as 0), or #NUM!.
Value numberResult(double v);
// Text, or #VALUE! when longer than a cell holds.
Value textResult(std::string s);
// Excel's order: numbers, then text, then booleans; empty is the other side's zero. Text
// compares without regard to case.
int compare(const Value& a, const Value& b);
// Case mapping of the scripts sheets mostly hold.
std::string upperText(std::string_view s);
std::string lowerText(std::string_view s);
// Characters as the spreadsheet counts them (UTF-16 units), and the byte offset of character `n`.
std::size_t textLength(std::string_view s);
std::size_t byteOffset(std::string_view s, std::size_t n);
// Rounds half away from zero at `digits` decimals after cutting off binary noise at 15
// significant digits (ROUND(2.675, 2) is 2.68).
double roundDecimal(double x, double digits);
// A number cut to the 15 significant digits the spreadsheet keeps.
double fifteenDigits(double v);

// The numbers of arguments `first` on as SUM takes them: in references only numbers count, direct
// arguments are converted (text that does not read as a number is #VALUE!); the first error met
// stops with `error` set. False when `error` is set or the call failed.
template <class Visit> bool forNumbers(Args& a, std::uint32_t first, Visit visit, Value& error) {
    bool bad = false;
    for (std::uint32_t k = first; k < a.count() && !bad; ++k) {
        if (a.missing(k)) continue;
        a.each(k, [&](const Value& v, bool inRef) {
            double x;
            if (inRef) {
                if (v.kind == Value::Kind::Error) {
                    error = v;
                    bad = true;
                    return false;
                }
                if (v.kind != Value::Kind::Number) return true;
                x = v.number;
            } else if (!toNumber(v, x, error)) {
                bad = true;
                return false;
            }
            visit(x);
            return true;
        });
        if (a.failed()) return false;
    }
    return !bad && !a.failed();
}
// The cells of a one-sheet reference as a dense table, row by row (empty ones Empty); false past
// 4 million cells or when a cell cannot be known.
bool denseCells(Args& a, const Ref& r, std::vector<Value>& out);
// All those numbers in a list (bounded by the cells a reference holds).
bool numbersOf(Args& a, std::uint32_t first, std::vector<double>& out, Value& error);

// Criteria of COUNTIF, SUMIF and their kin: ">=10", "<>x", "a*", 5.
class Criterion {
public:
    explicit Criterion(const Value& criterion);
    bool matches(const Value& v) const;

private:
    enum class Cmp : std::uint8_t { Eq, Ne, Lt, Gt, Le, Ge } cmp_ = Cmp::Eq;
    Value operand_;
    bool wildcard_ = false;
    std::string pattern_; // upper case, for wildcards
};
// Whether `text` matches a pattern of * ? and ~ (both in upper case).
bool wildcardMatch(std::string_view pattern, std::string_view text);

} // namespace tablora::sheet::formula
