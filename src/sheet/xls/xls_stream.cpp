#include "sheet/xls/xls_stream.h"

#include "sheet/sheet_common.h"
#include "sheet/workbook.h"

#include <algorithm>

namespace tablora::sheet::xls {

void damaged(const std::string& why) {
    throw Error("the file is damaged (" + why + ").");
}

void Parts::skip(std::uint64_t n) {
    while (n > 0) {
        if (atEnd()) throw Truncated{};
        const std::uint64_t here = std::min<std::uint64_t>(n, parts_[part_].size() - pos_);
        pos_ += static_cast<std::size_t>(here);
        n -= here;
    }
}

void Parts::unicodeString(std::string& out, bool shortCount, bool extended) {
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

void Parts::characters(std::string& out, std::uint32_t cch, bool wide) {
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

} // namespace tablora::sheet::xls
