#pragma once
// The XML parts of a workbook (.xlsx), each read through its handler: the workbook part, the
// shared strings and a worksheet. The styles part and the theme are read in xlsx_styles.h.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tablora::sheet {
class SheetBuilder;
}

namespace tablora::sheet::formula {
class SheetFormulas;
struct Table;
using Tables = std::unordered_map<std::string, Table>;
} // namespace tablora::sheet::formula

namespace tablora::sheet::xlsx {

class Package;

// workbook.xml: the sheets in tab order, the workbook's defined names, the tab it opens on, its
// date system and the print titles of its sheets.
struct SheetEntry {
    std::string name, relId;
};
struct WorkbookInfo {
    std::vector<SheetEntry> sheets;
    // The defined names' formulas by name in lower case; a sheet's own as "<sheet index>!name".
    std::unordered_map<std::string, std::string> definedNames;
    bool fullCalcOnLoad = false; // every formula is to be calculated when the workbook opens
    std::uint32_t activeTab = 0;
    bool date1904 = false;
    // The print-titles formula of each sheet that has one, by the sheet's index.
    std::unordered_map<std::uint32_t, std::string> printTitles;
};
// Nothing when the package has no such part.
std::optional<WorkbookInfo> readWorkbook(Package& package, const std::string& part);

// The rows of a print-titles formula ("Sheet1!$1:$2", "'My sheet'!$A:$B,'My sheet'!$1:$3"): the
// part that names whole rows, 0-based and inclusive. Column parts are passed over.
std::optional<std::pair<std::uint32_t, std::uint32_t>> printTitleRows(std::string_view formula);

// sharedStrings.xml: one pool, an offset and a length per string; phonetic runs are left out.
struct SharedStrings {
    bool read = false; // the workbook has a shared-strings part
    std::string pool;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> items;
    std::string_view at(std::size_t i) const {
        if (i >= items.size()) return {};
        return std::string_view(pool).substr(items[i].first, items[i].second);
    }
};
void readSharedStrings(Package& package, const std::string& part, SharedStrings& out);

// "B12" to 0-based row and column. False when malformed; row and column may lie beyond a sheet.
bool parseAddress(std::string_view s, std::uint32_t& row, std::uint32_t& col);

// The tables of the sheets (xl/tables/*.xml, by the sheets' relationships), of the first 256
// sheets at most, for the formulas that name them. A table that cannot be read is left out.
struct WorkbookLinks;
void readTables(Package& package, const WorkbookLinks& links, const std::vector<SheetEntry>& sheets,
                formula::Tables& out);

// How a worksheet part is read.
enum class SheetPass : std::uint8_t {
    Build,      // cells go to the builder, formulas to be calculated to `formulas`
    ValuesOnly, // again for those formulas: only the values they read go to `formulas`
    Referenced, // another sheet the formulas read: its formulas and values go to `formulas`
};
// A worksheet part, cell by cell. Formulas without a value are to be calculated, and with
// `recalculate` all of them. `formatOf` maps the cells' style indices to the builder's formats.
// False when the package has no such part.
bool readWorksheet(Package& package, const std::string& part, SheetBuilder& builder,
                   const SharedStrings& strings, const std::vector<std::uint32_t>& formatOf, bool date1904,
                   formula::SheetFormulas& formulas, SheetPass pass, bool recalculate);

} // namespace tablora::sheet::xlsx
