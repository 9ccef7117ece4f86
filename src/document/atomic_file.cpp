#include "document/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
} // namespace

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
    // Saving through a symbolic link replaces the file it points to, not the link.
    struct stat st {};
    if (::lstat(target_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(target_.c_str(), nullptr)) {
            target_ = real;
            std::free(real);
        }
    }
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
    std::string pattern = folderOf(target_) + "/." + baseName(target_) + ".XXXXXX";
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) failErrno("the folder cannot take a new file");
    tempPath_ = pattern;
    ::fchmod(fd_, mode);
    buffer_ = static_cast<char*>(std::malloc(kBufferSize));
    if (!buffer_) {
        ::close(fd_);
        ::unlink(tempPath_.c_str());
        fail("out of memory.");
    }
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !tempPath_.empty()) ::unlink(tempPath_.c_str());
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
    // Make the rename itself durable; a failure here leaves a complete file either way.
    int dir = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace tablora::doc
