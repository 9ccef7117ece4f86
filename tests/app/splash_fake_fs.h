#pragma once
// An in-memory folder tree with the directory listing rules (attribute mask, wildcard names,
// case-insensitive order), for the splash and skin tests.
#include "platform/file_system.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>
#include <vector>

namespace tablora::testing {

// Adding the same path again replaces its kind. Folders above an added path are not entries, so
// list() never returns them as children and attributes() reports nothing for them.
class TreeFileSystem : public platform::FileSystem {
public:
    enum class Kind { File, Folder, System };
    // Full paths; a path's folders need not be added.
    void add(const std::string& path, Kind kind = Kind::File) { entries_[path] = kind; }
    std::vector<std::string> unreadableFolders;
    std::vector<std::string> listed; // patterns asked for

    std::unique_ptr<platform::DirectoryListing> list(const std::string& pattern,
                                                     std::uint32_t mask) override {
        listed.push_back(pattern);
        const auto slash = pattern.rfind('/');
        const std::string folder = pattern.substr(0, slash);
        const std::string name = pattern.substr(slash + 1);
        // Only an exact match of the folder part throws.
        if (std::find(unreadableFolders.begin(), unreadableFolders.end(), folder) != unreadableFolders.end())
            throw std::runtime_error("Permission denied");
        std::vector<std::string> names;
        for (const auto& [path, kind] : entries_) {
            // The trailing slash keeps /opt/ab from counting as a child of /opt/a, and the size
            // test drops the folder itself.
            if (path.size() <= folder.size() + 1 || path.compare(0, folder.size() + 1, folder + "/") != 0)
                continue;
            const std::string child = path.substr(folder.size() + 1);
            if (child.find('/') != std::string::npos) continue;
            std::uint32_t a = 0;
            if (kind == Kind::Folder) a |= platform::attr::kDirectory;
            if (kind == Kind::System) a |= platform::attr::kSystem;
            if (child.front() == '.') a |= platform::attr::kHidden;
            // An entry is dropped if it carries any bit outside the mask. A plain file whose name
            // does not start with a dot carries none and always passes.
            if ((a & ~mask) != 0) continue;
            // An empty name part matches every child.
            if (!name.empty() && !matches(name, child)) continue;
            names.push_back(child);
        }
        // Case-insensitive order puts A.png before b.png.
        std::sort(names.begin(), names.end(), [](const std::string& x, const std::string& y) {
            return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
                return std::tolower(static_cast<unsigned char>(p)) <
                       std::tolower(static_cast<unsigned char>(q));
            });
        });
        struct Listing : platform::DirectoryListing {
            std::vector<std::string> names;
            std::size_t at = 0;
            std::optional<std::string> next() override {
                if (at >= names.size()) return std::nullopt;
                return names[at++];
            }
        };
        auto l = std::make_unique<Listing>();
        l->names = std::move(names);
        return l;
    }
    std::optional<std::uint32_t> attributes(const std::string& path) override {
        auto it = entries_.find(path);
        if (it == entries_.end()) return std::nullopt;
        // Only directory or normal is reported here; the system and hidden bits appear only in
        // listings.
        return it->second == Kind::Folder ? platform::attr::kDirectory : platform::attr::kNormal;
    }
    std::optional<std::int64_t> modificationTime(const std::string& path) override {
        return entries_.count(path) ? std::optional<std::int64_t>(1700000000) : std::nullopt;
    }
    std::optional<platform::FolderIdentity> folderIdentity(const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> realPath(const std::string&) override { return std::nullopt; }

private:
    static bool matches(const std::string& pat, const std::string& s) {
        // *.* matches any name, even one without a dot.
        if (pat == "*.*") return true;
        // '*' and '?' wildcards, case-insensitive.
        std::size_t p = 0, i = 0, star = std::string::npos, mark = 0;
        const auto eq = [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        };
        while (i < s.size()) {
            if (p < pat.size() && (pat[p] == '?' || eq(pat[p], s[i]))) {
                ++p;
                ++i;
            } else if (p < pat.size() && pat[p] == '*') {
                star = p++;
                mark = i;
            } else if (star != std::string::npos) {
                p = star + 1;
                i = ++mark;
            } else {
                return false;
            }
        }
        while (p < pat.size() && pat[p] == '*') ++p;
        // Trailing stars have been skipped, so the match holds only if the whole pattern is used
        // up.
        return p == pat.size();
    }
    std::map<std::string, Kind> entries_;
};

} // namespace tablora::testing
