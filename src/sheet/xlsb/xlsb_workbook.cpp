// workbook.bin: the sheet list (BrtBundleSh), the first book view's active tab (BrtBookView) and
// the date system (BrtWbProp).
#include "sheet/xlsb/xlsb_parts.h"

namespace tablora::sheet::xlsb {

namespace {
constexpr std::size_t kMaxSheets = 100000;
}

WorkbookInfo readWorkbook(RecordStream& records) {
    WorkbookInfo info;
    bool sawView = false;
    Record r;
    while (records.next(r)) {
        Fields f(records, r);
        switch (r.type) {
        case record::kBundleSh: {
            if (info.sheets.size() >= kMaxSheets) break;
            SheetEntry sheet;
            sheet.state = f.u32();
            f.u32(); // the tab's id
            f.nullableWideString(sheet.relId);
            f.wideString(sheet.name);
            info.sheets.push_back(std::move(sheet));
            break;
        }
        case record::kBookView:
            if (sawView) break;
            sawView = true;
            f.skip(24); // the window's place and size, the tab ratio, the first tab shown
            info.activeTab = f.u32();
            break;
        case record::kWbProp: info.date1904 = f.u32() & 0x01; break;
        default: break;
        }
    }
    return info;
}

} // namespace tablora::sheet::xlsb
