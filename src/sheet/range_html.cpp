#include "sheet/range_html.h"

#include "sheet/workbook.h"

#include <algorithm>
#include <cstdio>
#include <new>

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

struct VisibleMerge {
    const Merge* merge;
    std::uint32_t anchorRow; // first visible row of the area
    std::uint32_t rowSpan, colSpan;
};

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
        if (cell->hasTextColor) {
            out += "color:";
            appendHex(out, cell->textColor);
            out += ';';
        }
        out += "\">";
    } else {
        out += '>';
    }
    if (cell) {
        std::size_t off = cell->textOffset, len = cell->textLength;
        if (off <= range.textPool.size() && len <= range.textPool.size() - off)
            appendText(out, std::string_view(range.textPool).substr(off, len));
    }
    out += "</td>";
}

std::string rangeToHtml(const CopiedRange& range) try {
    const std::uint32_t rows = range.rows, cols = range.cols;
    auto rowHidden = [&](std::uint32_t r) { return r < range.hiddenRows.size() && range.hiddenRows[r]; };
    auto colHidden = [&](std::uint32_t c) { return c < range.hiddenCols.size() && range.hiddenCols[c]; };

    // visibleRowsBefore[r]: how many of rows 0..r-1 are shown; likewise for columns.
    std::vector<std::uint32_t> visibleRowsBefore(std::size_t(rows) + 1, 0),
        visibleColsBefore(std::size_t(cols) + 1, 0);
    for (std::uint32_t r = 0; r < rows; ++r)
        visibleRowsBefore[r + 1] = visibleRowsBefore[r] + (rowHidden(r) ? 0 : 1);
    for (std::uint32_t c = 0; c < cols; ++c)
        visibleColsBefore[c + 1] = visibleColsBefore[c] + (colHidden(c) ? 0 : 1);
    // nextVisibleRow[r]: the first shown row at or after r (rows if none).
    std::vector<std::uint32_t> nextVisibleRow(std::size_t(rows) + 1, rows);
    for (std::uint32_t r = rows; r-- > 0;) nextVisibleRow[r] = rowHidden(r) ? nextVisibleRow[r + 1] : r;

    std::vector<VisibleMerge> merges;
    merges.reserve(range.merges.size());
    for (const Merge& m : range.merges) {
        if (m.firstRow > m.lastRow || m.firstCol > m.lastCol || m.lastRow >= rows || m.lastCol >= cols)
            continue;
        std::uint32_t vr = visibleRowsBefore[m.lastRow + 1] - visibleRowsBefore[m.firstRow];
        std::uint32_t vc = visibleColsBefore[m.lastCol + 1] - visibleColsBefore[m.firstCol];
        if (vr == 0 || vc == 0) continue;
        merges.push_back({&m, nextVisibleRow[m.firstRow], vr, vc});
    }
    std::sort(merges.begin(), merges.end(),
              [](const VisibleMerge& a, const VisibleMerge& b) { return a.anchorRow < b.anchorRow; });

    const HtmlTableMarkup markup(range);
    std::string out;
    out.reserve(512 + range.cells.size() * 120 + range.textPool.size() +
                std::size_t(visibleRowsBefore[rows]) * 40 + std::size_t(cols) * 8);
    out += kRangeHtmlStart;
    markup.begin(out);

    auto findCell = [&](std::uint32_t row, std::uint32_t col) -> const RangeCell* {
        auto it =
            std::lower_bound(range.cells.begin(), range.cells.end(), std::make_pair(row, col),
                             [](const RangeCell& c, const std::pair<std::uint32_t, std::uint32_t>& key) {
                                 return c.row < key.first || (c.row == key.first && c.col < key.second);
                             });
        return it != range.cells.end() && it->row == row && it->col == col ? &*it : nullptr;
    };
    auto emitCell = [&](const RangeCell* cell, std::uint32_t colSpan, std::uint32_t rowSpan) {
        markup.cell(out, cell, colSpan, rowSpan);
    };
    auto emitGap = [&](std::uint32_t from, std::uint32_t to) {
        std::uint32_t n = visibleColsBefore[to] - visibleColsBefore[from];
        if (n > 0) emitCell(nullptr, n, 1);
    };

    std::vector<const VisibleMerge*> active;
    std::size_t nextMerge = 0, cellIndex = 0;
    for (std::uint32_t r = 0; r < rows; ++r) {
        std::size_t rowBegin = cellIndex;
        while (cellIndex < range.cells.size() && range.cells[cellIndex].row <= r) ++cellIndex;
        std::size_t rowEnd = cellIndex;
        if (rowHidden(r)) continue;

        std::erase_if(active, [r](const VisibleMerge* m) { return m->merge->lastRow < r; });
        while (nextMerge < merges.size() && merges[nextMerge].anchorRow <= r) {
            if (merges[nextMerge].merge->lastRow >= r) active.push_back(&merges[nextMerge]);
            ++nextMerge;
        }
        std::sort(active.begin(), active.end(), [](const VisibleMerge* a, const VisibleMerge* b) {
            return a->merge->firstCol < b->merge->firstCol;
        });

        markup.beginRow(out, r);
        std::uint32_t c = 0;
        std::size_t k = rowBegin, mi = 0;
        while (c < cols) {
            while (mi < active.size() && active[mi]->merge->firstCol < c) ++mi; // overlapping areas
            while (k < rowEnd && range.cells[k].col < c) ++k;
            std::uint32_t mergeCol = mi < active.size() ? active[mi]->merge->firstCol : cols;
            std::uint32_t cellCol = k < rowEnd ? range.cells[k].col : cols;
            std::uint32_t next = std::min(mergeCol, cellCol);
            if (next > c) {
                emitGap(c, next);
                c = next;
                continue;
            }
            if (mergeCol == c) {
                const VisibleMerge* m = active[mi++];
                if (m->anchorRow == r)
                    emitCell(findCell(m->merge->firstRow, m->merge->firstCol), m->colSpan, m->rowSpan);
                c = m->merge->lastCol + 1;
                continue;
            }
            if (!colHidden(c)) emitCell(&range.cells[k], 1, 1);
            ++k;
            ++c;
        }
        HtmlTableMarkup::endRow(out);
    }
    HtmlTableMarkup::end(out);
    out += kRangeHtmlEnd;
    return out;
} catch (const std::bad_alloc&) {
    throw Error("There is not enough memory to copy the range (" + std::to_string(range.rows) + " rows by " +
                std::to_string(range.cols) + " columns) with its formatting.");
}

} // namespace tablora::sheet
