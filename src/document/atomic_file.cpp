#include "document/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <csignal>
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

// ".NAME.XXXXXX", the last six characters from mkstemp's alphabet.
bool isTemporaryOf(const char* entry, const std::string& name) {
    std::size_t length = std::strlen(entry);
    if (length != name.size() + 8 || entry[0] != '.' || entry[name.size() + 1] != '.') return false;
    if (name.compare(0, name.size(), entry + 1, name.size()) != 0) return false;
    for (std::size_t i = name.size() + 2; i < length; ++i) {
        char c = entry[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// Follows a chain of symbolic links to the file it ends at, which need not exist yet.
std::string throughLinks(const std::string& path, bool& tooMany) {
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<std::size_t>(n) >= link.size()) return at;
        link.resize(static_cast<std::size_t>(n));
        at = link.front() == '/' ? link : folderOf(at) + "/" + link;
    }
    tooMany = true;
    return at;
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
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryOf(entry->d_name, name)) continue;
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
    bool tooMany = false;
    target_ = throughLinks(target_, tooMany);
    if (tooMany) fail("too many levels of symbolic links.");
    struct stat st {};
    mode_t mode = 0;
    if (::stat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) fail("it is a folder.");
        if (!S_ISREG(st.st_mode)) fail("it is not a regular file.");
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    removeStaleTemporaries(folderOf(target_), baseName(target_));
    std::string pattern = folderOf(target_) + "/." + baseName(target_) + ".XXXXXX";
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) failErrno("the folder cannot take a new file");
    tempPath_ = pattern;
    signalSlot_ = armSignalSlot(tempPath_);
    ::fchmod(fd_, mode);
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

void AtomicFile::write(const void* data, std::size_t n) {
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
