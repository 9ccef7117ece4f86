// The Office Open XML workbook reader (.xlsx .xlsm .xltx .xltm): package relationships, the
// workbook part, theme, styles, shared strings and the active worksheet, streamed cell by cell
// into the sheet builder.
#include "sheet/formula/sheet_formulas.h"
#include "sheet/readers.h"
#include "sheet/sheet_builder.h"
#include "sheet/sheet_common.h"
#include "sheet/xlsx/xlsx_colors.h"
#include "sheet/xlsx/xlsx_package.h"
#include "sheet/xlsx/xlsx_parts.h"
#include "sheet/xlsx/xlsx_styles.h"

#include <new>
#include <optional>
#include <unordered_set>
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
        definedNames_ = std::move(wb.definedNames);

        const WorkbookLinks links = workbookLinks(package_, workbookPart_);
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
    }

    std::string activeSheetName() const override { return sheetName_; }

    std::shared_ptr<const CopiedRange> copyActiveSheetUsedRange() override {
        return copyActiveSheet(package_, [this] { return copy(); });
    }

private:
    Package package_;
    std::string workbookPart_, sheetPart_, sharedStringsPart_, stylesPart_, themePart_, sheetName_;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> titleRows_; // the active sheet's print titles
    bool date1904_ = false;
    std::unordered_set<std::string> definedNames_;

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
        formula::SheetFormulas formulas({sheetName_, definedNames_});
        if (!readWorksheet(package_, sheetPart_, builder, sst, formatOf, date1904_, formulas, false))
            package_.fail("its active sheet's part " + quotedInput(sheetPart_) + " is missing");
        if (formulas.hasCells()) calculate(formulas, builder, sst, formatOf);
        return builder.finish();
    }

    // Formula cells saved without their values, worked out once the sheet is read (reading it
    // again for the values they read). One that cannot be worked out stays blank.
    void calculate(formula::SheetFormulas& formulas, SheetBuilder& builder, const SharedStrings& sst,
                   const std::vector<std::uint32_t>& formatOf) {
        bool known = true;
        if (formulas.readsCells()) {
            try {
                readWorksheet(package_, sheetPart_, builder, sst, formatOf, date1904_, formulas, true);
            } catch (const Error&) {
                known = false; // the second reading passes the package's limits
            }
        }
        formulas.evaluate(
            [&](std::uint32_t r, std::uint32_t c, std::uint64_t tag, const std::optional<formula::Value>& v) {
                const auto f = static_cast<std::uint32_t>(tag >> 1);
                using Kind = formula::Value::Kind;
                if (!known || !v) {
                    builder.blankCell(r, c, (tag & 1) ? 0 : f);
                } else if (v->kind == Kind::Number) {
                    builder.numberCell(r, c, v->number, f);
                } else if (v->kind == Kind::Boolean) {
                    builder.booleanCell(r, c, v->number != 0, f);
                } else if (v->kind == Kind::Error) {
                    builder.errorCell(r, c, v->text, f);
                } else {
                    builder.textCell(r, c, v->text, f);
                }
            });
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
