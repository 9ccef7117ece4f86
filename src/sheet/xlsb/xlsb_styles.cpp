// styles.bin: number formats (BrtFmt), fonts (BrtFont), fills (BrtFill), borders (BrtBorder) and
// the cell formats (the BrtXF records between BrtBeginCellXfs and BrtEndCellXfs), into the same
// tables the XML styles part fills.
#include "sheet/xlsb/xlsb_parts.h"

#include <algorithm>

namespace tablora::sheet::xlsb {

namespace {

using xlsx::ColorRef;

// A BrtColor: its kind and index or value, and a tint in 1/32767.
ColorRef color(Fields& f) {
    // The kind sits in bits 1 and up, and the shift drops bit 0; e.g. 0x05 gives kind 2, an RGB
    // colour.
    const std::uint8_t kind = f.u8() >> 1;
    const std::uint8_t index = f.u8();
    // The tint is signed; e.g. 0x8001 is -32767, which gives a tint of -1.0.
    const auto tint = static_cast<std::int16_t>(f.u16());
    const std::uint8_t red = f.u8(), green = f.u8(), blue = f.u8();
    f.u8(); // alpha
    ColorRef c;
    c.tint = tint / 32767.0;
    // A kind above 3 leaves c's kind as ColorRef sets it by default.
    switch (kind) {
    case 0: c.kind = ColorRef::Kind::Auto; break;
    case 1:
        c.kind = ColorRef::Kind::Indexed;
        c.value = index;
        break;
    case 2:
        c.kind = ColorRef::Kind::Rgb;
        // E.g. red 0x44, green 0x72 and blue 0xC4 pack to 0x4472C4.
        c.value = static_cast<std::uint32_t>(red) << 16 | static_cast<std::uint32_t>(green) << 8 | blue;
        break;
    case 3:
        c.kind = ColorRef::Kind::Theme;
        c.value = index;
        break;
    default: break; // not set
    }
    return c;
}

xlsx::RawFont font(Fields& f) {
    xlsx::RawFont out;
    // Stored in twentieths of a point; e.g. 220 gives 11 pt, and 0 is raised to 1 pt.
    out.font.sizePt = std::clamp(f.u16() / 20.0, 1.0, 409.0);
    const std::uint16_t flags = f.u16();
    out.font.italic = flags & 0x02;
    out.font.strike = flags & 0x08;
    // The weight field: 600 and over counts as bold, so 700 is bold and 400 is not.
    out.font.bold = f.u16() >= 600;
    f.u16(); // superscript, subscript
    switch (f.u8()) {
    case 0x01: out.font.underline = Underline::Single; break;
    case 0x02: out.font.underline = Underline::Double; break;
    case 0x21: out.font.underline = Underline::SingleAccounting; break;
    case 0x22: out.font.underline = Underline::DoubleAccounting; break;
    default: out.font.underline = Underline::None; break;
    }
    f.skip(3); // family, character set, unused
    out.color = color(f);
    f.u8(); // font scheme
    std::string name;
    f.wideString(name);
    // An empty name keeps whatever name RawFont starts with.
    if (!name.empty()) out.font.name = std::move(name);
    return out;
}

xlsx::RawFill fill(Fields& f) {
    constexpr std::uint32_t kGray125 = 0x11, kGradient = 0x28;
    xlsx::RawFill out;
    // Every field is read in order even when unused, because each read moves the cursor to the
    // next field.
    const std::uint32_t pattern = f.u32();
    out.fg = color(f);
    out.bg = color(f);
    // No pattern and gray125 are not solid; every other pattern, gradients included, is.
    out.solid = pattern != 0 && pattern != kGray125;
    if (pattern == kGradient) {
        f.skip(4 + 5 * 8);                  // gradient type, angle, the four edges
        // With at least one stop, the colour read right after the count replaces fg.
        if (f.u32() > 0) out.fg = color(f); // the first stop
    }
    return out;
}

xlsx::RawBorder border(Fields& f) {
    xlsx::RawBorder out;
    f.u8(); // diagonals
    // The sides are read in the record's own order: top, bottom, left, right.
    for (xlsx::RawBorderSide* side : {&out.top, &out.bottom, &out.left, &out.right}) {
        const std::uint8_t style = f.u8();
        f.u8();
        // Styles above 13 become None.
        side->style = style <= 13 ? static_cast<BorderStyle>(style) : BorderStyle::None;
        side->color = color(f);
    }
    return out;
}

xlsx::RawXf xf(Fields& f) {
    xlsx::RawXf out;
    f.u16(); // the cell style
    out.numFmt = f.u16();
    out.font = f.u16();
    out.fill = f.u16();
    out.border = f.u16();
    f.u8(); // rotation
    // The indent is capped at 250.
    out.indent = std::min<std::uint8_t>(f.u8(), 250);
    const std::uint16_t align = f.u16();
    // Bits 0-2 give the horizontal alignment, bits 3-5 the vertical one (capped at 4), and bit 6
    // gives wrap; e.g. 0x4A gives h 2, v 1 and wrap on.
    out.h = static_cast<HAlign>(std::min(align & 0x07, 7));
    out.v = static_cast<VAlign>(std::min((align >> 3) & 0x07, 4));
    out.wrap = align & 0x40;
    return out;
}

} // namespace

void readStyles(RecordStream& records, xlsx::StyleTables& out) {
    // Only BrtXF records between the begin and end of the cell-format list are kept; any outside
    // that span are skipped.
    bool cellXfs = false;
    Record r;
    while (records.next(r)) {
        Fields f(records, r);
        switch (r.type) {
        case record::kFmt:
            // Each table stops growing at kMaxStyleEntries, and later records of that kind are
            // passed over; a format whose id is repeated overwrites the earlier entry.
            if (out.numFmts.size() < xlsx::kMaxStyleEntries) {
                const std::uint16_t id = f.u16();
                std::string code;
                f.wideString(code);
                out.numFmts[id] = std::move(code);
            }
            break;
        case record::kFont:
            if (out.fonts.size() < xlsx::kMaxStyleEntries) out.fonts.push_back(font(f));
            break;
        case record::kFill:
            if (out.fills.size() < xlsx::kMaxStyleEntries) out.fills.push_back(fill(f));
            break;
        case record::kBorder:
            if (out.borders.size() < xlsx::kMaxStyleEntries) out.borders.push_back(border(f));
            break;
        case record::kBeginCellXfs: cellXfs = true; break;
        case record::kEndCellXfs: cellXfs = false; break;
        case record::kXf:
            if (cellXfs && out.xfs.size() < xlsx::kMaxStyleEntries) out.xfs.push_back(xf(f));
            break;
        default: break;
        }
    }
}

} // namespace tablora::sheet::xlsb
