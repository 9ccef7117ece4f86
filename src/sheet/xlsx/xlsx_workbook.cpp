// workbook.xml: the sheet list, the first book view's active tab, the date system, and the defined
// names (their names, and the text of each sheet's print titles).
#include "sheet/formula/formula.h"
#include "sheet/sheet_builder.h"
#include "sheet/xlsx/xlsx_package.h"
#include "sheet/xlsx/xlsx_parts.h"
#include "sheet/xlsx/xlsx_values.h"

#include <algorithm>

namespace tablora::sheet::xlsx {

namespace {

class WorkbookHandler : public XmlHandler, public WorkbookInfo {
public:
    void start(std::string_view name, const char** atts) override {
        // Only the workbook's own elements count: extensions repeat names such as workbookPr.
        ++depth_;
        if (name == "sheets" && depth_ == 2) inSheets_ = true;
        if (name == "definedNames" && depth_ == 2) inDefinedNames_ = true;
        if (inDefinedNames_ && depth_ == 3 && name == "definedName") printTitlesStart(atts);
        const bool child = depth_ == 2 || (inSheets_ && depth_ == 3) || (inViews_ && depth_ == 3);
        if (name == "bookViews" && depth_ == 2) inViews_ = true;
        if (name == "definedNames" && depth_ == 2) inNames_ = true;
        if (inNames_ && depth_ == 3 && name == "definedName" && definedNames.size() < kMaxDefinedNames) {
            std::string n = attribute(atts, "name") ? attribute(atts, "name") : "";
            for (char& c : n)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
            std::uint32_t sheet = 0;
            const char* local = attribute(atts, "localSheetId");
            if (local && parseInt(std::string_view(local), sheet)) n = std::to_string(sheet) + "!" + n;
            nameKey_ = std::move(n);
            nameText_.clear();
            wantText_ = true;
        }
        if (!child) return;
        if (name == "sheet") {
            if (sheets.size() >= 100000 || !inSheets_) return;
            const char* n = attribute(atts, "name");
            const char* id = attribute(atts, "id");
            sheets.push_back({n ? n : "", id ? id : ""});
        } else if (name == "workbookView") {
            if (!sawView_) activeTab = intOr<std::uint32_t>(attribute(atts, "activeTab"), 0);
            sawView_ = true;
        } else if (name == "workbookPr" && depth_ == 2) {
            date1904 = isTrue(attribute(atts, "date1904"));
        } else if (name == "calcPr" && depth_ == 2) {
            fullCalcOnLoad = isTrue(attribute(atts, "fullCalcOnLoad"));
        }
    }
    void end(std::string_view) override {
        if (depth_ == 3 && wantText_) { // the end of a defined name
            wantText_ = false;
            if (!nameKey_.empty() && definedNames.size() < kMaxDefinedNames)
                definedNames[nameKey_] = nameText_;
            if (printTitles_ && printTitles.size() < 100000) printTitles.emplace(nameSheet_, nameText_);
            nameKey_.clear();
            printTitles_ = false;
        }
        if (depth_ == 2) inSheets_ = inViews_ = inNames_ = false;
        --depth_;
        if (depth_ == 1) inDefinedNames_ = false;
    }
    void text(const char* s, int length) override {
        // A defined name's formula is no longer than any formula; a longer text is not one.
        if (nameText_.size() <= formula::kMaxFormulaChars)
            nameText_.append(s, static_cast<std::size_t>(length));
    }

private:
    static constexpr std::size_t kMaxDefinedNames = 100000;
    bool sawView_ = false, inSheets_ = false, inViews_ = false, inNames_ = false;
    int depth_ = 0;
    bool inDefinedNames_ = false, printTitles_ = false;
    std::uint32_t nameSheet_ = 0;
    std::string nameText_, nameKey_; // the text of the defined name being read, and its key

    // A sheet's print titles: a defined name of that sheet whose text is gathered until its end.
    void printTitlesStart(const char** atts) {
        const char* n = attribute(atts, "name");
        const char* sheet = attribute(atts, "localSheetId");
        std::uint32_t index = 0;
        if (n && std::string_view(n) == "_xlnm.Print_Titles" && sheet &&
            parseInt(std::string_view(sheet), index)) {
            nameSheet_ = index;
            nameText_.clear();
            wantText_ = printTitles_ = true;
        }
    }
};

} // namespace

std::optional<WorkbookInfo> readWorkbook(Package& package, const std::string& part) {
    WorkbookHandler handler;
    if (!package.read(part, handler)) return std::nullopt;
    return std::move(static_cast<WorkbookInfo&>(handler));
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> printTitleRows(std::string_view formula) {
    std::size_t i = 0;
    while (i < formula.size()) {
        // One part: an optional sheet name (quoted, with doubled quotes inside), '!', a reference.
        std::size_t end = i;
        bool quoted = false;
        for (; end < formula.size(); ++end) {
            if (formula[end] == '\'')
                quoted = !quoted;
            else if (formula[end] == ',' && !quoted)
                break;
        }
        std::string_view part = formula.substr(i, end - i);
        i = end + 1;
        if (const auto bang = part.rfind('!'); bang != std::string_view::npos) part.remove_prefix(bang + 1);
        auto row = [&](std::string_view& s, std::uint32_t& out) {
            if (!s.empty() && s[0] == '$') s.remove_prefix(1);
            std::size_t n = 0;
            while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
            if (!parseInt(s.substr(0, n), out) || out == 0 || out > kMaxRows) return false;
            s.remove_prefix(n);
            --out;
            return true;
        };
        std::uint32_t first = 0, last = 0;
        if (!row(part, first) || part.empty() || part[0] != ':') continue;
        part.remove_prefix(1);
        if (!row(part, last) || !part.empty()) continue;
        return std::pair{std::min(first, last), std::max(first, last)};
    }
    return std::nullopt;
}

} // namespace tablora::sheet::xlsx
