// The tables of a workbook's sheets, for the formulas that name them (Table1[Price]).
#include "sheet/formula/formula.h"
#include "sheet/sheet_builder.h"
#include "sheet/sheet_common.h"
#include "sheet/workbook.h"
#include "sheet/xlsx/xlsx_package.h"
#include "sheet/xlsx/xlsx_parts.h"
#include "sheet/xlsx/xlsx_values.h"

namespace tablora::sheet::xlsx {

namespace {

constexpr std::size_t kMaxSheets = 256, kMaxColumns = 16384;

class TableHandler : public XmlHandler {
public:
    std::string name;
    formula::Table table;
    bool valid = false;

    void start(std::string_view element, const char** atts) override {
        if (element == "table") {
            const char* n = attribute(atts, "displayName");
            if (!n) n = attribute(atts, "name");
            const char* ref = attribute(atts, "ref");
            if (!n || !ref) return;
            name = n;
            const std::string_view r(ref);
            const auto colon = r.find(':');
            std::uint32_t r1, c1, r2, c2;
            if (colon == std::string_view::npos || !parseAddress(r.substr(0, colon), r1, c1) ||
                !parseAddress(r.substr(colon + 1), r2, c2) || r2 < r1 || c2 < c1 || r2 >= kMaxRows ||
                c2 >= kMaxCols)
                return;
            table.area = {r1, c1, r2, c2};
            table.headerRows = intOr<std::uint32_t>(attribute(atts, "headerRowCount"), 1) ? 1 : 0;
            table.totalsRows = intOr<std::uint32_t>(attribute(atts, "totalsRowCount"), 0) ? 1 : 0;
            valid = true;
        } else if (element == "tableColumn" && valid && table.columns.size() < kMaxColumns) {
            const char* n = attribute(atts, "name");
            table.columns.emplace_back(n ? n : "");
        }
    }
    void end(std::string_view) override {}
    void text(const char*, int) override {}
};

} // namespace

void readTables(Package& package, const WorkbookLinks& links, const std::vector<SheetEntry>& sheets,
                formula::Tables& out) {
    for (std::size_t i = 0; i < sheets.size() && i < kMaxSheets; ++i) {
        try {
            std::string part;
            for (const Relationship& r : links.rels)
                if (r.id == sheets[i].relId && r.type.ends_with("/worksheet")) part = r.target;
            if (part.empty()) continue;
            for (const Relationship& r : relationshipsOf(package, part)) {
                if (!r.type.ends_with("/table")) continue;
                TableHandler handler;
                if (!package.read(r.target, handler) || !handler.valid) continue;
                const std::uint64_t width = handler.table.area.lastCol - handler.table.area.firstCol + 1;
                if (handler.table.columns.size() != width ||
                    handler.table.area.lastRow - handler.table.area.firstRow + 1 <
                        handler.table.headerRows + handler.table.totalsRows)
                    continue;
                handler.table.sheet = static_cast<std::uint32_t>(i);
                std::string key = handler.name;
                for (char& c : key)
                    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
                out.emplace(std::move(key), std::move(handler.table));
            }
        } catch (const Error&) {
            // a damaged table or relationship part names no table
        }
    }
}

} // namespace tablora::sheet::xlsx
