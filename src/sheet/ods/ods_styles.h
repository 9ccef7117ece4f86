#pragma once
// Cell, column and row styles of styles.xml and of content.xml's automatic styles: font faces, the
// default cell style, named styles with their parents, and the number styles they refer to.
#include "sheet/ods/ods_names.h"
#include "sheet/ods/ods_number_styles.h"
#include "sheet/range.h"

#include <optional>
#include <string>
#include <unordered_map>

namespace tablora::sheet::ods {

// What one style sets; unset properties come from its parent.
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

    void over(const StyleProps& o);
};

class Styles {
public:
    // The elements of both parts outside the tables.
    void start(N name, const Attrs& a);
    void end(N name);
    void text(const char* s, int len);
    // Inside a style definition, where every element belongs to the style.
    bool inDefinition() const;

    // A cell style with everything its parents and the default style give.
    StyleProps resolve(const std::string& name) const;
    static CellStyle toCellStyle(const StyleProps& p);
    // The format code of a resolved style's number style.
    std::string numberCode(const StyleProps& p) const;
    // The language the number style names, "" for none.
    std::string numberLanguage(const StyleProps& p) const;
    std::optional<DataKind> dataKindOf(const std::string& styleName);
    // Whether the number style of a cell style has a format code that shows values as it does.
    bool numberConvertible(const std::string& styleName);
    // Shows cells as the default style does, number format included.
    bool looksDefault(const std::string& name);
    std::optional<double> columnWidth(const std::string& styleName) const;
    std::optional<double> rowHeight(const std::string& styleName) const;

private:
    struct CellStyleDef {
        std::string parent;
        StyleProps props;
    };
    void propsStart(N name, const Attrs& a);

    std::unordered_map<std::string, std::string> fontFaces_;
    std::unordered_map<std::string, CellStyleDef> cellStyles_;
    std::unordered_map<std::string, double> columnWidths_, rowHeights_;
    NumberStyles numbers_;
    StyleProps defaults_;

    int styleContainer_ = 0;
    bool styleDef_ = false, defaultStyle_ = false, inColumnStyle_ = false, inRowStyle_ = false;
    StyleProps* current_ = nullptr;
    std::string styleName_;

    std::unordered_map<std::string, bool> defaultCache_;
    std::unordered_map<std::string, std::optional<DataKind>> dataKindCache_;
    std::unordered_map<std::string, bool> convertibleCache_;
    CellStyle defaultCellStyle_;
    bool defaultStyleResolved_ = false;
};

} // namespace tablora::sheet::ods
