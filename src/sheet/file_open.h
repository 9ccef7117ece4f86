#pragma once
// Opening a workbook file for reading without ever blocking on something that is no regular file:
// the file is opened without waiting, its type is checked on the descriptor (so a FIFO or a device
// put in its place after an earlier check is refused too), and only then is it made blocking.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace tablora::sheet {

// What keeps a file of this type from being read as a workbook, as a phrase ("it is a pipe
// (FIFO), not a regular file"), or "" for a regular file.
std::string fileTypeProblem(mode_t mode);

// A regular file open for reading; its descriptor is closed when it goes.
class RegularFile {
public:
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    // The file at `path`, or nothing, with `why` saying what stands in the way as a phrase
    // without the path ("the file does not exist", "it is a folder, not a file").
    static std::optional<RegularFile> open(const std::string& path, std::string& why);

    int fd() const { return fd_; }
    // Hands the descriptor over to its new owner (a library that closes it itself).
    int release();
    // The size when the file was opened.
    std::uint64_t size() const { return size_; }
    // Reads up to `n` bytes from `offset`, fewer only at the end of the file. Returns false when
    // reading fails.
    bool readAt(std::uint64_t offset, char* out, std::size_t n, std::size_t& got) const;

private:
    RegularFile(int fd, std::uint64_t size)
        : fd_(fd)
        , size_(size) {}
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

} // namespace tablora::sheet
