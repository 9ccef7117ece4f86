#include "sheet/ods/ods_styles.h"

#include "sheet/ods/ods_values.h"

#include <algorithm>
#include <vector>

namespace tablora::sheet::ods {

void StyleProps::over(const StyleProps& o) {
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

void Styles::start(N name, const Attrs& a) {
    if (numbers_.active()) return numbers_.start(name, a);
    if (inDefinition()) return propsStart(name, a);
    if (numbers_.begin(name, a)) return;
    switch (name) {
    case N::OfficeFontFaceDecls:
    case N::OfficeAutomaticStyles:
    case N::OfficeStyles: ++styleContainer_; break;
    case N::StyleFontFace:
        if (auto n = a.get(N::StyleName))
            if (auto f = a.get(N::SvgFontFamily)) fontFaces_[n] = unquoteFamily(f);
        break;
    case N::StyleStyle:
    case N::StyleDefaultStyle: {
        if (!styleContainer_) break;
        std::string_view family = a.view(N::StyleFamily);
        const char* sname = a.get(N::StyleName);
        if (family == "table-cell") {
            if (name == N::StyleDefaultStyle) {
                defaultStyle_ = true;
                current_ = &defaults_;
            } else if (sname) {
                CellStyleDef& d = cellStyles_[sname];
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
    default: break;
    }
}

void Styles::end(N name) {
    if (numbers_.active()) return numbers_.end(name);
    if (inDefinition()) {
        if (name == N::StyleStyle || name == N::StyleDefaultStyle) {
            styleDef_ = defaultStyle_ = inColumnStyle_ = inRowStyle_ = false;
            current_ = nullptr;
        }
        return;
    }
    if (name == N::OfficeFontFaceDecls || name == N::OfficeAutomaticStyles || name == N::OfficeStyles)
        styleContainer_ = std::max(0, styleContainer_ - 1);
}

void Styles::text(const char* s, int len) {
    if (numbers_.active()) numbers_.text(s, len);
}

bool Styles::inDefinition() const {
    return styleDef_ || defaultStyle_ || inColumnStyle_ || inRowStyle_;
}

void Styles::propsStart(N name, const Attrs& a) {
    if (inColumnStyle_) {
        if (name == N::StyleTableColumnProperties)
            if (auto w = parseLength(a.view(N::StyleColumnWidth))) columnWidths_[styleName_] = *w;
        return;
    }
    if (inRowStyle_) {
        if (name == N::StyleTableRowProperties)
            if (auto h = parseLength(a.view(N::StyleRowHeight))) rowHeights_[styleName_] = *h;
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
                auto it = fontFaces_.find(std::string(v));
                p.fontName = it != fontFaces_.end() ? it->second : unquoteFamily(v);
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
                    p.underline =
                        a.view(N::StyleTextUnderlineType) == "double" ? Underline::Double : Underline::Single;
            }
            break;
        case N::StyleTextLineThroughStyle:
            if (name == N::StyleTextProperties) p.strike = v != "none";
            break;
        default: break;
        }
    }
}

std::optional<DataKind> Styles::dataKindOf(const std::string& styleName) {
    auto cached = dataKindCache_.find(styleName);
    if (cached != dataKindCache_.end()) return cached->second;
    std::optional<DataKind> kind;
    StyleProps p = resolve(styleName);
    if (p.dataStyle) kind = numbers_.kind(*p.dataStyle);
    dataKindCache_.emplace(styleName, kind);
    return kind;
}

bool Styles::numberConvertible(const std::string& styleName) {
    auto cached = convertibleCache_.find(styleName);
    if (cached != convertibleCache_.end()) return cached->second;
    StyleProps p = resolve(styleName);
    bool convertible = !p.dataStyle || numbers_.convertible(*p.dataStyle);
    convertibleCache_.emplace(styleName, convertible);
    return convertible;
}

StyleProps Styles::resolve(const std::string& name) const {
    std::vector<const StyleProps*> chain;
    std::string current = name;
    for (int depth = 0; depth < 16; ++depth) {
        auto it = cellStyles_.find(current);
        if (it == cellStyles_.end()) break;
        chain.push_back(&it->second.props);
        if (it->second.parent.empty() || it->second.parent == current) break;
        current = it->second.parent;
    }
    StyleProps p = defaults_;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) p.over(**it);
    return p;
}

CellStyle Styles::toCellStyle(const StyleProps& p) {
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

bool Styles::looksDefault(const std::string& name) {
    auto it = defaultCache_.find(name);
    if (it != defaultCache_.end()) return it->second;
    if (!defaultStyleResolved_) {
        defaultCellStyle_ = toCellStyle(resolve("Default"));
        defaultStyleResolved_ = true;
    }
    StyleProps p = resolve(name);
    bool same = toCellStyle(p) == defaultCellStyle_ && numberCode(p) == "General";
    defaultCache_.emplace(name, same);
    return same;
}

std::string Styles::numberCode(const StyleProps& p) const {
    return p.dataStyle ? numbers_.code(*p.dataStyle) : std::string("General");
}

std::string Styles::numberLanguage(const StyleProps& p) const {
    return p.dataStyle ? numbers_.language(*p.dataStyle) : std::string();
}

std::optional<double> Styles::columnWidth(const std::string& styleName) const {
    auto it = columnWidths_.find(styleName);
    if (it == columnWidths_.end()) return std::nullopt;
    return it->second;
}

std::optional<double> Styles::rowHeight(const std::string& styleName) const {
    auto it = rowHeights_.find(styleName);
    if (it == rowHeights_.end()) return std::nullopt;
    return it->second;
}

} // namespace tablora::sheet::ods
