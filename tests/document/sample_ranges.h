#pragma once
// Copied ranges for the document engine's tests, built directly (as the spreadsheet engine would).
#include "sheet/range.h"

#include <memory>
#include <string>

namespace tablora::doc::test {

using namespace tablora::sheet;

inline std::uint32_t addStyle(CopiedRange& r, const CellStyle& s) {
    r.styles.push_back(s);
    return static_cast<std::uint32_t>(r.styles.size() - 1);
}

// A formatted report: a title merged across the visible columns, a header row with coloured
// borders, values of every kind, a value merged down two rows, a hidden column (E) and row (6),
// markup characters, spaces at both ends, a line break, a tab and a control character.
//
//      A            B                C          D        (E hidden)
//  1   Quarterly <report> & more (merged A1:D1, bold 14pt Arial, fill, centred)
//  2   Region       Amount           Ok         Note      secret
//  3   North        1234.5           TRUE       "  two  spaces  "
//  4   (merged A3:A4) -7 (red text)  #DIV/0!    line1\nline2
//  5   tab\there    3                FALSE      bad\x01char
//  6   hidden row
inline std::shared_ptr<CopiedRange> formattedReport() {
    auto r = std::make_shared<CopiedRange>();
    r->sheetName = "Report";
    r->rows = 6;
    r->cols = 5;
    CellStyle title;
    title.font.name = "Arial";
    title.font.sizePt = 14;
    title.font.bold = true;
    title.font.color = 0x1F3864;
    title.fill = 0xDDEBF7;
    title.hAlign = HAlign::CenterContinuous;
    title.vAlign = VAlign::Center;
    auto sTitle = addStyle(*r, title);
    CellStyle head;
    head.font.bold = true;
    head.font.italic = true;
    head.font.underline = Underline::Double;
    head.top = {BorderStyle::Thin, 0xFF0000};
    head.bottom = {BorderStyle::Double, std::nullopt};
    head.left = {BorderStyle::Medium, 0x00B050};
    head.right = {BorderStyle::Dashed, 0x0070C0};
    head.fill = 0xFFF2CC;
    auto sHead = addStyle(*r, head);
    CellStyle body;
    body.top = body.bottom = body.left = body.right = {BorderStyle::Hair, 0x808080};
    body.vAlign = VAlign::Top;
    auto sBody = addStyle(*r, body);
    CellStyle strike;
    strike.font.strike = true;
    strike.font.name = "Courier New";
    strike.font.sizePt = 9;
    strike.hAlign = HAlign::Right;
    strike.wrap = true;
    strike.font.color = 0xFF0000; // a number format shows negatives in red
    auto sStrike = addStyle(*r, strike);

    r->addCell(0, 0, "Quarterly <report> & more", sTitle, CellKind::Text);
    r->addCell(0, 1, "", sTitle, CellKind::Empty);
    r->addCell(1, 0, "Region", sHead, CellKind::Text);
    r->addCell(1, 1, "Amount", sHead, CellKind::Text);
    r->addCell(1, 2, "Ok", sHead, CellKind::Text);
    r->addCell(1, 3, "Note", sHead, CellKind::Text);
    r->addCell(1, 4, "secret", sHead, CellKind::Text);
    r->addCell(2, 0, "North", sBody, CellKind::Text);
    r->addCell(2, 1, "1234.5", sBody, CellKind::Number);
    r->addCell(2, 2, "TRUE", sBody, CellKind::Boolean);
    r->addCell(2, 3, "  two  spaces  ", sBody, CellKind::Text);
    r->addCell(3, 1, "-7", sStrike, CellKind::Number);
    r->addCell(3, 2, "#DIV/0!", sBody, CellKind::Error);
    r->addCell(3, 3, "line1\nline2", sBody, CellKind::Text);
    r->addCell(4, 0, "tab\there", 0, CellKind::Text);
    r->addCell(4, 1, "3", 0, CellKind::Number);
    r->addCell(4, 2, "FALSE", 0, CellKind::Boolean);
    r->addCell(4, 3,
               "bad\x01"
               "char",
               0, CellKind::Text);
    r->addCell(5, 0, "hidden row", 0, CellKind::Text);
    r->colWidthsPt = {60, 72.5, 40, 110, 30};
    r->rowHeightsPt = {24, 15, 15, 30, 15, 15};
    r->hiddenCols = {false, false, false, false, true};
    r->hiddenRows = {false, false, false, false, false, true};
    r->merges = {{0, 0, 0, 3}, {2, 0, 3, 0}};
    return r;
}

// A small plain range: 2 x 2 with a non-ASCII text.
inline std::shared_ptr<CopiedRange> smallRange() {
    auto r = std::make_shared<CopiedRange>();
    r->rows = 2;
    r->cols = 2;
    r->addCell(0, 0, "Größe", 0, CellKind::Text);
    r->addCell(0, 1, "€ 5", 0, CellKind::Text);
    r->addCell(1, 0, "x", 0, CellKind::Text);
    r->addCell(1, 1, "42", 0, CellKind::Number);
    r->colWidthsPt = {50, 50};
    return r;
}

// A rows x cols range of numbers and short texts, every cell formatted (bench-like).
inline std::shared_ptr<CopiedRange> gridRange(std::uint32_t rows, std::uint32_t cols) {
    auto r = std::make_shared<CopiedRange>();
    r->rows = rows;
    r->cols = cols;
    CellStyle s;
    s.top = s.bottom = s.left = s.right = {BorderStyle::Thin, std::nullopt};
    auto st = addStyle(*r, s);
    for (std::uint32_t i = 0; i < rows; ++i)
        for (std::uint32_t j = 0; j < cols; ++j) {
            if (j % 2)
                r->addCell(i, j, std::to_string(i * cols + j), st, CellKind::Number);
            else
                r->addCell(i, j, "r" + std::to_string(i) + "c" + std::to_string(j), st, CellKind::Text);
        }
    return r;
}

} // namespace tablora::doc::test
