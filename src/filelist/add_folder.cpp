#include "filelist/add_folder.h"

#include "filelist/file_list.h"

#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tablora::filelist {

using platform::attr::kDirectory;

namespace {

using SeenFolders = std::set<std::pair<std::uint64_t, std::uint64_t>>;

// The trees a walk was given, as real paths: a link is followed only to a folder inside one of
// them, so a link to "/" or to another user's files does not take the walk out of its tree.
class WalkedTrees {
public:
    WalkedTrees(platform::FileSystem& fs, const FolderList& tops) {
        for (const auto& top : tops)
            if (auto real = fs.realPath(top)) tops_.push_back(*real == "/" ? "/" : *real + "/");
    }
    bool holds(const std::string& real) const {
        for (const auto& top : tops_)
            if ((real + "/").compare(0, top.size(), top) == 0) return true;
        return false;
    }

private:
    std::vector<std::string> tops_;
};

bool firstVisit(platform::FileSystem& fs, const std::string& folder, SeenFolders& seen) {
    auto id = fs.folderIdentity(folder);
    // A folder without an identity cannot be read; listing it reports the failure.
    if (!id) return true;
    return seen.emplace(id->device, id->inode).second;
}

// Runs `body`; a failure is handed to `skipped` when there is one, and thrown otherwise.
template <typename F> bool examined(const SkippedFolder& skipped, F body) {
    if (!skipped) {
        body();
        return true;
    }
    try {
        body();
        return true;
    } catch (const std::runtime_error& e) {
        skipped(e.what());
        return false;
    }
}

void collect(platform::FileSystem& fs, platform::EventPump& events, FolderList& list, bool recurse,
             const WalkedTrees& trees, SeenFolders& seen, const SkippedFolder& skipped, bool below) {
    FolderList found;
    std::vector<bool> unread(list.size(), false);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string folder = list[i];
        std::unique_ptr<platform::DirectoryListing> listing;
        // The folders the walk started from are the caller's to report; a subfolder that cannot
        // be listed is reported once and left out, its files with it.
        if (!examined(below ? skipped : SkippedFolder{}, [&] { listing = fs.list(folder, kDirectory); })) {
            unread[i] = true;
            continue;
        }
        events.doEvents();
        while (auto name = listing->next()) {
            events.doEvents();
            if (*name == "." || *name == "..") continue;
            const std::string path = folder + *name;
            std::optional<std::uint32_t> bits;
            if (!examined(skipped, [&] { bits = fs.attributes(path); })) continue;
            if (!bits || !(*bits & kDirectory)) continue;
            if (*bits & platform::attr::kLink) {
                auto real = fs.realPath(path);
                if (!real || !trees.holds(*real)) continue;
            }
            if (!firstVisit(fs, path, seen)) continue;
            found.push_back(path + "/");
        }
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (unread[i]) continue;
        if (kept != i) list[kept] = std::move(list[i]);
        ++kept;
    }
    list.resize(kept);
    if (!found.empty() && recurse) collect(fs, events, found, true, trees, seen, skipped, true);

    const std::size_t before = list.size();
    try {
        for (auto& f : found) {
            events.doEvents();
            list.push_back(std::move(f));
        }
    } catch (...) {
        list.resize(before);
        throw;
    }
}

} // namespace

std::string BrowseForFolder(platform::FolderDialog& dialog, const std::string& prompt) {
    std::string path = dialog.browseForFolder(prompt);
    // The path ends at its first NUL character, as a C string would.
    if (auto nul = path.find('\0'); nul != std::string::npos) path.resize(nul);
    return path;
}

void CollectSubfolders(platform::FileSystem& fs, platform::EventPump& events, FolderList& list, bool recurse,
                       const SkippedFolder& skipped) {
    SeenFolders seen;
    for (const auto& folder : list) firstVisit(fs, folder, seen);
    const WalkedTrees trees(fs, list);
    collect(fs, events, list, recurse, trees, seen, skipped, false);
}

std::size_t NextNameListCapacity(std::size_t capacity) {
    if (capacity < 100) return 100;
    return capacity < 1000 ? capacity + 50 : capacity + capacity / 2;
}

std::vector<std::string> ListFolderFiles(platform::FileSystem& fs, const std::string& folder,
                                         const std::string& pattern) {
    std::string dir = folder;
    if (dir.empty() || dir.back() != '/') dir += '/';
    auto listing = fs.list(dir + pattern, platform::attr::kHidden | platform::attr::kSystem);
    std::vector<std::string> names;
    names.reserve(NextNameListCapacity(0));
    while (auto name = listing->next()) {
        if (names.size() == names.capacity()) names.reserve(NextNameListCapacity(names.capacity()));
        names.push_back(std::move(*name));
    }
    names.shrink_to_fit();
    return names;
}

void AppendFolderTreeFiles(platform::FileSystem& fs, platform::ListControl& list, const FolderList& folders,
                           const std::string& pattern, const StepRunner& run) {
    for (const auto& entry : folders) { // 120
        std::string folder;
        run(122, [&] { folder = entry.substr(0, entry.size() - 1); });
        std::vector<std::string> names;
        run(124, [&] { names = ListFolderFiles(fs, folder, pattern); });
        for (const auto& name : names) {         // 126
            if (StartsWithTilde(name)) continue; // 128
            std::string path;
            run(130, [&] { path = JoinFolderAndName(folder, name); });
            run(134, [&] { list.append(path); });
        } // 136
    }
}

} // namespace tablora::filelist
