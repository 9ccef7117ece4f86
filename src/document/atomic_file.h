#pragma once
// Saving without ever leaving a half-written file behind: the bytes go to a temporary file in
// the target's folder, which is flushed to disk and then renamed over the target. Until commit()
// succeeds the target is untouched; a file that is destroyed uncommitted removes its temporary.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tablora::doc {

class AtomicFile {
public:
    // Creates the temporary file. Throws std::runtime_error ("Cannot save \"path\": why").
    explicit AtomicFile(std::string target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(const void* data, std::size_t n);
    void write(std::string_view s) { write(s.data(), s.size()); }
    // Overwrites bytes already written (the header of a finished zip entry).
    void patch(std::uint64_t offset, const void* data, std::size_t n);
    // Bytes written so far.
    std::uint64_t size() const { return written_ + buffered_; }
    // Flushes, syncs and renames over the target.
    void commit();

    const std::string& target() const { return target_; }
    // Throws the error for this save with the given reason.
    [[noreturn]] void fail(const std::string& why) const;

private:
    void flush();
    void failErrno(const char* what) const;

    std::string target_;
    std::string tempPath_;
    int fd_ = -1;
    char* buffer_ = nullptr;
    std::size_t buffered_ = 0;
    std::uint64_t written_ = 0;
    bool committed_ = false;
};

} // namespace tablora::doc
