#include "platform/posix_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tablora::platform {

namespace {

char fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Plain "*" / "?" matching, case-insensitive; the last "*" is the only backtracking point, so
// the cost stays within pattern length times name length.
bool plainMatch(std::string_view p, std::string_view n) {
    std::size_t pi = 0, ni = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && p[pi] == '*') {
            starP = pi++;
            starN = ni;
        } else if (pi < p.size() && (p[pi] == '?' || fold(p[pi]) == fold(n[ni]))) {
            ++pi;
            ++ni;
        } else if (starP != std::string_view::npos) {
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

class SnapshotListing : public DirectoryListing {
public:
    explicit SnapshotListing(std::vector<std::string> names)
        : names_(std::move(names)) {}
    std::optional<std::string> next() override {
        if (pos_ >= names_.size()) return std::nullopt;
        return std::move(names_[pos_++]);
    }

private:
    std::vector<std::string> names_;
    std::size_t pos_ = 0;
};

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

std::string lastComponent(const std::string& path) {
    std::size_t end = path.find_last_not_of('/');
    if (end == std::string::npos) return {};
    std::size_t start = path.find_last_of('/', end);
    start = start == std::string::npos ? 0 : start + 1;
    return path.substr(start, end + 1 - start);
}

std::uint32_t kindBits(mode_t mode) {
    if (S_ISDIR(mode)) return attr::kDirectory;
    if (S_ISREG(mode)) return attr::kNormal;
    return attr::kSystem;
}

// A path as a message shows it: a very long one keeps its beginning and its end.
std::string shownPath(const std::string& path) {
    constexpr std::size_t kKeep = 100;
    if (path.size() <= 3 * kKeep) return path;
    auto isContinuation = [&](std::size_t i) { return (static_cast<unsigned char>(path[i]) & 0xC0) == 0x80; };
    std::size_t head = kKeep, tail = path.size() - kKeep;
    while (head > 0 && isContinuation(head)) --head; // whole characters only
    while (tail < path.size() && isContinuation(tail)) ++tail;
    return path.substr(0, head) + "..." + path.substr(tail);
}

// A folder can be read when its entries can be both listed and reached.
bool folderReadable(int dirFd, const char* path) {
    return faccessat(dirFd, path, R_OK | X_OK, AT_EACCESS) == 0;
}

// Failures that mean the path leads nowhere, as opposed to one that could not be examined.
bool leadsNowhere(int err) {
    return err == ENOENT || err == ENOTDIR || err == ELOOP || err == EACCES || err == EPERM;
}

} // namespace

ListPattern splitListPattern(const std::string& pattern) {
    std::size_t slash = pattern.find_last_of('/');
    if (slash == std::string::npos) return {"", pattern};
    return {pattern.substr(0, slash + 1), pattern.substr(slash + 1)};
}

bool wildcardMatch(std::string_view pattern, std::string_view name) {
    if (pattern.empty() || pattern == "*.*") return true;
    if (plainMatch(pattern, name)) return true;
    // A trailing ".*" also admits a name without an extension.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*")
        return plainMatch(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

bool listingOrderLess(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        char x = fold(a[i]), y = fold(b[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

bool isHiddenName(std::string_view name) {
    return !name.empty() && name[0] == '.' && name != "." && name != "..";
}

std::unique_ptr<DirectoryListing> PosixFileSystem::list(const std::string& pattern, std::uint32_t mask) {
    ListPattern parts = splitListPattern(pattern);
    const std::string folder = parts.folder.empty() ? std::string(".") : parts.folder;

    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir) {
        int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            return std::make_unique<SnapshotListing>(std::vector<std::string>{});
        throw std::runtime_error("Cannot read the folder " + shownPath(folder) + ": " + std::strerror(err));
    }
    const int fd = dirfd(dir.get());

    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* e = readdir(dir.get());
        if (!e) {
            if (errno != 0)
                throw std::runtime_error("Cannot read the folder " + shownPath(folder) + ": " +
                                         std::strerror(errno));
            break;
        }
        std::string_view name(e->d_name);
        if (name == "." || name == "..") continue;
        if (!wildcardMatch(parts.name, name)) continue;

        std::uint32_t kind;
        switch (e->d_type) {
        case DT_REG: kind = attr::kNormal; break;
        case DT_DIR: kind = attr::kDirectory; break;
        case DT_LNK:
        case DT_UNKNOWN: {
            // Links are followed; stat never opens the entry, so a FIFO cannot block here.
            struct stat st {};
            kind = fstatat(fd, e->d_name, &st, 0) == 0 ? kindBits(st.st_mode) : attr::kSystem;
            break;
        }
        default: kind = attr::kSystem; break;
        }
        if ((kind & attr::kDirectory) && !(mask & attr::kDirectory)) continue;
        // Only a listing that admits folders but not system entries needs to tell them apart.
        if (kind == attr::kDirectory && !(mask & attr::kSystem) && !folderReadable(fd, e->d_name))
            kind |= attr::kSystem;
        if ((kind & attr::kSystem) && !(mask & attr::kSystem)) continue;
        if (isHiddenName(name) && !(mask & attr::kHidden)) continue;
        names.emplace_back(name);
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return listingOrderLess(a, b); });
    return std::make_unique<SnapshotListing>(std::move(names));
}

std::optional<std::uint32_t> PosixFileSystem::attributes(const std::string& path) {
    if (path.empty()) return std::nullopt;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        const int err = errno;
        if (leadsNowhere(err)) return std::nullopt;
        throw std::runtime_error("Cannot read " + shownPath(path) + ": " + std::strerror(err));
    }
    std::uint32_t bits = 0;
    if (S_ISLNK(st.st_mode)) {
        bits |= attr::kLink;
        // A link whose target cannot be reached is a system entry.
        if (stat(path.c_str(), &st) != 0) st.st_mode = S_IFLNK;
    }
    bits |= kindBits(st.st_mode);
    if (S_ISDIR(st.st_mode) && !folderReadable(AT_FDCWD, path.c_str())) bits |= attr::kSystem;
    if ((st.st_mode & 0222) == 0 && !S_ISLNK(st.st_mode)) bits |= attr::kReadOnly;
    if (isHiddenName(lastComponent(path))) bits |= attr::kHidden;
    return bits;
}

std::optional<std::int64_t> PosixFileSystem::modificationTime(const std::string& path) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::int64_t>(st.st_mtime);
}

std::optional<std::string> PosixFileSystem::realPath(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

std::optional<FolderIdentity> PosixFileSystem::folderIdentity(const std::string& path) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return FolderIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

} // namespace tablora::platform
