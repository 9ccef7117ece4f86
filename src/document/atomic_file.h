#pragma once
// Saving without ever leaving a half-written file behind: the bytes go to a temporary file in
// the target's folder, which is flushed to disk and then renamed over the target. Until commit()
// succeeds the target is untouched; a file that is destroyed uncommitted removes its temporary.
//
// The temporary is named ".NAME.XXXXXX" beside the target NAME (for a NAME too long for that,
// ".NAMESTART~HASH.XXXXXX" within the 255-byte limit), created with the mode the umask leaves of
// 0666, or with the replaced file's mode. A save also removes the temporaries of that pattern for
// the same target that are older than a minute: what a killed process left.
// A target that is a symbolic link (dangling or not) is written through to the file it names,
// unless the link lies in a sticky folder everybody may write to (/tmp) and belongs neither to this
// user nor to the folder's owner, as the kernel's protected_symlinks rule has it. A file that is
// read-only (for its owner: without the owner's write bit, even for root) is not replaced.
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
    // From now on a write that would make the file larger than `maxBytes` fails: "the document is
    // too large for <format> (more than <maxBytes>)." `format` names it as the user knows it ("a
    // PDF"). Nothing of the file is kept then, as with any failed save.
    void limitSize(std::uint64_t maxBytes, std::string format);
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
    std::uint64_t maxBytes_ = UINT64_MAX;
    std::string format_;
    bool committed_ = false;
    int signalSlot_ = -1;
};

// A size limit for messages: "4 GB" for 4 GiB less one byte, else the bytes.
std::string sizeText(std::uint64_t limit);

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary file of every save under way before the
// process ends with the signal's usual action. Signals that are ignored stay ignored (nohup).
// Call once at start-up, before any save; calling again does nothing.
void installSaveSignalHandlers();

// Removes from `folder` the temporaries (".NAME.XXXXXX") of saves to `name` that are regular files
// of this user last modified more than `maxAgeSeconds` ago. Returns how many were removed.
int removeStaleTemporaries(const std::string& folder, const std::string& name, int maxAgeSeconds = 60);

} // namespace tablora::doc
