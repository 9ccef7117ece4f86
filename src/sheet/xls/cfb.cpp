#include "sheet/xls/cfb.h"

#include "sheet/workbook.h"

#include <algorithm>
#include <cstring>

namespace tablora::sheet::xls {
namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSect = 0xFFFFFFFF;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

[[noreturn]] void damaged(const std::string& why) {
    throw Error("the file is damaged (" + why + ").");
}

std::uint16_t u16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}
std::uint32_t u32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(u16(b, at)) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16;
}

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

} // namespace

void Utf16Decoder::put(std::string& out, std::uint16_t unit) {
    if (pendingHigh_ != 0) {
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            appendUtf8(out,
                       0x10000 + ((static_cast<char32_t>(pendingHigh_) - 0xD800) << 10) + (unit - 0xDC00));
            pendingHigh_ = 0;
            return;
        }
        appendUtf8(out, 0xFFFD);
        pendingHigh_ = 0;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        pendingHigh_ = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
        appendUtf8(out, 0xFFFD);
    } else {
        appendUtf8(out, unit);
    }
}

void Utf16Decoder::finish(std::string& out) {
    if (pendingHigh_ != 0) appendUtf8(out, 0xFFFD);
    pendingHigh_ = 0;
}

bool hasCfbMagic(std::string_view bytes) {
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kCfbMagic, 8) == 0;
}

CompoundFile::CompoundFile(std::string bytes)
    : bytes_(std::move(bytes)) {
    if (!hasCfbMagic(bytes_)) throw Error("it is not an Excel workbook.");
    if (bytes_.size() < 512) damaged("the file ends inside its header");
    const std::string_view h(bytes_.data(), 512);
    const std::uint16_t major = u16(h, 0x1A);
    const std::uint16_t sectorShift = u16(h, 0x1E);
    const std::uint16_t miniShift = u16(h, 0x20);
    if (sectorShift != 9 && sectorShift != 12) damaged("unknown sector size");
    if (miniShift != 6) damaged("unknown mini sector size");
    sectorSize_ = 1u << sectorShift;
    miniSectorSize_ = 1u << miniShift;
    miniCutoff_ = u32(h, 0x38);
    if (miniCutoff_ != 4096) miniCutoff_ = 4096;
    if (bytes_.size() <= sectorSize_) damaged("the file holds no sectors");
    sectorCount_ = static_cast<std::uint32_t>(
        std::min<std::uint64_t>((bytes_.size() - sectorSize_ + sectorSize_ - 1) / sectorSize_, 0xFFFFFFF0u));

    // The sectors of the allocation table: 109 in the header, the rest in the DIFAT chain.
    const std::uint32_t fatCount = u32(h, 0x2C);
    if (fatCount == 0 || fatCount > sectorCount_) damaged("the sector allocation table is out of range");
    std::vector<std::uint32_t> fatSectors;
    for (std::uint32_t i = 0; i < 109 && fatSectors.size() < fatCount; ++i) {
        fatSectors.push_back(u32(h, 0x4C + 4 * i));
    }
    {
        std::vector<bool> seen(sectorCount_, false);
        std::uint32_t difat = u32(h, 0x44);
        const std::uint32_t perSector = sectorSize_ / 4 - 1;
        while (fatSectors.size() < fatCount) {
            if (difat == kEndOfChain || difat == kFreeSect) break;
            if (difat >= sectorCount_) damaged("a sector index is out of range");
            if (seen[difat]) damaged("a sector chain loops");
            seen[difat] = true;
            const std::string_view s = sector(difat);
            if (s.size() < sectorSize_) damaged("the file is truncated");
            for (std::uint32_t i = 0; i < perSector && fatSectors.size() < fatCount; ++i) {
                fatSectors.push_back(u32(s, 4 * i));
            }
            difat = u32(s, 4 * perSector);
        }
        if (fatSectors.size() < fatCount) damaged("the sector allocation table is incomplete");
    }
    fat_.reserve(static_cast<std::size_t>(fatCount) * (sectorSize_ / 4));
    for (const std::uint32_t fs : fatSectors) {
        if (fs >= sectorCount_) damaged("a sector index is out of range");
        const std::string_view s = sector(fs);
        if (s.size() < sectorSize_) damaged("the file is truncated");
        for (std::uint32_t i = 0; i < sectorSize_ / 4; ++i) fat_.push_back(u32(s, 4 * i));
    }

    // The directory: a chain of 128-byte entries without a recorded length.
    const std::vector<std::uint32_t> dirChain = chain(fat_, u32(h, 0x30), UINT64_MAX, "directory");
    if (dirChain.empty()) damaged("the directory is missing");
    for (const std::uint32_t ds : dirChain) {
        const std::string_view s = sector(ds);
        if (s.size() < sectorSize_) damaged("the file is truncated");
        for (std::uint32_t off = 0; off + 128 <= sectorSize_; off += 128) {
            const std::string_view d = s.substr(off, 128);
            Entry e;
            e.type = static_cast<std::uint8_t>(d[0x42]);
            const std::uint16_t nameBytes = std::min<std::uint16_t>(u16(d, 0x40), 64);
            Utf16Decoder dec;
            for (std::uint16_t i = 0; i + 1 < nameBytes; i += 2) {
                const std::uint16_t unit = u16(d, i);
                if (unit == 0) break;
                dec.put(e.name, unit);
            }
            dec.finish(e.name);
            e.left = u32(d, 0x44);
            e.right = u32(d, 0x48);
            e.child = u32(d, 0x4C);
            e.start = u32(d, 0x74);
            e.size =
                major == 3 ? u32(d, 0x78) : (static_cast<std::uint64_t>(u32(d, 0x7C)) << 32 | u32(d, 0x78));
            entries_.push_back(std::move(e));
        }
    }
    if (entries_[0].type != 5) damaged("the root directory entry is missing");

    // The mini stream (small streams live in it) and its allocation table.
    const Entry& root = entries_[0];
    if (root.size > 0) {
        if (root.size > static_cast<std::uint64_t>(sectorCount_) * sectorSize_) {
            damaged("a stream is larger than the file");
        }
        const std::uint64_t needed = (root.size + sectorSize_ - 1) / sectorSize_;
        const auto sectors = chain(fat_, root.start, needed, "mini stream");
        if (sectors.size() < needed) damaged("a stream is longer than its sector chain");
        miniStream_.reserve(static_cast<std::size_t>(root.size));
        for (const std::uint32_t s : sectors) miniStream_.append(sector(s));
        if (miniStream_.size() < root.size) damaged("the file is truncated");
        miniStream_.resize(static_cast<std::size_t>(root.size));
    }
    const std::uint32_t miniFatStart = u32(h, 0x3C);
    if (miniFatStart != kEndOfChain && miniFatStart != kFreeSect && u32(h, 0x40) > 0) {
        for (const std::uint32_t s : chain(fat_, miniFatStart, UINT64_MAX, "mini allocation table")) {
            const std::string_view sv = sector(s);
            if (sv.size() < sectorSize_) damaged("the file is truncated");
            for (std::uint32_t i = 0; i < sectorSize_ / 4; ++i) miniFat_.push_back(u32(sv, 4 * i));
        }
    }
}

std::string_view CompoundFile::sector(std::uint32_t index) const {
    const std::uint64_t off = (static_cast<std::uint64_t>(index) + 1) * sectorSize_;
    if (off >= bytes_.size()) damaged("the file is truncated");
    return std::string_view(bytes_).substr(static_cast<std::size_t>(off), sectorSize_);
}

// Follows a chain through `table`, at most `limit` sectors; every index must name a sector that
// exists and none may come twice.
std::vector<std::uint32_t> CompoundFile::chain(const std::vector<std::uint32_t>& table, std::uint32_t start,
                                               std::uint64_t limit, const char* what) const {
    const bool mini = &table == &miniFat_;
    const std::uint64_t count =
        mini ? (miniStream_.size() + miniSectorSize_ - 1) / miniSectorSize_ : sectorCount_;
    std::vector<bool> seen(std::min<std::uint64_t>(count, table.size()), false);
    std::vector<std::uint32_t> out;
    std::uint32_t s = start;
    while (s != kEndOfChain && out.size() < limit) {
        if (s >= seen.size()) damaged(std::string("a sector index of the ") + what + " is out of range");
        if (seen[s]) damaged(std::string("the sector chain of the ") + what + " loops");
        seen[s] = true;
        out.push_back(s);
        s = table[s];
    }
    return out;
}

std::optional<std::size_t> CompoundFile::findStream(std::string_view name) const {
    // Walk the root storage's tree of children first.
    std::vector<bool> seen(entries_.size(), false);
    std::vector<std::uint32_t> todo{entries_[0].child};
    while (!todo.empty()) {
        const std::uint32_t i = todo.back();
        todo.pop_back();
        if (i == kNoStream || i >= entries_.size() || seen[i]) continue;
        seen[i] = true;
        const Entry& e = entries_[i];
        if (e.type == 2 && sameName(e.name, name)) return i;
        todo.push_back(e.left);
        todo.push_back(e.right);
    }
    for (std::size_t i = 1; i < entries_.size(); ++i) {
        if (entries_[i].type == 2 && sameName(entries_[i].name, name)) return i;
    }
    return std::nullopt;
}

std::string CompoundFile::readStream(std::size_t index) const {
    const Entry& e = entries_.at(index);
    std::string out;
    if (e.size == 0) return out;
    if (e.size < miniCutoff_) {
        const std::uint64_t needed = (e.size + miniSectorSize_ - 1) / miniSectorSize_;
        if (e.size > miniStream_.size()) damaged("a stream is larger than the mini stream");
        const auto sectors = chain(miniFat_, e.start, needed, "mini stream");
        if (sectors.size() < needed) damaged("a stream is longer than its sector chain");
        out.reserve(static_cast<std::size_t>(e.size));
        for (const std::uint32_t s : sectors) {
            out.append(std::string_view(miniStream_)
                           .substr(static_cast<std::size_t>(s) * miniSectorSize_, miniSectorSize_));
        }
    } else {
        if (e.size > static_cast<std::uint64_t>(sectorCount_) * sectorSize_) {
            damaged("a stream is larger than the file");
        }
        const std::uint64_t needed = (e.size + sectorSize_ - 1) / sectorSize_;
        const auto sectors = chain(fat_, e.start, needed, "workbook stream");
        if (sectors.size() < needed) damaged("a stream is longer than its sector chain");
        out.reserve(static_cast<std::size_t>(e.size));
        for (const std::uint32_t s : sectors) out.append(sector(s));
    }
    if (out.size() < e.size) damaged("the file is truncated");
    out.resize(static_cast<std::size_t>(e.size));
    return out;
}

} // namespace tablora::sheet::xls
