#include "document/html_writer.h"

#include "document/atomic_file.h"
#include "document/save.h"
#include "document/table_walk.h"
#include "document/xml_out.h"
#include "sheet/range_html.h"

#include <algorithm>
#include <functional>

namespace tablora::doc {

namespace {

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

// The cells' padding on the page: the walk's, so that a fitted table's columns add up to the
// text area with it.
constexpr std::string_view kCellPaddingCss = "1.45pt";
static_assert(kCellPaddingPt == 1.45);

// The table in the markup a copy of the range offers as HTML, laid out by the walk that every
// writer uses, so a saved page and a paste look the same. One row's markup is held at a time.
// With `fitWidthPt` > 0, a table wider than that is scaled down to it.
void writeTable(XmlOut& out, const sheet::CopiedRange& range, double fitWidthPt = 0) {
    TableWalk walk(range, /*joinBlanks=*/true, Fit{fitWidthPt});
    if (!walk.hasContent()) return;
    const sheet::HtmlTableMarkup markup(range);
    std::string row;
    if (walk.widthScale() < 1) {
        // The fitted widths, less the padding around the text.
        std::vector<double> text;
        text.reserve(walk.columnWidthsPt().size());
        for (double w : walk.columnWidthsPt()) text.push_back(std::max(0.0, w - 2 * kCellPaddingPt));
        markup.begin(row, &text);
    } else {
        markup.begin(row);
    }
    // The sheet's print titles head the table, and a browser repeats them on every printed page;
    // unless a merged area runs from them into the rows below, which a table head cannot hold.
    const std::uint32_t titles = range.headerRows;
    bool inHead =
        titles > 0 && std::none_of(range.merges.begin(), range.merges.end(), [&](const sheet::Merge& m) {
            return m.firstRow < titles && m.lastRow >= titles;
        });
    if (inHead) row += "<thead>";
    std::vector<GridCell> cells;
    while (walk.nextRow(cells)) {
        if (inHead && walk.row() >= titles) {
            row += "</thead>\n";
            inHead = false;
        }
        markup.beginRow(row, walk.row());
        for (const GridCell& g : cells)
            if (g.vmerge != GridCell::VMerge::Continue) markup.cell(row, g.cell, g.span, g.rowSpan);
        sheet::HtmlTableMarkup::endRow(row);
        out.raw(row);
        row.clear();
    }
    if (inHead) row += "</thead>\n";
    sheet::HtmlTableMarkup::end(row);
    out.raw(row);
}

// How every page starts and ends.
constexpr std::string_view kPageHead =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><meta name=\"generator\" content=\"Tablora\">";
constexpr std::string_view kPageEnd = "</body></html>\n";

void generate(const Document& doc, const std::function<void(std::string_view)>& sink) {
    XmlOut out(sink);
    out.raw(kPageHead);
    out.raw("<title>");
    out.text(doc.name());
    out.raw("</title><style>body{font-family:Calibri,Carlito,sans-serif;font-size:11pt}"
            "p{margin:0;white-space:pre-wrap}td{padding:0 ");
    out.raw(kCellPaddingCss);
    out.raw("}</style></head><body>\n");
    const double fitWidthPt = doc.fitWidthPt();
    for (const Block& b : doc.blocks()) {
        if (const auto* p = std::get_if<Paragraph>(&b)) {
            out.raw("<p>");
            if (p->text.empty())
                out.raw("<br>");
            else
                writeText(out, p->text);
            out.raw("</p>\n");
        } else if (const Table& t = std::get<Table>(b)) {
            writeTable(out, *t, fitWidthPt);
        }
    }
    out.raw(kPageEnd);
    out.flush();
}

} // namespace

void writeHtml(const Document& doc, const std::string& path) {
    AtomicFile file(path);
    file.limitSize(saveLimits().maxHtmlBytes, "an HTML page");
    generate(doc, [&](std::string_view chunk) { file.write(chunk); });
    file.commit();
}

std::string documentHtml(const Document& doc) {
    std::string all;
    generate(doc, [&](std::string_view chunk) { all.append(chunk); });
    return all;
}

std::string rangeHtml(const sheet::CopiedRange& range) {
    std::string page(kPageHead);
    page += "<style>td{padding:0 2pt}</style></head><body>\n";
    XmlOut out([&](std::string_view chunk) { page.append(chunk); });
    writeTable(out, range);
    out.flush();
    page += kPageEnd;
    return page;
}

} // namespace tablora::doc
