#pragma once
// The line between starts of the program for one user: a later start hands its paths to the
// window that is already open instead of opening a second one.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace tablora::platform {

class InstanceChannel {
public:
    using Received = std::function<void(const std::vector<std::string>&)>;
    virtual ~InstanceChannel() = default;
    // Hands the paths (possibly none) to the running instance; true when one took them. False,
    // without waiting long, when no instance answers.
    virtual bool handOver(const std::vector<std::string>& paths) = 0;
    // Makes this start the one that later starts reach: every hand-over calls `received` with
    // its paths, on the window's thread. False when this start cannot be reached.
    virtual bool listen(Received received) = 0;
};

// The most a hand-over may hold: far more than any command line can carry.
inline constexpr std::size_t kHandOverMaxBytes = std::size_t{8} << 20;

// The bytes of one hand-over: a header line "tablora-paths COUNT\n", then each path followed by a
// NUL (a path never holds one).
std::string encodeHandOver(const std::vector<std::string>& paths);

// Reading a hand-over as its bytes come in.
struct HandOverRead {
    enum class State { Incomplete, Complete, Malformed };
    State state = State::Incomplete;
    std::vector<std::string> paths;
};

// Reads one hand-over a chunk at a time, each byte once: Incomplete while more bytes may finish
// it, Malformed for anything that is not one (or one larger than `maxBytes`). Bytes after a
// complete hand-over are not looked at.
class HandOverDecoder {
public:
    explicit HandOverDecoder(std::size_t maxBytes = kHandOverMaxBytes)
        : maxBytes_(maxBytes) {}
    HandOverRead::State feed(std::string_view chunk);
    // The paths, once Complete.
    std::vector<std::string> takePaths() { return std::move(paths_); }

private:
    enum class Part { Header, Count, Paths };
    std::size_t maxBytes_, received_ = 0, matched_ = 0, digits_ = 0, count_ = 0;
    Part part_ = Part::Header;
    HandOverRead::State state_ = HandOverRead::State::Incomplete;
    std::string path_; // the path being read
    std::vector<std::string> paths_;
};

// The hand-over at the start of `bytes`, read in one go.
HandOverRead decodeHandOver(const std::string& bytes, std::size_t maxBytes = kHandOverMaxBytes);

// Whether `folder` is one only `uid` can use: a folder (not a link to one) of that owner and of
// mode 0700. Nothing when it is; otherwise why not.
std::optional<std::string> privateFolderProblem(const std::string& folder, uid_t uid);
// The folder `name` in `base` for the files of `uid` that no one else may reach (the instance
// socket where the session has no runtime folder): created with mode 0700 when missing, then
// checked as privateFolderProblem() does. Nothing, with `why` set, when it is not such a folder.
std::optional<std::string> privateFolder(const std::string& base, const std::string& name, uid_t uid,
                                         std::string& why);

// A connection to the listening socket at `path`, or -1. Only a socket of the user's own is
// reached (never through a link at that name), and only a server run by the user is kept: the
// other end could be someone else's program, listening at a name the user was led to.
int connectToOwnSocket(const std::string& path, int waitMs);
// Whether the name `path` holds anything but a socket of the user's own.
bool takenBySomethingElse(const std::string& path);
// The user the process at the other end of a connected local socket runs as.
std::optional<uid_t> peerUser(int fd);

} // namespace tablora::platform
