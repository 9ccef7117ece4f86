// A worksheet part: rows and their heights, column widths, the sheet's default sizes, every kind of
// cell with its value or its formula, and merged cells.
#include "sheet/formula/sheet_formulas.h"
#include "sheet/sheet_builder.h"
#include "sheet/sheet_common.h"
#include "sheet/xlsx/xlsx_package.h"
#include "sheet/xlsx/xlsx_parts.h"
#include "sheet/xlsx/xlsx_values.h"

#include <algorithm>
#include <unordered_map>

namespace tablora::sheet::xlsx {

bool parseAddress(std::string_view s, std::uint32_t& row, std::uint32_t& col) {
    std::size_t i = 0;
    std::uint64_t c = 0;
    if (i < s.size() && s[i] == '$') ++i;
    const std::size_t letters = i;
    while (i < s.size() && i - letters < 4) {
        char ch = s[i];
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
        if (ch < 'A' || ch > 'Z') break;
        c = c * 26 + static_cast<std::uint64_t>(ch - 'A' + 1);
        ++i;
    }
    if (i == letters) return false;
    if (i < s.size() && s[i] == '$') ++i;
    const std::size_t digits = i;
    std::uint64_t r = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - digits < 10)
        r = r * 10 + static_cast<std::uint64_t>(s[i++] - '0');
    if (i == digits || i != s.size() || r == 0) return false;
    row = static_cast<std::uint32_t>(std::min<std::uint64_t>(r - 1, 0xFFFFFFFEu));
    col = static_cast<std::uint32_t>(c - 1);
    return true;
}

namespace {

// An ISO 8601 date-time ("2024-03-01T12:30:00", a date, or "T12:30") to a serial date.
bool isoToSerial(std::string_view s, bool date1904, double& serial) {
    auto num = [&](std::size_t pos, std::size_t len, unsigned& out) {
        if (pos + len > s.size()) return false;
        out = 0;
        for (std::size_t i = pos; i < pos + len; ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            out = out * 10 + static_cast<unsigned>(s[i] - '0');
        }
        return true;
    };
    double days = 0;
    std::size_t pos = 0;
    bool hasDate = false;
    unsigned y, mo, d;
    if (num(0, 4, y) && s.size() >= 10 && s[4] == '-' && num(5, 2, mo) && s[7] == '-' && num(8, 2, d)) {
        if (mo < 1 || mo > 12 || d < 1 || d > 31) return false;
        const std::int64_t epoch = date1904 ? daysFromCivil(1904, 1, 1) : daysFromCivil(1899, 12, 30);
        std::int64_t serialDays = daysFromCivil(y, mo, d) - epoch;
        if (!date1904 && serialDays < 61) serialDays -= 1; // before the 1900 leap-year slot
        days = static_cast<double>(serialDays);
        pos = 10;
        hasDate = true;
    }
    if (pos < s.size() && (s[pos] == 'T' || s[pos] == ' ')) {
        unsigned h, mi, sec = 0;
        if (!num(pos + 1, 2, h) || pos + 3 >= s.size() || s[pos + 3] != ':' || !num(pos + 4, 2, mi))
            return false;
        double fraction = 0;
        pos += 6;
        if (pos < s.size() && s[pos] == ':') {
            if (!num(pos + 1, 2, sec)) return false;
            pos += 3;
            if (pos < s.size() && s[pos] == '.') {
                double scale = 0.1;
                for (++pos; pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; ++pos, scale /= 10)
                    fraction += (s[pos] - '0') * scale;
            }
        }
        if (h > 24 || mi > 59 || sec > 60) return false;
        days += (h * 3600.0 + mi * 60.0 + sec + fraction) / 86400.0;
        if (pos < s.size() && s[pos] == 'Z') ++pos;
    } else if (!hasDate) {
        return false;
    }
    serial = days;
    return pos == s.size();
}

void trimXmlSpace(std::string& s) {
    std::size_t end = s.size();
    while (end > 0 && isXmlSpace(s[end - 1])) --end;
    std::size_t start = 0;
    while (start < end && isXmlSpace(s[start])) ++start;
    s.erase(end);
    s.erase(0, start);
}

class SheetHandler : public XmlHandler {
public:
    // Reading a sheet: cells go to the builder, formulas without a value to `formulas`. With
    // `valuesOnly`, reading it again for those formulas: only the values they read go to `formulas`.
    SheetHandler(SheetBuilder& b, const SharedStrings& sst, const std::vector<std::uint32_t>& formatOf,
                 bool date1904, const Package& package, formula::SheetFormulas& formulas, SheetPass pass,
                 bool recalculate)
        : b_(b)
        , sst_(sst)
        , formatOf_(formatOf)
        , date1904_(date1904)
        , package_(package)
        , formulas_(formulas)
        , build_(pass == SheetPass::Build)
        , registers_(pass != SheetPass::ValuesOnly)
        , recalculate_(recalculate) {
        value_.reserve(256);
    }

    void start(std::string_view name, const char** atts) override {
        switch (name.size()) {
        case 1:
            if (name[0] == 'c' && inSheetData_)
                startCell(atts);
            else if (name[0] == 'v' && inCell_)
                collect(atts);
            else if (name[0] == 't' && inInline_ && phonetic_ == 0)
                wantText_ = true;
            else if (name[0] == 'f' && inCell_)
                startFormula(atts);
            return;
        case 2:
            if (name == "is" && inCell_) {
                inInline_ = true;
                value_.clear();
            }
            return;
        case 3:
            if (name == "row" && inSheetData_)
                startRow(atts);
            else if (name == "col" && build_)
                column(atts);
            else if (name == "rPh")
                ++phonetic_;
            return;
        default:
            if (name == "sheetData")
                inSheetData_ = true;
            else if (name == "mergeCell" && build_)
                mergeCell(atts);
            else if (name == "sheetFormatPr" && build_)
                formatPr(atts);
            return;
        }
    }

    void end(std::string_view name) override {
        switch (name.size()) {
        case 1:
            if (name[0] == 'c' && inCell_)
                endCell();
            else if (name[0] == 'v' || name[0] == 't' || name[0] == 'f')
                wantText_ = inFormula_ = false;
            return;
        case 2:
            if (name == "is") inInline_ = false;
            return;
        case 3:
            if (name == "rPh" && phonetic_ > 0) --phonetic_;
            return;
        default:
            if (name == "sheetData") inSheetData_ = false;
            return;
        }
    }

    void text(const char* t, int n) override {
        if (inFormula_) {
            if (formula_.size() + static_cast<std::size_t>(n) <= formula::kMaxFormulaChars)
                formula_.append(t, static_cast<std::size_t>(n));
            else
                formulaTooLong_ = true;
            return;
        }
        if (value_.size() + static_cast<std::size_t>(n) > kMaxCellText)
            package_.fail("its active sheet has a cell " + cellName(cellRow_, cellCol_) +
                          " holding more than 1 MB of text, more than a cell holds");
        value_.append(t, static_cast<std::size_t>(n));
    }

private:
    enum class Type : std::uint8_t { Number, Shared, String, Inline, Boolean, Error, Date };
    static constexpr std::size_t kMaxCellText = 1u << 20;

    SheetBuilder& b_;
    const SharedStrings& sst_;
    const std::vector<std::uint32_t>& formatOf_;
    bool date1904_;
    const Package& package_;

    formula::SheetFormulas& formulas_;
    const bool build_;       // cells go to the builder (else values to the formulas that read them)
    const bool registers_;   // formulas to be calculated go to `formulas_`
    const bool recalculate_; // every formula is calculated, its saved value standing in for it only
                             // where it cannot be

    bool inSheetData_ = false, inCell_ = false, inInline_ = false, hasFormula_ = false, hasValue_ = false;
    int phonetic_ = 0;
    std::int64_t row_ = -1, col_ = -1; // the running position
    std::uint32_t cellRow_ = 0, cellCol_ = 0, format_ = 0;
    bool defaultFormat_ = true;
    Type type_ = Type::Number;
    bool preserve_ = false; // the value keeps its leading and trailing white space
    std::string value_;
    // The cell's formula: its text, whether it is one the spreadsheet works out cell by cell
    // (a plain or shared one, not an array or data table), and a shared one's index.
    std::string formula_;
    bool inFormula_ = false, formulaTooLong_ = false, cellFormula_ = false, sharedFormula_ = false;
    std::uint32_t sharedIndex_ = 0;
    // The text of each shared formula, by index.
    std::unordered_map<std::uint32_t, std::uint32_t> sharedTexts_;

    void collect(const char** atts) {
        inFormula_ = false;
        value_.clear();
        wantText_ = true;
        hasValue_ = true;
        const char* space = attribute(atts, "space");
        preserve_ = space && std::string_view(space) == "preserve";
    }

    [[noreturn]] void beyond(std::uint64_t row, std::uint64_t col) const {
        if (row >= kMaxRows)
            package_.fail("its active sheet has a cell in row " + std::to_string(row + 1) +
                          ", beyond the last row of a sheet (1,048,576)");
        package_.fail("its active sheet has a cell in column " + std::to_string(col + 1) +
                      ", beyond the last column of a sheet (16,384, XFD)");
    }

    // The builder's format for a cell's style index; an unknown index is the default.
    std::uint32_t format(const char* s) {
        std::uint32_t i = 0;
        if (s && (!parseInt(std::string_view(s), i) || i >= formatOf_.size())) i = 0;
        defaultFormat_ = i == 0;
        return i < formatOf_.size() ? formatOf_[i] : 0;
    }

    void startRow(const char** atts) {
        const char* r = nullptr;
        const char* ht = nullptr;
        bool hidden = false;
        for (const char** a = atts; *a; a += 2) {
            const std::string_view n = localName(a[0]);
            if (n == "r")
                r = a[1];
            else if (n == "ht")
                ht = a[1];
            else if (n == "hidden")
                hidden = isTrue(a[1]);
        }
        if (r) {
            std::uint64_t n = 0;
            if (!parseInt(std::string_view(r), n) || n == 0)
                package_.fail("its active sheet has a row with a malformed number " + quotedInput(r));
            row_ = static_cast<std::int64_t>(n - 1);
        } else {
            ++row_;
        }
        if (row_ >= static_cast<std::int64_t>(kMaxRows)) beyond(static_cast<std::uint64_t>(row_), 0);
        col_ = -1;
        double height = -1;
        if (ht) height = doubleOr(ht, -1);
        if ((height >= 0 || hidden) && build_)
            b_.setRow(static_cast<std::uint32_t>(row_), height >= 0 ? height : -1, hidden);
    }

    void startCell(const char** atts) {
        const char* r = nullptr;
        const char* s = nullptr;
        const char* t = nullptr;
        for (const char** a = atts; *a; a += 2) {
            const char* n = a[0];
            if (n[0] != '\0' && n[1] == '\0') {
                if (n[0] == 'r')
                    r = a[1];
                else if (n[0] == 's')
                    s = a[1];
                else if (n[0] == 't')
                    t = a[1];
            }
        }
        if (r) {
            std::uint32_t row, col;
            if (!parseAddress(r, row, col))
                package_.fail("its active sheet has a cell with a malformed address " + quotedInput(r));
            if (row >= kMaxRows || col >= kMaxCols) beyond(row, col);
            row_ = row;
            col_ = col;
        } else {
            if (row_ < 0) row_ = 0;
            ++col_;
            if (col_ >= static_cast<std::int64_t>(kMaxCols))
                beyond(static_cast<std::uint64_t>(row_), static_cast<std::uint64_t>(col_));
        }
        cellRow_ = static_cast<std::uint32_t>(row_);
        cellCol_ = static_cast<std::uint32_t>(col_);
        format_ = format(s);
        type_ = Type::Number;
        if (t) {
            switch (t[0]) {
            case 's': type_ = t[1] == 't' ? Type::String : Type::Shared; break; // "str" / "s"
            case 'i': type_ = Type::Inline; break;
            case 'b': type_ = Type::Boolean; break;
            case 'e': type_ = Type::Error; break;
            case 'd': type_ = Type::Date; break;
            default: break;
            }
        }
        inCell_ = true;
        hasValue_ = false;
        hasFormula_ = false;
        inInline_ = false;
        inFormula_ = false;
        value_.clear();
    }

    void startFormula(const char** atts) {
        hasFormula_ = true;
        inFormula_ = true;
        wantText_ = true;
        formula_.clear();
        formulaTooLong_ = false;
        const char* t = attribute(atts, "t");
        const std::string_view type = t ? t : "normal";
        sharedFormula_ = type == "shared";
        cellFormula_ = type == "normal" || sharedFormula_;
        if (sharedFormula_ &&
            !parseInt(std::string_view(attribute(atts, "si") ? attribute(atts, "si") : ""), sharedIndex_))
            cellFormula_ = false;
    }

    // A formula cell without a value waits for its formula to be worked out; a shared formula's
    // text is kept for its copies. True when the cell waits.
    bool deferFormula(std::uint32_t r, std::uint32_t c, std::uint32_t f) {
        if (!hasFormula_ || !cellFormula_ || formulaTooLong_) return false;
        const bool noValue = !hasValue_ || (type_ == Type::Number && value_.empty());
        if (type_ == Type::Inline) return false;
        const bool calculated = noValue || recalculate_;
        if (!registers_) return calculated;
        std::optional<std::uint32_t> text;
        if (!formula_.empty() && (calculated || sharedFormula_)) {
            text = formulas_.addText(formula_, r, c);
            if (text && sharedFormula_) sharedTexts_[sharedIndex_] = *text;
        } else if (sharedFormula_) {
            if (auto it = sharedTexts_.find(sharedIndex_); it != sharedTexts_.end()) text = it->second;
        }
        if (!calculated) return false;
        const std::optional<formula::Value> saved = noValue ? std::nullopt : savedValue();
        if (!text || !formulas_.addCell(r, c, *text, (std::uint64_t{f} << 1) | (defaultFormat_ ? 1 : 0),
                                        saved ? &*saved : nullptr))
            return false; // as it was saved: blank, or its saved value
        return true;
    }

    // The value saved with a formula cell.
    std::optional<formula::Value> savedValue() {
        double v;
        std::size_t i;
        switch (type_) {
        case Type::Number:
            if (parseDouble(value_, v)) return formula::Value::fromNumber(v);
            return std::nullopt;
        case Type::Shared:
            if (parseInt(std::string_view(value_), i) && i < sst_.items.size())
                return formula::Value::fromText(std::string(sst_.at(i)));
            return std::nullopt;
        case Type::String: {
            std::string text = value_;
            if (!preserve_) trimXmlSpace(text);
            decodeEscapes(text, 0);
            return formula::Value::fromText(std::move(text));
        }
        case Type::Boolean:
            return formula::Value::fromBoolean(value_ == "1" || value_ == "true" || value_ == "TRUE");
        case Type::Error: return formula::Value::fromError(value_);
        default: return std::nullopt;
        }
    }

    void endCell() {
        inCell_ = false;
        wantText_ = false;
        const std::uint32_t r = cellRow_, c = cellCol_, f = format_;
        if (deferFormula(r, c, f)) return;
        if (hasFormula_ && (!hasValue_ || (type_ == Type::Number && value_.empty())) &&
            type_ != Type::Inline) {
            // A formula without a value that is not worked out: an empty cell of the used range.
            if (build_) {
                formulas_.skip();
                b_.textCell(r, c, "", f);
            }
            return;
        }
        if (type_ == Type::Inline) {
            decodeEscapes(value_, 0);
            putText(r, c, value_, f);
            return;
        }
        if (!hasValue_) {
            blank(r, c, f);
            return;
        }
        switch (type_) {
        case Type::Number: {
            double v;
            if (parseDouble(value_, v))
                putNumber(r, c, v, f);
            else if (value_.empty())
                blank(r, c, f);
            else
                putText(r, c, value_, f); // not a number: shown as it stands
            return;
        }
        case Type::Shared: {
            std::size_t i;
            if (parseInt(std::string_view(value_), i) && i < sst_.items.size())
                putSharedText(r, c, static_cast<std::uint32_t>(i), f);
            else if (value_.empty())
                blank(r, c, f);
            else
                badSharedString(r, c);
            return;
        }
        case Type::String:
        case Type::Inline: // handled above
            // A value's white space is the XML's, not the text's, unless the value says otherwise
            // (shared and inline strings keep theirs).
            if (!preserve_) trimXmlSpace(value_);
            decodeEscapes(value_, 0);
            putText(r, c, value_, f);
            return;
        case Type::Boolean: {
            if (value_ == "1" || value_ == "true" || value_ == "TRUE")
                putBoolean(r, c, true, f);
            else if (value_ == "0" || value_ == "false" || value_ == "FALSE")
                putBoolean(r, c, false, f);
            else
                putText(r, c, value_, f);
            return;
        }
        case Type::Error: putError(r, c, value_, f); return;
        case Type::Date: {
            double serial;
            if (isoToSerial(value_, date1904_, serial))
                putNumber(r, c, serial, f);
            else
                putText(r, c, value_, f);
            return;
        }
        }
    }

    [[noreturn]] void badSharedString(std::uint32_t r, std::uint32_t c) const {
        const std::string cell = "its active sheet's cell " + cellName(r, c);
        std::size_t i;
        if (!parseInt(std::string_view(value_), i))
            package_.fail(cell + " has a malformed shared-string number " + quotedInput(value_));
        if (!sst_.read)
            package_.fail(cell + " refers to shared string " + std::to_string(i) +
                          ", but the workbook has no shared strings");
        package_.fail(cell + " refers to shared string " + std::to_string(i) +
                      ", but the workbook holds only " + std::to_string(sst_.items.size()));
    }

    // A cell without a value counts for the used range only in a format other than the workbook's
    // default (style index 0).
    void blank(std::uint32_t r, std::uint32_t c, std::uint32_t f) {
        if (build_) b_.blankCell(r, c, defaultFormat_ ? 0 : f);
    }

    // A cell's value: to the builder, or, when reading values only, to the formulas that read it.
    void putNumber(std::uint32_t r, std::uint32_t c, double v, std::uint32_t f) {
        if (build_)
            b_.numberCell(r, c, v, f);
        else if (formulas_.wanted(r, c))
            formulas_.addValue(r, c, formula::Value::fromNumber(v));
    }
    void putText(std::uint32_t r, std::uint32_t c, std::string_view v, std::uint32_t f) {
        if (build_)
            b_.textCell(r, c, v, f);
        else if (formulas_.wanted(r, c))
            formulas_.addValue(r, c, formula::Value::fromText(std::string(v)));
    }
    void putSharedText(std::uint32_t r, std::uint32_t c, std::uint32_t index, std::uint32_t f) {
        if (build_)
            b_.sharedTextCell(r, c, index, sst_.at(index), f);
        else
            putText(r, c, sst_.at(index), f);
    }
    void putBoolean(std::uint32_t r, std::uint32_t c, bool v, std::uint32_t f) {
        if (build_)
            b_.booleanCell(r, c, v, f);
        else if (formulas_.wanted(r, c))
            formulas_.addValue(r, c, formula::Value::fromBoolean(v));
    }
    void putError(std::uint32_t r, std::uint32_t c, std::string_view v, std::uint32_t f) {
        if (build_)
            b_.errorCell(r, c, v, f);
        else if (formulas_.wanted(r, c))
            formulas_.addValue(r, c, formula::Value::fromError(v));
    }

    void column(const char** atts) {
        const std::uint32_t first = intOr<std::uint32_t>(attribute(atts, "min"), 0);
        const std::uint32_t last = intOr<std::uint32_t>(attribute(atts, "max"), first);
        if (first == 0 || last == 0) return;
        const char* width = attribute(atts, "width");
        const double pt = width ? columnWidthPt(256 * doubleOr(width, -1)) : defaultColumnPt_;
        b_.setColumns(first - 1, last - 1, pt, isTrue(attribute(atts, "hidden")));
    }

    void formatPr(const char** atts) {
        if (const char* w = attribute(atts, "defaultColWidth")) {
            const double chars = doubleOr(w, -1);
            if (chars >= 0) defaultColumnPt_ = columnWidthPt(256 * chars);
        } else if (const char* base = attribute(atts, "baseColWidth")) {
            defaultColumnPt_ = baseColumnWidthPt(std::clamp(doubleOr(base, 8), 0.0, 255.0));
        }
        b_.setDefaultColumnWidthPt(defaultColumnPt_);
        const double h = doubleOr(attribute(atts, "defaultRowHeight"), -1);
        if (h >= 0) b_.setDefaultRowHeightPt(h);
    }

    void mergeCell(const char** atts) {
        const char* ref = attribute(atts, "ref");
        if (!ref) return;
        std::string_view s(ref);
        const auto colon = s.find(':');
        std::uint32_t r1, c1, r2, c2;
        if (colon == std::string_view::npos || !parseAddress(s.substr(0, colon), r1, c1) ||
            !parseAddress(s.substr(colon + 1), r2, c2))
            return; // a merge we cannot read is no merge
        if (std::max(r1, r2) >= kMaxRows || std::max(c1, c2) >= kMaxCols)
            beyond(std::max(r1, r2), std::max(c1, c2));
        b_.merge({r1, c1, r2, c2});
    }

    double defaultColumnPt_ = 48.0;
};

} // namespace

bool readWorksheet(Package& package, const std::string& part, SheetBuilder& builder,
                   const SharedStrings& strings, const std::vector<std::uint32_t>& formatOf, bool date1904,
                   formula::SheetFormulas& formulas, SheetPass pass, bool recalculate) {
    SheetHandler handler(builder, strings, formatOf, date1904, package, formulas, pass, recalculate);
    return package.read(part, handler, true);
}

} // namespace tablora::sheet::xlsx
