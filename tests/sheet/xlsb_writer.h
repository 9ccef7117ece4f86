/*
 * Builds the bytes of binary workbooks as std::string values, with no file or ZIP code of its own.
 * The put8 to putF64 helpers append little-endian integers and doubles, and header() with record()
 * frames each body with its type and size. The cell, row, column and merge builders return whole
 * records, which sheetPart() wraps between the sheet and sheet-data begin and end records.
 * stylesPart(), sharedStrings() and workbookPart() turn a Book into the remaining parts.
 * packageParts() then pairs every part with its name and adds the XML relationships and content
 * types, and the tests hand the result to their ZIP writer.
 */
#pragma once
// A small writer of binary workbooks (.xlsb) for tests, the benchmark and the fuzz seeds: BIFF12
// records with their variable-length headers, cells of every kind, and the parts of a package
// (workbook, worksheets, shared strings, styles, relationships, content types) as name and bytes.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace tablora::sheet::xlsbwriter {

// Only the low 8 bits are kept, so put16 and put32 can pass shifted values unmasked and still emit
// one byte each, low byte first.
inline void put8(std::string& s, std::uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
}
inline void put16(std::string& s, std::uint32_t v) {
    put8(s, v);
    put8(s, v >> 8);
}
inline void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
// memcpy copies the IEEE 754 bit pattern without conversion; the low 32 bits go first, so all
// eight bytes come out little-endian.
inline void putF64(std::string& s, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    put32(s, static_cast<std::uint32_t>(bits));
    put32(s, static_cast<std::uint32_t>(bits >> 32));
}
// An XLWideString.
inline std::string wide(std::u16string_view text) {
    std::string s;
    put32(s, static_cast<std::uint32_t>(text.size()));
    for (char16_t c : text) put16(s, c);
    return s;
}

// A record's header: its type in one or two groups of 7 bits, its size in up to four.
inline std::string header(std::uint32_t type, std::uint32_t size) {
    std::string s;
    do {
        put8(s, (type & 0x7F) | (type > 0x7F ? 0x80 : 0));
        type >>= 7;
    } while (type);
    do {
        put8(s, (size & 0x7F) | (size > 0x7F ? 0x80 : 0));
        size >>= 7;
    } while (size);
    return s;
}
// The size written is the body's byte length, so any body the caller builds, broken or not, gets a
// header that matches it.
inline std::string record(std::uint32_t type, const std::string& body = "") {
    return header(type, static_cast<std::uint32_t>(body.size())) + body;
}

// Record types (see the reader's list).
enum : std::uint32_t {
    kRowHdr = 0,
    kCellBlank = 1,
    kCellRk = 2,
    kCellError = 3,
    kCellBool = 4,
    kCellReal = 5,
    kCellSt = 6,
    kCellIsst = 7,
    kFmlaString = 8,
    kFmlaNum = 9,
    kFmlaBool = 10,
    kFmlaError = 11,
    kShortBlank = 12,
    kShortRk = 13,
    kShortError = 14,
    kShortBool = 15,
    kShortReal = 16,
    kShortSt = 17,
    kShortIsst = 18,
    kSstItem = 19,
    kFont = 43,
    kFmt = 44,
    kFill = 45,
    kBorder = 46,
    kXf = 47,
    kColInfo = 60,
    kCellRString = 62,
    kBeginSheet = 129,
    kEndSheet = 130,
    kBeginBook = 131,
    kEndBook = 132,
    kBeginSheetData = 145,
    kEndSheetData = 146,
    kWsDim = 148,
    kWbProp = 153,
    kBundleSh = 156,
    kBookView = 158,
    kBeginSst = 159,
    kEndSst = 160,
    kMergeCell = 176,
    kBeginStyleSheet = 278,
    kEndStyleSheet = 279,
    kWsFmtInfo = 485,
    kBeginFills = 603,
    kEndFills = 604,
    kBeginFonts = 611,
    kEndFonts = 612,
    kBeginBorders = 613,
    kEndBorders = 614,
    kBeginFmts = 615,
    kEndFmts = 616,
    kBeginCellXfs = 617,
    kEndCellXfs = 618,
    kBeginCellStyleXfs = 626,
    kEndCellStyleXfs = 627,
};

// ---------------------------------------------------------------------------------------------
// Worksheet records

inline std::string rowHdr(std::uint32_t row, std::uint32_t twips = 300, bool hidden = false) {
    std::string b;
    put32(b, row);
    put32(b, 0);
    put16(b, twips);
    put8(b, 0);
    put8(b, (hidden ? 0x10 : 0) | (twips != 300 ? 0x20 : 0));
    put8(b, 0);
    put32(b, 0); // no column spans
    return record(kRowHdr, b);
}
// The cell part of a cell record: column and style, or only the style for the short records.
inline std::string cellHead(std::uint32_t col, std::uint32_t style) {
    std::string b;
    put32(b, col);
    put32(b, style & 0xFFFFFF);
    return b;
}
inline std::string shortHead(std::uint32_t style) {
    std::string b;
    put32(b, style & 0xFFFFFF);
    return b;
}
// An RkNumber of an integer that fits in 30 bits.
inline std::uint32_t rkInt(std::int32_t v) {
    return (static_cast<std::uint32_t>(v) << 2) | 2;
}
inline std::string blank(std::uint32_t col, std::uint32_t style = 0) {
    return record(kCellBlank, cellHead(col, style));
}
// rkValue goes in unchanged, so a test can set the divide-by-100 bit or pass a double's top bits
// itself.
inline std::string rk(std::uint32_t col, std::uint32_t rkValue, std::uint32_t style = 0) {
    std::string b = cellHead(col, style);
    put32(b, rkValue);
    return record(kCellRk, b);
}
inline std::string real(std::uint32_t col, double v, std::uint32_t style = 0) {
    std::string b = cellHead(col, style);
    putF64(b, v);
    return record(kCellReal, b);
}
inline std::string error(std::uint32_t col, std::uint8_t code, std::uint32_t style = 0) {
    std::string b = cellHead(col, style);
    put8(b, code);
    return record(kCellError, b);
}
// A bool converts to 0 or 1, so the value takes one byte.
inline std::string boolean(std::uint32_t col, bool v, std::uint32_t style = 0) {
    std::string b = cellHead(col, style);
    put8(b, v);
    return record(kCellBool, b);
}
inline std::string isst(std::uint32_t col, std::uint32_t index, std::uint32_t style = 0) {
    std::string b = cellHead(col, style);
    put32(b, index);
    return record(kCellIsst, b);
}
inline std::string str(std::uint32_t col, std::u16string_view text, std::uint32_t style = 0) {
    return record(kCellSt, cellHead(col, style) + wide(text));
}
// A rich string: text, then one formatting run.
inline std::string rstring(std::uint32_t col, std::u16string_view text, std::uint32_t style = 0) {
    std::string b = cellHead(col, style);
    put8(b, 1);
    b += wide(text);
    put32(b, 1);
    put16(b, 0);
    put16(b, 1);
    return record(kCellRString, b);
}
// Formula cells: the cached value, the flags, then a formula (here an empty one).
inline std::string formulaTail() {
    std::string b;
    put16(b, 0);
    put32(b, 0); // no tokens
    put32(b, 0); // no extra data
    return b;
}
inline std::string fmlaNum(std::uint32_t col, double v, std::uint32_t style = 0) {
    std::string b = cellHead(col, style);
    putF64(b, v);
    return record(kFmlaNum, b + formulaTail());
}
inline std::string fmlaString(std::uint32_t col, std::u16string_view text, std::uint32_t style = 0) {
    return record(kFmlaString, cellHead(col, style) + wide(text) + formulaTail());
}
inline std::string fmlaBool(std::uint32_t col, bool v, std::uint32_t style = 0) {
    std::string b = cellHead(col, style);
    put8(b, v);
    return record(kFmlaBool, b + formulaTail());
}
inline std::string fmlaError(std::uint32_t col, std::uint8_t code, std::uint32_t style = 0) {
    std::string b = cellHead(col, style);
    put8(b, code);
    return record(kFmlaError, b + formulaTail());
}
// first and last are an inclusive column range, and the width is in 1/256 of a character. For
// example, 20 * 256 = 5120 is 20 characters, which the reader test expects as 105 pt.
inline std::string colInfo(std::uint32_t first, std::uint32_t last, std::uint32_t width256,
                           bool hidden = false) {
    std::string b;
    put32(b, first);
    put32(b, last);
    put32(b, width256);
    put32(b, 0);
    put16(b, hidden ? 1 : 0);
    return record(kColInfo, b);
}
// The order is rows first, then columns, so mergeCell(0, 0, 0, 1) covers A1:B1.
inline std::string mergeCell(std::uint32_t r1, std::uint32_t r2, std::uint32_t c1, std::uint32_t c2) {
    std::string b;
    for (std::uint32_t v : {r1, r2, c1, c2}) put32(b, v);
    return record(kMergeCell, b);
}
inline std::string wsDim(std::uint32_t r1, std::uint32_t r2, std::uint32_t c1, std::uint32_t c2) {
    std::string b;
    for (std::uint32_t v : {r1, r2, c1, c2}) put32(b, v);
    return record(kWsDim, b);
}
// The tests pass 0xFFFFFFFF as the default width and rely on baseChars, 8 characters being read as
// 48 pt.
inline std::string wsFmtInfo(std::uint32_t defaultWidth256, std::uint16_t baseChars, std::uint16_t rowTwips) {
    std::string b;
    put32(b, defaultWidth256);
    put16(b, baseChars);
    put16(b, rowTwips);
    put16(b, 0);
    put8(b, 0);
    put8(b, 0);
    return record(kWsFmtInfo, b);
}
// A worksheet part: `before` (dimension, sizes, columns), the cells, then `after` (merges).
inline std::string sheetPart(const std::string& cells, const std::string& before = "",
                             const std::string& after = "") {
    return record(kBeginSheet) + before + record(kBeginSheetData) + cells + record(kEndSheetData) + after +
           record(kEndSheet);
}

// ---------------------------------------------------------------------------------------------
// Shared strings

inline std::string sharedStrings(const std::vector<std::u16string>& strings, bool richRuns = false) {
    std::string out;
    std::string begin;
    put32(begin, static_cast<std::uint32_t>(strings.size()));
    put32(begin, static_cast<std::uint32_t>(strings.size()));
    out += record(kBeginSst, begin);
    for (const auto& s : strings) {
        std::string b;
        put8(b, richRuns ? 3 : 0);
        b += wide(s);
        if (richRuns) {
            put32(b, 1); // one run
            put16(b, 0);
            put16(b, 1);
            put32(b, 1); // one phonetic run
            put16(b, 0);
            put16(b, 0);
            put16(b, 0);
            put16(b, 0);
        }
        out += record(kSstItem, b);
    }
    return out + record(kEndSst);
}

// ---------------------------------------------------------------------------------------------
// Styles

// A BrtColor: kind 0 auto, 1 indexed, 2 RGB (0xRRGGBB), 3 theme.
inline std::string color(std::uint8_t kind, std::uint32_t value = 0, std::int16_t tint = 0) {
    std::string b;
    put8(b, (kind << 1) | (kind == 2 ? 1 : 0));
    put8(b, kind == 2 ? 0xFF : value);
    put16(b, static_cast<std::uint16_t>(tint));
    put8(b, kind == 2 ? (value >> 16) & 0xFF : 0);
    put8(b, kind == 2 ? (value >> 8) & 0xFF : 0);
    put8(b, kind == 2 ? value & 0xFF : 0);
    put8(b, 0xFF);
    return b;
}
// 220 twips is 11 pt; the colour is theme colour 1.
struct Font {
    std::u16string name = u"Calibri";
    std::uint16_t twips = 220;
    bool bold = false, italic = false, strike = false;
    std::uint8_t underline = 0;
    std::string color = xlsbwriter::color(3, 1);
};
struct Fill {
    std::uint32_t pattern = 0; // 0 none, 1 solid, 0x11 gray125, 0x28 gradient
    std::string fore = color(1, 64), back = color(1, 65);
    std::string gradientStop; // the first stop's colour of a gradient
};
struct BorderSide {
    std::uint8_t style = 0;
    std::string color = xlsbwriter::color(0);
};
struct Border {
    BorderSide top, bottom, left, right;
};
struct Xf {
    std::uint16_t numFmt = 0, font = 0, fill = 0, border = 0;
    std::uint8_t indent = 0;
    // vAlign defaults to 2, so a default Xf does not write zero alignment bits.
    std::uint8_t hAlign = 0, vAlign = 2;
    bool wrap = false;
};
// The defaults give one Calibri font, the none and gray125 fills at indexes 0 and 1, one empty
// border and one cell format. A test's own entries therefore start at font 1, fill 2, border 1 and
// cell format 1, and each Xf's numbers index these vectors.
struct Styles {
    std::vector<std::pair<std::uint16_t, std::u16string>> numFmts;
    std::vector<Font> fonts{Font{}};
    std::vector<Fill> fills{Fill{}, Fill{0x11, color(1, 64), color(1, 65), ""}};
    std::vector<Border> borders{Border{}};
    std::vector<Xf> cellXfs{Xf{}};
};
// parent is 0xFFFF for the one cell-style format and 0 for every cell format. Alignment packs
// hAlign into bits 0 to 2, vAlign into bits 3 to 5 and wrap into 0x40; for example, hAlign 2,
// vAlign 1 with wrap gives 2 | 8 | 0x40 = 0x4A.
inline std::string xfRecord(const Xf& x, std::uint16_t parent) {
    std::string b;
    put16(b, parent);
    put16(b, x.numFmt);
    put16(b, x.font);
    put16(b, x.fill);
    put16(b, x.border);
    put8(b, 0);
    put8(b, x.indent);
    put16(b, (x.hAlign & 7) | (x.vAlign & 7) << 3 | (x.wrap ? 0x40 : 0));
    put16(b, 0);
    return record(kXf, b);
}
// The sections go in a fixed order: number formats, fonts, fills, borders, one cell-style format,
// then the cell formats. Each section opens with a begin record that carries its entry count.
inline std::string stylesPart(const Styles& s) {
    auto count = [](std::size_t n) {
        std::string b;
        put32(b, static_cast<std::uint32_t>(n));
        return b;
    };
    std::string out = record(kBeginStyleSheet);
    out += record(kBeginFmts, count(s.numFmts.size()));
    for (const auto& [id, code] : s.numFmts) {
        std::string b;
        put16(b, id);
        out += record(kFmt, b + wide(code));
    }
    out += record(kEndFmts);
    out += record(kBeginFonts, count(s.fonts.size()));
    for (const Font& f : s.fonts) {
        std::string b;
        put16(b, f.twips);
        // Italic sets 0x02 and strike sets 0x08; boldness is a weight of 700 against 400.
        put16(b, (f.italic ? 0x02 : 0) | (f.strike ? 0x08 : 0));
        put16(b, f.bold ? 700 : 400);
        put16(b, 0);
        put8(b, f.underline);
        put8(b, 2);
        put8(b, 0);
        put8(b, 0);
        b += f.color;
        put8(b, 0);
        out += record(kFont, b + wide(f.name));
    }
    out += record(kEndFonts);
    out += record(kBeginFills, count(s.fills.size()));
    for (const Fill& f : s.fills) {
        std::string b;
        put32(b, f.pattern);
        b += f.fore + f.back;
        put32(b, 0); // linear
        b += std::string(5 * 8, '\0');
        // Only pattern 0x28 writes a stop count of 1 with gradientStop and a position of 0. Every
        // other pattern writes a count of 0, so gradientStop is ignored there.
        if (f.pattern == 0x28) {
            put32(b, 1);
            b += f.gradientStop;
            putF64(b, 0);
        } else {
            put32(b, 0);
        }
        out += record(kFill, b);
    }
    out += record(kEndFills);
    out += record(kBeginBorders, count(s.borders.size()));
    for (const Border& bd : s.borders) {
        std::string b;
        put8(b, 0);
        // Each side gets its style byte, a zero byte and its eight-byte colour, in the order top,
        // bottom, left, right.
        for (const BorderSide* side : {&bd.top, &bd.bottom, &bd.left, &bd.right}) {
            put8(b, side->style);
            put8(b, 0);
            b += side->color;
        }
        put16(b, 0); // no diagonal
        b += color(0);
        out += record(kBorder, b);
    }
    out += record(kEndBorders);
    out += record(kBeginCellStyleXfs, count(1));
    out += xfRecord(Xf{}, 0xFFFF);
    out += record(kEndCellStyleXfs);
    out += record(kBeginCellXfs, count(s.cellXfs.size()));
    for (const Xf& x : s.cellXfs) out += xfRecord(x, 0);
    out += record(kEndCellXfs);
    return out + record(kEndStyleSheet);
}

// ---------------------------------------------------------------------------------------------
// The workbook and its package

struct Sheet {
    std::u16string name;
    std::string part;        // the worksheet's records (sheetPart())
    std::uint32_t state = 0; // 0 visible, 1 hidden, 2 very hidden
    bool chart = false;      // a chart sheet: its relationship says so
};
struct Book {
    std::vector<Sheet> sheets;
    std::uint32_t activeTab = 0;
    bool date1904 = false;
    // When false, packageParts() writes neither the shared-string part nor its relationship,
    // whatever `strings` holds.
    bool hasStrings = true;
    std::vector<std::u16string> strings;
    Styles styles;
};

// Both workbookPart() and packageParts() derive ids through this function, so sheet i's record and
// its relationship agree: index 0 becomes "rId1".
inline std::string sheetRelId(std::size_t i) {
    return "rId" + std::to_string(i + 1);
}

inline std::string workbookPart(const Book& book) {
    std::string out = record(kBeginBook);
    std::string prop;
    // A 1 in the first field selects the 1904 date system, which the reader test expects to turn
    // serial 1 into 1/2/1904.
    put32(prop, book.date1904 ? 1 : 0);
    put32(prop, 0);
    out += record(kWbProp, prop + wide(u""));
    std::string view;
    // The active tab is the seventh field; its value is written unchecked, so a test can name a
    // tab past the last sheet.
    for (std::uint32_t v : {0u, 0u, 20000u, 10000u, 600u, 0u, book.activeTab}) put32(view, v);
    put8(view, 0x38);
    out += record(kBookView, view);
    for (std::size_t i = 0; i < book.sheets.size(); ++i) {
        std::string b;
        put32(b, book.sheets[i].state);
        // Sheet ids run from 1 in list order.
        put32(b, static_cast<std::uint32_t>(i + 1));
        std::u16string id;
        // The relationship id is ASCII, so widening it byte by byte gives the same text in UTF-16.
        for (char c : sheetRelId(i)) id += static_cast<char16_t>(c);
        b += wide(id);
        b += wide(book.sheets[i].name);
        out += record(kBundleSh, b);
    }
    return out + record(kEndBook);
}

// The package's parts, name and content, in the order a ZIP archive would hold them.
inline std::vector<std::pair<std::string, std::string>> packageParts(const Book& book) {
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    std::string types = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
                        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                        "<Default Extension=\"bin\" "
                        "ContentType=\"application/vnd.ms-excel.sheet.binary.macroEnabled.main\"/>"
                        "<Default Extension=\"rels\" "
                        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>";
    std::string wbRels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    std::vector<std::pair<std::string, std::string>> parts;
    for (std::size_t i = 0; i < book.sheets.size(); ++i) {
        const std::string id = sheetRelId(i);
        const std::string kind = book.sheets[i].chart ? "chartsheet" : "worksheet";
        const std::string folder = book.sheets[i].chart ? "chartsheets" : "worksheets";
        // Targets are relative to xl/, where the workbook part lives, while the part names and
        // overrides add the xl/ prefix.
        const std::string name = folder + "/sheet" + std::to_string(i + 1) + ".bin";
        wbRels += "<Relationship Id=\"" + id + "\" Type=\"" + rel + kind + "\" Target=\"" + name + "\"/>";
        types +=
            "<Override PartName=\"/xl/" + name + "\" ContentType=\"application/vnd.ms-excel." + kind + "\"/>";
        parts.push_back({"xl/" + name, book.sheets[i].part});
    }
    wbRels += "<Relationship Id=\"rIdS\" Type=\"" + rel + "styles\" Target=\"styles.bin\"/>";
    parts.push_back({"xl/styles.bin", stylesPart(book.styles)});
    if (book.hasStrings) {
        wbRels +=
            "<Relationship Id=\"rIdT\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.bin\"/>";
        parts.push_back({"xl/sharedStrings.bin", sharedStrings(book.strings)});
    }
    wbRels += "</Relationships>";
    types += "</Types>";
    parts.push_back({"xl/workbook.bin", workbookPart(book)});
    parts.push_back({"xl/_rels/workbook.bin.rels", wbRels});
    parts.push_back({"_rels/.rels",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
                     "Id=\"rId1\" Type=\"" +
                         rel + "officeDocument\" Target=\"xl/workbook.bin\"/></Relationships>"});
    parts.push_back({"[Content_Types].xml", types});
    return parts;
}

// A book of one worksheet named "Sheet1" holding `part`.
inline Book oneSheet(std::string part, std::vector<std::u16string> strings = {}) {
    Book b;
    b.sheets.push_back({u"Sheet1", std::move(part)});
    b.strings = std::move(strings);
    return b;
}

} // namespace tablora::sheet::xlsbwriter
