/*
 * Turns colour references into 24-bit RGB values and applies their tints. A reference is a direct
 * RGB value, or an index into the theme colours or the indexed palette. A non-zero tint moves the
 * colour's luminance on an integer HLS scale of 0 to 240, and the colour is then converted back to
 * RGB. Automatic and unset colours, and indices beyond their table, give no colour.
 */
#include "sheet/xlsx/xlsx_colors.h"

#include "sheet/sheet_common.h"

#include <algorithm>
#include <cmath>

namespace tablora::sheet::xlsx {

namespace {

// Hue, luminance and saturation on Windows' integer scale of 0 to 240, which is what Excel's tints
// are computed on (truncating as it goes).
constexpr int kHlsMax = 240;
constexpr int kRgbMax = 255;

struct Hls {
    int h, l, s;
};

Hls toHls(Rgb c) {
    const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    // The luminance is rounded; e.g. white gives (510 * 240 + 255) / 510 = 240.
    Hls out{0, ((mx + mn) * kHlsMax + kRgbMax) / (2 * kRgbMax), 0};
    // Greys keep hue and saturation 0, which also avoids dividing by mx - mn below.
    if (mx == mn) return out;
    if (out.l <= kHlsMax / 2)
        out.s = ((mx - mn) * kHlsMax + (mx + mn) / 2) / (mx + mn);
    else
        out.s = ((mx - mn) * kHlsMax + (2 * kRgbMax - mx - mn) / 2) / (2 * kRgbMax - mx - mn);
    // Each channel's distance from the maximum, scaled to a sixth of the hue circle and rounded.
    auto delta = [&](int v) { return ((mx - v) * (kHlsMax / 6) + (mx - mn) / 2) / (mx - mn); };
    const int rd = delta(r), gd = delta(g), bd = delta(b);
    if (r == mx)
        out.h = bd - gd;
    else if (g == mx)
        out.h = kHlsMax / 3 + rd - bd;
    else
        out.h = 2 * kHlsMax / 3 + gd - rd;
    // Brings the hue back into the range 0 to 240.
    if (out.h < 0) out.h += kHlsMax;
    if (out.h > kHlsMax) out.h -= kHlsMax;
    return out;
}

int hueToRgb(int n1, int n2, int hue) {
    if (hue < 0) hue += kHlsMax;
    if (hue > kHlsMax) hue -= kHlsMax;
    // Rises from n1 to n2 over the first sixth of the circle, holds n2 up to half, and falls back
    // over the next sixth.
    if (hue < kHlsMax / 6) return n1 + ((n2 - n1) * hue + kHlsMax / 12) / (kHlsMax / 6);
    if (hue < kHlsMax / 2) return n2;
    if (hue < kHlsMax * 2 / 3)
        return n1 + ((n2 - n1) * (kHlsMax * 2 / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6);
    return n1;
}

Rgb fromHls(const Hls& c) {
    auto byte = [](int v) { return static_cast<Rgb>(std::clamp(v, 0, 255)); };
    // With no saturation, all three channels equal the scaled luminance.
    if (c.s == 0) {
        const Rgb v = byte(c.l * kRgbMax / kHlsMax);
        return (v << 16) | (v << 8) | v;
    }
    const int m2 = c.l <= kHlsMax / 2 ? (c.l * (kHlsMax + c.s) + kHlsMax / 2) / kHlsMax
                                      : c.l + c.s - (c.l * c.s + kHlsMax / 2) / kHlsMax;
    const int m1 = 2 * c.l - m2;
    auto channel = [&](int hue) { return byte((hueToRgb(m1, m2, hue) * kRgbMax + kHlsMax / 2) / kHlsMax); };
    return (channel(c.h + kHlsMax / 3) << 16) | (channel(c.h) << 8) | channel(c.h - kHlsMax / 3);
}

} // namespace

ThemeColors::ThemeColors()
    : colors{0xFFFFFF, 0x000000, 0xE7E6E6, 0x44546A, 0x4472C4, 0xED7D31,
             0xA5A5A5, 0xFFC000, 0x5B9BD5, 0x70AD47, 0x0563C1, 0x954F72} {}

Palette::Palette()
    : indexed(kDefaultPalette.begin(), kDefaultPalette.end()) {}

Rgb applyTint(Rgb color, double tint) {
    // Zero and non-finite tints, NaN included, leave the colour unchanged.
    if (!(tint != 0) || !std::isfinite(tint)) return color;
    tint = std::clamp(tint, -1.0, 1.0);
    Hls c = toHls(color);
    // A negative tint scales the luminance down, e.g. -0.25 on 200 gives 150; a positive tint
    // moves it toward 240, e.g. 0.5 on 100 gives 50 + 120 = 170.
    const double l = tint < 0 ? c.l * (1 + tint) : c.l * (1 - tint) + (kHlsMax - kHlsMax * (1 - tint));
    // The cast truncates toward zero.
    c.l = std::clamp(static_cast<int>(l), 0, kHlsMax);
    return fromHls(c);
}

std::optional<Rgb> Palette::resolve(const ColorRef& c) const {
    switch (c.kind) {
    case ColorRef::Kind::None:
    case ColorRef::Kind::Auto: return std::nullopt;
    // Only the low 24 bits are used, so any top byte in value is dropped.
    case ColorRef::Kind::Rgb: return applyTint(c.value & 0xFFFFFF, c.tint);
    case ColorRef::Kind::Theme:
        if (c.value >= theme.colors.size()) return std::nullopt;
        return applyTint(theme.colors[c.value], c.tint);
    case ColorRef::Kind::Indexed:
        if (c.value >= indexed.size()) return std::nullopt; // 64, 65: the system's own colours
        return applyTint(indexed[c.value], c.tint);
    }
    return std::nullopt;
}

} // namespace tablora::sheet::xlsx
