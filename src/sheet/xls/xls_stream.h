#pragma once
// The BIFF record stream of an .xls workbook: records one after another, each a 16-bit type and
// length, then its body. The field readers check every offset against the body they read from; a
// record too long for one goes on in CONTINUE records, and Parts reads text across them.
#include "sheet/xls/xls_records.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tablora::sheet::xls {

// Throws the error of a file whose content does not hold together; `why` says where.
[[noreturn]] void damaged(const std::string& why);

inline bool isBof(std::uint16_t t) {
    return t == record::kBof || t == record::kBof2 || t == record::kBof3 || t == record::kBof4;
}

inline std::uint16_t u16(std::string_view b, std::size_t at) {
    if (at + 2 > b.size()) damaged("a record is shorter than its content");
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}
inline std::uint32_t u32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(u16(b, at)) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16;
}
inline std::uint8_t u8(std::string_view b, std::size_t at) {
    if (at >= b.size()) damaged("a record is shorter than its content");
    return static_cast<std::uint8_t>(b[at]);
}
inline double f64(std::string_view b, std::size_t at) {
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
        while (pos_ + 4 <= s_.size() && u16(s_, pos_) == record::kContinue) {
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
    // Thrown when a read runs past the last part.
    struct Truncated {};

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
    void skip(std::uint64_t n);
    // A string with a 16-bit (or 8-bit) character count, its flags, and optional rich-text runs
    // and phonetic data, which are skipped.
    void unicodeString(std::string& out, bool shortCount, bool extended);
    // `cch` characters, two bytes each when `wide` and one (Latin-1) otherwise, followed into
    // the continuations.
    void characters(std::string& out, std::uint32_t cch, bool wide);

private:
    std::vector<std::string_view> parts_;
    std::size_t part_ = 0;
    std::size_t pos_ = 0;
};

// The unicode string at `at` of a record's body, with an 8-bit character count when `shortCount`.
std::string recordString(std::string_view body, std::size_t at, bool shortCount);

} // namespace tablora::sheet::xls
