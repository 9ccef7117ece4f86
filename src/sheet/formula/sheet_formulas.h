#pragma once
// The formulas of one sheet that came without a value, and the values they read, for a reader that
// streams its cells: it registers the formulas as it meets them, then (when they read any cell)
// gives the values of the cells that lie where they read, then has them worked out, each once and
// on demand when another reads it, with cycles and runaway work cut off.
#include "sheet/formula/formula.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tablora::sheet::formula {

class SheetFormulas final : private Cells {
public:
    explicit SheetFormulas(Context context);
    ~SheetFormulas() override;

    // A formula's text written at a cell (also a shared formula's, for its copies); its number, or
    // none when it is too long or the sheet's formulas already hold too much text.
    std::optional<std::uint32_t> addText(std::string_view text, std::uint32_t row, std::uint32_t col);
    // A cell whose value is formula `text` moved to where the cell stands. `tag` is the reader's own.
    // False when the sheet has too many such cells already.
    bool addCell(std::uint32_t row, std::uint32_t col, std::uint32_t text, std::uint64_t tag);
    bool hasCells() const { return !pending_.empty(); }

    // Once every formula is known: whether any of them reads a cell, so that the reader has to give
    // the values of the cells where they read.
    bool readsCells();
    bool wanted(std::uint32_t row, std::uint32_t col) const;
    // A cell's value read from the file (an empty one need not be given).
    void addValue(std::uint32_t row, std::uint32_t col, Value value);

    // Works every formula cell out: `result` gets each one (in no set order), with its value, or
    // none when it cannot be worked out.
    using Result = std::function<void(std::uint32_t row, std::uint32_t col, std::uint64_t tag,
                                      const std::optional<Value>& value)>;
    void evaluate(const Result& result);

private:
    enum class State : std::uint8_t { Waiting, Working, Done, Failed };
    struct Text {
        std::uint32_t offset, length;
        std::uint32_t row, col;
    };
    // A value, its text's or error's characters kept in the values' pool.
    struct Packed {
        double number = 0;
        std::uint32_t offset = 0, length = 0;
        Value::Kind kind = Value::Kind::Empty;
    };
    struct Pending {
        std::uint64_t key;
        std::uint64_t tag;
        std::uint32_t text;
        State state = State::Waiting;
        bool stacked = false; // waiting for the formulas it reads to be worked out first
        Packed value;         // once Done
    };
    // A value read from the file.
    struct Stored {
        std::uint64_t key;
        Packed value;
    };
    enum class Stop : std::uint8_t { None, Depth, Budget };

    Context context_;
    std::string pool_;
    std::vector<Text> texts_;
    std::vector<Pending> pending_;
    std::vector<Stored> values_;
    std::string valuePool_;
    std::vector<Area> areas_;
    bool sorted_ = false;
    bool full_ = false; // the values read hold more text than is kept
    std::uint64_t steps_ = 0;
    std::uint32_t cellDepth_ = 0, nodeDepth_ = 0;
    Stop stop_ = Stop::None;
    Pending* blocked_ = nullptr; // the formula the last one stopped at, too deep to work out then
    // The formulas parsed last (a shared formula's copies use one), by text number.
    struct Parsed {
        std::uint32_t text = 0xFFFFFFFFu;
        std::shared_ptr<const Formula> formula; // none: not worked out
    };
    std::array<Parsed, 16> parsed_;

    void sortCells();
    // Whether the formula's value is known, working it out if need be.
    bool resolve(Pending& p);
    // A text's formula, parsed once while it is among the last used; none when it cannot be.
    std::shared_ptr<const Formula> parsed(std::uint32_t text);
    void settle(Pending& p);
    bool pack(const Value& v, Packed& out);
    Value unpack(const Packed& p) const;
    std::optional<Value> cell(std::uint32_t row, std::uint32_t col) override;
    bool forEach(const Area& area, const std::function<bool(const Value&)>& visit) override;
    bool step(std::uint64_t count = 1) override;
};

} // namespace tablora::sheet::formula
