// A worksheet part: row headers (BrtRowHdr), column widths (BrtColInfo), the sheet's default sizes
// (BrtWsFmtInfo), every kind of cell record with the cached values of formula cells, and merged
// cells (BrtMergeCell). The dimension record is not read: the cells themselves say where they are.
#include "sheet/sheet_builder.h"
#include "sheet/sheet_common.h"
#include "sheet/xlsb/xlsb_parts.h"

#include <algorithm>
#include <cstring>

namespace tablora::sheet::xlsb {

namespace {

// Walks one worksheet's records in order and hands each cell, row size, column size and merge to
// the builder. Between records it keeps the current row, the last cell's column and its format.
// run() first offers each record to common(), which decodes the usual cell records straight from
// their bytes. Anything common() declines is read through Fields, which reports a record too short
// for its fields.
class SheetReader {
public:
    // formatOf maps a cell's style index to a format id; entry 0 is the default for style 0 and
    // for unknown styles, and the default is 0 when the list is empty.
    SheetReader(RecordStream& records, SheetBuilder& builder, const SharedStrings& strings,
                const std::vector<std::uint32_t>& formatOf)
        : records_(records)
        , b_(builder)
        , strings_(strings)
        , formatOf_(formatOf)
        , defaultFormatId_(formatOf.empty() ? 0 : formatOf[0]) {
        // Reused for every text cell, so most cells need no new allocation.
        text_.reserve(256);
    }

    void run() {
        using namespace record;
        Record r;
        while (records_.next(r)) {
            // The cell cases below see common()'s record types only when those records are too
            // short for its fast path; Fields then reports the damage.
            if (common(r)) continue;
            Fields f(records_, r);
            switch (r.type) {
            case kRowHdr: row(f); break;
            case kCellBlank:
            case kShortBlank:
                cell(f, r.type == kShortBlank);
                // A blank cell with the default style is passed format 0 instead of the default
                // format's id, unlike every other cell kind.
                b_.blankCell(row_, col_, defaultFormat_ ? 0 : format_);
                break;
            case kCellRk:
            case kShortRk:
                cell(f, r.type == kShortRk);
                b_.numberCell(row_, col_, decodeRk(f.u32()), format_);
                break;
            case kCellReal:
            case kShortReal:
            // A formula's cached number is laid out like a real cell's value; formula records
            // always carry their column, so shortForm is false for them.
            case kFmlaNum:
                cell(f, r.type == kShortReal);
                b_.numberCell(row_, col_, f.f64(), format_);
                break;
            case kCellError:
            case kShortError:
            case kFmlaError:
                cell(f, r.type == kShortError);
                b_.errorCell(row_, col_, errorCodeText(f.u8()), format_);
                break;
            case kCellBool:
            case kShortBool:
            case kFmlaBool:
                cell(f, r.type == kShortBool);
                b_.booleanCell(row_, col_, f.u8() != 0, format_);
                break;
            case kCellIsst:
            case kShortIsst:
                cell(f, r.type == kShortIsst);
                shared(f.u32());
                break;
            case kCellSt:
            case kShortSt:
            case kFmlaString:
                cell(f, r.type == kShortSt);
                text_.clear();
                f.wideString(text_);
                b_.textCell(row_, col_, text_, format_);
                break;
            case kCellRString:
                cell(f, false);
                f.u8(); // whether runs and phonetic text follow the text
                text_.clear();
                f.wideString(text_);
                b_.textCell(row_, col_, text_, format_);
                break;
            case kColInfo: column(f); break;
            case kWsFmtInfo: formatInfo(f); break;
            case kMergeCell: merge(f); break;
            default: break;
            }
        }
    }

private:
    RecordStream& records_;
    SheetBuilder& b_;
    const SharedStrings& strings_;
    const std::vector<std::uint32_t>& formatOf_;
    std::uint32_t row_ = 0, col_ = 0, format_ = 0;
    std::int64_t lastCol_ = -1; // the column of the row's cell before, for the short cell records
    const std::uint32_t defaultFormatId_;
    // Whether the current cell's style fell back to the default; the blank cell paths read it.
    bool defaultFormat_ = true;
    // 300 twips is 15 pt, used until BrtWsFmtInfo sets the sheet's own height; rows at the default
    // height that are not hidden are never sent to the builder.
    std::uint32_t defaultRowTwips_ = 300;
    std::string text_;

    // Reports the row if it is out of range and the column otherwise; both are printed 1-based,
    // e.g. zero-based row 2000000 prints as 2000001.
    [[noreturn]] void beyond(std::uint64_t row, std::uint64_t col) const {
        if (row >= kMaxRows)
            records_.fail("its active sheet has a cell in row " + std::to_string(row + 1) +
                          ", beyond the last row of a sheet (1,048,576)");
        records_.fail("its active sheet has a cell in column " + std::to_string(col + 1) +
                      ", beyond the last column of a sheet (16,384, XFD)");
    }

    static std::uint32_t load32(const unsigned char* b) {
        return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
               static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    }

    // The cell records of nearly every sheet, decoded in place once their size is checked; false
    // for any other record, or one too short for its fields (read field by field, which reports it).
    bool common(const Record& r) {
        using namespace record;
        // value is the length of the cell's value after the header; a short record's header is 4
        // bytes (style only) and a full one's is 8 (column, then style).
        bool shortForm = false;
        std::size_t value = 0;
        switch (r.type) {
        case kShortRk: shortForm = true; [[fallthrough]];
        case kCellRk: value = 4; break;
        case kShortReal: shortForm = true; [[fallthrough]];
        case kCellReal: value = 8; break;
        case kShortIsst: shortForm = true; [[fallthrough]];
        case kCellIsst: value = 4; break;
        case kShortBool: shortForm = true; [[fallthrough]];
        case kCellBool: value = 1; break;
        case kShortBlank: shortForm = true; [[fallthrough]];
        case kCellBlank: value = 0; break;
        default: return false;
        }
        const std::size_t head = shortForm ? 4 : 8;
        // A record too short for its fields is declined, so that the Fields path reports it.
        if (r.body.size() < head + value) return false;
        const auto* p = reinterpret_cast<const unsigned char*>(r.body.data());
        // A short record's column is one past the previous cell's; e.g. after column 4 it is 5,
        // and right after a row header (lastCol_ -1) it is 0.
        place(shortForm ? static_cast<std::uint64_t>(lastCol_ + 1) : load32(p), load32(p + head - 4));
        const unsigned char* v = p + head;
        switch (r.type) {
        case kCellRk:
        case kShortRk: b_.numberCell(row_, col_, decodeRk(load32(v)), format_); break;
        case kCellReal:
        case kShortReal: {
            // The double's low word comes first; both halves are joined into one 64-bit value
            // before the bits are copied.
            const std::uint64_t bits = static_cast<std::uint64_t>(load32(v + 4)) << 32 | load32(v);
            double d;
            std::memcpy(&d, &bits, 8);
            b_.numberCell(row_, col_, d, format_);
            break;
        }
        case kCellIsst:
        case kShortIsst: shared(load32(v)); break;
        case kCellBool:
        case kShortBool: b_.booleanCell(row_, col_, v[0] != 0, format_); break;
        default: b_.blankCell(row_, col_, defaultFormat_ ? 0 : format_); break;
        }
        return true;
    }

    // A cell's column and style.
    void place(std::uint64_t col, std::uint32_t styleField) {
        // col is 64-bit, so lastCol_ + 1 cannot wrap before it is checked.
        if (col >= kMaxCols) beyond(row_, col);
        col_ = static_cast<std::uint32_t>(col);
        lastCol_ = col_;
        // Only the low 24 bits hold the style index; e.g. 0x01000005 is style 5.
        const std::uint32_t style = styleField & 0xFFFFFF;
        // An unknown style is the default.
        defaultFormat_ = style == 0 || style >= formatOf_.size();
        // E.g. with ten entries in formatOf_, style 12 takes defaultFormatId_.
        format_ = defaultFormat_ ? defaultFormatId_ : formatOf_[style];
    }

    // A cell's column and style, read field by field; the short records leave the column out.
    void cell(Fields& f, bool shortForm) {
        const std::uint64_t col = shortForm ? static_cast<std::uint64_t>(lastCol_ + 1) : f.u32();
        place(col, f.u32());
    }

    // An index in range becomes a shared text cell; otherwise reading fails, and the message tells
    // apart a workbook that never read a shared strings part from one whose table is too small.
    void shared(std::uint32_t index) {
        if (index < strings_.size()) {
            b_.sharedTextCell(row_, col_, index, strings_.at(index), format_);
            return;
        }
        const std::string cell = "its active sheet's cell " + cellName(row_, col_);
        if (!strings_.read)
            records_.fail(cell + " refers to shared string " + std::to_string(index) +
                          ", but the workbook has no shared strings");
        records_.fail(cell + " refers to shared string " + std::to_string(index) +
                      ", but the workbook holds only " + std::to_string(strings_.size()));
    }

    void row(Fields& f) {
        const std::uint32_t row = f.u32();
        if (row >= kMaxRows) beyond(row, 0);
        row_ = row;
        // Resetting lastCol_ makes a short cell record right after this header start at column 0.
        lastCol_ = -1;
        f.u32(); // the row's style
        const std::uint16_t twips = f.u16();
        f.u8();
        // Bit 0x10 of the second flag byte marks the row hidden.
        const bool hidden = f.u8() & 0x10;
        // E.g. 360 twips is passed on as 18 pt.
        if (hidden || twips != defaultRowTwips_) b_.setRow(row_, twips / 20.0, hidden);
    }

    void column(Fields& f) {
        const std::uint32_t first = f.u32(), last = f.u32(), width = f.u32();
        f.u32(); // the columns' style
        // Bit 0 of the flags marks the columns hidden; the raw width goes to columnWidthPt.
        const bool hidden = f.u16() & 0x01;
        b_.setColumns(first, last, columnWidthPt(width), hidden);
    }

    void formatInfo(Fields& f) {
        const std::uint32_t width = f.u32();
        const std::uint16_t baseChars = f.u16();
        const std::uint16_t rowTwips = f.u16();
        // A width of 0xFFFFFFFF means no width is given, so the default comes from the base
        // character count, capped at 255.
        b_.setDefaultColumnWidthPt(width != 0xFFFFFFFF
                                       ? columnWidthPt(width)
                                       : baseColumnWidthPt(std::min<std::uint16_t>(baseChars, 255)));
        // Later row headers compare against this height; rows read before this record were
        // compared against 300.
        defaultRowTwips_ = rowTwips;
        b_.setDefaultRowHeightPt(rowTwips / 20.0);
    }

    void merge(Fields& f) {
        const std::uint32_t r1 = f.u32(), r2 = f.u32(), c1 = f.u32(), c2 = f.u32();
        // The corners may come in either order and are put in order before merging; e.g. rows 5
        // and 2 become rows 2 to 5.
        if (std::max(r1, r2) >= kMaxRows || std::max(c1, c2) >= kMaxCols)
            beyond(std::max(r1, r2), std::max(c1, c2));
        b_.merge({std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)});
    }
};

} // namespace

void readWorksheet(RecordStream& records, SheetBuilder& builder, const SharedStrings& strings,
                   const std::vector<std::uint32_t>& formatOf) {
    // The reader lives only for this call and reads the part in one pass.
    SheetReader(records, builder, strings, formatOf).run();
}

} // namespace tablora::sheet::xlsb
