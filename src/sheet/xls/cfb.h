#pragma once
#include "sheet/file_open.h"
#include "sheet/sheet_common.h"
// The compound-file container (OLE2 structured storage) that holds an .xls workbook's streams.
// Only the sectors a stream needs are read, so memory follows what the streams hold, not the
// file's size. Every sector index, chain and size is checked against the file: a damaged or
// hostile file gives sheet::Error, never a loop, a crash or memory beyond what it really holds.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tablora::sheet::xls {

inline constexpr unsigned char kCfbMagic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

bool hasCfbMagic(std::string_view bytes);

// Where a compound file's bytes come from: the file, read piece by piece, or bytes in memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Copies up to `n` bytes from `offset`, fewer only at the end. Throws sheet::Error (the reason
    // alone) when reading fails.
    virtual std::size_t read(std::uint64_t offset, char* out, std::size_t n) const = 0;
};

std::unique_ptr<ByteSource> memorySource(std::string bytes);
std::unique_ptr<ByteSource> fileSource(RegularFile file);

class CompoundFile {
public:
    // Parses the header, the list of allocation-table sectors and the directory. Throws
    // sheet::Error (the reason alone, without the file's name) when the container is damaged.
    explicit CompoundFile(std::unique_ptr<ByteSource> source);
    explicit CompoundFile(std::string bytes)
        : CompoundFile(memorySource(std::move(bytes))) {}

    struct Entry {
        std::string name;      // UTF-8
        std::uint8_t type = 0; // 1 storage, 2 stream, 5 root
        std::uint32_t left = 0, right = 0, child = 0;
        std::uint32_t start = 0;
        std::uint64_t size = 0;
    };

    const std::vector<Entry>& entries() const { return entries_; }
    // The index of the stream named `name` (ASCII, case-insensitive): one directly below the root
    // storage first, else any stream of that name.
    std::optional<std::size_t> findStream(std::string_view name) const;
    // The whole content of a stream entry.
    std::string readStream(std::size_t entry) const;

private:
    // An allocation table (the FAT, or the mini FAT for the mini stream's sectors), left in the
    // file: the sectors that hold its entries, read when an entry is needed.
    struct Table {
        std::vector<std::uint32_t> sectors;
        // How many sectors (or mini sectors) its chains may name.
        std::uint64_t count = 0;
    };
    std::uint32_t next(const Table& table, std::uint32_t index) const;
    std::vector<std::uint32_t> chain(const Table& table, std::uint32_t start, std::uint64_t limit,
                                     const char* what) const;
    // Whether the file holds `bytes` bytes from the start of sector `index`.
    bool holds(std::uint32_t index, std::uint64_t bytes) const;
    // Reads `n` bytes at `offset` into the sector `index`, or throws when the file ends first.
    void read(std::uint32_t index, std::uint32_t offset, char* out, std::size_t n) const;

    std::unique_ptr<ByteSource> source_;
    std::uint32_t sectorSize_ = 512;
    std::uint32_t miniSectorSize_ = 64;
    std::uint32_t miniCutoff_ = 4096;
    std::uint32_t sectorCount_ = 0;
    Table fat_;
    Table miniFat_;
    std::vector<Entry> entries_;
    // The mini stream: its sectors, in order, and its size.
    std::vector<std::uint32_t> miniStreamSectors_;
    std::uint64_t miniStreamSize_ = 0;
    // The allocation-table sectors read last, by sector index.
    struct CachedSector {
        std::uint32_t index = UINT32_MAX;
        std::string bytes;
    };
    mutable std::array<CachedSector, 16> cache_;
};

} // namespace tablora::sheet::xls
