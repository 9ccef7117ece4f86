#include "platform/instance_channel.h"

#include <algorithm>

namespace tablora::platform {

namespace {

constexpr const char* kHeader = "tablora-paths ";
constexpr std::size_t kCountDigits = 9;

} // namespace

std::string encodeHandOver(const std::vector<std::string>& paths) {
    std::string bytes = kHeader + std::to_string(paths.size()) + "\n";
    for (const auto& p : paths) {
        bytes += p;
        bytes += '\0';
    }
    return bytes;
}

HandOverRead decodeHandOver(const std::string& bytes, std::size_t maxBytes) {
    HandOverRead read;
    const std::string header = kHeader;
    const std::size_t have = std::min(bytes.size(), header.size());
    if (bytes.compare(0, have, header, 0, have) != 0) {
        read.state = HandOverRead::State::Malformed;
        return read;
    }
    if (bytes.size() > maxBytes) {
        read.state = HandOverRead::State::Malformed;
        return read;
    }
    if (have < header.size()) return read;
    const std::size_t end = bytes.find('\n', header.size());
    const std::size_t digits = (end == std::string::npos ? bytes.size() : end) - header.size();
    bool number = digits <= kCountDigits;
    for (std::size_t i = header.size(); number && i < header.size() + digits; ++i)
        number = bytes[i] >= '0' && bytes[i] <= '9';
    if (!number) {
        read.state = HandOverRead::State::Malformed;
        return read;
    }
    if (end == std::string::npos) return read;
    if (digits == 0) {
        read.state = HandOverRead::State::Malformed;
        return read;
    }
    const std::size_t count = std::stoul(bytes.substr(header.size(), digits));
    // Every path takes at least its NUL: a count the size limit cannot hold is no hand-over.
    if (count > maxBytes) {
        read.state = HandOverRead::State::Malformed;
        return read;
    }
    std::size_t at = end + 1;
    std::vector<std::string> paths;
    while (paths.size() < count) {
        const std::size_t nul = bytes.find('\0', at);
        if (nul == std::string::npos) return read;
        paths.push_back(bytes.substr(at, nul - at));
        at = nul + 1;
    }
    read.state = HandOverRead::State::Complete;
    read.paths = std::move(paths);
    return read;
}

} // namespace tablora::platform
