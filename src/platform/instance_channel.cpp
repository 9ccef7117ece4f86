#include "platform/instance_channel.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace tablora::platform {

namespace {

constexpr std::string_view kHeader = "tablora-paths ";
constexpr std::size_t kCountDigits = 9;

// Connects `fd` to the socket `name` names; false with errno set otherwise.
bool connectTo(int fd, const std::string& name) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, name.data(), name.size());
    return ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

} // namespace

std::string encodeHandOver(const std::vector<std::string>& paths) {
    std::string bytes = std::string(kHeader) + std::to_string(paths.size()) + "\n";
    for (const auto& p : paths) {
        bytes += p;
        bytes += '\0';
    }
    return bytes;
}

HandOverRead::State HandOverDecoder::feed(std::string_view chunk) {
    using State = HandOverRead::State;
    if (state_ != State::Incomplete) return state_;
    received_ += chunk.size();
    if (received_ > maxBytes_) return state_ = State::Malformed;
    std::size_t i = 0;
    while (i < chunk.size() && state_ == State::Incomplete) {
        if (part_ == Part::Header) {
            if (chunk[i++] != kHeader[matched_]) return state_ = State::Malformed;
            if (++matched_ == kHeader.size()) part_ = Part::Count;
        } else if (part_ == Part::Count) {
            const char c = chunk[i++];
            if (c == '\n') {
                // Every path takes at least its NUL: a count the size limit cannot hold is no hand-over.
                if (digits_ == 0 || count_ > maxBytes_) return state_ = State::Malformed;
                part_ = Part::Paths;
                if (count_ == 0) state_ = State::Complete;
            } else if (c >= '0' && c <= '9' && digits_ < kCountDigits) {
                count_ = count_ * 10 + static_cast<std::size_t>(c - '0');
                ++digits_;
            } else {
                return state_ = State::Malformed;
            }
        } else {
            const std::size_t nul = chunk.find('\0', i);
            if (nul == std::string_view::npos) {
                path_.append(chunk.substr(i));
                break;
            }
            path_.append(chunk.substr(i, nul - i));
            paths_.push_back(std::move(path_));
            path_.clear();
            i = nul + 1;
            if (paths_.size() == count_) state_ = State::Complete;
        }
    }
    return state_;
}

HandOverRead decodeHandOver(const std::string& bytes, std::size_t maxBytes) {
    HandOverDecoder decoder(maxBytes);
    HandOverRead read;
    read.state = decoder.feed(bytes);
    if (read.state == HandOverRead::State::Complete) read.paths = decoder.takePaths();
    return read;
}

std::optional<std::string> privateFolderProblem(const std::string& folder, uid_t uid) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return folder + " cannot be examined: " + std::strerror(errno);
    if (S_ISLNK(st.st_mode)) return folder + " is a symbolic link";
    if (!S_ISDIR(st.st_mode)) return folder + " is not a folder";
    if (st.st_uid != uid) return folder + " belongs to another user";
    if ((st.st_mode & 07777) != 0700) return folder + " may be reached by other users (its mode is not 0700)";
    return std::nullopt;
}

std::optional<std::string> privateFolder(const std::string& base, const std::string& name, uid_t uid,
                                         std::string& why) {
    const std::string folder = base + (base.empty() || base.back() != '/' ? "/" : "") + name;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        why = folder + " cannot be made: " + std::strerror(errno);
        return std::nullopt;
    }
    if (auto problem = privateFolderProblem(folder, uid)) {
        why = std::move(*problem);
        return std::nullopt;
    }
    return folder;
}

bool takenBySomethingElse(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    return !S_ISSOCK(st.st_mode) || st.st_uid != ::getuid();
}

int connectToOwnSocket(const std::string& path, int waitMs) {
    // The name is opened once, without following a link, and the socket reached through what
    // was opened: nothing can be put at the name between the check and the connection.
    const int named = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (named < 0) return -1;
    struct stat st {};
    const bool own = ::fstat(named, &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid();
    const int fd = own ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0) : -1;
    bool connected = false;
    if (fd >= 0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        const std::string opened = "/proc/self/fd/" + std::to_string(named);
        // A server whose queue is full turns a connection away at once: it is asked again until
        // the wait is over.
        while (!(connected = connectTo(fd, opened)) && errno == EAGAIN &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::close(named);
    if (connected && peerUser(fd) == ::getuid()) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

std::optional<uid_t> peerUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer)
        return std::nullopt;
    return peer.uid;
}

} // namespace tablora::platform
