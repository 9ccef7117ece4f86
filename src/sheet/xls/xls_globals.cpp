// The workbook globals substream, up to its EOF: BOUNDSHEET, WINDOW1, SST, FONT, FORMAT, XF,
// PALETTE and the print titles among the NAME records; and the older layouts of the same tables in
// an Excel 2.0-4.0 worksheet or an Excel 4.0 workbook.
#include "sheet/xls/xls_globals.h"

#include "sheet/workbook.h"

#include <algorithm>
#include <type_traits>

namespace tablora::sheet::xls {
namespace {

using namespace record;

void readSst(Globals& g, std::vector<std::string_view> parts) {
    Parts p(std::move(parts));
    try {
        p.u32(); // total references
        const std::uint32_t unique = p.u32();
        for (std::uint32_t i = 0; i < unique; ++i) {
            if (p.atEnd()) damaged("the shared string table holds fewer strings than it declares");
            p.unicodeString(g.sstPool, false, true);
            if (g.sstPool.size() > 0xFFFFFFF0u) damaged("the shared string table is too large");
            g.sstOffsets.push_back(static_cast<std::uint32_t>(g.sstPool.size()));
        }
    } catch (const Parts::Truncated&) {
        damaged("the shared string table is truncated");
    }
}

Font readFont(const Globals& g, std::string_view b, std::uint16_t& icv) {
    Font f;
    f.sizePt = u16(b, 0) / 20.0;
    const std::uint16_t grbit = u16(b, 2);
    f.italic = grbit & 0x02;
    f.strike = grbit & 0x08;
    if (g.biff < 5) {
        f.bold = grbit & 0x01;
        f.underline = (grbit & 0x04) ? Underline::Single : Underline::None;
        icv = g.biff > 2 ? u16(b, 4) : 0x7FFF;
        f.name = g.byteString(b, g.biff > 2 ? 6 : 4, true);
        return f;
    }
    icv = u16(b, 4);
    f.bold = u16(b, 6) >= 600;
    switch (u8(b, 10)) {
    case 0x01: f.underline = Underline::Single; break;
    case 0x02: f.underline = Underline::Double; break;
    case 0x21: f.underline = Underline::SingleAccounting; break;
    case 0x22: f.underline = Underline::DoubleAccounting; break;
    default: f.underline = Underline::None; break;
    }
    f.name = g.byteStrings ? g.byteString(b, 14, true) : recordString(b, 14, true);
    return f;
}

// A part of a cell format record: `width` bits from bit `at` of its body, its bytes taken
// little-endian. A part of width 0 is one the record does not have: it keeps its default.
struct Field {
    std::uint16_t at = 0;
    std::uint8_t width = 0;
};

std::uint32_t field(std::string_view b, Field f) {
    std::uint32_t v = 0;
    for (std::size_t i = (f.at + f.width + 7u) / 8; i-- > f.at / 8u;) v = (v << 8) | u8(b, i);
    return (v >> (f.at % 8)) & ((1u << f.width) - 1);
}

// Where each version of the XF record keeps the parts of a cell format; {} for a part it does not
// have.
struct XfLayout {
    std::size_t size = 0; // the record's length at least
    Field font, format, hAlign, wrap, vAlign, indent;
    Field borderStyle[4]; // left, right, top, bottom
    Field borderColor[4];
    Field pattern, foreColor, backColor;
};

// BIFF8, 20 bytes: the border styles and the left and right colours in one word, the top and
// bottom colours and the pattern in the next, then the fill colours.
constexpr XfLayout kBiff8Xf{.size = 20,
                            .font = {0, 16},
                            .format = {16, 16},
                            .hAlign = {48, 3},
                            .wrap = {51, 1},
                            .vAlign = {52, 3},
                            .indent = {64, 4},
                            .borderStyle = {{80, 4}, {84, 4}, {88, 4}, {92, 4}},
                            .borderColor = {{96, 7}, {103, 7}, {112, 7}, {119, 7}},
                            .pattern = {138, 6},
                            .foreColor = {144, 7},
                            .backColor = {151, 7}};
// BIFF5, 16 bytes: the fill and the bottom border in one word, the other borders in the next; no
// indent.
constexpr XfLayout kBiff5Xf{.size = 16,
                            .font = {0, 16},
                            .format = {16, 16},
                            .hAlign = {48, 3},
                            .wrap = {51, 1},
                            .vAlign = {52, 3},
                            .indent = {},
                            .borderStyle = {{99, 3}, {102, 3}, {96, 3}, {86, 3}},
                            .borderColor = {{112, 7}, {119, 7}, {105, 7}, {89, 7}},
                            .pattern = {80, 6},
                            .foreColor = {64, 7},
                            .backColor = {71, 7}};
// BIFF4, 12 bytes: font and format in a byte each, alignment, fill (the borders are not read);
// BIFF3 the same without the vertical alignment.
constexpr XfLayout kBiff4Xf{.size = 12,
                            .font = {0, 8},
                            .format = {8, 8},
                            .hAlign = {32, 3},
                            .wrap = {35, 1},
                            .vAlign = {36, 2},
                            .indent = {},
                            .borderStyle = {},
                            .borderColor = {},
                            .pattern = {48, 6},
                            .foreColor = {54, 5},
                            .backColor = {59, 5}};
constexpr XfLayout kBiff3Xf = [] {
    XfLayout l = kBiff4Xf;
    l.vAlign = {};
    return l;
}();

Xf readXf(std::string_view b, const XfLayout& layout) {
    if (b.size() < layout.size) damaged("a cell format record is too short");
    Xf x;
    const auto set = [b](auto& to, Field f) {
        if (f.width != 0) to = static_cast<std::remove_reference_t<decltype(to)>>(field(b, f));
    };
    set(x.font, layout.font);
    set(x.format, layout.format);
    set(x.hAlign, layout.hAlign);
    set(x.wrap, layout.wrap);
    set(x.vAlign, layout.vAlign);
    set(x.indent, layout.indent);
    for (int i = 0; i < 4; ++i) {
        set(x.borderStyle[i], layout.borderStyle[i]);
        set(x.borderColor[i], layout.borderColor[i]);
    }
    set(x.pattern, layout.pattern);
    set(x.foreColor, layout.foreColor);
    set(x.backColor, layout.backColor);
    return x;
}

// An Excel 4.0 workbook: a few global records, then each sheet behind a BUNDLEHEADER that names
// it, as a worksheet stream with its own fonts and formats. The active sheet is the one whose
// WINDOW2 says so.
Globals readBundle(std::string_view stream, std::size_t from) {
    Globals g;
    g.biff = 4;
    g.byteStrings = true;
    g.bundle = true;
    g.codePage = std::make_unique<CodePage>(1252);
    Records rs(stream, from);
    Record r;
    while (rs.next(r) && r.type != kEof) {
        if (r.type != kCodePage) continue;
        g.codePageNumber = u16(r.body, 0);
        g.codePage = std::make_unique<CodePage>(g.codePageNumber);
    }
    bool haveActive = false;
    while (rs.next(r)) {
        if (r.type != kBundleHeader) continue;
        SheetEntry s;
        s.name = g.byteString(r.body, 4, true);
        if (rs.position() > 0xFFFFFFFFu) damaged("a sheet lies beyond 4 GB");
        s.offset = static_cast<std::uint32_t>(rs.position());
        int depth = 0;
        Record q;
        while (rs.next(q)) {
            if (isBof(q.type)) {
                if (depth == 0 && u16(q.body, 2) != 0x0010) s.type = 2; // a chart or macro sheet
                ++depth;
            } else if (q.type == kEof) {
                if (--depth <= 0) break;
            } else if (depth == 1 && q.type == kWindow2v4 && !haveActive && (u16(q.body, 0) & 0x0400)) {
                g.activeTab = static_cast<std::uint16_t>(std::min<std::size_t>(g.sheets.size(), 0xFFFF));
                haveActive = true;
            }
        }
        g.sheets.push_back(std::move(s));
    }
    return g;
}

// An Excel 2.0-4.0 worksheet: one sheet, named after the file, whose fonts, formats and cell
// formats come before its cells in the same stream.
Globals readOldWorksheet(std::string_view stream, std::uint16_t bofType, std::string_view body,
                         const std::string& sheetName, std::uint16_t codePage) {
    Globals g;
    g.biff = bofType == kBof2 ? 2 : bofType == kBof3 ? 3 : 4;
    g.byteStrings = true;
    g.codePage = std::make_unique<CodePage>(codePage);
    const std::uint16_t dt = u16(body, 2);
    if (dt == 0x0100 && g.biff == 4) return readBundle(stream, 4 + body.size());
    if (dt != 0x0010) throw Error("it is not an Excel worksheet.");
    SheetEntry sheet;
    sheet.name = sheetName;
    g.sheets.push_back(std::move(sheet));
    Records rs(stream, 4 + body.size());
    Record r;
    while (rs.next(r)) {
        const std::string_view b = r.body;
        switch (r.type) {
        case kEof: return g;
        case kCodePage: g.codePage = std::make_unique<CodePage>(u16(b, 0)); break;
        case kDateMode: g.date1904 = u16(b, 0) == 1; break;
        case kFormat2: g.formats[g.formatCount++] = g.byteString(b, 0, true); break;
        case kFormat: g.formats[g.formatCount++] = g.byteString(b, 2, true); break;
        case kFont:
        case kFont3: {
            std::uint16_t icv = 0;
            g.fonts.push_back(readFont(g, b, icv));
            g.fontColors.push_back(icv);
            break;
        }
        case kXf3: g.xfs.push_back(readXf(b, kBiff3Xf)); break;
        case kXf4: g.xfs.push_back(readXf(b, kBiff4Xf)); break;
        case 0x0001: // BIFF2 cells: their look is in their attribute bytes
        case 0x0002:
        case 0x0003:
        case 0x0004:
        case 0x0005:
        case 0x0006:
            if (g.biff == 2 && b.size() >= 7) {
                const std::uint16_t key = biff2Key(b);
                if (g.biff2Xfs.find(key) == g.biff2Xfs.end()) {
                    Xf x;
                    x.format = u8(b, 5) & 0x3F;
                    x.font = u8(b, 5) >> 6;
                    x.hAlign = u8(b, 6) & 0x07;
                    g.biff2Xfs.emplace(key, static_cast<std::uint16_t>(g.xfs.size()));
                    g.xfs.push_back(x);
                }
            }
            break;
        default: break;
        }
    }
    return g;
}

// The sheet (0-based) and rows of a NAME record that defines a sheet's print titles (the built-in
// name Print_Titles): the first area of its formula that spans whole rows (an area of whole
// columns is a title column). Nothing for any other name, or a formula this does not follow.
std::optional<std::pair<std::uint16_t, std::pair<std::uint32_t, std::uint32_t>>>
printTitles(std::string_view b, bool biff5) {
    try {
        constexpr std::uint16_t kBuiltIn = 0x0020;
        constexpr std::uint8_t kPrintTitles = 0x07;
        const std::uint16_t flags = u16(b, 0);
        const std::uint8_t nameLength = u8(b, 3);
        const std::uint16_t formulaLength = u16(b, 4);
        const std::uint16_t sheet = u16(b, 8); // 1-based; 0 for a workbook-wide name
        if (!(flags & kBuiltIn) || nameLength != 1 || sheet == 0) return std::nullopt;
        // BIFF8 names start with a flags byte: 1 when the characters take two bytes.
        std::size_t at = 14;
        std::uint32_t name = 0;
        if (biff5) {
            name = u8(b, at++);
        } else {
            const bool wide = u8(b, at++) & 1;
            name = wide ? u16(b, at) : u8(b, at);
            at += wide ? 2 : 1;
        }
        if (name != kPrintTitles) return std::nullopt;
        const std::string_view formula = b.substr(std::min(at, b.size()), formulaLength);
        const std::uint32_t lastRow = biff5 ? 0x3FFF : 0xFFFF;
        std::size_t i = 0;
        while (i < formula.size()) {
            const std::uint8_t token = u8(formula, i++);
            const std::uint8_t base = token < 0x20 ? token : static_cast<std::uint8_t>((token & 0x1F) | 0x20);
            std::uint32_t r1 = 0, r2 = 0, c1 = 0, c2 = 0;
            switch (base) {
            case 0x10: continue;         // the union of the areas
            case 0x29: i += 2; continue; // the size of the areas that follow
            case 0x26:
            case 0x27:
            case 0x28: i += 6; continue; // the same, with reserved bytes
            case 0x25:                   // an area of this sheet
                if (biff5) {
                    r1 = u16(formula, i) & 0x3FFF, r2 = u16(formula, i + 2) & 0x3FFF;
                    c1 = u8(formula, i + 4), c2 = u8(formula, i + 5);
                    i += 6;
                } else {
                    r1 = u16(formula, i), r2 = u16(formula, i + 2);
                    c1 = u16(formula, i + 4) & 0x3FFF, c2 = u16(formula, i + 6) & 0x3FFF;
                    i += 8;
                }
                break;
            case 0x3B: // an area of a sheet
                if (biff5) {
                    r1 = u16(formula, i + 14) & 0x3FFF, r2 = u16(formula, i + 16) & 0x3FFF;
                    c1 = u8(formula, i + 18), c2 = u8(formula, i + 19);
                    i += 20;
                } else {
                    r1 = u16(formula, i + 2), r2 = u16(formula, i + 4);
                    c1 = u16(formula, i + 6) & 0x3FFF, c2 = u16(formula, i + 8) & 0x3FFF;
                    i += 10;
                }
                break;
            case 0x24: i += biff5 ? 3 : 4; continue;  // a cell: no whole rows
            case 0x3A: i += biff5 ? 17 : 6; continue; // a cell of a sheet
            default: return std::nullopt;
            }
            const bool wholeRows = c1 == 0 && c2 >= kBiff8Cols - 1;
            const bool wholeColumns = r1 == 0 && r2 >= lastRow;
            if (wholeRows && !wholeColumns)
                return std::pair{static_cast<std::uint16_t>(sheet - 1),
                                 std::pair{std::min(r1, r2), std::max(r1, r2)}};
        }
    } catch (const Error&) {
        // A damaged name only loses its print titles.
    }
    return std::nullopt;
}

} // namespace

Globals readGlobals(std::string_view stream, const std::string& sheetName, std::uint16_t codePage) {
    Globals g;
    Records rs(stream, 0);
    Record r;
    if (!rs.next(r) || r.body.size() < 4 || !isBof(r.type)) throw Error("it is not an Excel workbook.");
    if (r.type != kBof) return readOldWorksheet(stream, r.type, r.body, sheetName, codePage);
    const std::uint16_t version = u16(r.body, 0);
    if (version < 0x0500) {
        throw Error("it was saved in an older Excel format (BIFF2-4/Excel 2.0-4.0) that is not supported.");
    }
    if (u16(r.body, 2) != 0x0005) throw Error("it is not an Excel workbook.");
    g.byteStrings = version < 0x0600;
    g.codePage = std::make_unique<CodePage>(1252);
    std::vector<std::pair<std::uint16_t, std::pair<std::uint32_t, std::uint32_t>>> titles;
    auto done = [&]() -> Globals {
        for (const auto& [sheet, rows] : titles)
            if (sheet < g.sheets.size() && !g.sheets[sheet].titleRows) g.sheets[sheet].titleRows = rows;
        return std::move(g);
    };
    while (rs.next(r)) {
        const std::string_view b = r.body;
        switch (r.type) {
        case kEof: return done();
        case kName:
            if (auto t = printTitles(b, g.byteStrings); t && titles.size() < 65536) titles.push_back(*t);
            break;
        case kFilePass: break; // decrypted on opening
        case kBoundSheet: {
            SheetEntry s;
            s.offset = u32(b, 0);
            s.visibility = u8(b, 4) & 0x03;
            s.type = u8(b, 5);
            s.name = g.byteStrings ? g.byteString(b, 6, true) : recordString(b, 6, true);
            g.sheets.push_back(std::move(s));
            break;
        }
        case kWindow1:
            if (!g.haveWindow) g.activeTab = u16(b, 10);
            g.haveWindow = true;
            break;
        case kDateMode: g.date1904 = u16(b, 0) == 1; break;
        case kSst: readSst(g, rs.withContinues(b)); break;
        case kCodePage:
            if (g.byteStrings) g.codePage = std::make_unique<CodePage>(u16(b, 0));
            break;
        case kFormat:
            g.formats[u16(b, 0)] = g.byteStrings ? g.byteString(b, 2, true) : recordString(b, 2, false);
            break;
        case kXf: g.xfs.push_back(readXf(b, g.byteStrings ? kBiff5Xf : kBiff8Xf)); break;
        case kFont: {
            std::uint16_t icv = 0;
            g.fonts.push_back(readFont(g, b, icv));
            g.fontColors.push_back(icv);
            break;
        }
        case kPalette: {
            const std::uint16_t n = std::min<std::uint16_t>(u16(b, 0), 56);
            for (std::uint16_t i = 0; i < n; ++i) {
                const std::size_t at = 2 + 4u * i;
                g.palette[8 + i] =
                    static_cast<Rgb>(u8(b, at)) << 16 | static_cast<Rgb>(u8(b, at + 1)) << 8 | u8(b, at + 2);
            }
            break;
        }
        default: break;
        }
    }
    return done(); // no EOF: take what is there
}

} // namespace tablora::sheet::xls
