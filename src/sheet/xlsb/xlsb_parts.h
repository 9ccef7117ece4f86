#pragma once
// The parts of a binary workbook (.xlsb), each read from its record stream: the workbook part,
// the shared strings, the styles and a worksheet.
#include "sheet/xlsb/xlsb_records.h"
#include "sheet/xlsx/xlsx_styles.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tablora::sheet {
class SheetBuilder;
}

namespace tablora::sheet::xlsb {

// workbook.bin: the sheets in tab order, the tab the workbook opens on and its date system.
struct SheetEntry {
    std::string name, relId;
    std::uint32_t state = 0; // 0 visible, 1 hidden, 2 very hidden
};
struct WorkbookInfo {
    std::vector<SheetEntry> sheets;
    std::uint32_t activeTab = 0;
    bool date1904 = false;
};
WorkbookInfo readWorkbook(RecordStream& records);

// sharedStrings.bin: the text of each string; rich-text and phonetic runs are left out.
struct SharedStrings {
    bool read = false; // the workbook has a shared-strings part
    std::string pool;
    std::vector<std::uint32_t> ends; // where each string ends in the pool
    std::size_t size() const { return ends.size(); }
    std::string_view at(std::size_t i) const {
        const std::uint32_t from = i == 0 ? 0 : ends[i - 1];
        return std::string_view(pool).substr(from, ends[i] - from);
    }
};
void readSharedStrings(RecordStream& records, SharedStrings& out);

// styles.bin: the same tables the XML styles part gives.
void readStyles(RecordStream& records, xlsx::StyleTables& out);

// A worksheet part, cell by cell into the builder. `formatOf` maps the cells' style indices to the
// builder's formats.
void readWorksheet(RecordStream& records, SheetBuilder& builder, const SharedStrings& strings,
                   const std::vector<std::uint32_t>& formatOf);

} // namespace tablora::sheet::xlsb
