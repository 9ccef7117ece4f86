// The binary workbook reader (.xlsb): an Open XML package like .xlsx whose workbook, shared
// strings, styles and worksheets are record streams instead of XML. The parts are found through
// the package's relationships; the theme stays XML.
#include "sheet/readers.h"
#include "sheet/sheet_builder.h"
#include "sheet/sheet_common.h"
#include "sheet/xlsb/xlsb_parts.h"
#include "sheet/xlsx/xlsx_package.h"
#include "sheet/xlsx/xlsx_styles.h"

#include <new>

namespace tablora::sheet {

namespace xlsb {
namespace {

using xlsx::Package;

class XlsbWorkbook : public Workbook {
public:
    explicit XlsbWorkbook(const std::string& path)
        : package_(path) {
        workbookPart_ = xlsx::mainDocumentPart(package_);
        if (workbookPart_.empty() || !package_.has(workbookPart_)) workbookPart_ = "xl/workbook.bin";
        auto part = package_.open(workbookPart_);
        if (!part) package_.fail("it is a ZIP archive without a workbook part");
        RecordStream records(package_, std::move(part), workbookPart_);
        const WorkbookInfo wb = readWorkbook(records);
        date1904_ = wb.date1904;

        const xlsx::WorkbookLinks links = xlsx::workbookLinks(package_, workbookPart_);
        sharedStringsPart_ = links.sharedStrings;
        stylesPart_ = links.styles;
        themePart_ = links.theme;
        if (wb.sheets.empty()) package_.fail("its workbook part lists no sheets");
        const SheetEntry& active = wb.sheets[wb.activeTab < wb.sheets.size() ? wb.activeTab : 0];
        sheetName_ = active.name;
        sheetPart_ = links.worksheetPart(package_, active.relId, sheetName_);
    }

    std::string activeSheetName() const override { return sheetName_; }

    std::shared_ptr<const CopiedRange> copyActiveSheetUsedRange() override {
        return xlsx::copyActiveSheet(package_, [this] { return copy(); });
    }

private:
    Package package_;
    std::string workbookPart_, sheetPart_, sharedStringsPart_, stylesPart_, themePart_, sheetName_;
    bool date1904_ = false;

    std::shared_ptr<const CopiedRange> copy() {
        xlsx::Palette palette;
        if (!themePart_.empty()) xlsx::readTheme(package_, themePart_, palette.theme);
        SheetBuilder builder(sheetName_, locale());
        builder.setDate1904(date1904_);
        std::vector<std::uint32_t> formatOf;
        if (auto part = package_.open(stylesPart_)) {
            RecordStream records(package_, std::move(part), stylesPart_);
            xlsx::StyleTables styles;
            readStyles(records, styles);
            formatOf = xlsx::buildFormats(styles, palette, builder);
        }
        SharedStrings strings;
        if (auto part = package_.open(sharedStringsPart_)) {
            RecordStream records(package_, std::move(part), sharedStringsPart_);
            readSharedStrings(records, strings);
        }
        auto part = package_.open(sheetPart_, true);
        if (!part) package_.fail("its active sheet's part " + quotedInput(sheetPart_) + " is missing");
        // A compressed cell record takes a few bytes; the guess only saves regrowing the cell store.
        builder.reserveCells(static_cast<std::size_t>(package_.storedSize(sheetPart_) / 2));
        RecordStream records(package_, std::move(part), sheetPart_);
        readWorksheet(records, builder, strings, formatOf);
        return builder.finish();
    }
};

} // namespace
} // namespace xlsb

std::unique_ptr<Workbook> openXlsb(const std::string& path) {
    try {
        return std::make_unique<xlsb::XlsbWorkbook>(path);
    } catch (const std::bad_alloc&) {
        throw Error("'" + path + "' cannot be read: there is not enough memory to open it.");
    }
}

} // namespace tablora::sheet
