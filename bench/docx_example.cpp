// Writes the example document kept under docs/: two formatted ranges pasted one after the other,
// then typed text. Render it with
//   soffice --headless --convert-to pdf docs/paste-example.docx && pdftoppm -png -r 80 -f 1 -l 1 ...
//
//   docx_example OUT.docx
#include "document/docx_writer.h"

#include <cstdio>
#include <memory>

using namespace tablora;
using namespace tablora::sheet;

namespace {

std::uint32_t style(CopiedRange& r, const CellStyle& s) {
    r.styles.push_back(s);
    return static_cast<std::uint32_t>(r.styles.size() - 1);
}

std::shared_ptr<CopiedRange> salesReport() {
    auto r = std::make_shared<CopiedRange>();
    r->rows = 7;
    r->cols = 4;
    CellStyle title;
    title.font = {"Arial", 14, true, false, false, Underline::None, 0x1F3864};
    title.fill = 0xDDEBF7;
    title.hAlign = HAlign::Center;
    title.vAlign = VAlign::Center;
    title.bottom = {BorderStyle::Medium, 0x1F3864};
    auto sTitle = style(*r, title);
    CellStyle head;
    head.font.bold = true;
    head.fill = 0xFFF2CC;
    head.top = head.bottom = head.left = head.right = {BorderStyle::Thin, 0x7F7F7F};
    head.hAlign = HAlign::Center;
    auto sHead = style(*r, head);
    CellStyle body;
    body.top = body.bottom = body.left = body.right = {BorderStyle::Thin, 0xBFBFBF};
    auto sBody = style(*r, body);
    CellStyle group = body;
    group.vAlign = VAlign::Center;
    group.font.italic = true;
    auto sGroup = style(*r, group);
    CellStyle total = body;
    total.font.bold = true;
    total.top = {BorderStyle::Thin, std::nullopt};
    total.bottom = {BorderStyle::Double, std::nullopt};
    auto sTotal = style(*r, total);
    CellStyle red = body; // the number format shows negatives in red
    red.font.color = 0xFF0000;
    auto sRed = style(*r, red);
    r->addCell(0, 0, "Quarterly sales", sTitle, CellKind::Text);
    const char* heads[] = {"Region", "Product", "Units", "Revenue"};
    for (std::uint32_t c = 0; c < 4; ++c) r->addCell(1, c, heads[c], sHead, CellKind::Text);
    const char* rows[][4] = {{"North", "Pens", "1,200", "$2,400.00"},
                             {"", "Paper", "310", "$1,085.50"},
                             {"South", "Pens", "870", "$1,740.00"},
                             {"", "Ink", "45", "($120.00)"}};
    for (std::uint32_t i = 0; i < 4; ++i)
        for (std::uint32_t c = 0; c < 4; ++c) {
            if (c == 0 && !*rows[i][0]) continue;
            r->addCell(2 + i, c, rows[i][c], c == 0 ? sGroup : (i == 3 && c == 3 ? sRed : sBody),
                       c >= 2 ? CellKind::Number : CellKind::Text);
        }
    r->addCell(6, 0, "Total", sTotal, CellKind::Text);
    r->addCell(6, 1, "", sTotal, CellKind::Empty);
    r->addCell(6, 2, "2,425", sTotal, CellKind::Number);
    r->addCell(6, 3, "$5,105.50", sTotal, CellKind::Number);
    r->merges = {{0, 0, 0, 3}, {2, 0, 3, 0}, {4, 0, 5, 0}, {6, 0, 6, 1}};
    r->colWidthsPt = {70, 90, 50, 80};
    r->rowHeightsPt = {26, 16, 15, 15, 15, 15, 16};
    return r;
}

std::shared_ptr<CopiedRange> contacts() {
    auto r = std::make_shared<CopiedRange>();
    r->rows = 4;
    r->cols = 3;
    CellStyle head;
    head.font = {"Courier New", 10, true, false, false, Underline::Single, std::nullopt};
    head.fill = 0xE2EFDA;
    head.bottom = {BorderStyle::Dashed, 0x548235};
    auto sHead = style(*r, head);
    CellStyle wrap;
    wrap.wrap = true;
    wrap.vAlign = VAlign::Top;
    wrap.left = {BorderStyle::Dotted, 0x548235};
    auto sWrap = style(*r, wrap);
    CellStyle done;
    done.font.strike = true;
    done.font.color = 0x808080;
    auto sDone = style(*r, done);
    const char* h[] = {"Name", "Address", "Active"};
    for (std::uint32_t c = 0; c < 3; ++c) r->addCell(0, c, h[c], sHead, CellKind::Text);
    r->addCell(1, 0, "Ada Lovelace", 0, CellKind::Text);
    r->addCell(1, 1, "12 St James's Square\nLondon", sWrap, CellKind::Text);
    r->addCell(1, 2, "TRUE", 0, CellKind::Boolean);
    r->addCell(2, 0, "Émile Zola", 0, CellKind::Text);
    r->addCell(2, 1, "21 rue de Bruxelles, Paris", sWrap, CellKind::Text);
    r->addCell(2, 2, "FALSE", 0, CellKind::Boolean);
    r->addCell(3, 0, "Old entry", sDone, CellKind::Text);
    r->addCell(3, 1, "#N/A", 0, CellKind::Error);
    r->colWidthsPt = {90, 150, 50};
    r->rowHeightsPt = {15, 30, 15, 15};
    return r;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: docx_example OUT.docx\n");
        return 2;
    }
    doc::Document d("Document1");
    d.pasteRange(salesReport());
    d.pasteRange(contacts());
    d.typeText("Typed after the tables:\r\nName,Qty\r\nPen,4\r\n\tindented by a tab");
    doc::writeDocx(d, argv[1]);
    return 0;
}
