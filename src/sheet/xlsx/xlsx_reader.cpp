// The Office Open XML workbook reader (.xlsx .xlsm .xltx .xltm): package relationships, the
// workbook part, theme, styles, shared strings and the active worksheet, streamed cell by cell
// into the sheet builder.
#include "sheet/formula/workbook_formulas.h"
#include "sheet/readers.h"
#include "sheet/sheet_builder.h"
#include "sheet/sheet_common.h"
#include "sheet/xlsx/xlsx_colors.h"
#include "sheet/xlsx/xlsx_package.h"
#include "sheet/xlsx/xlsx_parts.h"
#include "sheet/xlsx/xlsx_styles.h"

#include <algorithm>
#include <new>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tablora::sheet {

namespace xlsx {
namespace {

// Thrown when the package's workbook part turns out to be binary: the .xlsb reader reads it.
struct BinaryWorkbook {};

class XlsxWorkbook : public Workbook {
public:
    explicit XlsxWorkbook(const std::string& path)
        : package_(path) {
        workbookPart_ = mainDocumentPart(package_);
        if (workbookPart_.empty() || !package_.has(workbookPart_)) workbookPart_ = "xl/workbook.xml";
        if (isBinaryWorkbook(package_, workbookPart_)) throw BinaryWorkbook{};
        std::optional<WorkbookInfo> info = readWorkbook(package_, workbookPart_);
        if (!info) package_.fail("it is a ZIP archive without a workbook part");
        WorkbookInfo& wb = *info;
        date1904_ = wb.date1904;
        fullCalc_ = wb.fullCalcOnLoad;
        definedNames_ = std::move(wb.definedNames);

        links_ = workbookLinks(package_, workbookPart_);
        const WorkbookLinks& links = links_;
        sharedStringsPart_ = links.sharedStrings;
        stylesPart_ = links.styles;
        themePart_ = links.theme;
        if (wb.sheets.empty()) package_.fail("its workbook part lists no sheets");
        const std::uint32_t activeIndex = wb.activeTab < wb.sheets.size() ? wb.activeTab : 0;
        if (auto t = wb.printTitles.find(activeIndex); t != wb.printTitles.end())
            titleRows_ = printTitleRows(t->second);
        const SheetEntry& active = wb.sheets[activeIndex];
        sheetName_ = active.name;
        sheetPart_ = links.worksheetPart(package_, active.relId, sheetName_);
        activeIndex_ = activeIndex;
        sheets_ = std::move(wb.sheets);
    }

    std::string activeSheetName() const override { return sheetName_; }

    std::shared_ptr<const CopiedRange> copyActiveSheetUsedRange() override {
        return copyActiveSheet(package_, [this] { return copy(); });
    }

private:
    Package package_;
    std::string workbookPart_, sheetPart_, sharedStringsPart_, stylesPart_, themePart_, sheetName_;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> titleRows_; // the active sheet's print titles
    bool date1904_ = false, fullCalc_ = false;
    std::unordered_map<std::string, std::string> definedNames_;
    WorkbookLinks links_;
    std::vector<SheetEntry> sheets_;
    std::uint32_t activeIndex_ = 0;

    std::shared_ptr<const CopiedRange> copy() {
        Palette palette;
        if (!themePart_.empty()) readTheme(package_, themePart_, palette.theme);
        SheetBuilder builder(sheetName_, locale());
        builder.setDate1904(date1904_);
        if (titleRows_) builder.setPrintTitleRows(titleRows_->first, titleRows_->second);
        std::vector<std::uint32_t> formatOf;
        if (!stylesPart_.empty()) {
            StyleTables styles;
            if (readStyles(package_, stylesPart_, styles)) formatOf = buildFormats(styles, palette, builder);
        }
        SharedStrings sst;
        if (!sharedStringsPart_.empty()) readSharedStrings(package_, sharedStringsPart_, sst);
        // A compressed cell takes a few bytes; the guess only saves regrowing the cell store.
        builder.reserveCells(static_cast<std::size_t>(package_.storedSize(sheetPart_) / 4));
        formula::Context context;
        for (const SheetEntry& s : sheets_) context.sheets.push_back(s.name);
        context.sheet = activeIndex_;
        context.names = definedNames_;
        auto tables = std::make_shared<formula::Tables>();
        context.tables = tables;
        formula::WorkbookFormulas workbook(std::move(context),
                                           [&](std::uint32_t index, formula::SheetFormulas& into) {
                                               return readOtherSheet(index, into, sst);
                                           });
        formula::SheetFormulas& formulas = workbook.sheet();
        if (!readWorksheet(package_, sheetPart_, builder, sst, formatOf, date1904_, formulas,
                           SheetPass::Build, fullCalc_))
            package_.fail("its active sheet's part " + quotedInput(sheetPart_) + " is missing");
        std::vector<std::string> notes;
        if (formulas.hasCells()) readTables(package_, links_, sheets_, *tables);
        if (formulas.hasCells() || formulas.skipped() > 0) calculate(workbook, builder, sst, formatOf, notes);
        std::shared_ptr<CopiedRange> range = builder.finish();
        range->notes = std::move(notes);
        return range;
    }

    // Another sheet the formulas read: its values and its formulas to be calculated. False when it
    // cannot be read (a chart sheet, a missing part, a part past the package's limits).
    bool readOtherSheet(std::uint32_t index, formula::SheetFormulas& into, const SharedStrings& sst) {
        try {
            const std::string part =
                links_.worksheetPart(package_, sheets_[index].relId, sheets_[index].name);
            SheetBuilder scratch(sheets_[index].name);
            return readWorksheet(package_, part, scratch, sst, {}, date1904_, into, SheetPass::Referenced,
                                 fullCalc_);
        } catch (const Error&) {
            return false;
        }
    }

    // Formula cells to be calculated, worked out once the sheet is read (reading it again for the
    // values they read). One that cannot be worked out keeps its saved value, or stays blank and
    // the range notes how many did and why.
    void calculate(formula::WorkbookFormulas& workbook, SheetBuilder& builder, const SharedStrings& sst,
                   const std::vector<std::uint32_t>& formatOf, std::vector<std::string>& notes) {
        formula::SheetFormulas& formulas = workbook.sheet();
        bool known = true;
        if (formulas.readsCells()) {
            try {
                readWorksheet(package_, sheetPart_, builder, sst, formatOf, date1904_, formulas,
                              SheetPass::ValuesOnly, fullCalc_);
            } catch (const Error&) {
                known = false; // the second reading passes the package's limits
            }
        }
        std::uint64_t blank = formulas.skipped();
        // A long text many formulas give (copies of one cell) is kept once in the range, as the
        // shared strings are: each distinct one takes a number after the workbook's own.
        std::unordered_multimap<std::size_t, std::uint32_t> longTexts;
        std::vector<std::string> distinct;
        auto putText = [&](std::uint32_t r, std::uint32_t c, const std::string& text, std::uint32_t f) {
            if (text.size() < 256) return builder.textCell(r, c, text, f);
            const std::size_t hash = std::hash<std::string>()(text);
            auto [from, to] = longTexts.equal_range(hash);
            auto it = std::find_if(from, to, [&](const auto& e) { return distinct[e.second] == text; });
            if (it == to) {
                it = longTexts.emplace(hash, static_cast<std::uint32_t>(distinct.size()));
                distinct.push_back(text);
            }
            builder.sharedTextCell(r, c, static_cast<std::uint32_t>(sst.items.size()) + it->second, text, f);
        };
        formulas.evaluate(
            [&](std::uint32_t r, std::uint32_t c, std::uint64_t tag, const std::optional<formula::Value>& v) {
                const auto f = static_cast<std::uint32_t>(tag >> 1);
                using Kind = formula::Value::Kind;
                if (!known || !v) {
                    ++blank;
                    builder.textCell(r, c, "", f); // a formula cell counts in the used range
                } else if (v->kind == Kind::Number) {
                    builder.numberCell(r, c, v->number, f);
                } else if (v->kind == Kind::Boolean) {
                    builder.booleanCell(r, c, v->number != 0, f);
                } else if (v->kind == Kind::Error) {
                    builder.errorCell(r, c, v->text, f);
                } else {
                    putText(r, c, v->text, f);
                }
            });
        if (blank > 0)
            notes.push_back(std::to_string(blank) + (blank == 1 ? " formula" : " formulas") + " on " +
                            quotedInput(sheetName_) + " could not be calculated: " +
                            (known ? workbook.run().reasons() : "the sheet is too large to read twice"));
    }
};

} // namespace
} // namespace xlsx

std::unique_ptr<Workbook> openXlsx(const std::string& path) {
    try {
        return std::make_unique<xlsx::XlsxWorkbook>(path);
    } catch (const xlsx::BinaryWorkbook&) {
        return openXlsb(path);
    } catch (const std::bad_alloc&) {
        throw Error("'" + path + "' cannot be read: there is not enough memory to open it.");
    }
}

} // namespace tablora::sheet
