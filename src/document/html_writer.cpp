#include "document/html_writer.h"

#include "document/atomic_file.h"
#include "document/table_walk.h"
#include "document/xml_out.h"

#include <array>
#include <cstdio>
#include <functional>

namespace tablora::doc {

namespace {

using sheet::BorderStyle;
using sheet::HAlign;
using sheet::VAlign;

std::string hex(sheet::Rgb rgb) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
    return buf;
}

std::string pt(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2fpt", v);
    return buf;
}

std::string borderCss(const sheet::Border& b) {
    const char* line = nullptr;
    switch (b.style) {
    case BorderStyle::None: return {};
    case BorderStyle::Thin: line = "1px solid"; break;
    case BorderStyle::Medium: line = "2px solid"; break;
    case BorderStyle::Thick: line = "3px solid"; break;
    case BorderStyle::Double: line = "3px double"; break;
    case BorderStyle::Dotted:
    case BorderStyle::Hair: line = "1px dotted"; break;
    case BorderStyle::Dashed:
    case BorderStyle::DashDot:
    case BorderStyle::DashDotDot: line = "1px dashed"; break;
    case BorderStyle::MediumDashed:
    case BorderStyle::MediumDashDot:
    case BorderStyle::MediumDashDotDot:
    case BorderStyle::SlantDashDot: line = "2px dashed"; break;
    }
    return std::string(line) + " " + (b.color ? hex(*b.color) : std::string("#000000"));
}

// The CSS of one cell format; `kind` places General alignment (0 text, 1 number, 2 centred).
std::string styleCss(const sheet::CellStyle& s, int kind) {
    std::string css;
    // The font name goes into a style sheet: characters that could end the rule are left out.
    std::string family;
    for (char c : s.font.name)
        if (static_cast<unsigned char>(c) >= 0x20 &&
            std::string_view("'\"<>\\;{}&").find(c) == std::string_view::npos)
            family.push_back(c);
    if (!family.empty()) css += "font-family:'" + family + "';";
    css += "font-size:" + pt(s.font.sizePt > 0 && s.font.sizePt < 2000 ? s.font.sizePt : 11.0) + ";";
    if (s.font.bold) css += "font-weight:bold;";
    if (s.font.italic) css += "font-style:italic;";
    std::string deco;
    if (s.font.underline != sheet::Underline::None) deco += " underline";
    if (s.font.strike) deco += " line-through";
    if (!deco.empty()) css += "text-decoration:" + deco.substr(1) + ";";
    if (s.font.underline == sheet::Underline::Double ||
        s.font.underline == sheet::Underline::DoubleAccounting)
        css += "text-decoration-style:double;";
    if (s.font.color) css += "color:" + hex(*s.font.color) + ";";
    if (s.fill) css += "background:" + hex(*s.fill) + ";";
    const std::pair<const char*, const sheet::Border*> sides[] = {
        {"top", &s.top}, {"right", &s.right}, {"bottom", &s.bottom}, {"left", &s.left}};
    for (auto [side, b] : sides) {
        std::string v = borderCss(*b);
        if (!v.empty()) css += std::string("border-") + side + ":" + v + ";";
    }
    const char* align = nullptr;
    switch (s.hAlign) {
    case HAlign::General: align = kind == 1 ? "right" : kind == 2 ? "center" : nullptr; break;
    case HAlign::Left:
    case HAlign::Fill: break;
    case HAlign::Center:
    case HAlign::CenterContinuous: align = "center"; break;
    case HAlign::Right: align = "right"; break;
    case HAlign::Justify:
    case HAlign::Distributed: align = "justify"; break;
    }
    if (align) css += std::string("text-align:") + align + ";";
    switch (s.vAlign) {
    case VAlign::Top: css += "vertical-align:top;"; break;
    case VAlign::Center:
    case VAlign::Justify:
    case VAlign::Distributed: css += "vertical-align:middle;"; break;
    case VAlign::Bottom: css += "vertical-align:bottom;"; break;
    }
    if (s.indent)
        css += (align && std::string_view(align) == "right" ? "padding-right:" : "padding-left:") +
               pt(9.0 * s.indent) + ";";
    return css;
}

int kindOf(const sheet::RangeCell* c) {
    if (!c) return 0;
    switch (c->kind) {
    case sheet::CellKind::Number: return 1;
    case sheet::CellKind::Boolean:
    case sheet::CellKind::Error: return 2;
    default: return 0;
    }
}

// Text with line ends as <br>; tabs and spaces kept by the page's white-space rule.
void writeText(XmlOut& out, std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t j = text.find_first_of("\r\n\v", i);
        if (j == std::string_view::npos) j = text.size();
        if (j > i) out.text(text.substr(i, j - i));
        if (j >= text.size()) break;
        out.raw("<br>");
        if (text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n') ++j;
        i = j + 1;
    }
}

void writeTable(XmlOut& out, const sheet::CopiedRange& range, std::size_t index) {
    TableWalk walk(range);
    if (!walk.hasContent()) return;
    std::string prefix = "t" + std::to_string(index) + "s";
    std::size_t nStyles = range.styles.empty() ? 1 : range.styles.size();
    out.raw("<style>");
    for (std::size_t s = 0; s < nStyles; ++s) {
        const sheet::CellStyle st = range.styles.empty() ? sheet::CellStyle{} : range.styles[s];
        for (int k = 0; k < 3; ++k) {
            out.raw("." + prefix + std::to_string(s) + "k" + std::to_string(k) + "{" + styleCss(st, k) + "}");
        }
    }
    out.raw("</style>\n<table style=\"width:" + pt(walk.totalWidthPt()) + "\"><colgroup>");
    for (double w : walk.columnWidthsPt()) out.raw("<col style=\"width:" + pt(w) + "\">");
    out.raw("</colgroup>\n");
    std::vector<GridCell> cells;
    while (walk.nextRow(cells)) {
        out.raw("<tr style=\"height:" + pt(walk.rowHeightPt()) + "\">");
        for (const GridCell& g : cells) {
            if (g.vmerge == GridCell::VMerge::Continue) continue;
            std::uint32_t style = g.style < nStyles ? g.style : 0;
            out.raw("<td class=\"" + prefix + std::to_string(style) + "k" + std::to_string(kindOf(g.cell)) +
                    "\"");
            if (g.span > 1) out.raw(" colspan=\"" + std::to_string(g.span) + "\"");
            if (g.vmerge == GridCell::VMerge::Restart)
                out.raw(" rowspan=\"" + std::to_string(g.rowSpan) + "\"");
            if (g.cell && g.cell->hasTextColor) out.raw(" style=\"color:" + hex(g.cell->textColor) + "\"");
            out.raw(">");
            if (g.cell && g.cell->textOffset <= range.textPool.size())
                writeText(out,
                          std::string_view(range.textPool).substr(g.cell->textOffset, g.cell->textLength));
            out.raw("</td>");
        }
        out.raw("</tr>\n");
    }
    out.raw("</table>\n");
}

void generate(const Document& doc, const std::function<void(std::string_view)>& sink) {
    XmlOut out(sink);
    out.raw("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>");
    out.text(doc.name());
    out.raw("</title><style>body{font-family:Calibri,Carlito,sans-serif;font-size:11pt}"
            "p{margin:0;white-space:pre-wrap}table{border-collapse:collapse;table-layout:fixed}"
            "td{padding:0 1.45pt;white-space:pre-wrap;overflow:hidden}</style></head><body>\n");
    std::size_t tables = 0;
    for (const Block& b : doc.blocks()) {
        if (const auto* p = std::get_if<Paragraph>(&b)) {
            out.raw("<p>");
            if (p->text.empty())
                out.raw("<br>");
            else
                writeText(out, p->text);
            out.raw("</p>\n");
        } else if (const Table& t = std::get<Table>(b)) {
            writeTable(out, *t, tables++);
        }
    }
    out.raw("</body></html>\n");
    out.flush();
}

} // namespace

void writeHtml(const Document& doc, const std::string& path) {
    AtomicFile file(path);
    generate(doc, [&](std::string_view chunk) { file.write(chunk); });
    file.commit();
}

std::string documentHtml(const Document& doc) {
    std::string all;
    generate(doc, [&](std::string_view chunk) { all.append(chunk); });
    return all;
}

} // namespace tablora::doc
