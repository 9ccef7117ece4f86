#pragma once
// What reading one sheet and copying it may hold at once, sized together so that no workbook
// takes much more than 450 MB: the displayed text of the sheet's cells (held until the document
// is made), the text of the values formulas read and give while they are worked out (freed before
// the copy is made), and the text of one copy, made while the cells' text is still held.
#include <cstddef>

namespace tablora::sheet {

inline constexpr std::size_t kMaxSheetTextBytes = std::size_t{128} << 20;
inline constexpr std::size_t kMaxFormulaValueBytes = std::size_t{64} << 20;
inline constexpr std::size_t kMaxCopyTextBytes = std::size_t{192} << 20;

} // namespace tablora::sheet
