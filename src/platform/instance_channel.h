#pragma once
// The line between starts of the program for one user: a later start hands its paths to the
// window that is already open instead of opening a second one.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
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
// The hand-over at the start of `bytes`: Incomplete while more bytes may finish it, Malformed
// for anything that is not one (or one larger than `maxBytes`).
HandOverRead decodeHandOver(const std::string& bytes, std::size_t maxBytes = kHandOverMaxBytes);

} // namespace tablora::platform
