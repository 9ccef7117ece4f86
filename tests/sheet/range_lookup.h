#pragma once
// Looking up one cell of a copied range in tests.
#include "sheet/range.h"

#include <cstdint>
#include <string>

namespace tablora::sheet::test {

// The cell at a position relative to the range, or null when the range holds none there.
inline const RangeCell* cellAt(const CopiedRange& r, std::uint32_t row, std::uint32_t col) {
    for (const RangeCell& c : r.cells)
        if (c.row == row && c.col == col) return &c;
    return nullptr;
}

// Its displayed text, "<none>" when there is no cell.
inline std::string textAt(const CopiedRange& r, std::uint32_t row, std::uint32_t col) {
    const RangeCell* c = cellAt(r, row, col);
    return c ? std::string(r.text(*c)) : std::string("<none>");
}

} // namespace tablora::sheet::test
