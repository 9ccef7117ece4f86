#pragma once
// What the fuzz targets that open a workbook file share.
#include "sheet/workbook.h"

#include <cstdint>
#include <string>

namespace tablora::fuzz {

// Opens the workbook at `path` as the program does and copies its active sheet's used range. A
// clear error is what bad input must give; a plain text shorter than one line end a row is a fault.
inline void copyWorkbook(const std::string& path) {
    try {
        auto book = sheet::Workbook::open(path);
        auto range = book->copyActiveSheetUsedRange();
        // A sparse range can be vast; its text is only worth building when it is of sane size.
        if (std::uint64_t{range->rows} * range->cols <= 1000000) {
            const std::string text = range->plainText();
            if (text.size() < std::uint64_t{range->rows} * 2) __builtin_trap();
        }
    } catch (const sheet::Error&) {}
}

} // namespace tablora::fuzz
