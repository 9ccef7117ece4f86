#include "sheet/text_width.h"

#include "sheet/sheet_common.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tablora::sheet {
namespace {

constexpr std::uint32_t kUnitsPerEm = 2048;
constexpr double kFontSizePt = 11;

// Advance widths of U+0020 to U+007E in Carlito Regular, which has Calibri's metrics, in font
// units of kUnitsPerEm to the em: read once with a short script from the font's hmtx table
// through its cmap (fonts-crosextra-carlito 20220224, Carlito-Regular.ttf).
constexpr std::array<std::uint16_t, 95> kAsciiAdvance = {
    463,  667,  821,  1020, 1038, 1464, 1397, 452,  621,  621,  1020, 1020, 511,  627,  517,  791,
    1038, 1038, 1038, 1038, 1038, 1038, 1038, 1038, 1038, 1038, 548,  548,  1020, 1020, 1020, 949,
    1831, 1185, 1114, 1092, 1260, 1000, 941,  1292, 1276, 516,  653,  1064, 861,  1751, 1322, 1356,
    1058, 1378, 1112, 941,  998,  1314, 1162, 1822, 1063, 998,  959,  628,  791,  628,  1020, 1020,
    596,  981,  1076, 866,  1076, 1019, 625,  964,  1076, 470,  490,  931,  470,  1636, 1076, 1080,
    1076, 1076, 714,  801,  686,  1076, 925,  1464, 887,  927,  809,  644,  943,  644,  1020};

// The same per byte: a printable ASCII byte's advance, 0 for any other byte.
constexpr auto kByteAdvance = [] {
    std::array<std::uint16_t, 256> t{};
    for (std::size_t i = 0; i < kAsciiAdvance.size(); ++i) t[' ' + i] = kAsciiAdvance[i];
    return t;
}();

constexpr std::uint32_t averageLowercaseAdvance() {
    std::uint32_t sum = 0;
    for (char c = 'a'; c <= 'z'; ++c) sum += kAsciiAdvance[static_cast<std::size_t>(c - ' ')];
    return (sum + 13) / 26;
}
constexpr std::uint32_t kOtherAdvance = averageLowercaseAdvance();
// The most room one byte of text can take: the widest ASCII character, as any other character
// (two bytes or more) is at most one em wide.
constexpr std::uint32_t kMaxAdvancePerByte = *std::max_element(kAsciiAdvance.begin(), kAsciiAdvance.end());
static_assert(kMaxAdvancePerByte * 2 >= kUnitsPerEm);

// East Asian wide and fullwidth characters (Hangul, CJK, kana, fullwidth forms, emoji).
bool isWide(char32_t cp) {
    struct Block {
        char32_t first, last;
    };
    static constexpr Block kWide[] = {
        {0x1100, 0x115F}, {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
        {0x4E00, 0x9FFF}, {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},
        {0xF900, 0xFAFF}, {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
        {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
    };
    for (const Block& b : kWide)
        if (cp >= b.first && cp <= b.last) return true;
    return false;
}

// The widest line of the text, in font units.
std::uint64_t widestLineUnits(std::string_view utf8) {
    std::uint64_t widest = 0, line = 0;
    const std::size_t n = utf8.size();
    for (std::size_t i = 0; i < n;) {
        const auto b = static_cast<unsigned char>(utf8[i++]);
        if (const std::uint32_t advance = kByteAdvance[b]) {
            line += advance;
        } else if (b == '\n' || b == '\r') {
            widest = std::max(widest, line);
            line = 0;
        } else if (b >= 0xC0) {
            // A character's first byte; its continuation bytes follow.
            char32_t cp = b & (b >= 0xF0 ? 0x07 : b >= 0xE0 ? 0x0F : 0x1F);
            while (i < n && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80)
                cp = (cp << 6) | (static_cast<unsigned char>(utf8[i++]) & 0x3F);
            line += isWide(cp) ? kUnitsPerEm : kOtherAdvance;
        }
        // Control characters and stray continuation bytes take no room.
    }
    return std::max(widest, line);
}

double unitsToPt(std::uint64_t units) {
    return static_cast<double>(units) * kFontSizePt / kUnitsPerEm;
}

// AutoFit's width for a text of `units`: its pixels at 96 dpi, rounded up, and 5 more, kept as
// the width in characters a file would store (1/256 of the default font's 7-pixel digit).
double autoFitWidthPt(std::uint64_t units) {
    const double px = std::ceil(unitsToPt(units) / 0.75) + 5;
    return columnWidthPt(std::floor(px / 7 * 256));
}

} // namespace

double defaultFontTextWidthPt(std::string_view utf8) {
    return unitsToPt(widestLineUnits(utf8));
}

void fitColumnsToText(CopiedRange& range) {
    std::vector<std::uint64_t> widest(range.colWidthsPt.size(), 0);
    for (const RangeCell& c : range.cells) {
        if (c.col >= widest.size()) continue;
        const std::string_view text = range.text(c);
        // A text too short to be wider than what the column already holds is not measured.
        if (text.size() * kMaxAdvancePerByte <= widest[c.col]) continue;
        widest[c.col] = std::max(widest[c.col], widestLineUnits(text));
    }
    for (std::size_t c = 0; c < widest.size(); ++c)
        if (widest[c] > 0)
            range.colWidthsPt[c] =
                std::max(range.colWidthsPt[c], std::min(kMaxFittedColumnWidthPt, autoFitWidthPt(widest[c])));
}

} // namespace tablora::sheet
