#pragma once
#include "sheet/sheet_common.h"
// The compound-file container (OLE2 structured storage) that holds an .xls workbook's streams.
// Every sector index, chain and size is checked against the file: a damaged or hostile file gives
// sheet::Error, never a loop, a crash or memory beyond the file's own size.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tablora::sheet::xls {

inline constexpr unsigned char kCfbMagic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

bool hasCfbMagic(std::string_view bytes);

// UTF-16 code units to UTF-8, pairing surrogates; a lone surrogate becomes U+FFFD.
class Utf16Decoder {
public:
    void put(std::string& out, std::uint16_t unit);
    void finish(std::string& out);

private:
    std::uint16_t pendingHigh_ = 0;
};

class CompoundFile {
public:
    // Parses the header, the sector tables and the directory. Throws sheet::Error (the reason
    // alone, without the file's name) when the container is damaged.
    explicit CompoundFile(std::string bytes);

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
    std::vector<std::uint32_t> chain(const std::vector<std::uint32_t>& table, std::uint32_t start,
                                     std::uint64_t limit, const char* what) const;
    std::string_view sector(std::uint32_t index) const;

    std::string bytes_;
    std::uint32_t sectorSize_ = 512;
    std::uint32_t miniSectorSize_ = 64;
    std::uint32_t miniCutoff_ = 4096;
    std::uint32_t sectorCount_ = 0;
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> miniFat_;
    std::vector<Entry> entries_;
    std::string miniStream_;
};

} // namespace tablora::sheet::xls
