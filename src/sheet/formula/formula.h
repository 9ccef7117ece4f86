#pragma once
// Formulas that a file saved without their results (writers that cannot calculate do this), worked
// out as the spreadsheet does when it opens the file: constants, references to the same sheet,
// operators and a small set of functions. Anything else is not calculated and its cell stays
// empty, so nothing is ever shown that the spreadsheet would not show.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tablora::sheet::formula {

// The longest formula worked out; the spreadsheet itself takes no longer ones.
inline constexpr std::size_t kMaxFormulaChars = 8192;

struct Limits {
    std::uint64_t steps = 20'000'000;              // work for all the formulas of one sheet
    std::size_t textBytes = std::size_t{32} << 20; // text of the formulas waiting for their value
    std::size_t cells = 2'000'000;                 // cells waiting for their formula's value
    std::uint32_t cellDepth = 64;                  // formulas waiting for the value of another, nested
    std::uint32_t nodeDepth = 1000;                // their operations nested, over all of those formulas
};
// The limits applied from then on (tests and the fuzzer lower them).
Limits& limits();

struct Value {
    enum class Kind : std::uint8_t { Empty, Number, Text, Boolean, Error };
    Kind kind = Kind::Empty;
    double number = 0; // a number, or a boolean as 0 or 1
    std::string text;  // a text, or an error's code ("#DIV/0!")

    static Value fromNumber(double v) { return {Kind::Number, v, {}}; }
    static Value fromText(std::string v) { return {Kind::Text, 0, std::move(v)}; }
    static Value fromBoolean(bool v) { return {Kind::Boolean, v ? 1.0 : 0.0, {}}; }
    static Value fromError(std::string_view code) { return {Kind::Error, 0, std::string(code)}; }
    bool isError() const { return kind == Kind::Error; }
    friend bool operator==(const Value&, const Value&) = default;
};

// A rectangle of a sheet, 0-based and inclusive.
struct Area {
    std::uint32_t firstRow = 0, firstCol = 0, lastRow = 0, lastCol = 0;
    friend bool operator==(const Area&, const Area&) = default;
};

// What a formula needs to know of the workbook it stands in.
struct Context {
    std::string sheetName;                        // the sheet it stands on ("Sheet1!A1" reads it)
    std::unordered_set<std::string> definedNames; // the workbook's names, in lower case
};

// A formula's text parsed. Parsing fails for anything outside what is worked out here.
class Formula {
public:
    // `text` is the formula without its leading "=".
    static std::optional<Formula> parse(std::string_view text, const Context& context);

    // The areas of the sheet it reads when it is moved by rows and columns within the given spans
    // (a shared formula's copies), clipped to the sheet.
    void areasRead(std::int64_t minRows, std::int64_t maxRows, std::int64_t minCols, std::int64_t maxCols,
                   std::vector<Area>& out) const;
    // How deeply its operations nest.
    std::uint32_t depth() const { return depth_; }

    // A reference's corner: relative parts move with the formula.
    struct Corner {
        std::int64_t row = 0, col = 0;
        bool absRow = false, absCol = false;
    };
    enum class Op : std::uint8_t {
        Number,
        Text,
        Boolean,
        Error,
        Missing, // an argument left out
        Range,   // a cell or a rectangle of cells
        Name,    // a name the workbook does not define
        Call,
        Negate,
        Plus,
        Percent,
        Add,
        Subtract,
        Multiply,
        Divide,
        Power,
        Concat,
        Equal,
        NotEqual,
        Less,
        Greater,
        LessEqual,
        GreaterEqual
    };
    enum class Function : std::uint8_t {
        Unknown, // no such function: #NAME?
        Sum,
        Average,
        Min,
        Max,
        Count,
        CountA,
        If,
        And,
        Or,
        Not,
        True,
        False,
        Abs,
        Round,
        Int,
        Mod,
        Len,
        Concatenate,
        Upper,
        Lower,
        Trim
    };
    struct Node {
        Op op = Op::Number;
        Function function = Function::Unknown;
        std::uint32_t first = 0, count = 0; // its operands: children[first, first + count)
        double number = 0;
        std::string text;
        Corner from, to; // Range
    };
    std::vector<Node> nodes;             // the root last
    std::vector<std::uint32_t> children; // operand lists

private:
    std::uint32_t depth_ = 0;
    friend class Parser;
};

// The cells a formula reads.
class Cells {
public:
    virtual ~Cells() = default;
    // A cell's value (Empty where there is no cell); none when it cannot be known.
    virtual std::optional<Value> cell(std::uint32_t row, std::uint32_t col) = 0;
    // Calls `visit` with every cell of the area that holds a value, row by row; false (at once)
    // when a value cannot be known or `visit` returns false.
    virtual bool forEach(const Area& area, const std::function<bool(const Value&)>& visit) = 0;
    // Counts work done; false once the sheet's formulas have done all they may.
    virtual bool step(std::uint64_t count = 1) = 0;
};

// The formula's result where it stands `rows` and `cols` away from where it was written; none
// when it cannot be worked out. An empty result is the number 0, as a cell shows it.
std::optional<Value> evaluate(const Formula& formula, std::int64_t rows, std::int64_t cols, Cells& cells);

// A number as a formula turns it into text ("0.333333333333333", "1E+20").
std::string numberText(double value);

} // namespace tablora::sheet::formula
