#pragma once
// The text reading one sheet and copying it may hold at once, sized together to stay under 400 MB
// (the cells themselves, at most maxSheetCells() of 20 bytes, come on top): the displayed text of
// the sheet's cells (held until the document is made), the text of the values formulas read and
// give while they are worked out, and the text of one copy, made while the cells' text is held.
#include <cstddef>

namespace tablora::sheet {

inline constexpr std::size_t kMaxSheetTextBytes = std::size_t{128} << 20;
inline constexpr std::size_t kMaxFormulaValueBytes = std::size_t{64} << 20;
inline constexpr std::size_t kMaxCopyTextBytes = std::size_t{192} << 20;

} // namespace tablora::sheet
