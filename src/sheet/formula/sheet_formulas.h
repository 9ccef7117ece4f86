#pragma once
// The formulas of one sheet that are to be calculated, and the values they read, for a reader that
// streams its cells: it registers the formulas as it meets them (with the value saved with each,
// if any), then (when they read any cell) gives the values of the cells that lie where they read,
// then has them worked out, each once and on demand when another reads it, with cycles and
// runaway work cut off. References to other sheets go to the workbook's formulas
// (workbook_formulas.h), which reads those sheets when they are first needed.
#include "sheet/formula/formula.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace tablora::sheet::formula {

class SheetFormulas;

// A formula's text with its cell references relative to (row, col), the cell it is written at:
// the same for the copies of a formula written down a column or across a row; none when the text
// holds references whose moves this form does not follow (whole rows or columns, tables).
std::optional<std::string> relativeForm(std::string_view text, std::uint32_t row, std::uint32_t col);

// What the formulas of one workbook share while they are worked out: the work done, how deeply
// they wait for one another, and why some could not be worked out.
struct Run {
    enum class Stop : std::uint8_t { None, Depth, Budget };
    std::uint64_t steps = 0;
    std::uint32_t cellDepth = 0, nodeDepth = 0;
    Stop stop = Stop::None;
    // The formula the last one stopped at, too deep to work out then.
    SheetFormulas* blockedSheet = nullptr;
    void* blocked = nullptr;
    // Why formulas were left without a value.
    std::set<std::string> functions; // the spreadsheet's functions not worked out here
    bool cycle = false, budget = false, other = false;
    // The reasons in words: "WEBSERVICE, a circular reference".
    std::string reasons() const;
};

class SheetFormulas final : private Cells {
public:
    // `others` reads the cells of the workbook's other sheets (none: they cannot be read), `run`
    // is the workbook's (none: the sheet's own).
    explicit SheetFormulas(Context context, Cells* others = nullptr, Run* run = nullptr);
    ~SheetFormulas() override;

    // A formula's text written at a cell (also a shared formula's, for its copies); its number, or
    // none when it is too long or the sheet's formulas already hold too much text.
    std::optional<std::uint32_t> addText(std::string_view text, std::uint32_t row, std::uint32_t col);
    // A cell whose value is formula `text` moved to where the cell stands, with the value saved
    // with it if any. `tag` is the reader's own. False when the sheet has too many such cells.
    bool addCell(std::uint32_t row, std::uint32_t col, std::uint32_t text, std::uint64_t tag,
                 const Value* saved = nullptr);
    bool hasCells() const { return !pending_.empty(); }
    // A formula cell without a value that is not registered (too long, an array formula, a copy of
    // a shared formula that is not there): counted among those left without a value.
    void skip() {
        ++skipped_;
        run_.other = true;
    }
    std::uint64_t skipped() const { return skipped_; }

    // Once every formula is known: whether any of them reads a cell of this sheet, so that the
    // reader has to give the values of the cells where they read.
    bool readsCells();
    // Every cell's value is wanted (a sheet the workbook's formulas read).
    void wantAll();
    bool wanted(std::uint32_t row, std::uint32_t col) const;
    // Whether an area lies within one of those where values are wanted.
    bool covers(const Area& area) const;
    // A cell's value read from the file (an empty one need not be given).
    void addValue(std::uint32_t row, std::uint32_t col, Value value);

    // Works every formula cell out: `result` gets each one (in no set order), with its value (the
    // saved one where it cannot be worked out or calls a volatile function), or none.
    using Result = std::function<void(std::uint32_t row, std::uint32_t col, std::uint64_t tag,
                                      const std::optional<Value>& value)>;
    void evaluate(const Result& result);

    // The cells of this sheet, read by the other sheets' formulas.
    Cells& cells() { return *this; }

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
        bool hasSaved = false;
        Packed value; // once Done, or the saved value until then
    };
    // A value read from the file.
    struct Stored {
        std::uint64_t key;
        Packed value;
    };
    using Stop = Run::Stop;

    Context context_;
    Cells* others_;
    Run ownRun_;
    Run& run_;
    std::string pool_;
    std::vector<Text> texts_;
    std::vector<Pending> pending_;
    std::vector<Stored> values_;
    std::string valuePool_;
    std::vector<Area> areas_;
    // Long texts kept in the values' pool once, by hash: where each starts and its length.
    std::unordered_multimap<std::size_t, std::pair<std::uint32_t, std::uint32_t>> longTexts_;
    bool sorted_ = false;
    bool onlyWanted_ = false; // only the cells where values are wanted were given
    bool full_ = false;       // the values read hold more than is kept
    std::uint64_t skipped_ = 0;
    // The formulas parsed last (a shared formula's copies use one), by text number.
    struct Parsed {
        std::uint32_t text = 0xFFFFFFFFu;
        std::shared_ptr<const Formula> formula; // none: not worked out
    };
    // The last result worked out, when it did not depend on where the formula stands, with its
    // text and the moves it stands for (those its references do not follow do not count): the
    // next copy reading the same cells has it at once.
    struct Known {
        std::uint32_t text = 0xFFFFFFFFu;
        std::int64_t rows = 0, cols = 0;
        Packed result;
    };
    Known known_;
    // The texts by their form relative to where they stand: the same formula written down a
    // column (as writers that cannot share formulas write it) is kept once.
    std::unordered_map<std::string, std::uint32_t> byForm_;
    std::array<Parsed, 16> parsed_;
    // Lookup indexes built, by area.
    std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>,
             std::unique_ptr<LookupIndex>>
        indexes_;
    std::size_t indexed_ = 0;

    void sortCells();
    // Whether the formula's value is known, working it out if need be.
    bool resolve(Pending& p);
    // A text's formula, parsed once while it is among the last used; none when it cannot be.
    std::shared_ptr<const Formula> parsed(std::uint32_t text);
    void settle(Pending& p);
    bool pack(const Value& v, Packed& out);
    Value unpack(const Packed& p) const;
    std::optional<Value> cell(std::uint32_t sheet, std::uint32_t row, std::uint32_t col) override;
    bool forEach(std::uint32_t sheet, const Area& area, const Visit& visit) override;
    bool step(std::uint64_t count = 1) override;
    const LookupIndex* lookupIndex(std::uint32_t sheet, const Area& area) override;
    bool isSubtotal(std::uint32_t sheet, std::uint32_t row, std::uint32_t col) override;
    std::optional<Reference> reference(std::uint32_t sheet, std::string_view text) override;
};

} // namespace tablora::sheet::formula
