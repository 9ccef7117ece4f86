#include "sheet/ods/ods_reader.h"

#include "sheet/readers.h"
#include "sheet/sheet_builder.h"
#include "sheet/sheet_common.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <expat.h>
#include <filesystem>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>
#include <zip.h>

namespace tablora::sheet {
namespace {

// ---------------------------------------------------------------------------------------------
// Names. Expat reports namespaced names as "uri|local"; each one we care about maps to an id.

#define ODS_NAMES(X)                                                                                         \
    X(OfficeAutomaticStyles, office, "automatic-styles")                                                     \
    X(OfficeStyles, office, "styles")                                                                        \
    X(OfficeFontFaceDecls, office, "font-face-decls")                                                        \
    X(OfficeSpreadsheet, office, "spreadsheet")                                                              \
    X(OfficeValueType, office, "value-type")                                                                 \
    X(OfficeValue, office, "value")                                                                          \
    X(OfficeDateValue, office, "date-value")                                                                 \
    X(OfficeTimeValue, office, "time-value")                                                                 \
    X(OfficeBooleanValue, office, "boolean-value")                                                           \
    X(OfficeStringValue, office, "string-value")                                                             \
    X(CalcextValueType, calcext, "value-type")                                                               \
    X(StyleFontFace, style, "font-face")                                                                     \
    X(StyleName, style, "name")                                                                              \
    X(StyleFamily, style, "family")                                                                          \
    X(StyleParentStyleName, style, "parent-style-name")                                                      \
    X(StyleDataStyleName, style, "data-style-name")                                                          \
    X(StyleStyle, style, "style")                                                                            \
    X(StyleDefaultStyle, style, "default-style")                                                             \
    X(StyleTableCellProperties, style, "table-cell-properties")                                              \
    X(StyleTableColumnProperties, style, "table-column-properties")                                          \
    X(StyleTableRowProperties, style, "table-row-properties")                                                \
    X(StyleTextProperties, style, "text-properties")                                                         \
    X(StyleParagraphProperties, style, "paragraph-properties")                                               \
    X(StyleMap, style, "map")                                                                                \
    X(StyleCondition, style, "condition")                                                                    \
    X(StyleApplyStyleName, style, "apply-style-name")                                                        \
    X(StyleVerticalAlign, style, "vertical-align")                                                           \
    X(StyleTextAlignSource, style, "text-align-source")                                                      \
    X(StyleFontNameAttr, style, "font-name")                                                                 \
    X(StyleTextUnderlineStyle, style, "text-underline-style")                                                \
    X(StyleTextUnderlineType, style, "text-underline-type")                                                  \
    X(StyleTextLineThroughStyle, style, "text-line-through-style")                                           \
    X(StyleColumnWidth, style, "column-width")                                                               \
    X(StyleRowHeight, style, "row-height")                                                                   \
    X(SvgFontFamily, svg, "font-family")                                                                     \
    X(FoBackgroundColor, fo, "background-color")                                                             \
    X(FoBorder, fo, "border")                                                                                \
    X(FoBorderLeft, fo, "border-left")                                                                       \
    X(FoBorderRight, fo, "border-right")                                                                     \
    X(FoBorderTop, fo, "border-top")                                                                         \
    X(FoBorderBottom, fo, "border-bottom")                                                                   \
    X(FoWrapOption, fo, "wrap-option")                                                                       \
    X(FoFontWeight, fo, "font-weight")                                                                       \
    X(FoFontStyle, fo, "font-style")                                                                         \
    X(FoFontFamily, fo, "font-family")                                                                       \
    X(FoFontSize, fo, "font-size")                                                                           \
    X(FoColor, fo, "color")                                                                                  \
    X(FoTextAlign, fo, "text-align")                                                                         \
    X(TableTable, table, "table")                                                                            \
    X(TableName, table, "name")                                                                              \
    X(TableStyleName, table, "style-name")                                                                   \
    X(TableDefaultCellStyleName, table, "default-cell-style-name")                                           \
    X(TableVisibility, table, "visibility")                                                                  \
    X(TableTableColumn, table, "table-column")                                                               \
    X(TableTableRow, table, "table-row")                                                                     \
    X(TableTableCell, table, "table-cell")                                                                   \
    X(TableCoveredTableCell, table, "covered-table-cell")                                                    \
    X(TableNumberColumnsRepeated, table, "number-columns-repeated")                                          \
    X(TableNumberRowsRepeated, table, "number-rows-repeated")                                                \
    X(TableNumberColumnsSpanned, table, "number-columns-spanned")                                            \
    X(TableNumberRowsSpanned, table, "number-rows-spanned")                                                  \
    X(TextP, text, "p")                                                                                      \
    X(TextH, text, "h")                                                                                      \
    X(TextSpan, text, "span")                                                                                \
    X(TextA, text, "a")                                                                                      \
    X(TextS, text, "s")                                                                                      \
    X(TextC, text, "c")                                                                                      \
    X(TextTab, text, "tab")                                                                                  \
    X(TextLineBreak, text, "line-break")                                                                     \
    X(NumberNumberStyle, number, "number-style")                                                             \
    X(NumberCurrencyStyle, number, "currency-style")                                                         \
    X(NumberPercentageStyle, number, "percentage-style")                                                     \
    X(NumberDateStyle, number, "date-style")                                                                 \
    X(NumberTimeStyle, number, "time-style")                                                                 \
    X(NumberBooleanStyle, number, "boolean-style")                                                           \
    X(NumberTextStyle, number, "text-style")                                                                 \
    X(NumberNumber, number, "number")                                                                        \
    X(NumberScientificNumber, number, "scientific-number")                                                   \
    X(NumberFraction, number, "fraction")                                                                    \
    X(NumberText, number, "text")                                                                            \
    X(NumberTextContent, number, "text-content")                                                             \
    X(NumberCurrencySymbol, number, "currency-symbol")                                                       \
    X(NumberDay, number, "day")                                                                              \
    X(NumberMonth, number, "month")                                                                          \
    X(NumberYear, number, "year")                                                                            \
    X(NumberDayOfWeek, number, "day-of-week")                                                                \
    X(NumberHours, number, "hours")                                                                          \
    X(NumberMinutes, number, "minutes")                                                                      \
    X(NumberSeconds, number, "seconds")                                                                      \
    X(NumberAmPm, number, "am-pm")                                                                           \
    X(NumberBoolean, number, "boolean")                                                                      \
    X(NumberDecimalPlaces, number, "decimal-places")                                                         \
    X(NumberMinDecimalPlaces, number, "min-decimal-places")                                                  \
    X(NumberMinIntegerDigits, number, "min-integer-digits")                                                  \
    X(NumberGrouping, number, "grouping")                                                                    \
    X(NumberMinExponentDigits, number, "min-exponent-digits")                                                \
    X(NumberMinNumeratorDigits, number, "min-numerator-digits")                                              \
    X(NumberMinDenominatorDigits, number, "min-denominator-digits")                                          \
    X(NumberDenominatorValue, number, "denominator-value")                                                   \
    X(NumberStyleAttr, number, "style")                                                                      \
    X(NumberTextual, number, "textual")                                                                      \
    X(NumberTruncateOnOverflow, number, "truncate-on-overflow")                                              \
    X(ConfigConfigItem, config, "config-item")                                                               \
    X(ConfigName, config, "name")

enum class N : std::uint16_t {
    Unknown,
#define ODS_ENUM(id, ns, local) id,
    ODS_NAMES(ODS_ENUM)
#undef ODS_ENUM
};

constexpr char kSep = '|';

const std::unordered_map<std::string_view, N>& nameTable() {
    static const std::vector<std::string> names = [] {
        const std::map<std::string_view, std::string_view> uri = {
            {"office", "urn:oasis:names:tc:opendocument:xmlns:office:1.0"},
            {"style", "urn:oasis:names:tc:opendocument:xmlns:style:1.0"},
            {"text", "urn:oasis:names:tc:opendocument:xmlns:text:1.0"},
            {"table", "urn:oasis:names:tc:opendocument:xmlns:table:1.0"},
            {"fo", "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"},
            {"number", "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"},
            {"svg", "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"},
            {"config", "urn:oasis:names:tc:opendocument:xmlns:config:1.0"},
            {"calcext", "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0"},
        };
        std::vector<std::string> v;
#define ODS_ENTRY(id, ns, local) v.push_back(std::string(uri.at(#ns)) + kSep + local);
        ODS_NAMES(ODS_ENTRY)
#undef ODS_ENTRY
        return v;
    }();
    static const std::unordered_map<std::string_view, N> table = [] {
        std::unordered_map<std::string_view, N> t;
        for (std::size_t i = 0; i < names.size(); ++i) t.emplace(names[i], static_cast<N>(i + 1));
        return t;
    }();
    return table;
}

N lookup(const char* name) {
    const auto& t = nameTable();
    auto it = t.find(std::string_view(name));
    return it == t.end() ? N::Unknown : it->second;
}

// An element's attributes, each name looked up once.
class Attrs {
public:
    explicit Attrs(const XML_Char** list)
        : atts(list) {
        for (const XML_Char** a = list; *a && count_ < kMax; a += 2) {
            N id = lookup(a[0]);
            if (id != N::Unknown) known_[count_++] = {id, a[1]};
        }
    }
    const char* get(N id) const {
        for (std::size_t i = 0; i < count_; ++i)
            if (known_[i].first == id) return known_[i].second;
        return nullptr;
    }
    std::string_view view(N id) const {
        const char* v = get(id);
        return v ? std::string_view(v) : std::string_view();
    }
    N idAt(const XML_Char** a) const {
        for (std::size_t i = 0; i < count_; ++i)
            if (known_[i].second == a[1]) return known_[i].first;
        return N::Unknown;
    }
    const XML_Char** atts;

private:
    static constexpr std::size_t kMax = 64;
    std::array<std::pair<N, const char*>, kMax> known_;
    std::size_t count_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Small value parsers.

std::optional<double> parseDouble(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '+')) s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::uint64_t parseCount(std::string_view s, std::uint64_t fallback = 1) {
    std::uint64_t v = 0;
    bool any = false;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return fallback;
        any = true;
        v = std::min<std::uint64_t>(v * 10 + std::uint64_t(ch - '0'), 1ull << 40);
    }
    return any && v > 0 ? v : fallback;
}

int parseSmallInt(const char* s, int fallback) {
    if (!s) return fallback;
    std::uint64_t v = parseCount(s, std::uint64_t(-1));
    return v == std::uint64_t(-1) ? (std::string_view(s) == "0" ? 0 : fallback)
                                  : int(std::min<std::uint64_t>(v, 30));
}

// A length ("0.889in", "2.5cm", "10pt") in points.
std::optional<double> parseLength(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.' || s[i] == '-' || s[i] == '+')) ++i;
    auto v = parseDouble(s.substr(0, i));
    if (!v) return std::nullopt;
    std::string_view unit = s.substr(i);
    double k;
    if (unit == "pt")
        k = 1;
    else if (unit == "in")
        k = 72;
    else if (unit == "cm")
        k = 72 / 2.54;
    else if (unit == "mm")
        k = 72 / 25.4;
    else if (unit == "pc")
        k = 12;
    else if (unit == "px")
        k = 0.75;
    else
        return std::nullopt;
    double pt = *v * k;
    if (!(pt >= 0 && pt < 1e6)) return std::nullopt;
    return pt;
}

std::optional<Rgb> parseColor(std::string_view s) {
    if (s.size() != 7 || s[0] != '#') return std::nullopt;
    Rgb v = 0;
    for (char ch : s.substr(1)) {
        int d;
        if (ch >= '0' && ch <= '9')
            d = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            d = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            d = ch - 'A' + 10;
        else
            return std::nullopt;
        v = (v << 4) | Rgb(d);
    }
    return v;
}

// "0.06pt solid #000000"
Border parseBorder(std::string_view s) {
    Border b;
    std::optional<double> width;
    std::string_view style = "solid";
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ') ++i;
        std::size_t j = i;
        while (j < s.size() && s[j] != ' ') ++j;
        std::string_view tok = s.substr(i, j - i);
        i = j;
        if (tok.empty()) continue;
        if (tok[0] == '#')
            b.color = parseColor(tok);
        else if ((tok[0] >= '0' && tok[0] <= '9') || tok[0] == '.')
            width = parseLength(tok);
        else if (tok == "thin")
            width = 0.75;
        else if (tok == "medium")
            width = 1.75;
        else if (tok == "thick")
            width = 2.5;
        else
            style = tok;
    }
    if (style == "none" || style == "hidden" || (width && *width <= 0)) return Border{};
    double w = width.value_or(0.75);
    bool thick = w >= 2.25, medium = !thick && w >= 1.25;
    if (style == "double")
        b.style = BorderStyle::Double;
    else if (style == "dotted")
        b.style = medium || thick ? BorderStyle::MediumDashed : BorderStyle::Dotted;
    else if (style == "dashed" || style == "fine-dashed" || style == "dash")
        b.style = medium || thick ? BorderStyle::MediumDashed : BorderStyle::Dashed;
    else if (style == "dash-dot")
        b.style = medium || thick ? BorderStyle::MediumDashDot : BorderStyle::DashDot;
    else if (style == "dash-dot-dot")
        b.style = medium || thick ? BorderStyle::MediumDashDotDot : BorderStyle::DashDotDot;
    else
        b.style = thick ? BorderStyle::Thick : medium ? BorderStyle::Medium : BorderStyle::Thin;
    return b;
}

// Rows and columns folded away or filtered out.
bool isHidden(std::string_view visibility) {
    return visibility == "collapse" || visibility == "filter";
}

std::string unquoteFamily(std::string_view s) {
    auto comma = s.find(',');
    if (comma != std::string_view::npos) s = s.substr(0, comma);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    if (s.size() >= 2 && (s.front() == '\'' || s.front() == '"') && s.back() == s.front())
        s = s.substr(1, s.size() - 2);
    return std::string(s.substr(0, 256));
}

// "2024-01-15" or "2024-01-15T13:45:00.5" as a serial day number (day 0 = 1899-12-30).
std::optional<double> parseDateValue(std::string_view s) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double sec = 0;
    bool negative = !s.empty() && s[0] == '-';
    if (negative) s.remove_prefix(1);
    auto num = [&](std::size_t& pos, std::size_t maxDigits, int& out) {
        std::size_t start = pos;
        out = 0;
        while (pos < s.size() && pos - start < maxDigits && s[pos] >= '0' && s[pos] <= '9')
            out = out * 10 + (s[pos++] - '0');
        return pos > start;
    };
    std::size_t p = 0;
    if (!num(p, 6, y) || p >= s.size() || s[p++] != '-' || !num(p, 2, mo) || p >= s.size() || s[p++] != '-' ||
        !num(p, 2, d))
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31) return std::nullopt;
    if (p < s.size() && s[p] == 'T') {
        ++p;
        if (!num(p, 2, h) || p >= s.size() || s[p++] != ':' || !num(p, 2, mi)) return std::nullopt;
        if (p < s.size() && s[p] == ':') {
            ++p;
            std::size_t start = p;
            while (p < s.size() && ((s[p] >= '0' && s[p] <= '9') || s[p] == '.')) ++p;
            auto v = parseDouble(s.substr(start, p - start));
            if (!v) return std::nullopt;
            sec = *v;
        }
    }
    std::int64_t days =
        daysFromCivil(negative ? -y : y, unsigned(mo), unsigned(d)) - daysFromCivil(1899, 12, 30);
    return double(days) + (h * 3600.0 + mi * 60.0 + sec) / 86400.0;
}

// "PT13H45M00S", "P1DT2H", "-PT1H" as a fraction of days.
std::optional<double> parseDuration(std::string_view s) {
    bool negative = !s.empty() && s[0] == '-';
    if (negative) s.remove_prefix(1);
    if (s.empty() || s[0] != 'P') return std::nullopt;
    s.remove_prefix(1);
    double seconds = 0;
    bool time = false, any = false;
    while (!s.empty()) {
        if (s[0] == 'T') {
            time = true;
            s.remove_prefix(1);
            continue;
        }
        std::size_t i = 0;
        while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.')) ++i;
        if (i == 0 || i >= s.size()) return std::nullopt;
        auto v = parseDouble(s.substr(0, i));
        if (!v) return std::nullopt;
        char unit = s[i];
        s.remove_prefix(i + 1);
        any = true;
        if (unit == 'D' && !time)
            seconds += *v * 86400;
        else if (unit == 'H' && time)
            seconds += *v * 3600;
        else if (unit == 'M' && time)
            seconds += *v * 60;
        else if (unit == 'S' && time)
            seconds += *v;
        else
            return std::nullopt;
    }
    if (!any) return std::nullopt;
    double days = seconds / 86400.0;
    return negative ? -days : days;
}

// ---------------------------------------------------------------------------------------------
// Styles.

struct StyleProps {
    std::optional<std::string> fontName;
    std::optional<double> fontSize;
    std::optional<bool> bold, italic, strike, wrap;
    std::optional<Underline> underline;
    std::optional<std::optional<Rgb>> color, fill;
    std::optional<Border> left, right, top, bottom;
    std::optional<HAlign> hAlign;
    std::optional<VAlign> vAlign;
    std::optional<std::string> dataStyle;

    void over(const StyleProps& o) {
        auto take = [](auto& a, const auto& b) {
            if (b) a = b;
        };
        take(fontName, o.fontName);
        take(fontSize, o.fontSize);
        take(bold, o.bold);
        take(italic, o.italic);
        take(strike, o.strike);
        take(wrap, o.wrap);
        take(underline, o.underline);
        take(color, o.color);
        take(fill, o.fill);
        take(left, o.left);
        take(right, o.right);
        take(top, o.top);
        take(bottom, o.bottom);
        take(hAlign, o.hAlign);
        take(vAlign, o.vAlign);
        take(dataStyle, o.dataStyle);
    }
};

struct CellStyleDef {
    std::string parent;
    StyleProps props;
};

enum class DataKind { Number, Currency, Percentage, Date, Time, Boolean, Text };

struct DataStyleDef {
    DataKind kind = DataKind::Number;
    std::string code;                                      // this style's own section
    bool general = false;                                  // a plain number without fixed decimals
    std::string colorName;                                 // "[Red]" ...
    std::vector<std::pair<std::string, std::string>> maps; // condition, style name
};

// Literal text in a format code: the characters a code shows as they stand go bare, the rest quoted.
void appendLiteral(std::string& code, std::string_view text, bool percentBare) {
    std::string quoted;
    auto flush = [&] {
        if (!quoted.empty()) code += '"' + quoted + '"';
        quoted.clear();
    };
    for (char ch : text) {
        if (ch == '%' && percentBare) {
            flush();
            code += '%';
        } else if (ch == '"') {
            flush();
            code += "\\\"";
        } else if (ch == ' ' || ch == '-' || ch == '/' || ch == ':' || ch == '(' || ch == ')' || ch == ',' ||
                   ch == '.') {
            flush();
            code += ch;
        } else {
            quoted += ch;
        }
    }
    flush();
}

std::string colorNameFor(Rgb c) {
    switch (c) {
    case 0xFF0000: return "[Red]";
    case 0x0000FF: return "[Blue]";
    case 0x00FF00: return "[Green]";
    case 0x000000: return "[Black]";
    case 0xFFFFFF: return "[White]";
    case 0xFFFF00: return "[Yellow]";
    case 0xFF00FF: return "[Magenta]";
    case 0x00FFFF: return "[Cyan]";
    default: return "";
    }
}

// ---------------------------------------------------------------------------------------------
// Zip access with checked, counted, streamed reading.

class Archive {
public:
    Archive(zip_t* z, std::string what, const OdsLimits& limits)
        : z_(z)
        , what_(std::move(what))
        , limits_(limits) {}
    ~Archive() {
        if (z_) zip_discard(z_);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    [[noreturn]] void fail(const std::string& why) const { throw Error(what_ + " cannot be opened: " + why); }
    const std::string& what() const { return what_; }
    const OdsLimits& limits() const { return limits_; }

    std::optional<zip_uint64_t> find(const char* name) const {
        zip_int64_t i = zip_name_locate(z_, name, 0);
        if (i < 0) return std::nullopt;
        return static_cast<zip_uint64_t>(i);
    }

    // Streams a part to sink(data, size) -> bool (false: stop early). Throws on damage or size.
    template <typename Sink>
    void stream(zip_uint64_t index, const char* name, std::uint64_t cap, Sink&& sink) {
        zip_file_t* f = zip_fopen_index(z_, index, 0);
        if (!f) {
            int code = zip_error_code_zip(zip_get_error(z_));
            if (code == ZIP_ER_ENCRNOTSUPP || code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD)
                fail("it is password-protected.");
            fail(std::string("its part ") + name + " is damaged.");
        }
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> guard(f, &zip_fclose);
        std::vector<char> buffer(1 << 16);
        std::uint64_t partBytes = 0;
        bool wanted = true;
        while (true) {
            zip_int64_t n = zip_fread(f, buffer.data(), buffer.size());
            if (n < 0) {
                int code = zip_error_code_zip(zip_file_get_error(f));
                fail(std::string("its part ") + name +
                     (code == ZIP_ER_CRC ? " is damaged (checksum mismatch)." : " is damaged."));
            }
            if (n == 0) break;
            partBytes += std::uint64_t(n);
            total_ += std::uint64_t(n);
            if (partBytes > cap) fail(std::string("its part ") + name + " is larger than can be read.");
            if (total_ > limits_.maxTotalBytes) fail("it unpacks to more data than can be read.");
            // After the sink has what it needs, the rest is still read so the checksum is checked.
            if (wanted && !sink(buffer.data(), std::size_t(n))) wanted = false;
        }
    }

    std::string readSmall(const char* name, std::uint64_t cap) {
        std::string out;
        auto i = find(name);
        if (!i) return out;
        stream(*i, name, cap, [&](const char* d, std::size_t n) {
            out.append(d, n);
            return true;
        });
        return out;
    }

private:
    zip_t* z_;
    std::string what_;
    OdsLimits limits_;
    std::uint64_t total_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Expat driver. Handlers never let an exception cross expat: it is kept and rethrown afterwards.

class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual void start(N name, const Attrs& attrs) = 0;
    virtual void end(N name) = 0;
    virtual void text(const char*, int) {}
    bool done = false; // set to stop reading early
};

void parseXml(Archive& zip, const char* part, XmlHandler& handler) {
    auto index = zip.find(part);
    if (!index) return;
    XML_Parser p = XML_ParserCreateNS("UTF-8", kSep);
    if (!p) throw std::bad_alloc();
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> guard(p, &XML_ParserFree);
    struct Ctx {
        XML_Parser p;
        XmlHandler* h;
        std::exception_ptr error;
        bool doctype = false;
    } ctx{p, &handler, nullptr};
    XML_SetUserData(p, &ctx);
    XML_SetElementHandler(
        p,
        [](void* u, const XML_Char* name, const XML_Char** atts) {
            auto* c = static_cast<Ctx*>(u);
            try {
                c->h->start(lookup(name), Attrs(atts));
                if (c->h->done) XML_StopParser(c->p, XML_FALSE);
            } catch (...) {
                c->error = std::current_exception();
                XML_StopParser(c->p, XML_FALSE);
            }
        },
        [](void* u, const XML_Char* name) {
            auto* c = static_cast<Ctx*>(u);
            try {
                c->h->end(lookup(name));
                if (c->h->done) XML_StopParser(c->p, XML_FALSE);
            } catch (...) {
                c->error = std::current_exception();
                XML_StopParser(c->p, XML_FALSE);
            }
        });
    XML_SetCharacterDataHandler(p, [](void* u, const XML_Char* s, int len) {
        auto* c = static_cast<Ctx*>(u);
        try {
            c->h->text(s, len);
        } catch (...) {
            c->error = std::current_exception();
            XML_StopParser(c->p, XML_FALSE);
        }
    });
    XML_SetStartDoctypeDeclHandler(p, [](void* u, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        auto* c = static_cast<Ctx*>(u);
        c->doctype = true;
        XML_StopParser(c->p, XML_FALSE);
    });
    bool stopped = false;
    auto check = [&](XML_Status status) {
        if (ctx.error) std::rethrow_exception(ctx.error);
        if (ctx.doctype)
            zip.fail(std::string("its part ") + part + " declares a document type, which is refused.");
        if (handler.done) {
            stopped = true;
            return false;
        }
        if (status != XML_STATUS_OK)
            zip.fail(std::string("its part ") + part + " is not well-formed XML (" +
                     XML_ErrorString(XML_GetErrorCode(p)) + " at line " +
                     std::to_string(XML_GetCurrentLineNumber(p)) + ").");
        return true;
    };
    zip.stream(*index, part, zip.limits().maxPartBytes, [&](const char* data, std::size_t n) {
        return check(XML_Parse(p, data, static_cast<int>(n), XML_FALSE));
    });
    if (!stopped) check(XML_Parse(p, nullptr, 0, XML_TRUE));
}

// ---------------------------------------------------------------------------------------------
// The document: styles (styles.xml and content.xml), settings, and the chosen table.

class OdsDocument : public XmlHandler {
public:
    OdsDocument(Archive& zip, std::string target, bool pickFirst)
        : zip_(zip)
        , target_(std::move(target))
        , pickFirst_(pickFirst) {}

    std::unordered_map<std::string, std::string> fontFaces;
    std::unordered_map<std::string, CellStyleDef> cellStyles;
    std::unordered_map<std::string, double> columnWidths, rowHeights;
    std::unordered_map<std::string, DataStyleDef> dataStyles;
    StyleProps defaults;
    std::vector<std::string> tableNames;
    std::unique_ptr<SheetBuilder> builder;
    std::string chosenName;
    bool readingContent = false;

    void start(N name, const Attrs& a) override {
        if (skipDepth_ > 0) {
            ++skipDepth_;
            return;
        }
        if (inCell_) return cellStart(name, a);
        if (inTable_) return tableStart(name, a);
        if (dataStyle_) return dataStyleStart(name, a);
        if (styleDef_ || defaultStyle_ || inColumnStyle_ || inRowStyle_) return propsStart(name, a);
        switch (name) {
        case N::OfficeFontFaceDecls:
        case N::OfficeAutomaticStyles:
        case N::OfficeStyles: ++styleContainer_; break;
        case N::StyleFontFace:
            if (auto n = a.get(N::StyleName))
                if (auto f = a.get(N::SvgFontFamily)) fontFaces[n] = unquoteFamily(f);
            break;
        case N::StyleStyle:
        case N::StyleDefaultStyle: {
            if (!styleContainer_) break;
            std::string_view family = a.view(N::StyleFamily);
            const char* sname = a.get(N::StyleName);
            if (family == "table-cell") {
                if (name == N::StyleDefaultStyle) {
                    defaultStyle_ = true;
                    current_ = &defaults;
                } else if (sname) {
                    CellStyleDef& d = cellStyles[sname];
                    d = CellStyleDef{};
                    d.parent = a.view(N::StyleParentStyleName);
                    if (auto ds = a.get(N::StyleDataStyleName)) d.props.dataStyle = ds;
                    styleDef_ = true;
                    current_ = &d.props;
                }
            } else if (family == "table-column" && sname) {
                inColumnStyle_ = true;
                styleName_ = sname;
            } else if (family == "table-row" && sname) {
                inRowStyle_ = true;
                styleName_ = sname;
            }
            break;
        }
        case N::NumberNumberStyle:
        case N::NumberCurrencyStyle:
        case N::NumberPercentageStyle:
        case N::NumberDateStyle:
        case N::NumberTimeStyle:
        case N::NumberBooleanStyle:
        case N::NumberTextStyle:
            if (auto n = a.get(N::StyleName)) {
                dataStyle_ = &dataStyles[n];
                *dataStyle_ = DataStyleDef{};
                dataStyle_->kind = name == N::NumberCurrencyStyle     ? DataKind::Currency
                                   : name == N::NumberPercentageStyle ? DataKind::Percentage
                                   : name == N::NumberDateStyle       ? DataKind::Date
                                   : name == N::NumberTimeStyle       ? DataKind::Time
                                   : name == N::NumberBooleanStyle    ? DataKind::Boolean
                                   : name == N::NumberTextStyle       ? DataKind::Text
                                                                      : DataKind::Number;
                elapsedHours_ = a.view(N::NumberTruncateOnOverflow) == "false";
                dataDepth_ = 1;
            }
            break;
        case N::TableTable: tableBegin(a); break;
        default: break;
        }
    }

    void end(N name) override {
        if (skipDepth_ > 0) {
            --skipDepth_;
            return;
        }
        if (inCell_) return cellEnd(name);
        if (inTable_) return tableEnd(name);
        if (dataStyle_) return dataStyleEnd(name);
        if (styleDef_ || defaultStyle_ || inColumnStyle_ || inRowStyle_) {
            if (name == N::StyleStyle || name == N::StyleDefaultStyle) {
                styleDef_ = defaultStyle_ = inColumnStyle_ = inRowStyle_ = false;
                current_ = nullptr;
            }
            return;
        }
        if (name == N::OfficeFontFaceDecls || name == N::OfficeAutomaticStyles || name == N::OfficeStyles)
            styleContainer_ = std::max(0, styleContainer_ - 1);
    }

    void text(const char* s, int len) override {
        if (skipDepth_ > 0) return;
        if (inCell_ && paragraph_ > 0) return appendCellText(std::string_view(s, std::size_t(len)));
        if (dataStyle_ && captureText_) dataText_.append(s, std::size_t(std::min(len, 1024)));
    }

    // Finds the builder format for a style, a data style override and the number code.
    std::string numberCodeFor(const std::string& dataStyleName, int depth = 0) {
        auto it = dataStyles.find(dataStyleName);
        if (it == dataStyles.end() || depth > 4) return "General";
        const DataStyleDef& d = it->second;
        std::string own = d.general ? std::string("General") : d.code;
        if (own.empty()) own = "General";
        if (!d.colorName.empty()) own = d.colorName + own;
        std::string positive, negative;
        for (const auto& [cond, target] : d.maps) {
            std::string sub = target == dataStyleName ? "General" : numberCodeFor(target, depth + 1);
            if (sub.find(';') != std::string::npos) sub = sub.substr(0, sub.find(';'));
            if (cond == "value()>=0" || cond == "value()>0")
                positive = sub;
            else if (cond == "value()<0")
                negative = sub;
        }
        if (!positive.empty() && !negative.empty()) return positive + ";" + negative + ";" + own;
        if (!positive.empty()) return positive + ";" + own;
        return own;
    }

private:
    // --- style properties ---
    void propsStart(N name, const Attrs& a) {
        if (inColumnStyle_) {
            if (name == N::StyleTableColumnProperties)
                if (auto w = parseLength(a.view(N::StyleColumnWidth))) columnWidths[styleName_] = *w;
            return;
        }
        if (inRowStyle_) {
            if (name == N::StyleTableRowProperties)
                if (auto h = parseLength(a.view(N::StyleRowHeight))) rowHeights[styleName_] = *h;
            return;
        }
        StyleProps& p = *current_;
        for (const XML_Char** at = a.atts; *at; at += 2) {
            N attr = a.idAt(at);
            std::string_view v = at[1];
            switch (attr) {
            case N::FoBackgroundColor:
                if (name == N::StyleTableCellProperties) p.fill = parseColor(v);
                break;
            case N::FoBorder: {
                Border b = parseBorder(v);
                p.left = p.right = p.top = p.bottom = b;
                break;
            }
            case N::FoBorderLeft: p.left = parseBorder(v); break;
            case N::FoBorderRight: p.right = parseBorder(v); break;
            case N::FoBorderTop: p.top = parseBorder(v); break;
            case N::FoBorderBottom: p.bottom = parseBorder(v); break;
            case N::StyleVerticalAlign:
                if (v == "top")
                    p.vAlign = VAlign::Top;
                else if (v == "middle")
                    p.vAlign = VAlign::Center;
                else if (v == "bottom" || v == "automatic")
                    p.vAlign = VAlign::Bottom;
                break;
            case N::FoWrapOption: p.wrap = v == "wrap"; break;
            case N::StyleTextAlignSource:
                if (v == "value-type") p.hAlign = HAlign::General;
                break;
            case N::FoTextAlign:
                if (name == N::StyleParagraphProperties && a.view(N::StyleTextAlignSource) != "value-type") {
                    if (v == "start" || v == "left")
                        p.hAlign = HAlign::Left;
                    else if (v == "center")
                        p.hAlign = HAlign::Center;
                    else if (v == "end" || v == "right")
                        p.hAlign = HAlign::Right;
                    else if (v == "justify")
                        p.hAlign = HAlign::Justify;
                }
                break;
            case N::FoFontWeight:
                if (name == N::StyleTextProperties) {
                    auto w = parseDouble(v);
                    p.bold = v == "bold" || (w && *w >= 600);
                }
                break;
            case N::FoFontStyle:
                if (name == N::StyleTextProperties) p.italic = v == "italic" || v == "oblique";
                break;
            case N::StyleFontNameAttr:
                if (name == N::StyleTextProperties) {
                    auto it = fontFaces.find(std::string(v));
                    p.fontName = it != fontFaces.end() ? it->second : unquoteFamily(v);
                }
                break;
            case N::FoFontFamily:
                if (name == N::StyleTextProperties) p.fontName = unquoteFamily(v);
                break;
            case N::FoFontSize:
                if (name == N::StyleTextProperties)
                    if (auto s = parseLength(v); s && *s > 0 && *s <= 4096) p.fontSize = *s;
                break;
            case N::FoColor:
                if (name == N::StyleTextProperties) p.color = parseColor(v);
                break;
            case N::StyleTextUnderlineStyle:
                if (name == N::StyleTextProperties) {
                    if (v == "none")
                        p.underline = Underline::None;
                    else
                        p.underline = a.view(N::StyleTextUnderlineType) == "double" ? Underline::Double
                                                                                    : Underline::Single;
                }
                break;
            case N::StyleTextLineThroughStyle:
                if (name == N::StyleTextProperties) p.strike = v != "none";
                break;
            default: break;
            }
        }
    }

    // --- number data styles ---
    void dataStyleStart(N name, const Attrs& a) {
        ++dataDepth_;
        DataStyleDef& d = *dataStyle_;
        std::string& c = d.code;
        auto isLong = [&] { return a.view(N::NumberStyleAttr) == "long"; };
        switch (name) {
        case N::NumberNumber: {
            const char* dp = a.get(N::NumberDecimalPlaces);
            bool grouping = a.view(N::NumberGrouping) == "true";
            if (!dp && !grouping && d.kind == DataKind::Number && c.empty()) {
                d.general = true;
                break;
            }
            c += integerPart(parseSmallInt(a.get(N::NumberMinIntegerDigits), 1), grouping);
            int places = parseSmallInt(dp, 2);
            int minPlaces = parseSmallInt(a.get(N::NumberMinDecimalPlaces), places);
            if (places > 0)
                c += '.' + std::string(std::size_t(std::min(minPlaces, places)), '0') +
                     std::string(std::size_t(places - std::min(minPlaces, places)), '#');
            d.general = false;
            break;
        }
        case N::NumberScientificNumber: {
            c += integerPart(parseSmallInt(a.get(N::NumberMinIntegerDigits), 1), false);
            int places = parseSmallInt(a.get(N::NumberDecimalPlaces), 2);
            if (places > 0) c += '.' + std::string(std::size_t(places), '0');
            c += "E+" +
                 std::string(std::size_t(std::max(1, parseSmallInt(a.get(N::NumberMinExponentDigits), 2))),
                             '0');
            break;
        }
        case N::NumberFraction: {
            int intDigits = parseSmallInt(a.get(N::NumberMinIntegerDigits), 0);
            if (intDigits > 0)
                c += integerPart(intDigits, false) + ' ';
            else
                c += "# ";
            c += std::string(std::size_t(std::max(1, parseSmallInt(a.get(N::NumberMinNumeratorDigits), 1))),
                             '?') +
                 '/';
            if (const char* dv = a.get(N::NumberDenominatorValue))
                c += std::to_string(parseSmallInt(dv, 2));
            else
                c += std::string(
                    std::size_t(std::max(1, parseSmallInt(a.get(N::NumberMinDenominatorDigits), 1))), '?');
            break;
        }
        case N::NumberText:
        case N::NumberCurrencySymbol:
            captureText_ = true;
            dataText_.clear();
            break;
        case N::NumberTextContent: c += '@'; break;
        case N::NumberDay: c += isLong() ? "dd" : "d"; break;
        case N::NumberMonth:
            if (a.view(N::NumberTextual) == "true")
                c += isLong() ? "mmmm" : "mmm";
            else
                c += isLong() ? "mm" : "m";
            break;
        case N::NumberYear: c += isLong() ? "yyyy" : "yy"; break;
        case N::NumberDayOfWeek: c += isLong() ? "dddd" : "ddd"; break;
        case N::NumberHours:
            c += elapsedHours_ && d.kind == DataKind::Time ? (isLong() ? "[hh]" : "[h]")
                                                           : (isLong() ? "hh" : "h");
            break;
        case N::NumberMinutes: c += isLong() ? "mm" : "m"; break;
        case N::NumberSeconds: {
            c += isLong() ? "ss" : "s";
            int places = parseSmallInt(a.get(N::NumberDecimalPlaces), 0);
            if (places > 0) c += '.' + std::string(std::size_t(places), '0');
            break;
        }
        case N::NumberAmPm: c += "AM/PM"; break;
        case N::NumberBoolean: d.general = true; break;
        case N::StyleTextProperties:
            if (auto col = parseColor(a.view(N::FoColor))) d.colorName = colorNameFor(*col);
            break;
        case N::StyleMap:
            if (d.maps.size() < 3)
                d.maps.emplace_back(std::string(a.view(N::StyleCondition)),
                                    std::string(a.view(N::StyleApplyStyleName)));
            break;
        default: break;
        }
        if (c.size() > 512) c.resize(512);
    }

    void dataStyleEnd(N name) {
        if (--dataDepth_ == 0) {
            dataStyle_ = nullptr;
            return;
        }
        if (captureText_ && (name == N::NumberText || name == N::NumberCurrencySymbol)) {
            captureText_ = false;
            appendLiteral(dataStyle_->code, dataText_, dataStyle_->kind == DataKind::Percentage);
            if (!dataText_.empty() && name == N::NumberText) dataStyle_->general = false;
        }
    }

    static std::string integerPart(int minDigits, bool grouping) {
        std::string zeros(std::size_t(minDigits), '0');
        if (!grouping) return zeros.empty() ? "#" : zeros;
        std::string digits = zeros;
        while (digits.size() < 4) digits.insert(digits.begin(), '#');
        digits.insert(digits.end() - 3, ',');
        return digits;
    }

    // --- tables ---
    struct ColumnGroup {
        std::uint32_t first, last;
        std::string defaultCellStyle;
        double width;
        bool hidden;
    };
    struct RowGroup {
        std::uint32_t first, last;
        double height;
        bool hidden;
    };
    enum class ValueType { None, Float, Percentage, Currency, Date, Time, Boolean, String };
    struct PendingCell {
        std::uint32_t col = 0;
        std::uint32_t repeat = 1;
        bool blank = true; // no value: kept only for its format
        bool displayed = false;
        CellKind kind = CellKind::Empty;
        ValueType type = ValueType::None;
        double number = 0;
        bool boolean = false;
        std::string text;
        std::uint32_t format = 0;
        std::uint32_t colSpan = 1, rowSpan = 1;
    };

    void tableBegin(const Attrs& a) {
        if (!readingContent) {
            skipDepth_ = 1; // tables belong in content.xml only
            return;
        }
        std::string name(a.view(N::TableName));
        tableNames.push_back(name);
        if (builder || !(pickFirst_ ? tableNames.size() == 1 : name == target_)) {
            skipDepth_ = 1; // not the table we read
            return;
        }
        chosenName = name;
        builder = std::make_unique<SheetBuilder>(name);
        builder->setDefaultColumnWidthPt(64.0);
        builder->setDefaultRowHeightPt(12.8);
        inTable_ = true;
        tableDepth_ = 1;
        columnCursor_ = 0;
        rowCursor_ = 0;
    }

    void tableStart(N name, const Attrs& a) {
        ++tableDepth_;
        switch (name) {
        case N::TableTableColumn: {
            std::uint64_t repeat = parseCount(a.view(N::TableNumberColumnsRepeated));
            if (columnCursor_ < kMaxCols) {
                std::uint32_t first = std::uint32_t(columnCursor_);
                std::uint32_t last =
                    std::uint32_t(std::min<std::uint64_t>(columnCursor_ + repeat, kMaxCols) - 1);
                ColumnGroup g{first, last, std::string(a.view(N::TableDefaultCellStyleName)), -1.0,
                              isHidden(a.view(N::TableVisibility))};
                auto w = columnWidths.find(std::string(a.view(N::TableStyleName)));
                if (w != columnWidths.end()) g.width = w->second;
                if (g.defaultCellStyle == "Default") g.defaultCellStyle.clear();
                columns_.push_back(std::move(g));
            }
            columnCursor_ += repeat;
            skipDepth_ = 1; // nothing inside a column matters
            --tableDepth_;
            break;
        }
        case N::TableTableRow: {
            inRow_ = true;
            rowRepeat_ = parseCount(a.view(N::TableNumberRowsRepeated));
            rowHidden_ = isHidden(a.view(N::TableVisibility));
            rowDefaultStyle_ = a.view(N::TableDefaultCellStyleName);
            auto h = rowHeights.find(std::string(a.view(N::TableStyleName)));
            rowHeight_ = h != rowHeights.end() ? h->second : -1.0;
            cellCursor_ = 0;
            rowFormat_ = 0;
            pending_.clear();
            break;
        }
        case N::TableTableCell:
        case N::TableCoveredTableCell:
            if (!inRow_) {
                skipDepth_ = 1;
                --tableDepth_;
                break;
            }
            cellBegin(name == N::TableCoveredTableCell, a);
            break;
        case N::TableTable: // a table inside a table (not in spreadsheets): skip it
            skipDepth_ = 1;
            --tableDepth_;
            break;
        default: break; // row and column groups, header rows: their content counts as usual
        }
    }

    void tableEnd(N name) {
        if (name == N::TableTableRow && inRow_) rowEnd();
        if (--tableDepth_ > 0) return;
        inTable_ = false;
        finishTable();
        done = true; // the rest of the document does not matter
    }

    void cellBegin(bool covered, const Attrs& a) {
        cell_ = PendingCell{};
        cellRepeat_ = parseCount(a.view(N::TableNumberColumnsRepeated));
        inCell_ = true;
        paragraph_ = 0;
        paragraphs_ = 0;
        textChars_ = 0;
        if (covered) {
            coveredCell_ = true;
            return;
        }
        coveredCell_ = false;
        explicitStyle_ = a.view(N::TableStyleName);
        cell_.colSpan = std::uint32_t(
            std::min<std::uint64_t>(parseCount(a.view(N::TableNumberColumnsSpanned)), kMaxCols));
        cell_.rowSpan =
            std::uint32_t(std::min<std::uint64_t>(parseCount(a.view(N::TableNumberRowsSpanned)), kMaxRows));
        std::string_view type = a.view(N::OfficeValueType);
        std::string_view calcType = a.view(N::CalcextValueType);
        if (type == "float")
            cell_.type = ValueType::Float;
        else if (type == "percentage")
            cell_.type = ValueType::Percentage;
        else if (type == "currency")
            cell_.type = ValueType::Currency;
        else if (type == "date")
            cell_.type = ValueType::Date;
        else if (type == "time")
            cell_.type = ValueType::Time;
        else if (type == "boolean")
            cell_.type = ValueType::Boolean;
        else if (type == "string")
            cell_.type = ValueType::String;
        isError_ = calcType == "error";
        std::optional<double> v;
        switch (cell_.type) {
        case ValueType::Float:
        case ValueType::Percentage:
        case ValueType::Currency: v = parseDouble(a.view(N::OfficeValue)); break;
        case ValueType::Date: v = parseDateValue(a.view(N::OfficeDateValue)); break;
        case ValueType::Time: v = parseDuration(a.view(N::OfficeTimeValue)); break;
        case ValueType::Boolean: {
            std::string_view b = a.view(N::OfficeBooleanValue);
            cell_.boolean = b == "true" || b == "1";
            break;
        }
        case ValueType::String: cell_.text = a.view(N::OfficeStringValue).substr(0, 32767); break;
        case ValueType::None: break;
        }
        if (calcType == "boolean" && cell_.type == ValueType::Float) {
            // LibreOffice keeps a boolean as a number with a boolean data style.
            cell_.type = ValueType::Boolean;
            cell_.boolean = v && *v != 0;
        }
        if (cell_.type == ValueType::Float || cell_.type == ValueType::Percentage ||
            cell_.type == ValueType::Currency || cell_.type == ValueType::Date ||
            cell_.type == ValueType::Time) {
            if (!v)
                cell_.type = ValueType::None;
            else
                cell_.number = *v;
        }
    }

    void cellStart(N name, const Attrs& a) {
        if (coveredCell_) {
            skipDepth_ = 1;
            return;
        }
        if (paragraph_ == 0) {
            if (name == N::TextP || name == N::TextH) {
                if (paragraphs_++ > 0) appendCellText("\n");
                paragraph_ = 1;
            } else {
                skipDepth_ = 1; // annotations, frames and anything else in a cell
            }
            return;
        }
        switch (name) {
        case N::TextSpan:
        case N::TextA: ++paragraph_; break;
        case N::TextS: {
            std::uint64_t n = parseCount(a.view(N::TextC));
            appendCellText(std::string(std::size_t(std::min<std::uint64_t>(n, kMaxCellText)), ' '));
            skipDepth_ = 1;
            break;
        }
        case N::TextTab:
            appendCellText("\t");
            skipDepth_ = 1;
            break;
        case N::TextLineBreak:
            appendCellText("\n");
            skipDepth_ = 1;
            break;
        default: skipDepth_ = 1; break;
        }
    }

    void cellEnd(N name) {
        if (paragraph_ > 0) {
            --paragraph_;
            return;
        }
        if (name != N::TableTableCell && name != N::TableCoveredTableCell) return;
        inCell_ = false;
        --tableDepth_;
        std::uint64_t col = cellCursor_;
        cellCursor_ += cellRepeat_;
        if (coveredCell_ || col >= kMaxCols) return;
        PendingCell& c = cell_;
        c.col = std::uint32_t(col);
        c.repeat = std::uint32_t(std::min<std::uint64_t>(cellRepeat_, kMaxCols - col));
        bool hasValue = c.type != ValueType::None || (paragraphs_ > 0 && !cellTextBuffer_.empty());
        if (hasValue) {
            c.blank = false;
            std::string styleName = !explicitStyle_.empty()     ? explicitStyle_
                                    : !rowDefaultStyle_.empty() ? rowDefaultStyle_
                                                                : columnDefaultStyle(c.col);
            if (c.type == ValueType::Float && dataKindOf(styleName) == DataKind::Boolean) {
                c.type = ValueType::Boolean;
                c.boolean = c.number != 0;
            }
            // A formula's boolean result (=TRUE()) is kept as 1 or 0 and shown as TRUE or FALSE.
            if (c.type == ValueType::Float && paragraphs_ > 0 &&
                ((c.number == 1 && cellTextBuffer_ == "TRUE") ||
                 (c.number == 0 && cellTextBuffer_ == "FALSE")))
                c.type = ValueType::Boolean;
            if (paragraphs_ > 0) {
                c.displayed = true;
                c.text = cellTextBuffer_;
                c.kind = isError_                                                   ? CellKind::Error
                         : c.type == ValueType::Boolean                             ? CellKind::Boolean
                         : c.type == ValueType::String || c.type == ValueType::None ? CellKind::Text
                                                                                    : CellKind::Number;
                c.format = formatFor(styleName, "");
            } else {
                c.format = formatFor(styleName, defaultCodeFor(c.type, c.number));
            }
        } else {
            // An empty cell counts only through a format of its own that differs from the default.
            if (explicitStyle_.empty() || explicitStyle_ == "Default" || isDefaultStyle(explicitStyle_)) {
                if (c.colSpan == 1 && c.rowSpan == 1) {
                    cellTextBuffer_.clear();
                    return;
                }
                c.format = 0;
            } else if (c.colSpan == 1 && c.rowSpan == 1 && c.repeat > 1 &&
                       col + cellRepeat_ >= (columnCursor_ >= 1024 ? columnCursor_ : kMaxCols)) {
                // Empty formatted cells up to the sheet's last column are how a whole row's
                // format is written: a row format, which does not make cells used. The same
                // format earlier in the row (broken by column formats) is the row format too.
                rowFormat_ = formatFor(explicitStyle_, "");
                cellTextBuffer_.clear();
                return;
            } else {
                c.format = formatFor(explicitStyle_, "");
            }
        }
        cellTextBuffer_.clear();
        pending_.push_back(std::move(c));
    }

    static constexpr std::size_t kMaxCellText = 32767;

    void appendCellText(std::string_view s) {
        for (char ch : s) {
            bool starts = (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
            if (starts && ++textChars_ > kMaxCellText) return;
            if (!starts && textChars_ > kMaxCellText) return;
            cellTextBuffer_.push_back(ch);
        }
    }

    std::optional<DataKind> dataKindOf(const std::string& styleName) {
        auto cached = dataKindCache_.find(styleName);
        if (cached != dataKindCache_.end()) return cached->second;
        std::optional<DataKind> kind;
        StyleProps p = resolve(styleName);
        if (p.dataStyle) {
            auto it = dataStyles.find(*p.dataStyle);
            if (it != dataStyles.end()) kind = it->second.kind;
        }
        dataKindCache_.emplace(styleName, kind);
        return kind;
    }

    std::string columnDefaultStyle(std::uint32_t col) const {
        auto it = std::upper_bound(columns_.begin(), columns_.end(), col,
                                   [](std::uint32_t c, const ColumnGroup& g) { return c < g.first; });
        if (it == columns_.begin()) return "Default";
        --it;
        if (col > it->last || it->defaultCellStyle.empty()) return "Default";
        return it->defaultCellStyle;
    }

    static std::string defaultCodeFor(ValueType t, double v) {
        switch (t) {
        case ValueType::Percentage: return "0%";
        case ValueType::Currency: return "#,##0.00";
        case ValueType::Date: return v == std::floor(v) ? "m/d/yyyy" : "m/d/yyyy h:mm";
        case ValueType::Time: return std::fabs(v) >= 1.0 ? "[h]:mm:ss" : "h:mm:ss";
        default: return "";
        }
    }

    StyleProps resolve(const std::string& name) const {
        std::vector<const StyleProps*> chain;
        std::string current = name;
        for (int depth = 0; depth < 16; ++depth) {
            auto it = cellStyles.find(current);
            if (it == cellStyles.end()) break;
            chain.push_back(&it->second.props);
            if (it->second.parent.empty() || it->second.parent == current) break;
            current = it->second.parent;
        }
        StyleProps p = defaults;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) p.over(**it);
        return p;
    }

    static CellStyle toCellStyle(const StyleProps& p) {
        CellStyle s;
        s.font.name = p.fontName.value_or("Liberation Sans");
        s.font.sizePt = p.fontSize.value_or(10.0);
        s.font.bold = p.bold.value_or(false);
        s.font.italic = p.italic.value_or(false);
        s.font.strike = p.strike.value_or(false);
        s.font.underline = p.underline.value_or(Underline::None);
        s.font.color = p.color.value_or(std::nullopt);
        s.fill = p.fill.value_or(std::nullopt);
        s.left = p.left.value_or(Border{});
        s.right = p.right.value_or(Border{});
        s.top = p.top.value_or(Border{});
        s.bottom = p.bottom.value_or(Border{});
        s.hAlign = p.hAlign.value_or(HAlign::General);
        s.vAlign = p.vAlign.value_or(VAlign::Bottom);
        s.wrap = p.wrap.value_or(false);
        return s;
    }

    bool isDefaultStyle(const std::string& name) {
        auto it = defaultCache_.find(name);
        if (it != defaultCache_.end()) return it->second;
        if (!defaultStyleResolved_) {
            defaultCellStyle_ = toCellStyle(resolve("Default"));
            defaultStyleResolved_ = true;
        }
        StyleProps p = resolve(name);
        bool same =
            toCellStyle(p) == defaultCellStyle_ && (!p.dataStyle || numberCodeFor(*p.dataStyle) == "General");
        defaultCache_.emplace(name, same);
        return same;
    }

    std::uint32_t formatFor(const std::string& styleName, const std::string& fallbackCode) {
        std::string key = styleName + '\x01' + fallbackCode;
        auto it = formatCache_.find(key);
        if (it != formatCache_.end()) return it->second;
        StyleProps p = resolve(styleName);
        std::string code = p.dataStyle ? numberCodeFor(*p.dataStyle) : std::string("General");
        if (code == "General" && !fallbackCode.empty()) code = fallbackCode;
        std::uint32_t index =
            builder->addFormat(toCellStyle(p), code == "General" ? std::string_view() : code);
        formatCache_.emplace(std::move(key), index);
        return index;
    }

    void noteUsed(std::uint64_t row, std::uint64_t col) {
        maxRow_ = std::max(maxRow_, row);
        maxCol_ = std::max(maxCol_, col);
        anyUsed_ = true;
    }

    void put(const PendingCell& c, std::uint32_t row, std::uint32_t col) {
        if (c.blank) {
            if (c.format != 0) builder->blankCell(row, col, c.format);
        } else if (c.displayed) {
            builder->displayedCell(row, col, c.kind, c.text, c.format);
        } else {
            switch (c.type) {
            case ValueType::Boolean: builder->booleanCell(row, col, c.boolean, c.format); break;
            case ValueType::String: builder->textCell(row, col, c.text, c.format); break;
            case ValueType::None: break;
            default: builder->numberCell(row, col, c.number, c.format); break;
            }
        }
        if (c.colSpan > 1 || c.rowSpan > 1) {
            Merge m{row, col,
                    std::uint32_t(std::min<std::uint64_t>(std::uint64_t(row) + c.rowSpan, kMaxRows) - 1),
                    std::uint32_t(std::min<std::uint64_t>(std::uint64_t(col) + c.colSpan, kMaxCols) - 1)};
            builder->merge(m);
            noteUsed(m.lastRow, m.lastCol);
        }
        noteUsed(row, col);
    }

    void rowEnd() {
        inRow_ = false;
        std::uint64_t first = rowCursor_;
        rowCursor_ += rowRepeat_;
        if (first >= kMaxRows) return;
        std::uint32_t r0 = std::uint32_t(first);
        std::uint32_t r1 = std::uint32_t(std::min<std::uint64_t>(rowCursor_, kMaxRows) - 1);
        std::uint64_t rows = std::uint64_t(r1) - r0 + 1;
        if (rowHeight_ >= 0 || rowHidden_) rows_.push_back({r0, r1, rowHeight_, rowHidden_});
        // Empty formatted rows repeated down to the sheet's last row are a column's format.
        bool toLastRow = rows > 1 && rowCursor_ >= kMaxRows;
        if (rowFormat_ != 0)
            std::erase_if(pending_, [this](const PendingCell& c) {
                return c.blank && c.format == rowFormat_ && c.colSpan == 1 && c.rowSpan == 1;
            });
        for (const PendingCell& c : pending_) {
            if (toLastRow && c.blank && c.colSpan == 1 && c.rowSpan == 1) continue;
            std::uint64_t count = rows * c.repeat;
            std::uint32_t c0 = c.col, c1 = c.col + c.repeat - 1;
            if (c.blank && count > blankBudget_) {
                // A large formatted block: its corners keep the used range, the inside stays unformatted.
                put(c, r0, c0);
                put(c, r0, c1);
                put(c, r1, c0);
                put(c, r1, c1);
                continue;
            }
            if (c.blank) {
                blankBudget_ -= count;
            } else {
                if (count > cellBudget_) zip_.fail("it holds more cells than can be read.");
                cellBudget_ -= count;
            }
            for (std::uint32_t r = r0;; ++r) {
                for (std::uint32_t col = c0;; ++col) {
                    put(c, r, col);
                    if (col == c1) break;
                }
                if (r == r1) break;
            }
        }
        pending_.clear();
    }

    void finishTable() {
        if (!anyUsed_) return;
        for (const ColumnGroup& g : columns_) {
            if (g.first > maxCol_) break;
            if (g.width < 0 && !g.hidden) continue;
            builder->setColumns(g.first, std::uint32_t(std::min<std::uint64_t>(g.last, maxCol_)),
                                g.width < 0 ? 64.0 : g.width, g.hidden);
        }
        for (const RowGroup& g : rows_) {
            if (g.first > maxRow_) break;
            std::uint32_t last = std::uint32_t(std::min<std::uint64_t>(g.last, maxRow_));
            for (std::uint32_t r = g.first;; ++r) {
                builder->setRow(r, g.height < 0 ? 12.8 : g.height, g.hidden);
                if (r == last) break;
            }
        }
    }

    Archive& zip_;
    std::string target_;
    bool pickFirst_;
    int skipDepth_ = 0;
    int styleContainer_ = 0;
    bool styleDef_ = false, defaultStyle_ = false, inColumnStyle_ = false, inRowStyle_ = false;
    StyleProps* current_ = nullptr;
    std::string styleName_;
    DataStyleDef* dataStyle_ = nullptr;
    int dataDepth_ = 0;
    bool captureText_ = false, elapsedHours_ = false;
    std::string dataText_;

    bool inTable_ = false, inRow_ = false, inCell_ = false;
    int tableDepth_ = 0;
    std::uint64_t columnCursor_ = 0, rowCursor_ = 0, cellCursor_ = 0;
    std::vector<ColumnGroup> columns_;
    std::vector<RowGroup> rows_;
    std::uint64_t rowRepeat_ = 1, cellRepeat_ = 1;
    bool rowHidden_ = false;
    double rowHeight_ = -1;
    std::string rowDefaultStyle_;
    std::vector<PendingCell> pending_;
    std::uint32_t rowFormat_ = 0; // the format of a whole row, 0 if none
    PendingCell cell_;
    bool coveredCell_ = false, isError_ = false;
    std::string explicitStyle_;
    int paragraph_ = 0, paragraphs_ = 0;
    std::size_t textChars_ = 0;
    std::string cellTextBuffer_;

    std::uint64_t cellBudget_ = zip_.limits().maxCells;
    std::uint64_t blankBudget_ = zip_.limits().maxBlankCells;
    std::uint64_t maxRow_ = 0, maxCol_ = 0;
    bool anyUsed_ = false;

    std::unordered_map<std::string, std::uint32_t> formatCache_;
    std::unordered_map<std::string, bool> defaultCache_;
    std::unordered_map<std::string, std::optional<DataKind>> dataKindCache_;
    CellStyle defaultCellStyle_;
    bool defaultStyleResolved_ = false;
};

// settings.xml: the table the document opens on.
class SettingsReader : public XmlHandler {
public:
    std::optional<std::string> activeTable;
    void start(N name, const Attrs& a) override {
        if (name == N::ConfigConfigItem && a.view(N::ConfigName) == "ActiveTable") {
            capturing_ = true;
            value_.clear();
        }
    }
    void end(N name) override {
        if (capturing_ && name == N::ConfigConfigItem) {
            activeTable = value_;
            done = true;
        }
    }
    void text(const char* s, int len) override {
        if (capturing_ && value_.size() < 4096) value_.append(s, std::size_t(len));
    }

private:
    bool capturing_ = false;
    std::string value_;
};

class OdsWorkbook : public Workbook {
public:
    OdsWorkbook(std::string name, std::shared_ptr<const CopiedRange> range)
        : name_(std::move(name))
        , range_(std::move(range)) {}
    std::string activeSheetName() const override { return name_; }
    std::shared_ptr<const CopiedRange> copyActiveSheetUsedRange() override { return range_; }

private:
    std::string name_;
    std::shared_ptr<const CopiedRange> range_;
};

std::unique_ptr<Workbook> readArchive(Archive& zip) {
    std::string mimetype = zip.readSmall("mimetype", 256);
    if (!mimetype.empty() && mimetype.rfind("application/vnd.oasis.opendocument.spreadsheet", 0) != 0)
        zip.fail("it is an OpenDocument file but not a spreadsheet.");
    if (!zip.find("content.xml")) zip.fail("it is not an OpenDocument spreadsheet (content.xml is missing).");
    std::string manifest = zip.readSmall("META-INF/manifest.xml", 4u << 20);
    if (manifest.find("encryption-data") != std::string::npos) zip.fail("it is password-protected.");

    SettingsReader settings;
    parseXml(zip, "settings.xml", settings);

    auto read = [&](const std::string& target, bool pickFirst) {
        auto doc = std::make_unique<OdsDocument>(zip, target, pickFirst);
        parseXml(zip, "styles.xml", *doc);
        doc->done = false;
        doc->readingContent = true;
        parseXml(zip, "content.xml", *doc);
        return doc;
    };
    std::unique_ptr<OdsDocument> doc;
    if (settings.activeTable && !settings.activeTable->empty()) doc = read(*settings.activeTable, false);
    if (!doc || !doc->builder) {
        if (doc && doc->tableNames.empty()) zip.fail("it holds no sheet.");
        doc = read({}, true);
    }
    if (!doc->builder) zip.fail("it holds no sheet.");
    return std::make_unique<OdsWorkbook>(doc->chosenName, doc->builder->finish());
}

zip_t* openZip(zip_source_t* source, const std::string& what) {
    zip_error_t error;
    zip_error_init(&error);
    zip_t* z = zip_open_from_source(source, ZIP_RDONLY, &error);
    int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    if (!z) {
        zip_source_free(source);
        if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS)
            throw Error(what + " cannot be opened: it is not an OpenDocument spreadsheet or it is damaged.");
        throw Error(what + " cannot be opened: the file cannot be read.");
    }
    return z;
}

} // namespace

std::unique_ptr<Workbook> openOdsMemory(std::string_view bytes, const std::string& what,
                                        const OdsLimits& limits) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_error_fini(&error);
    if (!source) throw std::bad_alloc();
    Archive zip(openZip(source, what), what, limits);
    return readArchive(zip);
}

std::unique_ptr<Workbook> openOdsFile(const std::string& path, const OdsLimits& limits) {
    std::string what = "'" + path + "'";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        throw Error(what + " cannot be opened: it is not a file.");
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_file_create(path.c_str(), 0, -1, &error);
    zip_error_fini(&error);
    if (!source) throw Error(what + " cannot be opened: the file cannot be read.");
    Archive zip(openZip(source, what), what, limits);
    return readArchive(zip);
}

std::unique_ptr<Workbook> openOds(const std::string& path) {
    return openOdsFile(path);
}

} // namespace tablora::sheet
