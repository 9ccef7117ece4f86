#include "document/atomic_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace tablora::doc {

namespace {
constexpr std::size_t kBufferSize = 1 << 20;

std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseName(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The temporaries of saves under way, for the signal handler: fixed buffers it can read without
// allocating. A slot is armed only once its path is complete.
constexpr int kSignalSlots = 8;
constexpr std::size_t kSlotPathSize = 4096;
enum : int { kSlotFree, kSlotFilling, kSlotArmed };
struct SignalSlot {
    std::atomic<int> state{kSlotFree};
    char path[kSlotPathSize];
};
static_assert(std::atomic<int>::is_always_lock_free);
SignalSlot gSignalSlots[kSignalSlots];

int armSignalSlot(const std::string& tempPath) {
    std::string path = tempPath;
    if (path.front() != '/') {
        char cwd[kSlotPathSize];
        if (!::getcwd(cwd, sizeof cwd)) return -1;
        path = std::string(cwd) + "/" + path;
    }
    if (path.size() >= kSlotPathSize) return -1;
    for (int i = 0; i < kSignalSlots; ++i) {
        int expected = kSlotFree;
        if (gSignalSlots[i].state.compare_exchange_strong(expected, kSlotFilling)) {
            std::memcpy(gSignalSlots[i].path, path.c_str(), path.size() + 1);
            gSignalSlots[i].state.store(kSlotArmed);
            return i;
        }
    }
    return -1;
}

void releaseSignalSlot(int slot) {
    if (slot >= 0) gSignalSlots[slot].state.store(kSlotFree);
}

extern "C" void removeTemporariesAndEnd(int sig) {
    for (auto& slot : gSignalSlots)
        if (slot.state.load() == kSlotArmed) ::unlink(slot.path);
    // The action was reset to the default on entry: the signal now ends the process as it would have.
    ::raise(sig);
}

constexpr std::size_t kSuffixLength = 6;
constexpr char kSuffixAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// What the temporaries of saves to `name` start with: ".NAME.". A name too long for that to take
// the suffix within the file system's limit of NAME_MAX bytes keeps its start, followed by "~" and
// eight hexadecimal digits of the whole name's hash: ".NAMESTART~1a2b3c4d.".
std::string temporaryStem(const std::string& name) {
    if (name.size() + 2 + kSuffixLength <= NAME_MAX) return "." + name + ".";
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", hash);
    const std::size_t kept = NAME_MAX - 2 - kSuffixLength - 9;
    return "." + name.substr(0, kept) + "~" + digits + ".";
}

// The stem followed by six characters of the suffix's alphabet.
bool isTemporaryOf(const char* entry, const std::string& stem) {
    std::size_t length = std::strlen(entry);
    if (length != stem.size() + kSuffixLength || stem.compare(0, stem.size(), entry, stem.size()) != 0)
        return false;
    for (std::size_t i = stem.size(); i < length; ++i)
        if (!std::strchr(kSuffixAlphabet, entry[i])) return false;
    return true;
}

// Creates a new temporary for `target` beside it, with `mode` less the umask, as any new file is
// created. Returns its descriptor and sets `path`, or -1 with errno set.
int createTemporary(const std::string& target, mode_t mode, std::string& path) {
    const std::string stem = folderOf(target) + "/" + temporaryStem(baseName(target));
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = stem;
        for (std::size_t i = 0; i < kSuffixLength; ++i)
            path.push_back(kSuffixAlphabet[::arc4random_uniform(sizeof kSuffixAlphabet - 1)]);
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Whether a symbolic link may be followed: not one in a sticky folder that everybody may write to
// (/tmp) unless this user or the folder's owner owns it, as the kernel's protected_symlinks rule
// has it. Another user's link there may have been planted to make this user write elsewhere.
bool mayFollow(const std::string& link, const struct stat& linkStat) {
    struct stat folder {};
    if (::stat(folderOf(link).c_str(), &folder) != 0) return false;
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
    return linkStat.st_uid == ::geteuid() || linkStat.st_uid == folder.st_uid;
}

// Whether the file may not be written: by its owner, the owner's write permission; by anyone
// else, the system's verdict for the effective user. The owner is held to the mode bits even when
// the system would let them through (root), as a shell's "> file" holds every other user.
bool isReadOnly(const std::string& path, const struct stat& st) {
    if (st.st_uid == ::geteuid()) return (st.st_mode & S_IWUSR) == 0;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

// Follows a chain of symbolic links to the file it ends at, which need not exist yet. Empty, with
// `why` set, for a chain that may not be followed.
std::string throughLinks(const std::string& path, std::string& why) {
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        if (!mayFollow(at, st)) {
            why = (at == path ? std::string("it") : "\"" + at + "\"") +
                  " is another user's symbolic link in a shared folder, which is not followed.";
            return {};
        }
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<std::size_t>(n) >= link.size()) return at;
        link.resize(static_cast<std::size_t>(n));
        at = link.front() == '/' ? link : folderOf(at) + "/" + link;
    }
    why = "too many levels of symbolic links.";
    return {};
}
} // namespace

void installSaveSignalHandlers() {
    static std::atomic<bool> installed{false};
    if (installed.exchange(true)) return;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0) continue;
        // Only the default action is replaced: an ignored signal (nohup) or someone else's handler
        // stays as it is.
        if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = removeTemporariesAndEnd;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(sig, &action, nullptr);
    }
}

int removeStaleTemporaries(const std::string& folder, const std::string& name, int maxAgeSeconds) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    const std::time_t now = std::time(nullptr);
    const std::string stem = temporaryStem(name);
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryOf(entry->d_name, stem)) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (now - st.st_mtime <= maxAgeSeconds) continue;
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

void AtomicFile::fail(const std::string& why) const {
    throw std::runtime_error("Cannot save \"" + target_ + "\": " + why);
}

void AtomicFile::failErrno(const char* what) const {
    int err = errno;
    fail(std::string(what) + ": " + std::strerror(err) + ".");
}

AtomicFile::AtomicFile(std::string target)
    : target_(std::move(target)) {
    if (target_.empty() || target_.back() == '/') fail("the name is not a file name.");
    // Saving through a symbolic link replaces the file it points to, not the link; a link to a
    // file that does not exist yet creates it.
    std::string why;
    std::string resolved = throughLinks(target_, why);
    if (resolved.empty()) fail(why);
    target_ = std::move(resolved);
    struct stat st {};
    const bool exists = ::stat(target_.c_str(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode)) fail("it is a folder.");
        if (!S_ISREG(st.st_mode)) fail("it is not a regular file.");
        if (isReadOnly(target_, st)) fail("it is read-only.");
    }
    removeStaleTemporaries(folderOf(target_), baseName(target_));
    fd_ = createTemporary(target_, 0666, tempPath_);
    if (fd_ < 0) {
        tempPath_.clear();
        failErrno("the folder cannot take a new file");
    }
    signalSlot_ = armSignalSlot(tempPath_);
    // The new file keeps the mode of the one it replaces.
    if (exists) ::fchmod(fd_, st.st_mode & 07777);
    buffer_ = static_cast<char*>(std::malloc(kBufferSize));
    if (!buffer_) {
        ::close(fd_);
        ::unlink(tempPath_.c_str());
        releaseSignalSlot(signalSlot_);
        fail("out of memory.");
    }
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !tempPath_.empty()) ::unlink(tempPath_.c_str());
    releaseSignalSlot(signalSlot_);
    std::free(buffer_);
}

void AtomicFile::flush() {
    std::size_t done = 0;
    while (done < buffered_) {
        ssize_t n = ::write(fd_, buffer_ + done, buffered_ - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            failErrno("writing failed");
        }
        done += static_cast<std::size_t>(n);
    }
    written_ += buffered_;
    buffered_ = 0;
}

std::string sizeText(std::uint64_t limit) {
    if ((limit + 1) % (std::uint64_t{1} << 30) == 0) return std::to_string((limit + 1) >> 30) + " GB";
    return std::to_string(limit) + " bytes";
}

void AtomicFile::limitSize(std::uint64_t maxBytes, std::string format) {
    maxBytes_ = maxBytes;
    format_ = std::move(format);
}

void AtomicFile::write(const void* data, std::size_t n) {
    if (n > maxBytes_ - std::min(size(), maxBytes_))
        fail("the document is too large for " + format_ + " (more than " + sizeText(maxBytes_) + ").");
    const char* p = static_cast<const char*>(data);
    if (buffered_ + n > kBufferSize) {
        flush();
        if (n >= kBufferSize) {
            while (n > 0) {
                ssize_t w = ::write(fd_, p, n);
                if (w < 0) {
                    if (errno == EINTR) continue;
                    failErrno("writing failed");
                }
                p += w;
                n -= static_cast<std::size_t>(w);
                written_ += static_cast<std::uint64_t>(w);
            }
            return;
        }
    }
    std::memcpy(buffer_ + buffered_, p, n);
    buffered_ += n;
}

void AtomicFile::patch(std::uint64_t offset, const void* data, std::size_t n) {
    flush();
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t w = ::pwrite(fd_, p, n, static_cast<off_t>(offset));
        if (w < 0) {
            if (errno == EINTR) continue;
            failErrno("writing failed");
        }
        p += w;
        n -= static_cast<std::size_t>(w);
        offset += static_cast<std::uint64_t>(w);
    }
}

void AtomicFile::commit() {
    flush();
    if (::fsync(fd_) != 0) failErrno("the file could not be flushed to disk");
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) failErrno("the file could not be closed");
    if (::rename(tempPath_.c_str(), target_.c_str()) != 0) failErrno("the file could not be replaced");
    committed_ = true;
    releaseSignalSlot(signalSlot_);
    signalSlot_ = -1;
    // Make the rename itself durable; a failure here leaves a complete file either way.
    int dir = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace tablora::doc
