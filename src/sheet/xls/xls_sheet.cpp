// The records of a worksheet substream, cell by cell into a SheetBuilder. Cell formats become the
// builder's formats as cells first use them; an empty cell counts only when its format looks
// different from the sheet's default. A formula's cached text comes in the STRING record after it.
#include "sheet/xls/xls_sheet.h"

#include "sheet/numfmt.h"
#include "sheet/sheet_builder.h"
#include "sheet/workbook.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tablora::sheet::xls {
namespace {

using namespace record;

class SheetReader {
public:
    SheetReader(const Globals& g, const SheetEntry& sheet, std::shared_ptr<const Locale> locale)
        : g_(g)
        , sheet_(sheet)
        , builder_(sheet.name, std::move(locale)) {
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
        l.code = custom != g_.formats.end() ? custom->second
                                            : NumberFormat::builtinCode(x.format, builder_.locale());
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

} // namespace

std::shared_ptr<CopiedRange> readSheet(const Globals& g, const SheetEntry& sheet, std::string_view stream,
                                       std::shared_ptr<const Locale> locale) {
    SheetReader reader(g, sheet, std::move(locale));
    return reader.read(stream);
}

} // namespace tablora::sheet::xls
