#pragma once
// OpenDocument spreadsheet reading with explicit limits. openOds uses the default limits; tests and
// fuzzers read from memory and may lower them.
#include "sheet/workbook.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tablora::sheet {

struct OdsLimits {
    std::uint64_t maxPartBytes = 1ull << 30;  // decompressed bytes of one XML part
    std::uint64_t maxTotalBytes = 2ull << 30; // decompressed bytes of all parts read
    std::uint64_t maxBlankCells = 1'000'000;  // formatted empty cells expanded before only the
                                              // corners of a repeated block are kept
};

// Reads the whole workbook; `what` names it in error messages. Throws Error.
// Cells are shown with `locale`'s regional settings (nullptr: English, United States), except
// those whose number style names a language of its own.
std::unique_ptr<Workbook> openOdsMemory(std::string_view bytes, const std::string& what,
                                        const OdsLimits& limits = {},
                                        std::shared_ptr<const Locale> locale = nullptr);
std::unique_ptr<Workbook> openOdsFile(const std::string& path, const OdsLimits& limits = {},
                                      std::shared_ptr<const Locale> locale = nullptr);

} // namespace tablora::sheet
