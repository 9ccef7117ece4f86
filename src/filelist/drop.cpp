#include "filelist/drop.h"

#include "filelist/add_folder.h"
#include "platform/failure_trap.h"
#include "platform/memory.h"

#include <algorithm>
#include <exception>
#include <functional>

namespace tablora::filelist {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool startsWithNoCase(const std::string& s, const std::string& prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char a = s[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != prefix[i]) return false;
    }
    return true;
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Appends the dropped paths; `line` follows the step in progress, for the report of a failure.
void appendDropped(platform::FileSystem& fs, platform::EventPump& events, platform::ListControl& list,
                   const std::vector<std::string>& paths, int& line, const SkippedFolder& skipped = {}) {
    StepRunner run = [&](int stepLine, const std::function<void()>& body) {
        line = stepLine;
        body();
    };
    for (const auto& path : paths) {
        line = 100;
        if (IsDroppedFolder(fs, path)) {
            FolderList folders;
            run(104, [&] { folders = {path + "/"}; });
            run(106, [&] { CollectSubfolders(fs, events, folders, true, skipped); });
            AppendFolderTreeFiles(fs, list, folders, "*.*", run);
        } else {
            run(108, [&] { list.append(path); });
        }
    }
}

class NoEvents : public platform::EventPump {
public:
    void doEvents() override {}
};

} // namespace

std::vector<std::string> ParseUriList(const std::string& uriList) {
    std::vector<std::string> urls;
    std::size_t i = 0;
    while (i < uriList.size()) {
        std::size_t end = uriList.find('\n', i);
        if (end == std::string::npos) end = uriList.size();
        std::string line = uriList.substr(i, end - i);
        i = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        line.erase(0, start);
        if (line.front() == '#') continue;
        urls.push_back(std::move(line));
    }
    return urls;
}

std::optional<std::string> FileUrlToPath(const std::string& url) {
    if (!startsWithNoCase(url, "file:")) return std::nullopt;
    std::string rest = url.substr(5);
    if (rest.rfind("//", 0) == 0) {
        std::size_t slash = rest.find('/', 2);
        std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        if (!host.empty() && !(host.size() == 9 && startsWithNoCase(host, "localhost"))) return std::nullopt;
        if (slash == std::string::npos) return std::nullopt;
        rest = rest.substr(slash);
    }
    if (rest.empty() || rest.front() != '/') return std::nullopt;
    // A query or fragment has no place in a file's address.
    if (rest.find_first_of("?#") != std::string::npos) return std::nullopt;
    std::string path;
    path.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%') {
            int hi = i + 2 < rest.size() ? hexValue(rest[i + 1]) : -1;
            int lo = i + 2 < rest.size() ? hexValue(rest[i + 2]) : -1;
            if (hi < 0 || lo < 0) return std::nullopt;
            char c = static_cast<char>(hi * 16 + lo);
            if (c == '\0') return std::nullopt;
            path += c;
            i += 2;
        } else {
            path += rest[i];
        }
    }
    return withoutTrailingSlashes(path);
}

std::vector<std::string> DroppedPaths(const std::string& uriList) {
    std::vector<std::string> paths;
    for (const auto& url : ParseUriList(uriList))
        if (auto p = FileUrlToPath(url)) paths.push_back(std::move(*p));
    return paths;
}

DropEffect ListView1_OLEDragOver(const std::vector<std::string>& formats, const std::string& uriList) {
    if (std::find(formats.begin(), formats.end(), kUriListFormat) == formats.end()) return DropEffect::None;
    auto urls = ParseUriList(uriList);
    if (urls.empty()) return DropEffect::None;
    for (const auto& url : urls)
        if (!FileUrlToPath(url)) return DropEffect::None;
    return DropEffect::Copy;
}

bool IsDroppedFolder(platform::FileSystem& fs, const std::string& path) {
    using namespace platform::attr;
    try {
        // "." and ".." name no entry of their parent's listing; their own attributes tell.
        const std::size_t slash = path.find_last_of('/');
        const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
        if (last == "." || last == "..") {
            auto bits = fs.attributes(path);
            return bits && (*bits & kDirectory) && !(*bits & (kHidden | kSystem));
        }
        // The listing finds only folders that are neither hidden nor system.
        if (!fs.list(path, kDirectory)->next()) return false;
        auto bits = fs.attributes(path);
        return bits && (*bits & kDirectory);
    } catch (...) {
        return false;
    }
}

void ListView1_OLEDragDrop(const FileListContext& c, const std::vector<std::string>& paths) {
    int line = 100;
    try {
        appendDropped(c.fileSystem, c.events, c.list, paths, line);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        platform::FailureTrap trap(&c.messageBox, Form1Location("ListView1_OLEDragDrop"));
        trap.step(line, [&] { std::rethrow_exception(failure); });
    }
}

bool DropQueue::add(std::vector<std::string> paths) {
    waiting_.push_back(std::move(paths));
    if (arranged_ || running_) return false;
    arranged_ = true;
    return true;
}

void DropQueue::run(const std::function<void(const std::vector<std::string>&)>& handle) {
    arranged_ = false;
    if (running_) return;
    running_ = true;
    struct Done {
        bool& running;
        ~Done() { running = false; }
    } done{running_};
    while (!waiting_.empty()) {
        const std::vector<std::string> paths = std::move(waiting_.front());
        waiting_.pop_front();
        handle(paths);
    }
}

std::vector<std::string> ExpandPathArguments(platform::FileSystem& fs, const std::vector<std::string>& args,
                                             const std::function<void(const std::string&)>& report) {
    platform::MemoryList list;
    NoEvents events;
    for (const auto& a : args) {
        int line = 100;
        try {
            appendDropped(fs, events, list, {withoutTrailingSlashes(a)}, line, report);
        } catch (const std::exception& e) {
            report(e.what());
        }
    }
    return list.texts();
}

} // namespace tablora::filelist
