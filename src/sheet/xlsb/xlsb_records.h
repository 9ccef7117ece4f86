#pragma once
// The record stream of the binary workbook parts (.xlsb): each record a type and a size, both
// written in 7-bit groups (low group first, the top bit saying another group follows), then the
// record's bytes. The stream reads a part as it unpacks, so only the record at hand sits in memory.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace tablora::sheet {
class PartStream;
namespace xlsx {
class Package;
}
} // namespace tablora::sheet

namespace tablora::sheet::xlsb {

// The record types this reader knows.
namespace record {
enum : std::uint16_t {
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
    // The same cells without their column: the one after the cell before in the row.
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
    kWbProp = 153,
    kBundleSh = 156,
    kBookView = 158,
    kMergeCell = 176,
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
};
} // namespace record

struct Record {
    std::uint16_t type = 0;
    std::string_view body;
};

class RecordStream {
public:
    // The records of `part`, read from `source`; `package` names the file in errors.
    RecordStream(const xlsx::Package& package, std::unique_ptr<PartStream> source, std::string part);
    ~RecordStream();
    RecordStream(const RecordStream&) = delete;
    RecordStream& operator=(const RecordStream&) = delete;

    // The next record; false at the end of the part. A record cut short throws Error. The body
    // stays valid until the next call.
    bool next(Record& r) {
        // Most records are small and whole in the buffer: their header read in place, without a
        // check per byte.
        if (end_ - pos_ >= 6) {
            const auto* p = reinterpret_cast<const unsigned char*>(buffer_.get() + pos_);
            if (!(p[0] & 0x80) && !(p[1] & 0x80) && end_ - pos_ - 2 >= p[1]) {
                r.type = p[0];
                r.body = std::string_view(buffer_.get() + pos_ + 2, p[1]);
                pos_ += 2 + std::size_t{p[1]};
                return true;
            }
        }
        return nextSlow(r);
    }

    // "'PATH' cannot be read: its part 'PART' is damaged (WHY)."
    [[noreturn]] void damaged(const std::string& why) const;
    // "'PATH' cannot be read: WHY."
    [[noreturn]] void fail(const std::string& why) const;

private:
    // The next record when its header is long, or it is not whole in the buffer.
    bool nextSlow(Record& r);
    // Whether `count` bytes are buffered from pos_ on, reading more as needed.
    bool have(std::size_t count);

    const xlsx::Package& package_;
    std::unique_ptr<PartStream> source_;
    std::string part_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0, pos_ = 0, end_ = 0;
    bool ended_ = false;
};

// The fields of one record, read in order; a field past the record's end is damage.
class Fields {
public:
    Fields(const RecordStream& stream, const Record& r)
        : stream_(stream)
        , type_(r.type)
        , p_(r.body.data())
        , left_(r.body.size()) {}

    std::size_t left() const { return left_; }
    void skip(std::size_t n) {
        need(n);
        p_ += n;
        left_ -= n;
    }
    std::uint8_t u8() {
        need(1);
        --left_;
        return static_cast<std::uint8_t>(*p_++);
    }
    std::uint16_t u16() {
        need(2);
        const auto* b = reinterpret_cast<const unsigned char*>(p_);
        p_ += 2;
        left_ -= 2;
        return static_cast<std::uint16_t>(b[0] | b[1] << 8);
    }
    std::uint32_t u32() {
        need(4);
        const auto* b = reinterpret_cast<const unsigned char*>(p_);
        p_ += 4;
        left_ -= 4;
        return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
               static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    }
    double f64() {
        need(8);
        std::uint64_t bits = 0;
        for (int i = 7; i >= 0; --i) bits = bits << 8 | static_cast<unsigned char>(p_[i]);
        p_ += 8;
        left_ -= 8;
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    // An XLWideString (a 32-bit count of UTF-16 code units, then the units) as UTF-8, appended to
    // `out`.
    void wideString(std::string& out);
    // An XLNullableWideString: false for the null string (count 0xFFFFFFFF).
    bool nullableWideString(std::string& out);

private:
    void need(std::size_t n) const {
        if (n > left_) short_();
    }
    [[noreturn]] void short_() const;

    const RecordStream& stream_;
    std::uint16_t type_;
    const char* p_;
    std::size_t left_;
};

} // namespace tablora::sheet::xlsb
