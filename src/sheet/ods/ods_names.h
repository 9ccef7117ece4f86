#pragma once
// The OpenDocument names the reader knows. Expat reports a namespaced name as "uri|local"; each one
// the reader cares about maps to an id, looked up once per element and attribute.
#include <array>
#include <cstdint>
#include <expat.h>
#include <string_view>
#include <utility>

namespace tablora::sheet::ods {

// clang-format off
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
    X(TableFormula, table, "formula")                                                                        \
    X(TableDefaultCellStyleName, table, "default-cell-style-name")                                           \
    X(TableVisibility, table, "visibility")                                                                  \
    X(TableTableColumn, table, "table-column")                                                               \
    X(TableTableRow, table, "table-row")                                                                     \
    X(TableTableCell, table, "table-cell")                                                                   \
    X(TableCoveredTableCell, table, "covered-table-cell")                                                    \
    X(TableTableHeaderRows, table, "table-header-rows")                                                      \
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
    X(NumberAutomaticOrder, number, "automatic-order")                                                       \
    X(NumberLanguage, number, "language")                                                                    \
    X(NumberCountry, number, "country")                                                                      \
    X(NumberFormatSource, number, "format-source")                                                           \
    X(NumberCalendar, number, "calendar")                                                                    \
    X(NumberTransliterationFormat, number, "transliteration-format")                                         \
    X(NumberDisplayFactor, number, "display-factor")                                                         \
    X(NumberExponentInterval, number, "exponent-interval")                                                   \
    X(NumberEra, number, "era")                                                                              \
    X(NumberQuarter, number, "quarter")                                                                      \
    X(NumberWeekOfYear, number, "week-of-year")                                                              \
    X(NumberEmbeddedText, number, "embedded-text")                                                           \
    X(ConfigConfigItem, config, "config-item")                                                               \
    X(ConfigName, config, "name")
// clang-format on

enum class N : std::uint16_t {
    Unknown,
#define ODS_ENUM(id, ns, local) id,
    ODS_NAMES(ODS_ENUM)
#undef ODS_ENUM
};

// The separator between namespace and local name that the parser is created with.
inline constexpr char kNameSeparator = '|';

N lookup(const char* name);

// An element's attributes, each name looked up once.
class Attrs {
public:
    explicit Attrs(const XML_Char** list);
    const char* get(N id) const {
        for (std::size_t i = 0; i < count_; ++i)
            if (known_[i].first == id) return known_[i].second;
        return nullptr;
    }
    std::string_view view(N id) const {
        const char* v = get(id);
        return v ? std::string_view(v) : std::string_view();
    }
    // The id of the attribute at `a`, a position in `atts`.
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

} // namespace tablora::sheet::ods
