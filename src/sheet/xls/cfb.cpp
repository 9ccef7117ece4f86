#include "sheet/xls/cfb.h"

#include "sheet/workbook.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace tablora::sheet::xls {
namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSect = 0xFFFFFFFF;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::size_t kHeaderSize = 512;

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

// Whether a sector comes twice among `sectors`.
bool repeats(std::vector<std::uint32_t> sectors) {
    std::sort(sectors.begin(), sectors.end());
    return std::adjacent_find(sectors.begin(), sectors.end()) != sectors.end();
}

class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::string bytes)
        : bytes_(std::move(bytes)) {}
    std::uint64_t size() const override { return bytes_.size(); }
    std::size_t read(std::uint64_t offset, char* out, std::size_t n) const override {
        if (offset >= bytes_.size()) return 0;
        const std::size_t got = std::min<std::uint64_t>(n, bytes_.size() - offset);
        std::memcpy(out, bytes_.data() + offset, got);
        return got;
    }

private:
    std::string bytes_;
};

class FileSource : public ByteSource {
public:
    explicit FileSource(RegularFile file)
        : file_(std::move(file)) {}
    std::uint64_t size() const override { return file_.size(); }
    std::size_t read(std::uint64_t offset, char* out, std::size_t n) const override {
        std::size_t got = 0;
        if (!file_.readAt(offset, out, n, got)) throw Error("reading the file failed.");
        return got;
    }

private:
    RegularFile file_;
};

} // namespace

std::unique_ptr<ByteSource> memorySource(std::string bytes) {
    return std::make_unique<MemorySource>(std::move(bytes));
}

std::unique_ptr<ByteSource> fileSource(RegularFile file) {
    return std::make_unique<FileSource>(std::move(file));
}

bool hasCfbMagic(std::string_view bytes) {
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kCfbMagic, 8) == 0;
}

CompoundFile::CompoundFile(std::unique_ptr<ByteSource> source)
    : source_(std::move(source)) {
    std::string header(kHeaderSize, '\0');
    header.resize(source_->read(0, header.data(), kHeaderSize));
    if (!hasCfbMagic(header)) throw Error("it is not an Excel workbook.");
    if (header.size() < kHeaderSize) damaged("the file ends inside its header");
    const std::string_view h(header);
    const std::uint16_t major = u16(h, 0x1A);
    const std::uint16_t sectorShift = u16(h, 0x1E);
    const std::uint16_t miniShift = u16(h, 0x20);
    if (sectorShift != 9 && sectorShift != 12) damaged("unknown sector size");
    if (miniShift != 6) damaged("unknown mini sector size");
    sectorSize_ = 1u << sectorShift;
    miniSectorSize_ = 1u << miniShift;
    miniCutoff_ = u32(h, 0x38);
    if (miniCutoff_ != 4096) miniCutoff_ = 4096;
    const std::uint64_t fileSize = source_->size();
    if (fileSize <= sectorSize_) damaged("the file holds no sectors");
    sectorCount_ = static_cast<std::uint32_t>(
        std::min<std::uint64_t>((fileSize - sectorSize_ + sectorSize_ - 1) / sectorSize_, 0xFFFFFFF0u));
    const std::uint32_t perSector = sectorSize_ / 4;

    // The sectors of the allocation table: 109 in the header, the rest in the DIFAT chain.
    const std::uint32_t fatCount = u32(h, 0x2C);
    if (fatCount == 0 || fatCount > sectorCount_) damaged("the sector allocation table is out of range");
    std::vector<std::uint32_t>& fatSectors = fat_.sectors;
    for (std::uint32_t i = 0; i < 109 && fatSectors.size() < fatCount; ++i) {
        fatSectors.push_back(u32(h, 0x4C + 4 * i));
    }
    {
        std::unordered_set<std::uint32_t> seen;
        std::uint32_t difat = u32(h, 0x44);
        std::string s(sectorSize_, '\0');
        while (fatSectors.size() < fatCount) {
            if (difat == kEndOfChain || difat == kFreeSect) break;
            if (difat >= sectorCount_) damaged("a sector index is out of range");
            if (!seen.insert(difat).second) damaged("a sector chain loops");
            read(difat, 0, s.data(), sectorSize_);
            for (std::uint32_t i = 0; i < perSector - 1 && fatSectors.size() < fatCount; ++i) {
                fatSectors.push_back(u32(s, 4 * i));
            }
            difat = u32(s, 4 * (perSector - 1));
        }
        if (fatSectors.size() < fatCount) damaged("the sector allocation table is incomplete");
    }
    for (const std::uint32_t fs : fatSectors) {
        if (fs >= sectorCount_) damaged("a sector index is out of range");
        if (!holds(fs, sectorSize_)) damaged("the file is truncated");
    }
    fat_.count = std::min<std::uint64_t>(sectorCount_, static_cast<std::uint64_t>(fatCount) * perSector);

    // The directory: a chain of 128-byte entries without a recorded length.
    const std::vector<std::uint32_t> dirChain = chain(fat_, u32(h, 0x30), UINT64_MAX, "directory");
    if (dirChain.empty()) damaged("the directory is missing");
    std::string s(sectorSize_, '\0');
    for (const std::uint32_t ds : dirChain) {
        read(ds, 0, s.data(), sectorSize_);
        for (std::uint32_t off = 0; off + 128 <= sectorSize_; off += 128) {
            const std::string_view d = std::string_view(s).substr(off, 128);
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
        miniStreamSectors_ = chain(fat_, root.start, needed, "mini stream");
        if (miniStreamSectors_.size() < needed) damaged("a stream is longer than its sector chain");
        for (std::size_t i = 0; i < miniStreamSectors_.size(); ++i) {
            const std::uint64_t rest = root.size - static_cast<std::uint64_t>(i) * sectorSize_;
            if (!holds(miniStreamSectors_[i], std::min<std::uint64_t>(rest, sectorSize_)))
                damaged("the file is truncated");
        }
        miniStreamSize_ = root.size;
    }
    const std::uint32_t miniFatStart = u32(h, 0x3C);
    if (miniFatStart != kEndOfChain && miniFatStart != kFreeSect && u32(h, 0x40) > 0) {
        miniFat_.sectors = chain(fat_, miniFatStart, UINT64_MAX, "mini allocation table");
        for (const std::uint32_t ms : miniFat_.sectors) {
            if (!holds(ms, sectorSize_)) damaged("the file is truncated");
        }
    }
    miniFat_.count = std::min<std::uint64_t>((miniStreamSize_ + miniSectorSize_ - 1) / miniSectorSize_,
                                             static_cast<std::uint64_t>(miniFat_.sectors.size()) * perSector);
}

bool CompoundFile::holds(std::uint32_t index, std::uint64_t bytes) const {
    return (static_cast<std::uint64_t>(index) + 1) * sectorSize_ + bytes <= source_->size();
}

void CompoundFile::read(std::uint32_t index, std::uint32_t offset, char* out, std::size_t n) const {
    const std::uint64_t at = (static_cast<std::uint64_t>(index) + 1) * sectorSize_ + offset;
    if (source_->read(at, out, n) < n) damaged("the file is truncated");
}

// The entry of `table` for sector `index` (which the caller has checked against table.count).
std::uint32_t CompoundFile::next(const Table& table, std::uint32_t index) const {
    const std::uint32_t perSector = sectorSize_ / 4;
    const std::uint32_t sector = table.sectors[index / perSector];
    CachedSector& slot = cache_[sector % cache_.size()];
    if (slot.index != sector) {
        slot.index = UINT32_MAX;
        slot.bytes.resize(sectorSize_);
        read(sector, 0, slot.bytes.data(), sectorSize_);
        slot.index = sector;
    }
    return u32(slot.bytes, 4 * (index % perSector));
}

// Follows a chain through `table`, at most `limit` sectors; every index must name a sector that
// exists and none may come twice.
std::vector<std::uint32_t> CompoundFile::chain(const Table& table, std::uint32_t start, std::uint64_t limit,
                                               const char* what) const {
    std::vector<std::uint32_t> out;
    std::size_t nextCheck = 2; // the chain is checked for a loop each time its length doubles
    std::uint32_t s = start;
    while (s != kEndOfChain && out.size() < limit) {
        if (s >= table.count) damaged(std::string("a sector index of the ") + what + " is out of range");
        out.push_back(s);
        if (out.size() == nextCheck) {
            if (repeats(out)) damaged(std::string("the sector chain of the ") + what + " loops");
            nextCheck *= 2;
        }
        s = next(table, s);
    }
    if (repeats(out)) damaged(std::string("the sector chain of the ") + what + " loops");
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
        if (e.size > miniStreamSize_) damaged("a stream is larger than the mini stream");
        const auto sectors = chain(miniFat_, e.start, needed, "mini stream");
        if (sectors.size() < needed) damaged("a stream is longer than its sector chain");
        out.resize(static_cast<std::size_t>(e.size));
        for (std::size_t i = 0; i < sectors.size(); ++i) {
            const std::uint64_t pos = static_cast<std::uint64_t>(sectors[i]) * miniSectorSize_;
            const std::size_t done = i * miniSectorSize_;
            const std::size_t n = std::min<std::size_t>(miniSectorSize_, out.size() - done);
            if (pos + n > miniStreamSize_) damaged("a stream is larger than the mini stream");
            read(miniStreamSectors_[pos / sectorSize_], static_cast<std::uint32_t>(pos % sectorSize_),
                 out.data() + done, n);
        }
        return out;
    }
    if (e.size > static_cast<std::uint64_t>(sectorCount_) * sectorSize_) {
        damaged("a stream is larger than the file");
    }
    const std::uint64_t needed = (e.size + sectorSize_ - 1) / sectorSize_;
    const auto sectors = chain(fat_, e.start, needed, "workbook stream");
    if (sectors.size() < needed) damaged("a stream is longer than its sector chain");
    out.resize(static_cast<std::size_t>(e.size));
    // Runs of consecutive sectors are read at once.
    for (std::size_t i = 0; i < sectors.size();) {
        std::size_t run = 1;
        while (i + run < sectors.size() && sectors[i + run] == sectors[i] + run) ++run;
        const std::size_t done = i * sectorSize_;
        const std::size_t n = std::min<std::size_t>(run * sectorSize_, out.size() - done);
        read(sectors[i], 0, out.data() + done, n);
        i += run;
    }
    return out;
}

} // namespace tablora::sheet::xls
