// Excel 97-2003 workbooks (.xls): the BIFF8 record stream inside a compound file. The reader
// decodes the workbook globals (sheets, shared strings, fonts, formats, palette) and the active
// sheet's cells, and hands everything to SheetBuilder, which renders and copies like the other
// readers do.
#include "sheet/file_open.h"
#include "sheet/numfmt.h"
#include "sheet/readers.h"
#include "sheet/sheet_builder.h"
#include "sheet/sheet_common.h"
#include "sheet/xls/cfb.h"
#include "sheet/xls/xls_codepage.h"
#include "sheet/xls/xls_crypto.h"
#include "sheet/xls/xls_memory.h"
#include "sheet/xls/xls_records.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>

namespace tablora::sheet {
namespace {

using namespace xls::record;

bool isBof(std::uint16_t t) {
    return t == kBof || t == kBof2 || t == kBof3 || t == kBof4;
}

constexpr std::uint32_t kBiff8Cols = 256;

[[noreturn]] void damaged(const std::string& why) {
    throw Error("the file is damaged (" + why + ").");
}

std::uint16_t u16(std::string_view b, std::size_t at) {
    if (at + 2 > b.size()) damaged("a record is shorter than its content");
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}
std::uint32_t u32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(u16(b, at)) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16;
}
std::uint8_t u8(std::string_view b, std::size_t at) {
    if (at >= b.size()) damaged("a record is shorter than its content");
    return static_cast<std::uint8_t>(b[at]);
}
double f64(std::string_view b, std::size_t at) {
    if (at + 8 > b.size()) damaged("a record is shorter than its content");
    double v;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}

struct Record {
    std::uint16_t type = 0;
    std::string_view body;
};

// The records of the workbook stream, one after another from a position.
class Records {
public:
    Records(std::string_view stream, std::size_t pos)
        : s_(stream)
        , pos_(pos) {}
    bool next(Record& r) {
        if (pos_ >= s_.size()) return false;
        if (pos_ + 4 > s_.size()) damaged("the workbook stream ends inside a record");
        r.type = u16(s_, pos_);
        const std::uint16_t len = u16(s_, pos_ + 2);
        if (pos_ + 4 + len > s_.size()) damaged("a record runs past the end of the workbook stream");
        r.body = s_.substr(pos_ + 4, len);
        pos_ += 4 + static_cast<std::size_t>(len);
        return true;
    }
    std::size_t position() const { return pos_; }
    // The CONTINUE records that follow: the bodies of `first` and of each continuation.
    std::vector<std::string_view> withContinues(std::string_view first) {
        std::vector<std::string_view> parts{first};
        while (pos_ + 4 <= s_.size() && u16(s_, pos_) == kContinue) {
            Record r;
            next(r);
            parts.push_back(r.body);
        }
        return parts;
    }

private:
    std::string_view s_;
    std::size_t pos_;
};

// A record read across its CONTINUE records. Strings whose characters cross into a continuation
// find their compression flag re-stated in that continuation's first byte.
class Parts {
public:
    explicit Parts(std::vector<std::string_view> parts)
        : parts_(std::move(parts)) {}
    explicit Parts(std::string_view one)
        : parts_{one} {}

    bool atEnd() {
        while (part_ < parts_.size() && pos_ >= parts_[part_].size()) {
            ++part_;
            pos_ = 0;
        }
        return part_ >= parts_.size();
    }
    std::uint8_t byte() {
        if (atEnd()) throw Truncated{};
        return static_cast<std::uint8_t>(parts_[part_][pos_++]);
    }
    std::uint16_t u16() {
        const std::uint16_t lo = byte();
        return static_cast<std::uint16_t>(lo | byte() << 8);
    }
    std::uint32_t u32() {
        const std::uint32_t lo = u16();
        return lo | static_cast<std::uint32_t>(u16()) << 16;
    }
    void skip(std::uint64_t n) {
        while (n > 0) {
            if (atEnd()) throw Truncated{};
            const std::uint64_t here = std::min<std::uint64_t>(n, parts_[part_].size() - pos_);
            pos_ += static_cast<std::size_t>(here);
            n -= here;
        }
    }
    // A string with a 16-bit (or 8-bit) character count, its flags, and optional rich-text runs
    // and phonetic data, which are skipped.
    void unicodeString(std::string& out, bool shortCount, bool extended) {
        const std::uint16_t cch = shortCount ? byte() : u16();
        const std::uint8_t flags = byte();
        std::uint16_t runs = 0;
        std::uint32_t ext = 0;
        if (extended && (flags & 0x08)) runs = u16();
        if (extended && (flags & 0x04)) ext = u32();
        characters(out, cch, flags & 0x01);
        skip(4ull * runs);
        skip(ext);
    }
    void characters(std::string& out, std::uint32_t cch, bool wide) {
        Utf16Decoder dec;
        while (cch > 0) {
            if (part_ >= parts_.size()) throw Truncated{};
            if (pos_ >= parts_[part_].size()) {
                // The characters go on in the next continuation, which re-states the flags.
                if (++part_ >= parts_.size()) throw Truncated{};
                pos_ = 0;
                if (parts_[part_].empty()) continue;
                wide = parts_[part_][0] & 0x01;
                pos_ = 1;
                continue;
            }
            const std::string_view p = parts_[part_];
            const std::size_t avail = (p.size() - pos_) / (wide ? 2 : 1);
            if (avail == 0) { // a stray byte before the boundary
                pos_ = p.size();
                continue;
            }
            const std::size_t n = std::min<std::size_t>(avail, cch);
            if (wide) {
                for (std::size_t i = 0; i < n; ++i, pos_ += 2) {
                    dec.put(out, static_cast<std::uint16_t>(static_cast<unsigned char>(p[pos_]) |
                                                            static_cast<unsigned char>(p[pos_ + 1]) << 8));
                }
            } else {
                for (std::size_t i = 0; i < n; ++i, ++pos_) {
                    appendUtf8(out, static_cast<unsigned char>(p[pos_]));
                }
            }
            cch -= static_cast<std::uint32_t>(n);
        }
        dec.finish(out);
    }

    struct Truncated {};

private:
    std::vector<std::string_view> parts_;
    std::size_t part_ = 0;
    std::size_t pos_ = 0;
};

std::string recordString(std::string_view body, std::size_t at, bool shortCount) {
    if (at > body.size()) damaged("a record is shorter than its content");
    std::string out;
    try {
        Parts(body.substr(at)).unicodeString(out, shortCount, false);
    } catch (const Parts::Truncated&) {
        damaged("a text runs past the end of its record");
    }
    return out;
}

struct Xf {
    std::uint16_t font = 0;
    std::uint16_t format = 0;
    std::uint8_t hAlign = 0, vAlign = 2, indent = 0;
    bool wrap = false;
    std::uint8_t borderStyle[4] = {0, 0, 0, 0}; // left, right, top, bottom
    std::uint8_t borderColor[4] = {64, 64, 64, 64};
    std::uint8_t pattern = 0;
    std::uint8_t foreColor = 64, backColor = 65;
};

struct SheetEntry {
    std::string name;
    std::uint32_t offset = 0;
    std::uint8_t visibility = 0;
    std::uint8_t type = 0;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> titleRows; // its print titles' rows
};

struct Globals {
    std::vector<SheetEntry> sheets;
    std::uint16_t activeTab = 0;
    bool haveWindow = false;
    bool date1904 = false;
    std::string sstPool;
    std::vector<std::uint32_t> sstOffsets{0};
    std::vector<Font> fonts;
    std::vector<std::uint16_t> fontColors; // resolved late: PALETTE follows the FONT records
    std::map<std::uint16_t, std::string> formats;
    std::vector<Xf> xfs;
    std::array<Rgb, 64> palette = kDefaultPalette;
    // Excel 5.0-95 (BIFF5/BIFF7): strings are bytes in the code page, records are laid out
    // differently.
    bool byteStrings = false;
    std::uint8_t biff = 8;         // 2, 3, 4: a single worksheet whose formats and fonts precede its cells
    std::uint16_t formatCount = 0; // BIFF2-4 number their FORMAT records in order
    std::map<std::uint16_t, std::uint16_t> biff2Xfs; // BIFF2 cell attributes -> made-up XF
    bool bundle = false; // an Excel 4.0 workbook: each sheet a worksheet stream of its own
    std::uint16_t codePageNumber = 1252;
    std::unique_ptr<xls::CodePage> codePage;

    // A BIFF5 byte string: its 8- or 16-bit length, then its bytes.
    std::string byteString(std::string_view b, std::size_t at, bool shortCount) const {
        const std::size_t n = shortCount ? u8(b, at) : u16(b, at);
        const std::size_t from = at + (shortCount ? 1 : 2);
        if (from + n > b.size()) damaged("a text runs past the end of its record");
        return codePage->decode(b.substr(from, n));
    }

    std::optional<Rgb> color(std::uint16_t index) const {
        if (index < 64) return palette[index];
        return std::nullopt; // 64: system foreground (automatic), 65: system background
    }
    std::string_view sharedString(std::uint32_t i) const {
        if (static_cast<std::size_t>(i) + 1 >= sstOffsets.size())
            damaged("a cell refers to a shared string that does not exist");
        return std::string_view(sstPool).substr(sstOffsets[i], sstOffsets[i + 1] - sstOffsets[i]);
    }
};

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

Xf readXf(std::string_view b) {
    if (b.size() < 20) damaged("a cell format record is too short");
    Xf x;
    x.font = u16(b, 0);
    x.format = u16(b, 2);
    const std::uint8_t align = u8(b, 6);
    x.hAlign = align & 0x07;
    x.wrap = align & 0x08;
    x.vAlign = (align >> 4) & 0x07;
    x.indent = u8(b, 8) & 0x0F;
    const std::uint32_t borders = u32(b, 10);
    const std::uint32_t more = u32(b, 14);
    const std::uint16_t fill = u16(b, 18);
    x.borderStyle[0] = borders & 0x0F;
    x.borderStyle[1] = (borders >> 4) & 0x0F;
    x.borderStyle[2] = (borders >> 8) & 0x0F;
    x.borderStyle[3] = (borders >> 12) & 0x0F;
    x.borderColor[0] = (borders >> 16) & 0x7F;
    x.borderColor[1] = (borders >> 23) & 0x7F;
    x.borderColor[2] = more & 0x7F;
    x.borderColor[3] = (more >> 7) & 0x7F;
    x.pattern = (more >> 26) & 0x3F;
    x.foreColor = fill & 0x7F;
    x.backColor = (fill >> 7) & 0x7F;
    return x;
}

// The 16-byte cell format of BIFF5: fill and bottom border in one word, the other borders in the
// next.
Xf readXf5(std::string_view b) {
    if (b.size() < 16) damaged("a cell format record is too short");
    Xf x;
    x.font = u16(b, 0);
    x.format = u16(b, 2);
    const std::uint8_t align = u8(b, 6);
    x.hAlign = align & 0x07;
    x.wrap = align & 0x08;
    x.vAlign = (align >> 4) & 0x07;
    const std::uint32_t fill = u32(b, 8);
    const std::uint32_t lines = u32(b, 12);
    x.foreColor = fill & 0x7F;
    x.backColor = (fill >> 7) & 0x7F;
    x.pattern = (fill >> 16) & 0x3F;
    x.borderStyle[3] = (fill >> 22) & 0x07;
    x.borderColor[3] = (fill >> 25) & 0x7F;
    x.borderStyle[2] = lines & 0x07;
    x.borderStyle[0] = (lines >> 3) & 0x07;
    x.borderStyle[1] = (lines >> 6) & 0x07;
    x.borderColor[2] = (lines >> 9) & 0x7F;
    x.borderColor[0] = (lines >> 16) & 0x7F;
    x.borderColor[1] = (lines >> 23) & 0x7F;
    return x;
}

// The look a BIFF2 cell carries in its own three attribute bytes: format and font, alignment.
std::uint16_t biff2Key(std::string_view b) {
    return static_cast<std::uint16_t>(u8(b, 5) | (u8(b, 6) & 0x07) << 8);
}

// The 12-byte cell format of BIFF3 and BIFF4: font and format bytes, alignment, fill.
Xf readXf34(std::string_view b, bool biff4) {
    if (b.size() < 12) damaged("a cell format record is too short");
    Xf x;
    x.font = u8(b, 0);
    x.format = u8(b, 1);
    const std::uint8_t align = u8(b, 4);
    x.hAlign = align & 0x07;
    x.wrap = align & 0x08;
    if (biff4) x.vAlign = (align >> 4) & 0x03;
    const std::uint16_t fill = u16(b, 6);
    x.pattern = fill & 0x3F;
    x.foreColor = (fill >> 6) & 0x1F;
    x.backColor = (fill >> 11) & 0x1F;
    return x;
}

// An Excel 2.0-4.0 worksheet: one sheet, named after the file, whose fonts, formats and cell
// formats come before its cells in the same stream.
// An Excel 4.0 workbook: a few global records, then each sheet behind a BUNDLEHEADER that names
// it, as a worksheet stream with its own fonts and formats. The active sheet is the one whose
// WINDOW2 says so.
Globals readBundle(std::string_view stream, std::size_t from) {
    Globals g;
    g.biff = 4;
    g.byteStrings = true;
    g.bundle = true;
    g.codePage = std::make_unique<xls::CodePage>(1252);
    Records rs(stream, from);
    Record r;
    while (rs.next(r) && r.type != kEof) {
        if (r.type != kCodePage) continue;
        g.codePageNumber = u16(r.body, 0);
        g.codePage = std::make_unique<xls::CodePage>(g.codePageNumber);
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

Globals readOldWorksheet(std::string_view stream, std::uint16_t bofType, std::string_view body,
                         const std::string& sheetName, std::uint16_t codePage) {
    Globals g;
    g.biff = bofType == kBof2 ? 2 : bofType == kBof3 ? 3 : 4;
    g.byteStrings = true;
    g.codePage = std::make_unique<xls::CodePage>(codePage);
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
        case kCodePage: g.codePage = std::make_unique<xls::CodePage>(u16(b, 0)); break;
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
        case kXf3: g.xfs.push_back(readXf34(b, false)); break;
        case kXf4: g.xfs.push_back(readXf34(b, true)); break;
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

// `codePage`: that of a workbook around the stream, for a sheet that does not name its own.
Globals readGlobals(std::string_view stream, const std::string& sheetName, std::uint16_t codePage = 1252) {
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
    g.codePage = std::make_unique<xls::CodePage>(1252);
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
            if (g.byteStrings) g.codePage = std::make_unique<xls::CodePage>(u16(b, 0));
            break;
        case kFormat:
            g.formats[u16(b, 0)] = g.byteStrings ? g.byteString(b, 2, true) : recordString(b, 2, false);
            break;
        case kXf: g.xfs.push_back(g.byteStrings ? readXf5(b) : readXf(b)); break;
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

class SheetReader {
public:
    SheetReader(const Globals& g, const SheetEntry& sheet)
        : g_(g)
        , sheet_(sheet)
        , builder_(sheet.name) {
        builder_.setDate1904(g.date1904);
        if (sheet.titleRows) builder_.setPrintTitleRows(sheet.titleRows->first, sheet.titleRows->second);
        defaultXf_ = g.xfs.size() > 15 && g.biff > 2 ? 15 : 0;
    }

    std::shared_ptr<CopiedRange> read(std::string_view stream) {
        if (sheet_.offset >= stream.size()) damaged("a sheet lies outside the workbook stream");
        // The sheet's records end where the next sheet starts; a cell record takes at least
        // 10 bytes, which bounds how many cells can come.
        std::size_t sheetEnd = stream.size();
        for (const SheetEntry& other : g_.sheets) {
            if (other.offset > sheet_.offset && other.offset < sheetEnd) sheetEnd = other.offset;
        }
        builder_.reserveCells((sheetEnd - sheet_.offset) / 14);
        Records rs(stream, sheet_.offset);
        Record r;
        if (!rs.next(r) || !isBof(r.type) || r.body.size() < 4)
            damaged("a sheet does not start where it should");
        if (u16(r.body, 2) == 0x0020) throw Error("its active sheet is a chart, which holds no cells.");
        int depth = 0;
        bool haveDefWidth = false;
        while (rs.next(r)) {
            if (isBof(r.type)) {
                ++depth;
                continue;
            }
            if (r.type == kEof) {
                if (depth == 0) break;
                --depth;
                continue;
            }
            if (depth > 0) continue;
            const std::string_view b = r.body;
            if (g_.biff == 2) {
                biff2Record(r.type, b);
                continue;
            }
            if (pending_ && r.type != kString && isCell(r.type)) flushPending();
            switch (r.type) {
            case kLabelSst:
                if (inRange(b))
                    builder_.sharedTextCell(u16(b, 0), u16(b, 2), u32(b, 6), g_.sharedString(u32(b, 6)),
                                            format(u16(b, 4)));
                break;
            case kLabel:
            case kRString:
                if (inRange(b)) {
                    const auto parts = rs.withContinues(b.substr(std::min<std::size_t>(6, b.size())));
                    builder_.textCell(u16(b, 0), u16(b, 2), text(parts), format(u16(b, 4)));
                }
                break;
            case kNumber:
                if (inRange(b)) builder_.numberCell(u16(b, 0), u16(b, 2), f64(b, 6), format(u16(b, 4)));
                break;
            case kRk:
                if (inRange(b))
                    builder_.numberCell(u16(b, 0), u16(b, 2), decodeRk(u32(b, 6)), format(u16(b, 4)));
                break;
            case kMulRk: {
                const std::uint16_t row = u16(b, 0);
                const std::uint16_t first = u16(b, 2);
                const std::size_t end = b.size() >= 2 ? b.size() - 2 : 0; // the last column follows
                for (std::size_t i = 0, at = 4; at + 6 <= end; ++i, at += 6) {
                    const std::uint32_t col = first + static_cast<std::uint32_t>(i);
                    checkColumn(row, col);
                    builder_.numberCell(row, col, decodeRk(u32(b, at + 2)), format(u16(b, at)));
                }
                break;
            }
            case kBlank:
                if (inRange(b)) blank(u16(b, 0), u16(b, 2), u16(b, 4));
                break;
            case kMulBlank: {
                const std::uint16_t row = u16(b, 0);
                const std::uint16_t first = u16(b, 2);
                const std::size_t end = b.size() >= 2 ? b.size() - 2 : 0;
                for (std::size_t i = 0, at = 4; at + 2 <= end; ++i, at += 2) {
                    const std::uint32_t col = first + static_cast<std::uint32_t>(i);
                    checkColumn(row, col);
                    blank(row, col, u16(b, at));
                }
                break;
            }
            case kBoolErr:
                if (inRange(b)) {
                    const std::uint8_t v = u8(b, 6);
                    if (u8(b, 7) != 0) {
                        builder_.errorCell(u16(b, 0), u16(b, 2), errorCodeText(v), format(u16(b, 4)));
                    } else {
                        builder_.booleanCell(u16(b, 0), u16(b, 2), v != 0, format(u16(b, 4)));
                    }
                }
                break;
            case kFormula:
            case kFormula3:
            case kFormula4: formula(b); break;
            case kString:
                if (pending_) {
                    const auto parts = rs.withContinues(b);
                    builder_.textCell(pendingRow_, pendingCol_, text(parts), pendingFormat_);
                    pending_ = false;
                }
                break;
            case kMergedCells: {
                const std::uint16_t n = u16(b, 0);
                for (std::size_t i = 0; i < n && 2 + 8 * i + 8 <= b.size(); ++i) {
                    const std::size_t at = 2 + 8 * i;
                    Merge m{u16(b, at), u16(b, at + 4), u16(b, at + 2), u16(b, at + 6)};
                    if (m.firstRow > m.lastRow || m.firstCol > m.lastCol || m.lastCol >= kBiff8Cols) continue;
                    builder_.merge(m);
                }
                break;
            }
            case kColInfo: {
                const std::uint32_t first = u16(b, 0);
                const std::uint32_t last = std::min<std::uint32_t>(u16(b, 2), kBiff8Cols - 1);
                if (first <= last)
                    builder_.setColumns(first, last, columnWidthPt(u16(b, 4)), u16(b, 8) & 0x01);
                break;
            }
            case kRow: {
                const std::uint16_t height = u16(b, 6) & 0x7FFF;
                const bool hidden = u16(b, 12) & 0x20;
                if (hidden || height != defaultRowTwips_) builder_.setRow(u16(b, 0), height / 20.0, hidden);
                break;
            }
            case kDefaultRowHeight:
                defaultRowTwips_ = u16(b, 2);
                builder_.setDefaultRowHeightPt(defaultRowTwips_ / 20.0);
                break;
            case kDefColWidth: {
                builder_.setDefaultColumnWidthPt(baseColumnWidthPt(u16(b, 0)));
                haveDefWidth = true;
                break;
            }
            case kStandardWidth:
                if (!haveDefWidth) builder_.setDefaultColumnWidthPt(columnWidthPt(u16(b, 0)));
                break;
            case kFilePass: throw Error("encrypted or password-protected workbooks are not supported.");
            default: break;
            }
        }
        if (pending_) flushPending();
        return builder_.finish();
    }

private:
    static bool isCell(std::uint16_t t) {
        switch (t) {
        case kFormula:
        case kFormula3:
        case kFormula4:
        case kLabelSst:
        case kLabel:
        case kRString:
        case kNumber:
        case kRk:
        case kMulRk:
        case kBlank:
        case kMulBlank:
        case kBoolErr: return true;
        default: return false;
        }
    }
    // Whether a cell record holds its row, column and format; a column beyond the format's last
    // is an error, not a cell to leave out.
    static bool inRange(std::string_view b) {
        if (b.size() < 6) return false;
        checkColumn(u16(b, 0), u16(b, 2));
        return true;
    }
    static void checkColumn(std::uint32_t row, std::uint32_t col) {
        if (col < kBiff8Cols) return;
        damaged("a cell at row " + std::to_string(row + 1) + ", column " + std::to_string(col + 1) +
                " lies beyond column IV (256), the last column of an Excel 97-2003 sheet");
    }

    // The text of a LABEL, RSTRING or STRING record from its length on: a byte string in BIFF5
    // (whose continuations go on with more bytes), a unicode string in BIFF8.
    std::string text(const std::vector<std::string_view>& parts) const {
        if (!g_.byteStrings) return partsString(parts);
        std::string bytes;
        for (const std::string_view p : parts) bytes += p;
        return g_.byteString(bytes, 0, false);
    }

    static std::string partsString(const std::vector<std::string_view>& parts) {
        std::string out;
        try {
            Parts(parts).unicodeString(out, false, false);
        } catch (const Parts::Truncated&) {
            damaged("a text runs past the end of its record");
        }
        return out;
    }

    void formula(std::string_view b) {
        if (!inRange(b)) return;
        const std::uint16_t row = u16(b, 0), col = u16(b, 2);
        const std::uint32_t fmt = format(u16(b, 4));
        if (u16(b, 12) != 0xFFFF) {
            builder_.numberCell(row, col, f64(b, 6), fmt);
            return;
        }
        switch (u8(b, 6)) {
        case 0: // the text follows in a STRING record
            pending_ = true;
            pendingRow_ = row;
            pendingCol_ = col;
            pendingFormat_ = fmt;
            break;
        case 1: builder_.booleanCell(row, col, u8(b, 8) != 0, fmt); break;
        case 2: builder_.errorCell(row, col, errorCodeText(u8(b, 8)), fmt); break;
        default: builder_.textCell(row, col, "", fmt); break;
        }
    }

    // The cells of a BIFF2 worksheet: row, column, three attribute bytes, then the value.
    void biff2Record(std::uint16_t type, std::string_view b) {
        if (pending_ && type >= 0x0001 && type <= 0x0006) flushPending();
        if (type == 0x0007) { // the text result of the formula before
            if (pending_) {
                builder_.textCell(pendingRow_, pendingCol_, g_.byteString(b, 0, true), pendingFormat_);
                pending_ = false;
            }
            return;
        }
        if (type < 0x0001 || type > 0x0006 || b.size() < 7) return;
        const std::uint16_t row = u16(b, 0), col = u16(b, 2);
        checkColumn(row, col);
        const auto it = g_.biff2Xfs.find(biff2Key(b));
        const std::uint32_t fmt = format(it != g_.biff2Xfs.end() ? it->second : 0);
        switch (type) {
        case 0x0001: builder_.blankCell(row, col, fmt); break;
        case 0x0002: builder_.numberCell(row, col, u16(b, 7), fmt); break;
        case 0x0003: builder_.numberCell(row, col, f64(b, 7), fmt); break;
        case 0x0004: builder_.textCell(row, col, g_.byteString(b, 7, true), fmt); break;
        case 0x0005:
            if (u8(b, 8) != 0) {
                builder_.errorCell(row, col, errorCodeText(u8(b, 7)), fmt);
            } else {
                builder_.booleanCell(row, col, u8(b, 7) != 0, fmt);
            }
            break;
        case 0x0006:
            if (u16(b, 13) != 0xFFFF) {
                builder_.numberCell(row, col, f64(b, 7), fmt);
            } else if (u8(b, 7) == 0) {
                pending_ = true;
                pendingRow_ = row;
                pendingCol_ = col;
                pendingFormat_ = fmt;
            } else if (u8(b, 7) == 1) {
                builder_.booleanCell(row, col, u8(b, 9) != 0, fmt);
            } else if (u8(b, 7) == 2) {
                builder_.errorCell(row, col, errorCodeText(u8(b, 9)), fmt);
            } else {
                builder_.textCell(row, col, "", fmt);
            }
            break;
        default: break;
        }
    }

    void flushPending() {
        builder_.textCell(pendingRow_, pendingCol_, "", pendingFormat_);
        pending_ = false;
    }

    void blank(std::uint32_t row, std::uint32_t col, std::uint16_t xf) {
        // Only a format that differs from the sheet's default makes an empty cell count.
        if (xf >= g_.xfs.size()) return;
        if (blankCounts_.empty()) {
            blankCounts_.assign(g_.xfs.size(), -1);
            defaultLook_ = look(defaultXf_);
        }
        if (blankCounts_[xf] < 0) blankCounts_[xf] = look(xf) == *defaultLook_ ? 0 : 1;
        if (blankCounts_[xf] == 1) builder_.blankCell(row, col, format(xf));
    }

    struct Look {
        CellStyle style;
        std::string code;
        friend bool operator==(const Look&, const Look&) = default;
    };

    Look look(std::size_t xfIndex) const {
        Look l;
        if (xfIndex >= g_.xfs.size()) {
            l.code = "General";
            return l;
        }
        const Xf& x = g_.xfs[xfIndex];
        // Font index 4 does not exist: indices above it are one past their place in the list.
        const std::size_t fi = x.font < 4 ? x.font : static_cast<std::size_t>(x.font) - 1;
        if (fi < g_.fonts.size()) {
            l.style.font = g_.fonts[fi];
            l.style.font.color = g_.color(g_.fontColors[fi]); // 0x7FFF: automatic
        }
        // A solid fill shows its foreground colour; patterns are approximated by it too.
        if (x.pattern != 0) l.style.fill = g_.color(x.foreColor);
        Border* borders[4] = {&l.style.left, &l.style.right, &l.style.top, &l.style.bottom};
        for (int i = 0; i < 4; ++i) {
            if (x.borderStyle[i] == 0 || x.borderStyle[i] > 13) continue;
            borders[i]->style = static_cast<BorderStyle>(x.borderStyle[i]);
            borders[i]->color = g_.color(x.borderColor[i]);
        }
        l.style.hAlign = static_cast<HAlign>(std::min<std::uint8_t>(x.hAlign, 7));
        l.style.vAlign = static_cast<VAlign>(std::min<std::uint8_t>(x.vAlign, 4));
        l.style.wrap = x.wrap;
        l.style.indent = x.indent;
        const auto custom = g_.formats.find(x.format);
        l.code = custom != g_.formats.end() ? custom->second : NumberFormat::builtinCode(x.format);
        if (l.code.empty()) l.code = "General";
        return l;
    }

    std::uint32_t format(std::uint16_t xf) {
        const std::size_t i = xf < g_.xfs.size() ? xf : defaultXf_;
        if (i >= g_.xfs.size()) return 0;
        if (formatOf_.empty()) formatOf_.assign(g_.xfs.size(), UINT32_MAX);
        if (formatOf_[i] == UINT32_MAX) {
            const Look l = look(i);
            formatOf_[i] = builder_.addFormat(l.style, l.code);
        }
        return formatOf_[i];
    }

    const Globals& g_;
    const SheetEntry& sheet_;
    SheetBuilder builder_;
    std::size_t defaultXf_ = 0;
    std::optional<Look> defaultLook_;
    std::vector<std::int8_t> blankCounts_; // per XF: -1 not known yet, 0 looks like the default, 1 counts
    std::vector<std::uint32_t> formatOf_;
    std::uint16_t defaultRowTwips_ = 255;
    bool pending_ = false;
    std::uint16_t pendingRow_ = 0, pendingCol_ = 0;
    std::uint32_t pendingFormat_ = 0;
};

// A file's name without its folders and extension: the name of a single-sheet workbook's sheet.
std::string baseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

class XlsWorkbook : public Workbook {
public:
    XlsWorkbook(std::string path, std::string stream)
        : path_(std::move(path))
        , stream_(std::move(stream)) {
        xls::decryptWorkbookStream(stream_);
        g_ = readGlobals(stream_, baseName(path_));
        if (g_.sheets.empty()) throw Error("the workbook holds no sheets.");
        active_ = g_.activeTab < g_.sheets.size() ? g_.activeTab : 0;
        if (g_.sheets[active_].visibility != 0) {
            for (std::size_t i = 0; i < g_.sheets.size(); ++i) {
                if (g_.sheets[i].visibility == 0) {
                    active_ = i;
                    break;
                }
            }
        }
    }
    std::string activeSheetName() const override { return g_.sheets[active_].name; }
    std::shared_ptr<const CopiedRange> copyActiveSheetUsedRange() override {
        const SheetEntry& s = g_.sheets[active_];
        if (s.type == 2)
            throw Error("'" + path_ + "' cannot be read: its active sheet is a chart, which holds no cells.");
        try {
            if (g_.bundle) { // the sheet's own stream, with its own fonts and formats
                if (s.type != 0) throw Error("its active sheet holds no cells.");
                const std::string_view sub = std::string_view(stream_).substr(s.offset);
                const Globals sg = readGlobals(sub, s.name, g_.codePageNumber);
                SheetReader reader(sg, sg.sheets[0]);
                return reader.read(sub);
            }
            SheetReader reader(g_, s);
            return reader.read(stream_);
        } catch (const Error& e) {
            throw Error("'" + path_ + "' cannot be read: " + e.what());
        } catch (const std::bad_alloc&) {
            throw Error("'" + path_ +
                        "' cannot be read: there is not enough memory to read its active sheet.");
        }
    }

private:
    std::string path_;
    std::string stream_;
    Globals g_;
    std::size_t active_ = 0;
};

// The workbook stream of a compound file; the other containers an Excel workbook came in are
// named in the error.
std::string workbookStream(std::unique_ptr<xls::ByteSource> source) {
    char head[8] = {};
    const std::string_view h(head, source->read(0, head, sizeof head));
    if (!xls::hasCfbMagic(h)) {
        if (h.size() >= 4 && (h[0] == 0x09) && (h[1] == 0x00 || h[1] == 0x02 || h[1] == 0x04)) {
            // Excel 2.0-4.0: the record stream is the file.
            const std::uint64_t size = source->size();
            if (size > 0xFFFFFFFFu) throw Error("it is too large for an Excel 2.0-4.0 worksheet.");
            std::string all(static_cast<std::size_t>(size), '\0');
            all.resize(source->read(0, all.data(), all.size()));
            return all;
        }
        throw Error("it is not an Excel workbook.");
    }
    const xls::CompoundFile cfb(std::move(source));
    if (const auto wb = cfb.findStream("Workbook")) return cfb.readStream(*wb);
    if (const auto book = cfb.findStream("Book")) return cfb.readStream(*book); // Excel 5.0-95
    if (cfb.findStream("EncryptedPackage")) {
        throw Error("encrypted or password-protected workbooks are not supported.");
    }
    throw Error("it is not an Excel workbook.");
}

std::unique_ptr<Workbook> openSource(const std::string& name, std::unique_ptr<xls::ByteSource> source) {
    try {
        return std::make_unique<XlsWorkbook>(name, workbookStream(std::move(source)));
    } catch (const Error& e) {
        throw Error("'" + name + "' cannot be opened: " + e.what());
    } catch (const std::bad_alloc&) {
        throw Error("'" + name + "' cannot be opened: there is not enough memory to read it.");
    }
}

} // namespace

std::unique_ptr<Workbook> xls::openFromMemory(const std::string& name, std::string bytes) {
    return openSource(name, memorySource(std::move(bytes)));
}

std::unique_ptr<Workbook> openXls(const std::string& path) {
    std::string why;
    std::optional<RegularFile> file = RegularFile::open(path, why);
    if (!file) throw Error("'" + path + "' cannot be opened: " + why + ".");
    return openSource(path, xls::fileSource(std::move(*file)));
}

} // namespace tablora::sheet
