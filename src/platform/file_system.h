#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tablora::platform {

// Attribute bits, as a directory listing reports and filters them. On this platform a name that
// starts with "." is hidden, and anything that is neither a regular file nor a folder (device,
// socket, FIFO, dangling link) is a system entry, as is a folder that cannot be read (its entries
// cannot be listed or reached), so folder walks leave it out.
namespace attr {
inline constexpr std::uint32_t kNormal = 0;
inline constexpr std::uint32_t kReadOnly = 1;
inline constexpr std::uint32_t kHidden = 2;
inline constexpr std::uint32_t kSystem = 4;
inline constexpr std::uint32_t kDirectory = 16;
// A symbolic link; the other bits are those of its target.
inline constexpr std::uint32_t kLink = 1024;
} // namespace attr

// One listing in progress; every listing keeps its own position.
class DirectoryListing {
public:
    virtual ~DirectoryListing() = default;
    // The next matching name (no folder part), or nothing at the end.
    virtual std::optional<std::string> next() = 0;
};

// Identity of a real folder, the same for every path (link or not) that leads to it.
struct FolderIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Lists the entries matching `pattern`: a folder path followed by a wildcard name ("*", "?",
    // case-insensitive; "*.*" matches every name), or a folder path ending in "/" for all of its
    // entries. Normal files are always returned; hidden, system and folder entries only when
    // `mask` has that bit. Names come sorted case-insensitively. A folder that cannot be read
    // throws std::runtime_error; a folder that does not exist lists nothing.
    virtual std::unique_ptr<DirectoryListing> list(const std::string& pattern, std::uint32_t mask) = 0;
    // Attribute bits of a path (links followed), or nothing when the path leads nowhere (missing,
    // or through a folder that cannot be searched). Throws std::runtime_error when the path is
    // longer than the system allows or the query fails for another reason (I/O error).
    virtual std::optional<std::uint32_t> attributes(const std::string& path) = 0;
    // Last-modified time (seconds since the epoch), or nothing when it cannot be read.
    virtual std::optional<std::int64_t> modificationTime(const std::string& path) = 0;
    // Identity of the folder a path leads to, or nothing when it is not a readable folder.
    virtual std::optional<FolderIdentity> folderIdentity(const std::string& path) = 0;
    // The absolute path with every link resolved and no "." or ".." parts, or nothing when the
    // path cannot be resolved.
    virtual std::optional<std::string> realPath(const std::string& path) = 0;
};

// Lets pending window events run (repaints, other handlers).
class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void doEvents() = 0;
};

} // namespace tablora::platform
