// The Office Open XML workbook reader (.xlsx .xlsm .xltx .xltm): package relationships, the
// workbook part, theme, styles, shared strings and the active worksheet, streamed cell by cell
// into the sheet builder.
#include "sheet/formula/sheet_formulas.h"
#include "sheet/numfmt.h"
#include "sheet/readers.h"
#include "sheet/sheet_builder.h"
#include "sheet/sheet_common.h"
#include "sheet/xlsx/xlsx_colors.h"
#include "sheet/xlsx/xlsx_package.h"
#include "sheet/xlsx/xlsx_styles.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tablora::sheet {

namespace xlsx {
namespace {

// An XML boolean as writers spell it: "1", "true", and the "on" some older writers use.
bool isTrue(const char* v) {
    if (!v) return false;
    std::string_view s(v);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    auto is = [&](std::string_view word) {
        return s.size() == word.size() && std::equal(s.begin(), s.end(), word.begin(), [](char a, char b) {
                   return (a >= 'A' && a <= 'Z' ? static_cast<char>(a + 32) : a) == b;
               });
    };
    return is("1") || is("true") || is("on");
}

template <class T> bool parseInt(std::string_view s, T& out) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '+')) s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

template <class T> T intOr(const char* v, T fallback) {
    T out{};
    return v && parseInt(std::string_view(v), out) ? out : fallback;
}

// Powers of ten a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Plain decimals of at most 15 digits ("123", "-0.25"), the bulk of any sheet: the digits and the power
// of ten are both exact, so one division rounds correctly.
bool parseSimpleDecimal(std::string_view s, double& out) {
    std::size_t i = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (negative) ++i;
    std::uint64_t digits = 0;
    int count = 0, fraction = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
            if (++count > 15) return false;
            if (point) ++fraction;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (count == 0) return false;
    const double v = static_cast<double>(digits) / kExactPowers[fraction];
    out = negative ? -v : v;
    return true;
}

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool parseDouble(std::string_view s, double& out) {
    if (parseSimpleDecimal(s, out)) return true;
    while (!s.empty() && isXmlSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isXmlSpace(s.back())) s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

double doubleOr(const char* v, double fallback) {
    double out = 0;
    return v && parseDouble(v, out) ? out : fallback;
}

// "B12" to 0-based row and column. False when malformed; row and column may lie beyond a sheet.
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

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool escapeAt(std::string_view s, std::size_t i, std::uint32_t& unit) {
    if (i + 7 > s.size() || s[i] != '_' || (s[i + 1] != 'x' && s[i + 1] != 'X') || s[i + 6] != '_')
        return false;
    unit = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
        const int h = hexValue(s[k]);
        if (h < 0) return false;
        unit = unit * 16 + static_cast<std::uint32_t>(h);
    }
    return true;
}

// Decodes the _xHHHH_ escapes that spreadsheet text uses for characters XML cannot carry, in place
// from `from` on (a decoded character is never longer than its escape).
void decodeEscapes(std::string& s, std::size_t from) {
    std::size_t i = s.find('_', from);
    if (i == std::string::npos || i + 7 > s.size()) return;
    const std::string_view in(s);
    std::size_t w = i;
    std::string utf8;
    while (i < in.size()) {
        std::uint32_t unit;
        if (in[i] != '_' || !escapeAt(in, i, unit)) {
            s[w++] = in[i++];
            continue;
        }
        utf8.clear();
        std::uint32_t low;
        if (unit >= 0xD800 && unit < 0xDC00 && escapeAt(in, i + 7, low) && low >= 0xDC00 && low < 0xE000) {
            appendUtf8(utf8, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            i += 14;
        } else {
            i += 7;
            if (unit == 0x0D) {
                // A carriage return is a line break: alone it becomes one, before a line feed it
                // goes, as XML itself treats line ends.
                std::uint32_t next;
                if (i < in.size() && in[i] == '\n') continue;
                if (escapeAt(in, i, next) && next == 0x0A) continue;
                unit = 0x0A;
            }
            appendUtf8(utf8, (unit >= 0xD800 && unit < 0xE000) ? 0xFFFD : unit);
        }
        for (char ch : utf8) s[w++] = ch;
    }
    s.resize(w);
}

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

// ---------------------------------------------------------------------------------------------
// The workbook part

struct SheetEntry {
    std::string name, relId;
};

// The rows of a print-titles formula ("Sheet1!$1:$2", "'My sheet'!$A:$B,'My sheet'!$1:$3"): the
// part that names whole rows, 0-based and inclusive. Column parts are passed over.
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

class WorkbookHandler : public XmlHandler {
public:
    std::vector<SheetEntry> sheets;
    std::unordered_set<std::string> definedNames; // in lower case
    std::uint32_t activeTab = 0;
    bool date1904 = false;
    // The print-titles formula of each sheet that has one, by the sheet's index.
    std::unordered_map<std::uint32_t, std::string> printTitles;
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
            definedNames.insert(std::move(n));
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
        }
    }
    void end(std::string_view) override {
        if (depth_ == 2) inSheets_ = inViews_ = inNames_ = false;
        --depth_;
        if (depth_ == 1) inDefinedNames_ = false;
        if (wantText_ && depth_ == 2) { // the end of a print-titles name
            wantText_ = false;
            if (printTitles.size() < 100000) printTitles.emplace(nameSheet_, nameText_);
        }
    }
    void text(const char* s, int length) override {
        // A print-titles formula is short; a longer text is not one.
        if (nameText_.size() < 4096) nameText_.append(s, static_cast<std::size_t>(length));
    }

private:
    static constexpr std::size_t kMaxDefinedNames = 100000;
    bool sawView_ = false, inSheets_ = false, inViews_ = false, inNames_ = false;
    int depth_ = 0;
    bool inDefinedNames_ = false;
    std::uint32_t nameSheet_ = 0;
    std::string nameText_;

    // A sheet's print titles: a defined name of that sheet whose text is gathered until its end.
    void printTitlesStart(const char** atts) {
        const char* n = attribute(atts, "name");
        const char* sheet = attribute(atts, "localSheetId");
        std::uint32_t index = 0;
        if (n && std::string_view(n) == "_xlnm.Print_Titles" && sheet &&
            parseInt(std::string_view(sheet), index)) {
            nameSheet_ = index;
            nameText_.clear();
            wantText_ = true;
        }
    }
};

// ---------------------------------------------------------------------------------------------
// Styles

ColorRef colorRef(const char** atts) {
    ColorRef c;
    c.tint = doubleOr(attribute(atts, "tint"), 0);
    if (isTrue(attribute(atts, "auto"))) {
        c.kind = ColorRef::Kind::Auto;
    } else if (const char* rgb = attribute(atts, "rgb")) {
        std::string_view v(rgb);
        if (v.size() == 8) v.remove_prefix(2); // ARGB
        std::uint32_t value = 0;
        if (v.size() == 6 && std::from_chars(v.data(), v.data() + 6, value, 16).ptr == v.data() + 6) {
            c.kind = ColorRef::Kind::Rgb;
            c.value = value;
        }
    } else if (const char* theme = attribute(atts, "theme")) {
        c.kind = ColorRef::Kind::Theme;
        c.value = intOr<std::uint32_t>(theme, 0xFFFF);
    } else if (const char* indexed = attribute(atts, "indexed")) {
        c.kind = ColorRef::Kind::Indexed;
        c.value = intOr<std::uint32_t>(indexed, 0xFFFF);
    }
    return c;
}

BorderStyle borderStyle(const char* v) {
    if (!v) return BorderStyle::None;
    static const std::pair<std::string_view, BorderStyle> kStyles[] = {
        {"thin", BorderStyle::Thin},
        {"medium", BorderStyle::Medium},
        {"dashed", BorderStyle::Dashed},
        {"dotted", BorderStyle::Dotted},
        {"thick", BorderStyle::Thick},
        {"double", BorderStyle::Double},
        {"hair", BorderStyle::Hair},
        {"mediumDashed", BorderStyle::MediumDashed},
        {"dashDot", BorderStyle::DashDot},
        {"mediumDashDot", BorderStyle::MediumDashDot},
        {"dashDotDot", BorderStyle::DashDotDot},
        {"mediumDashDotDot", BorderStyle::MediumDashDotDot},
        {"slantDashDot", BorderStyle::SlantDashDot},
    };
    for (const auto& [n, s] : kStyles)
        if (n == v) return s;
    return BorderStyle::None;
}

HAlign hAlign(const char* v) {
    if (!v) return HAlign::General;
    static const std::pair<std::string_view, HAlign> kAligns[] = {
        {"left", HAlign::Left},
        {"center", HAlign::Center},
        {"right", HAlign::Right},
        {"fill", HAlign::Fill},
        {"justify", HAlign::Justify},
        {"centerContinuous", HAlign::CenterContinuous},
        {"distributed", HAlign::Distributed},
    };
    for (const auto& [n, a] : kAligns)
        if (n == v) return a;
    return HAlign::General;
}

VAlign vAlign(const char* v) {
    if (!v) return VAlign::Bottom;
    static const std::pair<std::string_view, VAlign> kAligns[] = {
        {"top", VAlign::Top},
        {"center", VAlign::Center},
        {"justify", VAlign::Justify},
        {"distributed", VAlign::Distributed},
    };
    for (const auto& [n, a] : kAligns)
        if (n == v) return a;
    return VAlign::Bottom;
}

class StylesHandler : public XmlHandler, public StyleTables {
public:
    bool hasIndexedColors = false;

    void start(std::string_view name, const char** atts) override {
        ++depth_;
        if (section_ == Section::None) {
            if (depth_ != 2) return;
            if (name == "numFmts")
                section_ = Section::NumFmts;
            else if (name == "fonts")
                section_ = Section::Fonts;
            else if (name == "fills")
                section_ = Section::Fills;
            else if (name == "borders")
                section_ = Section::Borders;
            else if (name == "cellXfs")
                section_ = Section::CellXfs;
            else if (name == "colors")
                section_ = Section::Colors;
            else
                return;
            sectionDepth_ = depth_;
            return;
        }
        const int level = depth_ - sectionDepth_; // 1: an entry, 2: inside it
        switch (section_) {
        case Section::NumFmts:
            if (level == 1 && name == "numFmt" && numFmts.size() < kMaxStyleEntries) {
                const char* id = attribute(atts, "numFmtId");
                const char* code = attribute(atts, "formatCode");
                std::uint32_t n;
                if (id && code && parseInt(std::string_view(id), n)) numFmts[n] = code;
            }
            break;
        case Section::Fonts: fontElement(level, name, atts); break;
        case Section::Fills: fillElement(level, name, atts); break;
        case Section::Borders: borderElement(level, name, atts); break;
        case Section::CellXfs: xfElement(level, name, atts); break;
        case Section::Colors:
            if (name == "indexedColors") {
                hasIndexedColors = true;
            } else if (name == "rgbColor" && hasIndexedColors && indexedColors.size() < 64) {
                ColorRef c = colorRef(atts);
                indexedColors.push_back(c.kind == ColorRef::Kind::Rgb ? c.value : 0);
            }
            break;
        case Section::None: break;
        }
    }
    void end(std::string_view) override {
        if (section_ != Section::None && depth_ == sectionDepth_) section_ = Section::None;
        --depth_;
    }
    void text(const char*, int) override {}

private:
    enum class Section { None, NumFmts, Fonts, Fills, Borders, CellXfs, Colors } section_ = Section::None;
    int depth_ = 0, sectionDepth_ = 0;
    bool inEntry_ = false;
    RawBorderSide* side_ = nullptr;
    bool fgSeen_ = false;

    void fontElement(int level, std::string_view name, const char** atts) {
        if (level == 1) {
            inEntry_ = name == "font" && fonts.size() < kMaxStyleEntries;
            if (inEntry_) fonts.emplace_back();
            return;
        }
        if (level != 2 || !inEntry_) return;
        RawFont& f = fonts.back();
        const char* val = attribute(atts, "val");
        const bool on = !val || isTrue(val);
        if (name == "b")
            f.font.bold = on;
        else if (name == "i")
            f.font.italic = on;
        else if (name == "strike")
            f.font.strike = on;
        else if (name == "sz")
            f.font.sizePt = std::clamp(doubleOr(val, 11), 1.0, 409.0);
        else if (name == "name" && val)
            f.font.name = val;
        else if (name == "color")
            f.color = colorRef(atts);
        else if (name == "u") {
            std::string_view u = val ? val : "single";
            f.font.underline = u == "single"             ? Underline::Single
                               : u == "double"           ? Underline::Double
                               : u == "singleAccounting" ? Underline::SingleAccounting
                               : u == "doubleAccounting" ? Underline::DoubleAccounting
                                                         : Underline::None;
        }
    }

    void fillElement(int level, std::string_view name, const char** atts) {
        if (level == 1) {
            inEntry_ = name == "fill" && fills.size() < kMaxStyleEntries;
            if (inEntry_) fills.emplace_back();
            fgSeen_ = false;
            return;
        }
        if (!inEntry_) return;
        RawFill& f = fills.back();
        if (level == 2 && name == "patternFill") {
            const char* type = attribute(atts, "patternType");
            f.solid = type && std::strcmp(type, "none") != 0 && std::strcmp(type, "gray125") != 0;
        } else if (level == 3 && name == "fgColor") {
            f.fg = colorRef(atts);
        } else if (level == 3 && name == "bgColor") {
            f.bg = colorRef(atts);
        } else if (level == 2 && name == "gradientFill") {
            f.solid = true;
        } else if (level == 4 && name == "color" && !fgSeen_) {
            f.fg = colorRef(atts); // a gradient's first stop
            fgSeen_ = true;
        }
    }

    void borderElement(int level, std::string_view name, const char** atts) {
        if (level == 1) {
            inEntry_ = name == "border" && borders.size() < kMaxStyleEntries;
            if (inEntry_) borders.emplace_back();
            side_ = nullptr;
            return;
        }
        if (!inEntry_) return;
        RawBorder& b = borders.back();
        if (level == 2) {
            side_ = name == "left" || name == "start"  ? &b.left
                    : name == "right" || name == "end" ? &b.right
                    : name == "top"                    ? &b.top
                    : name == "bottom"                 ? &b.bottom
                                                       : nullptr;
            if (side_) side_->style = borderStyle(attribute(atts, "style"));
        } else if (level == 3 && side_ && name == "color") {
            side_->color = colorRef(atts);
        }
    }

    void xfElement(int level, std::string_view name, const char** atts) {
        if (level == 1) {
            inEntry_ = name == "xf" && xfs.size() < kMaxStyleEntries;
            if (!inEntry_) return;
            RawXf x;
            x.numFmt = intOr<std::uint32_t>(attribute(atts, "numFmtId"), 0);
            x.font = intOr<std::uint32_t>(attribute(atts, "fontId"), 0);
            x.fill = intOr<std::uint32_t>(attribute(atts, "fillId"), 0);
            x.border = intOr<std::uint32_t>(attribute(atts, "borderId"), 0);
            xfs.push_back(x);
            return;
        }
        if (level == 2 && inEntry_ && name == "alignment") {
            RawXf& x = xfs.back();
            x.h = hAlign(attribute(atts, "horizontal"));
            x.v = vAlign(attribute(atts, "vertical"));
            x.wrap = isTrue(attribute(atts, "wrapText"));
            x.indent = static_cast<std::uint8_t>(
                std::min<std::uint32_t>(intOr<std::uint32_t>(attribute(atts, "indent"), 0), 250));
        }
    }
};

// ---------------------------------------------------------------------------------------------
// Shared strings: one pool, an offset and a length per string.

struct SharedStrings {
    bool read = false; // the workbook has a shared-strings part
    std::string pool;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> items;
    std::string_view at(std::size_t i) const {
        if (i >= items.size()) return {};
        return std::string_view(pool).substr(items[i].first, items[i].second);
    }
};

class SharedStringsHandler : public XmlHandler {
public:
    explicit SharedStringsHandler(SharedStrings& s)
        : s_(s) {}
    void start(std::string_view name, const char**) override {
        if (name == "si") {
            start_ = s_.pool.size();
            inItem_ = true;
        } else if (name == "rPh") {
            ++phonetic_;
        } else if (name == "t" && inItem_ && phonetic_ == 0) {
            wantText_ = true;
        }
    }
    void end(std::string_view name) override {
        if (name == "t") {
            wantText_ = false;
        } else if (name == "rPh") {
            if (phonetic_ > 0) --phonetic_;
        } else if (name == "si" && inItem_) {
            inItem_ = false;
            decodeEscapes(s_.pool, start_);
            if (s_.pool.size() > 0xFFFFFFFFu) throw Error("its shared strings hold more than 4 GB of text");
            s_.items.emplace_back(static_cast<std::uint32_t>(start_),
                                  static_cast<std::uint32_t>(s_.pool.size() - start_));
        }
    }
    void text(const char* t, int n) override { s_.pool.append(t, static_cast<std::size_t>(n)); }

private:
    SharedStrings& s_;
    std::size_t start_ = 0;
    bool inItem_ = false;
    int phonetic_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The worksheet, cell by cell.

class SheetHandler : public XmlHandler {
public:
    // Reading a sheet: cells go to the builder, formulas without a value to `formulas`. With
    // `valuesOnly`, reading it again for those formulas: only the values they read go to `formulas`.
    SheetHandler(SheetBuilder& b, const SharedStrings& sst, const std::vector<std::uint32_t>& formatOf,
                 bool date1904, const Package& package, formula::SheetFormulas& formulas, bool valuesOnly)
        : b_(b)
        , sst_(sst)
        , formatOf_(formatOf)
        , date1904_(date1904)
        , package_(package)
        , formulas_(formulas)
        , valuesOnly_(valuesOnly) {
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
            else if (name == "col" && !valuesOnly_)
                column(atts);
            else if (name == "rPh")
                ++phonetic_;
            return;
        default:
            if (name == "sheetData")
                inSheetData_ = true;
            else if (name == "mergeCell" && !valuesOnly_)
                mergeCell(atts);
            else if (name == "sheetFormatPr" && !valuesOnly_)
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
    const bool valuesOnly_;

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
        if ((height >= 0 || hidden) && !valuesOnly_)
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
        if (valuesOnly_) return noValue;
        std::optional<std::uint32_t> text;
        if (!formula_.empty() && (noValue || sharedFormula_)) {
            text = formulas_.addText(formula_, r, c);
            if (text && sharedFormula_) sharedTexts_[sharedIndex_] = *text;
        } else if (sharedFormula_) {
            if (auto it = sharedTexts_.find(sharedIndex_); it != sharedTexts_.end()) text = it->second;
        }
        if (!noValue) return false;
        if (!text || !formulas_.addCell(r, c, *text, (std::uint64_t{f} << 1) | (defaultFormat_ ? 1 : 0)))
            return false; // blank, as a cell whose formula is not worked out
        return true;
    }

    void endCell() {
        inCell_ = false;
        wantText_ = false;
        const std::uint32_t r = cellRow_, c = cellCol_, f = format_;
        if (deferFormula(r, c, f)) return;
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
        if (!valuesOnly_) b_.blankCell(r, c, defaultFormat_ ? 0 : f);
    }

    // A cell's value: to the builder, or, when reading values only, to the formulas that read it.
    void putNumber(std::uint32_t r, std::uint32_t c, double v, std::uint32_t f) {
        if (!valuesOnly_)
            b_.numberCell(r, c, v, f);
        else if (formulas_.wanted(r, c))
            formulas_.addValue(r, c, formula::Value::fromNumber(v));
    }
    void putText(std::uint32_t r, std::uint32_t c, std::string_view v, std::uint32_t f) {
        if (!valuesOnly_)
            b_.textCell(r, c, v, f);
        else if (formulas_.wanted(r, c))
            formulas_.addValue(r, c, formula::Value::fromText(std::string(v)));
    }
    void putSharedText(std::uint32_t r, std::uint32_t c, std::uint32_t index, std::uint32_t f) {
        if (!valuesOnly_)
            b_.sharedTextCell(r, c, index, sst_.at(index), f);
        else
            putText(r, c, sst_.at(index), f);
    }
    void putBoolean(std::uint32_t r, std::uint32_t c, bool v, std::uint32_t f) {
        if (!valuesOnly_)
            b_.booleanCell(r, c, v, f);
        else if (formulas_.wanted(r, c))
            formulas_.addValue(r, c, formula::Value::fromBoolean(v));
    }
    void putError(std::uint32_t r, std::uint32_t c, std::string_view v, std::uint32_t f) {
        if (!valuesOnly_)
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

// ---------------------------------------------------------------------------------------------

// Thrown when the package's workbook part turns out to be binary: the .xlsb reader reads it.
struct BinaryWorkbook {};

class XlsxWorkbook : public Workbook {
public:
    explicit XlsxWorkbook(const std::string& path)
        : package_(path) {
        workbookPart_ = mainDocumentPart(package_);
        if (workbookPart_.empty() || !package_.has(workbookPart_)) workbookPart_ = "xl/workbook.xml";
        if (isBinaryWorkbook(package_, workbookPart_)) throw BinaryWorkbook{};
        WorkbookHandler wb;
        if (!package_.read(workbookPart_, wb)) package_.fail("it is a ZIP archive without a workbook part");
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
        SheetBuilder builder(sheetName_);
        builder.setDate1904(date1904_);
        if (titleRows_) builder.setPrintTitleRows(titleRows_->first, titleRows_->second);
        std::vector<std::uint32_t> formatOf;
        if (!stylesPart_.empty()) {
            StylesHandler styles;
            if (package_.read(stylesPart_, styles)) formatOf = buildFormats(styles, palette, builder);
        }
        SharedStrings sst;
        if (!sharedStringsPart_.empty()) {
            SharedStringsHandler handler(sst);
            sst.read = package_.read(sharedStringsPart_, handler);
        }
        // A compressed cell takes a few bytes; the guess only saves regrowing the cell store.
        builder.reserveCells(static_cast<std::size_t>(package_.storedSize(sheetPart_) / 4));
        formula::SheetFormulas formulas({sheetName_, definedNames_});
        SheetHandler sheet(builder, sst, formatOf, date1904_, package_, formulas, false);
        if (!package_.read(sheetPart_, sheet, true))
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
                SheetHandler values(builder, sst, formatOf, date1904_, package_, formulas, true);
                package_.read(sheetPart_, values, true);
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
