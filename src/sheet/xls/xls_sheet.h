#pragma once
// A worksheet substream of an .xls workbook, from its BOF to its EOF: the cells with the cached
// values of their formulas, rows, columns and merged cells.
#include "sheet/locale.h"
#include "sheet/range.h"
#include "sheet/xls/xls_globals.h"

#include <memory>
#include <string_view>

namespace tablora::sheet::xls {

// The cells of `sheet`, whose substream starts at its offset in `stream`, through a SheetBuilder;
// `g` gives their formats and shared strings.
std::shared_ptr<CopiedRange> readSheet(const Globals& g, const SheetEntry& sheet, std::string_view stream,
                                       std::shared_ptr<const Locale> locale = nullptr);

} // namespace tablora::sheet::xls
