#pragma once
// The style tables of an Open XML workbook as its styles part lists them (number formats, fonts,
// fills, borders, cell formats), whichever form the part takes (XML or binary), and how they
// become the sheet builder's formats.
#include "sheet/range.h"
#include "sheet/xlsx/xlsx_colors.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tablora::sheet {
class SheetBuilder;
}

namespace tablora::sheet::xlsx {

class Package;

// Excel's own limit on each style table; entries beyond it are left out.
inline constexpr std::size_t kMaxStyleEntries = 65536;

struct RawFont {
    Font font;
    ColorRef color;
};
struct RawFill {
    bool solid = false;
    ColorRef fg, bg;
};
struct RawBorderSide {
    BorderStyle style = BorderStyle::None;
    ColorRef color;
};
struct RawBorder {
    RawBorderSide left, right, top, bottom;
};
struct RawXf {
    std::uint32_t numFmt = 0, font = 0, fill = 0, border = 0;
    HAlign h = HAlign::General;
    VAlign v = VAlign::Bottom;
    bool wrap = false;
    std::uint8_t indent = 0;
};

struct StyleTables {
    std::unordered_map<std::uint32_t, std::string> numFmts;
    std::vector<RawFont> fonts;
    std::vector<RawFill> fills;
    std::vector<RawBorder> borders;
    std::vector<RawXf> xfs; // the cell formats cells refer to
    std::vector<Rgb> indexedColors;
};

// The builder's format of each cell format (index 0 stays the builder's default when it looks
// like it); the workbook's own indexed colours replace the palette's.
std::vector<std::uint32_t> buildFormats(const StyleTables& tables, Palette& palette, SheetBuilder& builder);

// Reads the colour scheme of a theme part into `theme`; a part that is missing changes nothing.
void readTheme(Package& package, const std::string& part, ThemeColors& theme);

// Reads an XML styles part into `tables`; false when the package has no such part.
bool readStyles(Package& package, const std::string& part, StyleTables& tables);

} // namespace tablora::sheet::xlsx
