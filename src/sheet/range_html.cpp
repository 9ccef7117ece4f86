#include "sheet/range_html.h"

#include <cstdio>
#include <optional>

namespace tablora::sheet {
namespace {

void appendNumber(std::string& out, double v) {
    char buf[32];
    int n = std::snprintf(buf, sizeof buf, "%.2f", v);
    // Trim trailing zeros ("12.50" -> "12.5", "12.00" -> "12").
    while (n > 0 && buf[n - 1] == '0') --n;
    if (n > 0 && buf[n - 1] == '.') --n;
    out.append(buf, static_cast<std::size_t>(n));
}

void appendHex(std::string& out, Rgb c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(c & 0xFFFFFF));
    out += buf;
}

// A font name as a CSS string inside a double-quoted HTML attribute.
void appendFontFamily(std::string& out, const std::string& name) {
    out += "font-family:'";
    for (char ch : name) {
        unsigned char u = static_cast<unsigned char>(ch);
        if (u < 0x20 || ch == '\'' || ch == '"' || ch == '\\' || ch == '<' || ch == '>' || ch == '&' ||
            ch == ';')
            continue;
        out.push_back(ch);
    }
    out += "';";
}

const char* borderCss(BorderStyle s) {
    switch (s) {
    case BorderStyle::None: return nullptr;
    case BorderStyle::Thin: return ".5pt solid ";
    case BorderStyle::Medium: return "1pt solid ";
    case BorderStyle::Thick: return "1.5pt solid ";
    case BorderStyle::Double: return "2.25pt double ";
    case BorderStyle::Hair: return ".5pt dotted ";
    case BorderStyle::Dotted: return ".5pt dotted ";
    case BorderStyle::Dashed:
    case BorderStyle::DashDot:
    case BorderStyle::DashDotDot: return ".5pt dashed ";
    case BorderStyle::MediumDashed:
    case BorderStyle::MediumDashDot:
    case BorderStyle::MediumDashDotDot:
    case BorderStyle::SlantDashDot: return "1pt dashed ";
    }
    return nullptr;
}

void appendBorder(std::string& out, const char* side, const Border& b) {
    const char* css = borderCss(b.style);
    if (!css) return;
    out += "border-";
    out += side;
    out += ':';
    out += css;
    appendHex(out, b.color.value_or(0));
    out += ';';
}

// Everything of a style that does not depend on the cell's value.
std::string styleCss(const CellStyle& s) {
    std::string css;
    appendFontFamily(css, s.font.name);
    css += "font-size:";
    appendNumber(css, s.font.sizePt);
    css += "pt;";
    if (s.font.bold) css += "font-weight:bold;";
    if (s.font.italic) css += "font-style:italic;";
    bool underline = s.font.underline != Underline::None;
    if (underline || s.font.strike) {
        css += "text-decoration:";
        if (underline) css += "underline";
        if (underline && s.font.strike) css += ' ';
        if (s.font.strike) css += "line-through";
        css += ';';
        if (s.font.underline == Underline::Double || s.font.underline == Underline::DoubleAccounting)
            css += "text-decoration-style:double;text-underline-style:double;";
    }
    if (s.font.color) {
        css += "color:";
        appendHex(css, *s.font.color);
        css += ';';
    }
    if (s.fill) {
        css += "background:";
        appendHex(css, *s.fill);
        css += ';';
    }
    appendBorder(css, "top", s.top);
    appendBorder(css, "right", s.right);
    appendBorder(css, "bottom", s.bottom);
    appendBorder(css, "left", s.left);
    switch (s.vAlign) {
    case VAlign::Top: css += "vertical-align:top;"; break;
    case VAlign::Center:
    case VAlign::Justify:
    case VAlign::Distributed: css += "vertical-align:middle;"; break;
    case VAlign::Bottom: css += "vertical-align:bottom;"; break;
    }
    css += s.wrap ? "white-space:normal;" : "white-space:nowrap;";
    if (s.indent > 0) {
        css += "padding-left:";
        appendNumber(css, s.indent * 9.0);
        css += "pt;";
    }
    return css;
}

const char* alignCss(HAlign a, CellKind kind) {
    switch (a) {
    case HAlign::General:
        switch (kind) {
        case CellKind::Number: return "text-align:right;";
        case CellKind::Text: return "text-align:left;";
        case CellKind::Boolean:
        case CellKind::Error: return "text-align:center;";
        case CellKind::Empty: return "";
        }
        return "";
    case HAlign::Left:
    case HAlign::Fill: return "text-align:left;";
    case HAlign::Center:
    case HAlign::CenterContinuous: return "text-align:center;";
    case HAlign::Right: return "text-align:right;";
    case HAlign::Justify:
    case HAlign::Distributed: return "text-align:justify;";
    }
    return "";
}

void appendText(std::string& out, std::string_view text) {
    bool lastSpace = true; // a leading space must survive, too
    for (std::size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\r':
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            [[fallthrough]];
        case '\n':
            out += "<br>";
            lastSpace = true;
            continue;
        case ' ':
            if (lastSpace) {
                out += "&nbsp;";
                lastSpace = false;
            } else {
                out.push_back(' ');
                lastSpace = true;
            }
            continue;
        default:
            if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t') continue;
            out.push_back(ch);
        }
        lastSpace = false;
    }
}

} // namespace

HtmlTableMarkup::HtmlTableMarkup(const CopiedRange& range)
    : range_(range) {
    css_.reserve(range.styles.size());
    for (const CellStyle& s : range.styles) css_.push_back(styleCss(s));
}

void HtmlTableMarkup::begin(std::string& out, const std::vector<double>* visibleWidthsPt) const {
    const CopiedRange& range = range_;
    const std::uint32_t cols = range.cols;
    auto colHidden = [&](std::uint32_t c) { return c < range.hiddenCols.size() && range.hiddenCols[c]; };
    // The width of column c, the v-th visible one; none when the range gives none.
    auto width = [&](std::uint32_t c, std::size_t v) -> std::optional<double> {
        if (visibleWidthsPt)
            return v < visibleWidthsPt->size() ? std::optional((*visibleWidthsPt)[v]) : std::nullopt;
        return c < range.colWidthsPt.size() ? std::optional(range.colWidthsPt[c]) : std::nullopt;
    };
    out += "<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" "
           "style=\"border-collapse:collapse\">\n<colgroup>";
    std::size_t visible = 0;
    for (std::uint32_t c = 0; c < cols;) {
        if (colHidden(c)) {
            ++c;
            continue;
        }
        const std::optional<double> w = width(c, visible);
        std::uint32_t span = 1;
        while (c + span < cols && !colHidden(c + span) && width(c + span, visible + span) == w) ++span;
        out += "<col";
        if (span > 1) out += " span=\"" + std::to_string(span) + "\"";
        if (w) {
            out += " style=\"width:";
            appendNumber(out, *w);
            out += "pt\"";
        }
        out += '>';
        c += span;
        visible += span;
    }
    out += "</colgroup>\n";
}

void HtmlTableMarkup::beginRow(std::string& out, std::uint32_t row) const {
    out += "<tr";
    if (row < range_.rowHeightsPt.size()) {
        out += " style=\"height:";
        appendNumber(out, range_.rowHeightsPt[row]);
        out += "pt\"";
    }
    out += '>';
}

void HtmlTableMarkup::cell(std::string& out, const RangeCell* cell, std::uint32_t colSpan,
                           std::uint32_t rowSpan) const {
    const CopiedRange& range = range_;
    out += "<td";
    if (colSpan > 1) out += " colspan=\"" + std::to_string(colSpan) + "\"";
    if (rowSpan > 1) out += " rowspan=\"" + std::to_string(rowSpan) + "\"";
    if (cell && !css_.empty()) {
        std::uint32_t st = cell->style < css_.size() ? cell->style : 0;
        out += " style=\"";
        out += css_[st];
        out += alignCss(range.styles[st].hAlign, cell->kind);
        out += "\">";
    } else {
        out += '>';
    }
    if (cell) appendText(out, range.text(*cell));
    out += "</td>";
}

} // namespace tablora::sheet
