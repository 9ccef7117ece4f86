#include "sheet/formula/workbook_formulas.h"

namespace tablora::sheet::formula {

namespace {
// Sheets read for the formulas of one run, at most.
constexpr std::size_t kMaxOtherSheets = 64;
} // namespace

WorkbookFormulas::WorkbookFormulas(Context context, Loader loader)
    : context_(context)
    , loader_(std::move(loader))
    , main_(std::move(context), this, &run_) {}

WorkbookFormulas::~WorkbookFormulas() = default;

SheetFormulas* WorkbookFormulas::other(std::uint32_t index) {
    if (index == context_.sheet) return nullptr; // the copied sheet keeps only what its formulas read
    if (auto it = others_.find(index); it != others_.end()) return it->second.get();
    if (index >= context_.sheets.size() || others_.size() >= kMaxOtherSheets || loading_ > 0) {
        run_.other = true;
        return nullptr;
    }
    Context c = context_;
    c.sheet = index;
    auto sheet = std::make_unique<SheetFormulas>(std::move(c), static_cast<Cells*>(this), &run_);
    sheet->wantAll();
    ++loading_;
    const bool read = loader_ && loader_(index, *sheet);
    --loading_;
    if (!read) {
        run_.other = true;
        sheet.reset();
    }
    return others_.emplace(index, std::move(sheet)).first->second.get();
}

std::optional<Value> WorkbookFormulas::cell(std::uint32_t sheet, std::uint32_t row, std::uint32_t col) {
    if (sheet == context_.sheet && main_.wanted(row, col)) return main_.cells().cell(sheet, row, col);
    SheetFormulas* s = other(sheet);
    if (!s) return std::nullopt;
    return s->cells().cell(sheet, row, col);
}

bool WorkbookFormulas::forEach(std::uint32_t sheet, const Area& area, const Visit& visit) {
    if (sheet == context_.sheet && main_.covers(area)) return main_.cells().forEach(sheet, area, visit);
    SheetFormulas* s = other(sheet);
    return s && s->cells().forEach(sheet, area, visit);
}

bool WorkbookFormulas::step(std::uint64_t count) {
    return main_.cells().step(count);
}

const Cells::LookupIndex* WorkbookFormulas::lookupIndex(std::uint32_t sheet, const Area& area) {
    if (sheet == context_.sheet) return main_.covers(area) ? main_.cells().lookupIndex(sheet, area) : nullptr;
    SheetFormulas* s = other(sheet);
    return s ? s->cells().lookupIndex(sheet, area) : nullptr;
}

std::optional<Cells::Reference> WorkbookFormulas::reference(std::uint32_t sheet, std::string_view text) {
    if (sheet == context_.sheet) return main_.cells().reference(sheet, text);
    SheetFormulas* s = other(sheet);
    return s ? s->cells().reference(sheet, text) : std::nullopt;
}

bool WorkbookFormulas::isSubtotal(std::uint32_t sheet, std::uint32_t row, std::uint32_t col) {
    if (sheet == context_.sheet) return main_.cells().isSubtotal(sheet, row, col);
    SheetFormulas* s = other(sheet);
    return s && s->cells().isSubtotal(sheet, row, col);
}

} // namespace tablora::sheet::formula
