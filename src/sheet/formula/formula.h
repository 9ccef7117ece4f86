#pragma once
// Formulas worked out as the spreadsheet does when it calculates them: constants, references to
// cells of any sheet of the workbook (and 3-D ones across sheets), the workbook's defined names,
// operators and the functions of the registry (formula_functions.h). Anything else is not
// calculated: its cell keeps the value saved with it, or stays empty and the run says why.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tablora::sheet::formula {

// The longest formula worked out; the spreadsheet itself takes no longer ones.
inline constexpr std::size_t kMaxFormulaChars = 8192;

struct Limits {
    std::uint64_t steps = 100'000'000;             // work for all the formulas of one workbook
    std::size_t textBytes = std::size_t{64} << 20; // text of the formulas waiting for their value
    std::size_t cells = 4'000'000;                 // cells waiting for their formula's value
    std::size_t otherCells = 4'000'000;            // cells of the other sheets read for them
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
    std::uint64_t cellCount() const {
        return std::uint64_t{lastRow - firstRow + 1} * (lastCol - firstCol + 1);
    }
    friend bool operator==(const Area&, const Area&) = default;
};

// A table of a sheet ("Table1[Price]" reads its column): its area with the header and totals rows.
struct Table {
    std::uint32_t sheet = 0;
    Area area;
    std::uint32_t headerRows = 1, totalsRows = 0;
    std::vector<std::string> columns; // the columns' names, left to right
};
using Tables = std::unordered_map<std::string, Table>; // by name in lower case

// What a formula needs to know of the workbook it stands in.
struct Context {
    std::vector<std::string> sheets; // the workbook's sheets in tab order ("Data!A1" reads one)
    std::uint32_t sheet = 0;         // the one the formula stands on
    std::uint32_t row = 0, col = 0;  // where it is written: "[Qty]" names the table there
    // The workbook's defined names, in lower case, with their formulas' text ("Data!$B$1:$B$3",
    // "10"); a name of one sheet only is keyed "<sheet index>!name".
    std::unordered_map<std::string, std::string> names;
    // The workbook's tables, filled in by the reader before any formula is worked out.
    std::shared_ptr<const Tables> tables;
};

// A formula's text parsed. Parsing fails for anything outside what is worked out here.
class Formula {
public:
    // `text` is the formula without its leading "=". On failure, `why` (when given) gets the name
    // of the spreadsheet's function that is not worked out here, or stays as it was.
    static std::optional<Formula> parse(std::string_view text, const Context& context,
                                        std::string* why = nullptr);

    // The areas of its own sheet it reads when it is moved by rows and columns within the given
    // spans (a shared formula's copies), clipped to the sheet; the whole sheet when it finds the
    // cells it reads as it works (INDIRECT, OFFSET).
    void areasRead(std::int64_t minRows, std::int64_t maxRows, std::int64_t minCols, std::int64_t maxCols,
                   std::vector<Area>& out) const;
    // How deeply its operations nest.
    std::uint32_t depth() const { return depth_; }
    // Whether it calls a function whose value changes at each calculation (NOW, RAND): a value
    // saved with it stands.
    bool isVolatile() const { return volatile_; }
    // Whether its references move with it down rows and across columns: where they do not, its
    // copies read the same cells.
    bool movesWithRows() const { return relativeRows_; }
    bool movesWithColumns() const { return relativeCols_; }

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
        Range,   // a cell or a rectangle of cells, on one sheet or across several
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
    struct Node {
        Op op = Op::Number;
        std::uint16_t function = 0;         // Call: its index in the registry
        std::uint32_t first = 0, count = 0; // its operands: children[first, first + count)
        double number = 0;
        std::string text;
        Corner from, to;                        // Range
        std::uint32_t sheet = 0, lastSheet = 0; // Range: the sheets it spans
    };
    std::vector<Node> nodes;             // the root last
    std::vector<std::uint32_t> children; // operand lists

private:
    std::uint32_t depth_ = 0;
    std::uint32_t sheet_ = 0; // the sheet it stands on
    bool volatile_ = false;
    bool dynamic_ = false; // it calls INDIRECT or OFFSET, which read cells found as they work
    bool relativeRows_ = false, relativeCols_ = false;
    friend class Parser;
};

// The cells a formula reads, on any sheet of the workbook.
class Cells {
public:
    virtual ~Cells() = default;
    // A cell's value (Empty where there is no cell); none when it cannot be known.
    virtual std::optional<Value> cell(std::uint32_t sheet, std::uint32_t row, std::uint32_t col) = 0;
    // Calls `visit` with every cell of the area that holds a value, row by row; false (at once)
    // when a value cannot be known or `visit` returns false.
    using Visit = std::function<bool(std::uint32_t row, std::uint32_t col, const Value&)>;
    virtual bool forEach(std::uint32_t sheet, const Area& area, const Visit& visit) = 0;
    // Counts work done; false once the workbook's formulas have done all they may.
    virtual bool step(std::uint64_t count = 1) = 0;
    // The places of each value of a row or column of cells, for exact lookups: built once per
    // area and kept; none when it cannot be (then a lookup reads the cells one by one).
    struct Places {
        std::uint32_t first, last; // offsets into the row or column
    };
    using LookupIndex = std::unordered_map<std::string, Places>;
    virtual const LookupIndex* lookupIndex(std::uint32_t, const Area&) { return nullptr; }
    // A reference written as text (INDIRECT's "Data!B2", a defined name), as a formula standing on
    // `sheet` reads it: its sheets and area; none when the text is no reference.
    struct Reference {
        std::uint32_t sheet = 0, lastSheet = 0;
        Area area;
    };
    virtual std::optional<Reference> reference(std::uint32_t, std::string_view) { return std::nullopt; }
    // Whether a cell holds a formula that calls SUBTOTAL or AGGREGATE (which SUBTOTAL passes over).
    virtual bool isSubtotal(std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
};
// The key of a value in a lookup index: the same for values an exact lookup takes as equal.
std::string lookupKey(const Value& v);

// The formula's result where it stands: written at (`row0`, `col0`), standing at (`row`, `col`);
// none when it cannot be worked out. An empty result is the number 0, as a cell shows it.
struct Position {
    std::uint32_t sheet = 0, row = 0, col = 0;
    std::int64_t rows = 0, cols = 0; // how far it moved from where it was written
};
// `usedPosition` (when given) is set when the result depends on where the formula stands beyond
// the cells it reads (ROW(), a range meeting the formula's row).
std::optional<Value> evaluate(const Formula& formula, const Position& at, Cells& cells,
                              bool* usedPosition = nullptr);

// A number as a formula turns it into text ("0.333333333333333", "1E+20").
std::string numberText(double value);

} // namespace tablora::sheet::formula
