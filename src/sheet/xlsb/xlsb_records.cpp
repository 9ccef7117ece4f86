/*
 * Splits a binary part into records and reads the fields inside each one. RecordStream pulls bytes
 * from its PartStream into one growing buffer: have() compacts and refills it, and nextSlow()
 * decodes the variable-length header and returns a body that points into that buffer. Because of
 * that, a body is only good until the next read moves or refills the buffer. Fields walks one
 * record's body with a cursor and a count of bytes left. Both classes report damage through
 * damaged(), which does not return.
 */
#include "sheet/xlsb/xlsb_records.h"

#include "sheet/sheet_common.h"
#include "sheet/xlsx/xlsx_package.h"

#include <algorithm>

namespace tablora::sheet::xlsb {

namespace {
// The buffer's size on its first fill; after that it doubles each time it is full, e.g. 256 KiB,
// then 512 KiB, then 1 MiB.
constexpr std::size_t kFirstBuffer = 256 * 1024;
}

RecordStream::RecordStream(const xlsx::Package& package, std::unique_ptr<PartStream> source, std::string part)
    : package_(package)
    , source_(std::move(source))
    , part_(std::move(part)) {}

RecordStream::~RecordStream() = default;

// Puts the quoted part name ahead of the reason, so every damage message names the part that
// failed.
void RecordStream::damaged(const std::string& why) const {
    package_.fail("its part " + quotedInput(part_) + " is damaged (" + why + ")");
}

void RecordStream::fail(const std::string& why) const {
    package_.fail(why);
}

// Loops because one read may return fewer bytes than asked; it returns false only once the source
// has ended and the bytes are still short.
bool RecordStream::have(std::size_t count) {
    while (end_ - pos_ < count) {
        if (ended_) return false;
        if (pos_ > 0) { // keep what is left of the buffer at its start
            std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
            end_ -= pos_;
            pos_ = 0;
        }
        if (end_ == capacity_) {
            // The buffer grows only once it is full of bytes the part really holds, so a record
            // claiming more than the part has costs no more memory than the part itself.
            const std::size_t grown = std::max(kFirstBuffer, capacity_ * 2);
            // pos_ is always 0 by here, so only the first end_ bytes hold data and are copied
            // over.
            auto bigger = std::make_unique<char[]>(grown);
            if (end_ > 0) std::memcpy(bigger.get(), buffer_.get(), end_);
            buffer_ = std::move(bigger);
            capacity_ = grown;
        }
        const std::size_t n = source_->read(buffer_.get() + end_, capacity_ - end_);
        // A zero-byte read marks the end; the loop's next pass then returns false if the bytes are
        // still short.
        if (n == 0) ended_ = true;
        end_ += n;
    }
    return true;
}

// Reached when next() declines its fast path: fewer than 6 bytes are buffered, a header byte has
// its top bit set, or the body is not whole in the buffer.
bool RecordStream::nextSlow(Record& r) {
    if (!have(1)) return false;
    // The type: one or two groups of 7 bits; the size: up to four. Reading on may move the buffer,
    // so the header is walked by its offset from pos_.
    std::size_t header = 0;
    // Reads header bytes by their offset from pos_ rather than by pointer, since have() may move
    // the buffer; a part that ends mid-header is damage, not the end of the part.
    auto nextByte = [&] {
        if (!have(header + 1)) damaged("the part ends inside a record's header");
        return static_cast<unsigned char>(buffer_[pos_ + header++]);
    };
    std::uint32_t type = 0, size = 0;
    // E.g. bytes 0x94 0x01 give 0x14 | 1 << 7 = 148; the check after the break rejects a second
    // byte whose top bit is set, so a type holds at most 14 bits.
    for (int i = 0;; ++i) {
        const unsigned char b = nextByte();
        type |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) break;
        if (i == 1) damaged("a record's type runs over more than two bytes");
    }
    // Up to four groups, so a size stays below 2^28; e.g. 0x80 0x01 is 128.
    for (int i = 0;; ++i) {
        const unsigned char b = nextByte();
        size |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) break;
        if (i == 3) damaged("a record's size runs over more than four bytes");
    }
    // The whole record must be buffered before its body is taken, since the body is a view into
    // the buffer.
    if (!have(header + size))
        damaged("a record of type " + std::to_string(type) + " claims " + std::to_string(size) +
                " bytes, more than the part has left");
    r.type = static_cast<std::uint16_t>(type);
    r.body = std::string_view(buffer_.get() + pos_ + header, size);
    pos_ += header + size;
    return true;
}

void Fields::short_() const {
    stream_.damaged("a record of type " + std::to_string(type_) + " is shorter than its content");
}

// The unit count is checked against the bytes left before any decoding, so a count such as
// 0xFFFFFFFF is rejected without reading past the record; e.g. with 5 bytes left, 3 units fail.
// Units are little-endian, so the bytes 41 00 are U+0041.
void Fields::wideString(std::string& out) {
    const std::uint32_t units = u32();
    if (units > left_ / 2)
        stream_.damaged("a text in a record of type " + std::to_string(type_) +
                        " runs past the end of its record");
    const auto* b = reinterpret_cast<const unsigned char*>(p_);
    // One decoder spans the whole text, and finish() is called after the last unit.
    Utf16Decoder decoder;
    for (std::uint32_t i = 0; i < units; ++i) {
        const auto unit = static_cast<std::uint16_t>(b[2 * i] | b[2 * i + 1] << 8);
        decoder.put(out, unit);
    }
    decoder.finish(out);
    p_ += 2 * static_cast<std::size_t>(units);
    left_ -= 2 * static_cast<std::size_t>(units);
}

// Four 0xFF bytes are consumed as the null string. Anything else, including a record too short for
// four bytes, goes to wideString, which reports the shortness.
bool Fields::nullableWideString(std::string& out) {
    if (left_ >= 4 && static_cast<unsigned char>(p_[0]) == 0xFF &&
        static_cast<unsigned char>(p_[1]) == 0xFF && static_cast<unsigned char>(p_[2]) == 0xFF &&
        static_cast<unsigned char>(p_[3]) == 0xFF) {
        skip(4);
        return false;
    }
    wideString(out);
    return true;
}

} // namespace tablora::sheet::xlsb
