#include "sheet/xlsx/xlsx_colors.h"

#include <algorithm>
#include <cmath>

namespace tablora::sheet::xlsx {

namespace {

constexpr Rgb kDefaultIndexed[64] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, // 0-7
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, // 8-15
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, // 16-23
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, // 24-31
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF, // 32-39
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, // 40-47
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, // 48-55
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333, // 56-63
};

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
    Hls out{0, ((mx + mn) * kHlsMax + kRgbMax) / (2 * kRgbMax), 0};
    if (mx == mn) return out;
    if (out.l <= kHlsMax / 2)
        out.s = ((mx - mn) * kHlsMax + (mx + mn) / 2) / (mx + mn);
    else
        out.s = ((mx - mn) * kHlsMax + (2 * kRgbMax - mx - mn) / 2) / (2 * kRgbMax - mx - mn);
    auto delta = [&](int v) { return ((mx - v) * (kHlsMax / 6) + (mx - mn) / 2) / (mx - mn); };
    const int rd = delta(r), gd = delta(g), bd = delta(b);
    if (r == mx)
        out.h = bd - gd;
    else if (g == mx)
        out.h = kHlsMax / 3 + rd - bd;
    else
        out.h = 2 * kHlsMax / 3 + gd - rd;
    if (out.h < 0) out.h += kHlsMax;
    if (out.h > kHlsMax) out.h -= kHlsMax;
    return out;
}

int hueToRgb(int n1, int n2, int hue) {
    if (hue < 0) hue += kHlsMax;
    if (hue > kHlsMax) hue -= kHlsMax;
    if (hue < kHlsMax / 6) return n1 + ((n2 - n1) * hue + kHlsMax / 12) / (kHlsMax / 6);
    if (hue < kHlsMax / 2) return n2;
    if (hue < kHlsMax * 2 / 3)
        return n1 + ((n2 - n1) * (kHlsMax * 2 / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6);
    return n1;
}

Rgb fromHls(const Hls& c) {
    auto byte = [](int v) { return static_cast<Rgb>(std::clamp(v, 0, 255)); };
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
    : indexed(std::begin(kDefaultIndexed), std::end(kDefaultIndexed)) {}

Rgb applyTint(Rgb color, double tint) {
    if (!(tint != 0) || !std::isfinite(tint)) return color;
    tint = std::clamp(tint, -1.0, 1.0);
    Hls c = toHls(color);
    const double l = tint < 0 ? c.l * (1 + tint) : c.l * (1 - tint) + (kHlsMax - kHlsMax * (1 - tint));
    c.l = std::clamp(static_cast<int>(l), 0, kHlsMax);
    return fromHls(c);
}

std::optional<Rgb> Palette::resolve(const ColorRef& c) const {
    switch (c.kind) {
    case ColorRef::Kind::None:
    case ColorRef::Kind::Auto: return std::nullopt;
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
