#pragma once
// The values of OpenDocument attributes: numbers, counts, lengths, colours, borders, font families,
// dates and durations. Each parser gives nothing (or its fallback) for what it cannot read.
#include "sheet/range.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tablora::sheet::ods {

std::optional<double> parseDouble(std::string_view s);
// A positive count ("3"), capped far beyond any sheet; `fallback` when absent, zero or malformed.
std::uint64_t parseCount(std::string_view s, std::uint64_t fallback = 1);
// A small count of digits (0..30); `fallback` when absent or malformed.
int parseSmallInt(const char* s, int fallback);
// A length ("0.889in", "2.5cm", "10pt") in points.
std::optional<double> parseLength(std::string_view s);
// "#rrggbb".
std::optional<Rgb> parseColor(std::string_view s);
// "0.06pt solid #000000".
Border parseBorder(std::string_view s);
// Rows and columns folded away or filtered out.
bool isHidden(std::string_view visibility);
// The first family of a font-family list, without its quotes.
std::string unquoteFamily(std::string_view s);
// "2024-01-15" or "2024-01-15T13:45:00.5" as a serial day number (day 0 = 1899-12-30).
std::optional<double> parseDateValue(std::string_view s);
// "PT13H45M00S", "P1DT2H", "-PT1H" as a fraction of days.
std::optional<double> parseDuration(std::string_view s);

} // namespace tablora::sheet::ods
