#pragma once
// The formulas of a workbook's run: the copied sheet's, and those of the other sheets they read,
// each other sheet read by the reader when a formula first reads one of its cells (its values,
// and its formulas that are to be calculated), within the run's limits.
#include "sheet/formula/sheet_formulas.h"

#include <memory>
#include <unordered_map>

namespace tablora::sheet::formula {

class WorkbookFormulas final : private Cells {
public:
    // Reads sheet `index` into `into` (its formulas registered, every value given); false when it
    // cannot be read.
    using Loader = std::function<bool(std::uint32_t index, SheetFormulas& into)>;
    // `context` is the copied sheet's.
    WorkbookFormulas(Context context, Loader loader);
    ~WorkbookFormulas() override;

    // The copied sheet's formulas.
    SheetFormulas& sheet() { return main_; }
    const Run& run() const { return run_; }

private:
    Context context_;
    Loader loader_;
    Run run_;
    SheetFormulas main_;
    std::unordered_map<std::uint32_t, std::unique_ptr<SheetFormulas>> others_; // null: unreadable
    std::uint32_t loading_ = 0;

    SheetFormulas* other(std::uint32_t index);
    std::optional<Value> cell(std::uint32_t sheet, std::uint32_t row, std::uint32_t col) override;
    bool forEach(std::uint32_t sheet, const Area& area, const Visit& visit) override;
    bool step(std::uint64_t count = 1) override;
    const LookupIndex* lookupIndex(std::uint32_t sheet, const Area& area) override;
    bool isSubtotal(std::uint32_t sheet, std::uint32_t row, std::uint32_t col) override;
    std::optional<Reference> reference(std::uint32_t sheet, std::string_view text) override;
};

} // namespace tablora::sheet::formula
