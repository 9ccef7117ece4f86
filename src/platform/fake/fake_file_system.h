#pragma once
// An in-memory folder tree with the file system's operations, for tests: hidden and system
// entries, links (also links that make cycles or lead nowhere) and folders that cannot be read.
#include "platform/file_system.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tablora::platform::fake {

class FakeFileSystem : public FileSystem {
public:
    FakeFileSystem();
    ~FakeFileSystem() override;

    // Paths are absolute and "/"-separated; missing parent folders are created. `flags` may add
    // attr::kHidden and attr::kSystem (a name starting with "." is hidden anyway).
    void addFolder(const std::string& path, std::uint32_t flags = 0);
    void addFile(const std::string& path, std::uint32_t flags = 0, std::int64_t mtime = 0);
    // A link to an absolute target, which need not exist.
    void addLink(const std::string& path, const std::string& target);
    // Listing this folder throws std::runtime_error("Permission denied").
    void failListing(const std::string& folder);
    // attributes() of this exact path gives nothing.
    void failAttributes(const std::string& path);

    // Every pattern listed, in order.
    std::vector<std::string> listed;
    int attributeQueries = 0;
    // Runs after a listing has been created (before its first name is read).
    std::function<void(const std::string& pattern)> onList;

    std::unique_ptr<DirectoryListing> list(const std::string& pattern, std::uint32_t mask) override;
    std::optional<std::uint32_t> attributes(const std::string& path) override;
    std::optional<std::int64_t> modificationTime(const std::string& path) override;
    std::optional<FolderIdentity> folderIdentity(const std::string& path) override;

private:
    struct Node;
    Node* resolve(const std::string& path, bool followLast, int depth = 0) const;
    Node& make(const std::string& path, int kind);

    std::unique_ptr<Node> root_;
    std::uint64_t nextInode_ = 2;
    std::set<std::string> failingAttributes_;
};

} // namespace tablora::platform::fake
