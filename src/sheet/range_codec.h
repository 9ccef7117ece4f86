#pragma once
// The engine's own lossless format for a copied range (clipboard type application/x-tablora-range).
// Layout: the magic "TBLRANGE", a 32-bit version, then the range's fields, integers little-endian.
// Decoding checks every length, index and enumeration and throws Error on anything malformed.
#include "sheet/range.h"

#include <memory>
#include <string>
#include <string_view>

namespace tablora::sheet {

inline constexpr const char* kRangeMimeType = "application/x-tablora-range";
// Version 2 adds the header rows at the end; version 1 (without them) is still read.
inline constexpr std::uint32_t kRangeCodecVersion = 2;

std::string encodeRange(const CopiedRange& range);
// Throws Error when the bytes are not a range of a known version.
std::shared_ptr<CopiedRange> decodeRange(std::string_view bytes);

} // namespace tablora::sheet
