#include "document/docx_writer.h"

#include "document/atomic_file.h"
#include "document/table_walk.h"
#include "document/text_direction.h"
#include "document/xml_out.h"
#include "document/zip_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <stdexcept>
#include <vector>

namespace tablora::doc {

namespace {

using sheet::BorderStyle;
using sheet::CellKind;
using sheet::HAlign;
using sheet::VAlign;

constexpr std::string_view kDocumentStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>";

// The paragraph that keeps two touching tables apart: empty, 1 pt exact line, no spacing.
constexpr std::string_view kTableSeparator =
    "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"20\" w:lineRule=\"exact\"/>"
    "<w:rPr><w:sz w:val=\"2\"/><w:szCs w:val=\"2\"/></w:rPr></w:pPr></w:p>";

const sheet::Font kDefaultFont{};

long twips(double pt) {
    return std::lround(pt * 20.0);
}

void appendHex(std::string& out, sheet::Rgb rgb) {
    static const char* digits = "0123456789ABCDEF";
    for (int shift = 20; shift >= 0; shift -= 4) out.push_back(digits[(rgb >> shift) & 0xF]);
}

void appendNumber(std::string& out, long v) {
    out += std::to_string(v);
}

// The run properties of text in `f`, its size times `scale` (a fitted table's): rounded down to a
// half point, so that fitted text is never wider than its fitted column.
std::string runProperties(const sheet::Font& f, std::optional<sheet::Rgb> color, double scale = 1) {
    std::string p;
    if (!f.name.empty() && f.name != kDefaultFont.name) {
        std::string name;
        appendEscaped(name, f.name);
        p += "<w:rFonts w:ascii=\"" + name + "\" w:hAnsi=\"" + name + "\" w:cs=\"" + name +
             "\" w:eastAsia=\"" + name + "\"/>";
    }
    if (f.bold) p += "<w:b/><w:bCs/>";
    if (f.italic) p += "<w:i/><w:iCs/>";
    if (f.strike) p += "<w:strike/>";
    if (color) {
        p += "<w:color w:val=\"";
        appendHex(p, *color & 0xFFFFFF);
        p += "\"/>";
    }
    long half = 22;
    if (std::isfinite(f.sizePt))
        half = scale < 1 ? static_cast<long>(std::floor(f.sizePt * scale * 2.0 + 1e-9))
                         : std::lround(f.sizePt * 2.0);
    if (half < 2) half = 2;
    if (half > 3276) half = 3276;
    if (half != 22) {
        p += "<w:sz w:val=\"";
        appendNumber(p, half);
        p += "\"/><w:szCs w:val=\"";
        appendNumber(p, half);
        p += "\"/>";
    }
    switch (f.underline) {
    case sheet::Underline::None: break;
    case sheet::Underline::Single:
    case sheet::Underline::SingleAccounting: p += "<w:u w:val=\"single\"/>"; break;
    case sheet::Underline::Double:
    case sheet::Underline::DoubleAccounting: p += "<w:u w:val=\"double\"/>"; break;
    }
    return p.empty() ? p : "<w:rPr>" + p + "</w:rPr>";
}

// Spreadsheet border line → word-processor border (w:val, width in eighths of a point).
std::pair<const char*, int> borderLine(BorderStyle s) {
    switch (s) {
    case BorderStyle::None: return {nullptr, 0};
    case BorderStyle::Thin: return {"single", 4};
    case BorderStyle::Medium: return {"single", 12};
    case BorderStyle::Thick: return {"single", 18};
    case BorderStyle::Double: return {"double", 4};
    case BorderStyle::Dotted: return {"dotted", 4};
    case BorderStyle::Dashed: return {"dashed", 4};
    case BorderStyle::Hair: return {"dotted", 2};
    case BorderStyle::MediumDashed: return {"dashed", 12};
    case BorderStyle::DashDot: return {"dotDash", 4};
    case BorderStyle::MediumDashDot: return {"dotDash", 12};
    case BorderStyle::DashDotDot: return {"dotDotDash", 4};
    case BorderStyle::MediumDashDotDot: return {"dotDotDash", 12};
    case BorderStyle::SlantDashDot: return {"dashDotStroked", 12};
    }
    return {nullptr, 0};
}

void appendBorder(std::string& out, const char* side, const sheet::Border& b, double scale) {
    auto [val, sz] = borderLine(b.style);
    if (!val) return;
    if (scale < 1) sz = std::max(2, static_cast<int>(std::lround(sz * scale))); // 2: the thinnest line
    out += "<w:";
    out += side;
    out += " w:val=\"";
    out += val;
    out += "\" w:sz=\"";
    appendNumber(out, sz);
    out += "\"";
    if (b.color) { // automatic (black) is the default
        out += " w:color=\"";
        appendHex(out, *b.color & 0xFFFFFF);
        out += "\"";
    }
    out += "/>";
}

// How General alignment places a value: text left, or right when it reads right to left (as a
// paragraph of that direction), numbers right, logical values and errors centred.
enum KindClass { kLeft = 0, kRight = 1, kCentre = 2, kRightToLeft = 3 };

KindClass kindClass(const sheet::RangeCell* c, std::string_view text) {
    if (!c) return kLeft;
    switch (c->kind) {
    case CellKind::Number: return kRight;
    case CellKind::Boolean:
    case CellKind::Error: return kCentre;
    default: return readsRightToLeft(text) ? kRightToLeft : kLeft;
    }
}

struct StyleXml {
    std::string tail;                 // tcPr content after the width and merge marks
    std::string rPr;                  // run properties ("" for the default font)
    std::array<std::string, 4> pPr{}; // per KindClass
};

// A cell style's markup in a table scaled by `scale`: its fonts, borders and indents scaled too.
StyleXml styleXml(const sheet::CellStyle& s, double scale) {
    StyleXml x;
    std::string borders;
    appendBorder(borders, "top", s.top, scale);
    appendBorder(borders, "left", s.left, scale);
    appendBorder(borders, "bottom", s.bottom, scale);
    appendBorder(borders, "right", s.right, scale);
    if (!borders.empty()) x.tail += "<w:tcBorders>" + borders + "</w:tcBorders>";
    if (s.fill) {
        x.tail += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"";
        appendHex(x.tail, *s.fill & 0xFFFFFF);
        x.tail += "\"/>";
    }
    switch (s.vAlign) {
    case VAlign::Top: x.tail += "<w:vAlign w:val=\"top\"/>"; break;
    case VAlign::Center: x.tail += "<w:vAlign w:val=\"center\"/>"; break;
    case VAlign::Bottom: x.tail += "<w:vAlign w:val=\"bottom\"/>"; break;
    case VAlign::Justify:
    case VAlign::Distributed: x.tail += "<w:vAlign w:val=\"both\"/>"; break;
    }
    x.rPr = runProperties(s.font, s.font.color, scale);
    // Only the font and its size make a line taller; the rest of the run's look is left out.
    sheet::Font markFont;
    markFont.name = s.font.name;
    markFont.sizePt = s.font.sizePt;
    const std::string markProps = runProperties(markFont, std::nullopt, scale);
    for (int k = 0; k < 4; ++k) {
        const char* jc = nullptr;
        bool indentRight = false;
        // A right-to-left paragraph starts at the right: General needs no alignment of its own.
        const bool bidi = k == kRightToLeft && s.hAlign == HAlign::General;
        switch (s.hAlign) {
        case HAlign::General: jc = k == kRight ? "right" : k == kCentre ? "center" : nullptr; break;
        case HAlign::Left:
        case HAlign::Fill: jc = nullptr; break; // repeated filling has no word-processor form
        case HAlign::Center:
        case HAlign::CenterContinuous: jc = "center"; break;
        case HAlign::Right: jc = "right"; break;
        case HAlign::Justify: jc = "both"; break;
        case HAlign::Distributed: jc = "distribute"; break;
        }
        indentRight = jc && std::string_view(jc) == "right";
        std::string p;
        if (bidi) p += "<w:bidi/>";
        if (s.indent > 0) {
            // One indent level is about three characters of the standard font: 9 pt.
            p += indentRight ? "<w:ind w:right=\"" : "<w:ind w:left=\"";
            appendNumber(p, std::lround(s.indent * 180 * scale));
            p += "\"/>";
        }
        if (jc) {
            p += "<w:jc w:val=\"";
            p += jc;
            p += "\"/>";
        }
        p += markProps; // the paragraph mark takes the cell's font and size: a line is as tall
        x.pPr[k] = p.empty() ? p : "<w:pPr>" + p + "</w:pPr>";
    }
    return x;
}

// The text of one run: tabs as tab characters, line ends (CR LF, CR, LF, vertical tab) as
// line breaks, everything else in w:t elements that keep their spaces.
void writeRunContent(XmlOut& out, std::string_view text) {
    std::size_t i = 0, n = text.size();
    while (i < n) {
        std::size_t j = i;
        while (j < n) {
            char c = text[j];
            if (c == '\t' || c == '\n' || c == '\r' || c == '\v') break;
            ++j;
        }
        if (j > i) {
            out.raw("<w:t xml:space=\"preserve\">");
            out.text(text.substr(i, j - i));
            out.raw("</w:t>");
        }
        if (j >= n) break;
        char c = text[j];
        if (c == '\t') {
            out.raw("<w:tab/>");
        } else {
            out.raw("<w:br/>");
            if (c == '\r' && j + 1 < n && text[j + 1] == '\n') ++j;
        }
        i = j + 1;
    }
}

void writeParagraph(XmlOut& out, const Paragraph& p) {
    if (p.text.empty()) {
        out.raw("<w:p/>");
        return;
    }
    out.raw("<w:p><w:r>");
    writeRunContent(out, p.text);
    out.raw("</w:r></w:p>");
}

// The page the document declares. Tables keep their own widths (unless the document fits them to
// the page) and may run past the right margin, as a pasted range does.
void writeSection(XmlOut& out, const PageSetup& page) {
    out.raw("<w:sectPr><w:pgSz w:w=\"");
    out.number(twips(page.widthPt));
    out.raw("\" w:h=\"");
    out.number(twips(page.heightPt));
    out.raw(page.landscape() ? "\" w:orient=\"landscape\"/><w:pgMar w:top=\"" : "\"/><w:pgMar w:top=\"");
    out.number(twips(page.marginTopPt));
    out.raw("\" w:right=\"");
    out.number(twips(page.marginRightPt));
    out.raw("\" w:bottom=\"");
    out.number(twips(page.marginBottomPt));
    out.raw("\" w:left=\"");
    out.number(twips(page.marginLeftPt));
    out.raw("\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/><w:cols w:space=\"720\"/></w:sectPr>");
}

// A walk for the table's size alone: its merged areas are left out.
TableWalk sizeWalk(const sheet::CopiedRange& range) {
    static const std::vector<sheet::Merge> none;
    return TableWalk(range, false, {}, {}, &none);
}

// Writes one band of columns of the table as a table of its own.
void writeBand(XmlOut& out, const sheet::CopiedRange& range, const std::vector<StyleXml>& styles,
               TableWalk& walk) {
    // Column edges in twips, each rounded from the exact sum of the widths before it, so that the
    // grid adds up to the table's width however many columns there are (a fitted table to the
    // text area exactly).
    std::vector<long> edge{0};
    double sum = 0;
    for (double w : walk.columnWidthsPt()) {
        sum += w;
        edge.push_back(twips(sum));
    }
    const long total = edge.back();
    const long padding = twips(kCellPaddingPt * walk.widthScale());
    out.raw("<w:tbl><w:tblPr><w:tblW w:w=\"");
    out.number(total);
    out.raw("\" w:type=\"dxa\"/><w:tblBorders><w:top w:val=\"nil\"/><w:left w:val=\"nil\"/>"
            "<w:bottom w:val=\"nil\"/><w:right w:val=\"nil\"/><w:insideH w:val=\"nil\"/>"
            "<w:insideV w:val=\"nil\"/></w:tblBorders><w:tblLayout w:type=\"fixed\"/>"
            "<w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/><w:left w:w=\"");
    out.number(padding);
    out.raw("\" w:type=\"dxa\"/><w:bottom w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"");
    out.number(padding);
    out.raw("\" w:type=\"dxa\"/></w:tblCellMar>"
            "<w:tblLook w:val=\"0000\" w:firstRow=\"0\" w:lastRow=\"0\" w:firstColumn=\"0\" "
            "w:lastColumn=\"0\" w:noHBand=\"1\" w:noVBand=\"1\"/></w:tblPr><w:tblGrid>");
    for (std::size_t i = 1; i < edge.size(); ++i) {
        out.raw("<w:gridCol w:w=\"");
        out.number(edge[i] - edge[i - 1]);
        out.raw("\"/>");
    }
    out.raw("</w:tblGrid>");

    std::vector<GridCell> cells;
    while (walk.nextRow(cells)) {
        out.raw("<w:tr><w:trPr>");
        // Print titles repeat at the top of every page the table runs onto.
        if (walk.row() < range.headerRows) out.raw("<w:tblHeader/>");
        out.raw("<w:trHeight w:val=\"");
        out.number(twips(walk.rowHeightPt()));
        out.raw("\" w:hRule=\"atLeast\"/></w:trPr>");
        std::size_t column = 0; // the grid column the cell starts at; the cells cover them all
        for (const GridCell& g : cells) {
            const StyleXml& sx = styles[g.style < styles.size() ? g.style : 0];
            const std::size_t from = std::min(column, edge.size() - 1);
            column += g.span;
            out.raw("<w:tc><w:tcPr><w:tcW w:w=\"");
            out.number(edge[std::min(column, edge.size() - 1)] - edge[from]);
            out.raw("\" w:type=\"dxa\"/>");
            if (g.span > 1) {
                out.raw("<w:gridSpan w:val=\"");
                out.number(g.span);
                out.raw("\"/>");
            }
            if (g.vmerge == GridCell::VMerge::Restart)
                out.raw("<w:vMerge w:val=\"restart\"/>");
            else if (g.vmerge == GridCell::VMerge::Continue)
                out.raw("<w:vMerge/>");
            out.raw(sx.tail);
            out.raw("</w:tcPr><w:p>");
            std::string_view text = g.cell ? range.text(*g.cell) : std::string_view{};
            out.raw(sx.pPr[kindClass(g.cell, text)]);
            if (!text.empty()) {
                out.raw("<w:r>");
                out.raw(sx.rPr);
                writeRunContent(out, text);
                out.raw("</w:r>");
            }
            out.raw("</w:p></w:tc>");
        }
        out.raw("</w:tr>");
    }
    out.raw("</w:tbl>");
}

// Writes the table as consecutive tables of at most the column limit each: the first columns
// with all the rows, then the next band, each kept apart from the one before like any two
// tables. `afterTable` says whether a table ends right before, and is set when one is written.
void writeTable(XmlOut& out, const sheet::CopiedRange& range, double fitWidthPt, bool& afterTable) {
    const std::uint32_t bandWidth = std::max<std::uint32_t>(docxLimits().maxTableColumns, 1);
    const std::uint32_t columns = sizeWalk(range).rangeVisibleColumns();
    std::vector<sheet::Merge> merges; // settled once for all the bands
    if (columns > bandWidth) merges = TableWalk::settledMerges(range);
    std::vector<StyleXml> styles;
    for (std::uint32_t first = 0; first < columns; first += bandWidth) {
        TableWalk walk(range, false, Fit{fitWidthPt, kMinFitScale}, ColumnBand{first, bandWidth},
                       columns > bandWidth ? &merges : nullptr);
        if (!walk.hasContent()) return;
        if (styles.empty()) { // the same for every band: the whole table is scaled alike
            styles.reserve(range.styles.size());
            for (const auto& s : range.styles) styles.push_back(styleXml(s, walk.widthScale()));
            if (styles.empty()) styles.push_back(styleXml(sheet::CellStyle{}, walk.widthScale()));
        }
        if (afterTable) out.raw(kTableSeparator);
        writeBand(out, range, styles, walk);
        afterTable = true;
    }
}

std::string isoNow() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &t);
    return buf;
}

constexpr std::string_view kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "<Override PartName=\"/word/settings.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>"
    "<Override PartName=\"/docProps/core.xml\" "
    "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
    "<Override PartName=\"/docProps/app.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
    "</Types>";

constexpr std::string_view kRootRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
    "Target=\"docProps/core.xml\"/>"
    "<Relationship Id=\"rId3\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties\" "
    "Target=\"docProps/app.xml\"/>"
    "</Relationships>";

constexpr std::string_view kDocumentRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings\" "
    "Target=\"settings.xml\"/>"
    "</Relationships>";

// Calibri 11 and single spacing without space after paragraphs, the cells' standard font.
constexpr std::string_view kStyles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:docDefaults><w:rPrDefault><w:rPr>"
    "<w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" w:cs=\"Calibri\" w:eastAsia=\"Calibri\"/>"
    "<w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/><w:lang w:val=\"en-US\"/></w:rPr></w:rPrDefault>"
    "<w:pPrDefault><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/>"
    "</w:pPr></w:pPrDefault></w:docDefaults>"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
    "<w:qFormat/></w:style>"
    "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\">"
    "<w:name w:val=\"Default Paragraph Font\"/><w:uiPriority w:val=\"1\"/><w:semiHidden/>"
    "<w:unhideWhenUsed/></w:style>"
    "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal Table\"/>"
    "<w:uiPriority w:val=\"99\"/><w:semiHidden/><w:unhideWhenUsed/><w:tblPr><w:tblInd w:w=\"0\" "
    "w:type=\"dxa\"/><w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/><w:left w:w=\"108\" w:type=\"dxa\"/>"
    "<w:bottom w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr>"
    "</w:style>"
    "<w:style w:type=\"numbering\" w:default=\"1\" w:styleId=\"NoList\"><w:name w:val=\"No List\"/>"
    "<w:uiPriority w:val=\"99\"/><w:semiHidden/><w:unhideWhenUsed/></w:style>"
    "</w:styles>";

constexpr std::string_view kSettings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:defaultTabStop w:val=\"720\"/><w:characterSpacingControl w:val=\"doNotCompress\"/>"
    "<w:compat><w:compatSetting w:name=\"compatibilityMode\" "
    "w:uri=\"http://schemas.microsoft.com/office/word\" "
    "w:val=\"15\"/></w:compat></w:settings>";

constexpr std::string_view kApp =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
    "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
    "<Application>Tablora</Application><DocSecurity>0</DocSecurity></Properties>";

std::string coreXml() {
    std::string now = isoNow();
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<cp:coreProperties "
           "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
           "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
           "<dc:creator>Tablora</dc:creator><cp:lastModifiedBy>Tablora</cp:lastModifiedBy>"
           "<dcterms:created xsi:type=\"dcterms:W3CDTF\">" +
           now + "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + now +
           "</dcterms:modified></cp:coreProperties>";
}

} // namespace

DocxLimits& docxLimits() {
    static DocxLimits limits;
    return limits;
}

std::uint64_t docxTableBytesFloor(const sheet::CopiedRange& range) {
    const TableWalk walk = sizeWalk(range);
    return walk.visibleRowCount() * walk.columnWidthsPt().size() * kDocxMinBytesPerCell;
}

void checkDocxCanHold(std::uint64_t documentBytes, const sheet::CopiedRange& range) {
    const DocxLimits& limits = docxLimits();
    const TableWalk walk = sizeWalk(range);
    const std::uint64_t columns = walk.columnWidthsPt().size();
    const std::uint64_t bytes = documentBytes + walk.visibleRowCount() * columns * kDocxMinBytesPerCell;
    if (bytes > limits.maxDocumentXmlBytes)
        throw std::runtime_error("The range (" + std::to_string(walk.visibleRowCount()) + " rows by " +
                                 std::to_string(columns) +
                                 " columns shown) cannot go into a .docx document: with it the document "
                                 "would pass the " +
                                 sizeText(limits.maxDocumentXmlBytes) + " that a .docx can hold.");
}

std::uint64_t generateDocumentXml(const Document& doc, const std::function<void(std::string_view)>& sink) {
    XmlOut out(sink);
    out.raw(kDocumentStart);
    const double fitWidthPt = doc.fitWidthPt();
    bool afterTable = false;
    for (const Block& b : doc.blocks()) {
        if (const auto* t = std::get_if<Table>(&b)) {
            if (*t) writeTable(out, **t, fitWidthPt, afterTable);
        } else {
            writeParagraph(out, std::get<Paragraph>(b));
            afterTable = false;
        }
    }
    // The body always ends with a paragraph; the model keeps one after the last table.
    if (afterTable) out.raw("<w:p/>");
    writeSection(out, doc.pageSetup());
    out.raw("</w:body></w:document>");
    out.flush();
    return out.total();
}

DocxStats writeDocx(const Document& doc, const std::string& path, int compressionLevel) {
    // A range that large (a hostile used range) is refused before anything is written.
    std::uint64_t floor = 0;
    for (const Block& b : doc.blocks())
        if (const auto* t = std::get_if<Table>(&b); t && *t) floor += docxTableBytesFloor(**t);
    if (floor > docxLimits().maxDocumentXmlBytes)
        throw std::runtime_error("Cannot save \"" + path + "\": the document is too large for the format (" +
                                 std::to_string(floor / kDocxMinBytesPerCell) + " table cells).");
    AtomicFile file(path);
    ZipWriter zip(file, compressionLevel);
    zip.addEntry("[Content_Types].xml", kContentTypes);
    zip.addEntry("_rels/.rels", kRootRels);
    zip.addEntry("word/_rels/document.xml.rels", kDocumentRels);
    DocxStats stats;
    zip.beginEntry("word/document.xml");
    zip.compressInBackground(); // generation and checksum here, compression on a second thread
    stats.documentXmlBytes = generateDocumentXml(doc, [&](std::string_view chunk) { zip.write(chunk); });
    zip.endEntry();
    zip.addEntry("word/styles.xml", kStyles);
    zip.addEntry("word/settings.xml", kSettings);
    zip.addEntry("docProps/core.xml", coreXml());
    zip.addEntry("docProps/app.xml", kApp);
    zip.finish();
    stats.fileBytes = file.size();
    file.commit();
    return stats;
}

} // namespace tablora::doc
