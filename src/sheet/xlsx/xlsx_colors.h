#pragma once
// Colours as workbooks give them: an RGB value, a theme colour with a tint, an indexed palette entry.
#include "sheet/range.h"

#include <array>
#include <optional>
#include <vector>

namespace tablora::sheet::xlsx {

struct ColorRef {
    enum class Kind : std::uint8_t { None, Rgb, Theme, Indexed, Auto } kind = Kind::None;
    std::uint32_t value = 0;
    double tint = 0;
};

// The colour scheme of the workbook's theme, in theme-index order (lt1, dk1, lt2, dk2, accent1-6,
// hlink, folHlink). Starts as the default Office theme.
struct ThemeColors {
    std::array<Rgb, 12> colors;
    ThemeColors();
};

struct Palette {
    ThemeColors theme;
    std::vector<Rgb> indexed; // 64 entries, or the workbook's own
    Palette();
    // None for automatic or unknown colours.
    std::optional<Rgb> resolve(const ColorRef& c) const;
};

// Excel's tint: lightens (positive) or darkens (negative) the colour's luminance in HLS.
Rgb applyTint(Rgb color, double tint);

} // namespace tablora::sheet::xlsx
