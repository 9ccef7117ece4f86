#pragma once
// How wide text is in the default font, Calibri 11 pt, and the column widths a spreadsheet's
// AutoFit gives a sheet whose file keeps none (delimited text). Plain arithmetic on a table of
// the font's advance widths: no font is loaded.
#include "sheet/range.h"

#include <string_view>

namespace tablora::sheet {

// The widest a fitted column gets: the text width of the narrower of an A4 and a US Letter page
// with one-inch margins, so that a long text wraps inside the page.
inline constexpr double kMaxFittedColumnWidthPt = 451;

// The width of the widest line of UTF-8 text in Calibri 11 pt, in points. Printable ASCII has
// the font's own advances; East Asian wide and fullwidth characters are one em; any other
// character is as wide as the average Latin lowercase letter; control characters take no room.
double defaultFontTextWidthPt(std::string_view utf8);

// Widens every column to hold its widest cell's displayed text on one line, as AutoFit does:
// the text's width in pixels at 96 dpi plus 5 pixels, up to kMaxFittedColumnWidthPt. A column
// is never made narrower than it is.
void fitColumnsToText(CopiedRange& range);

} // namespace tablora::sheet
