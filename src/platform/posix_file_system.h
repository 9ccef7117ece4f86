#pragma once
// The file system of this machine, through POSIX calls and nothing else (the window program and
// the command line both use it).
#include "platform/file_system.h"

#include <string>
#include <string_view>

namespace tablora::platform {

class PosixFileSystem : public FileSystem {
public:
    // Reads the folder once, when the listing is created: later changes to the folder, and other
    // listings, never disturb it. Entries are classified with links followed; an entry whose
    // target cannot be read (a dangling link) is a system entry. Nothing listed is ever opened.
    std::unique_ptr<DirectoryListing> list(const std::string& pattern, std::uint32_t mask) override;
    std::optional<std::uint32_t> attributes(const std::string& path) override;
    std::optional<std::int64_t> modificationTime(const std::string& path) override;
    std::optional<FolderIdentity> folderIdentity(const std::string& path) override;
    std::optional<std::string> realPath(const std::string& path) override;
};

// Listing helpers shared by every FileSystem implementation.

// A listing pattern split into its folder (up to and including the last "/", or "" for the
// current folder) and its name pattern ("" when the pattern names a whole folder).
struct ListPattern {
    std::string folder;
    std::string name;
};
ListPattern splitListPattern(const std::string& pattern);

// Wildcard match of a bare name: "*" matches any run of characters, "?" exactly one, letters
// match without regard to (ASCII) case. "*.*" matches every name, and a pattern ending in ".*"
// also matches the name without an extension ("Book.*" matches "Book"). An empty pattern
// matches every name.
bool wildcardMatch(std::string_view pattern, std::string_view name);

// Listing order: names compared without regard to (ASCII) case, ties broken byte by byte so the
// order is total.
bool listingOrderLess(std::string_view a, std::string_view b);

// True for a name that this platform hides: it starts with "." (and is not "." or "..").
bool isHiddenName(std::string_view name);

} // namespace tablora::platform
