#pragma once
// An in-memory folder tree with the file system's operations, for tests: hidden and system
// entries, links (also links that make cycles or lead nowhere) and folders that cannot be read.
#include "platform/file_system.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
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
    // Listing this folder throws std::runtime_error(message).
    void failListing(const std::string& folder, const std::string& message = "Input/output error");
    // This folder cannot be read: a system entry in its parent's listing and in its attributes,
    // and listing it throws std::runtime_error("Permission denied").
    void denyReading(const std::string& folder);
    // attributes() of this exact path gives nothing.
    void failAttributes(const std::string& path);

    // Paths longer than this (in bytes) cannot be examined: attributes() and list() throw
    // std::runtime_error("File name too long"), as the system does beyond its own limit.
    std::size_t pathLimit = 4095;

    // Every pattern listed, in order.
    std::vector<std::string> listed;
    int attributeQueries = 0;
    // Runs after a listing has been created (before its first name is read).
    std::function<void(const std::string& pattern)> onList;

    std::unique_ptr<DirectoryListing> list(const std::string& pattern, std::uint32_t mask) override;
    std::optional<std::uint32_t> attributes(const std::string& path) override;
    std::optional<std::int64_t> modificationTime(const std::string& path) override;
    std::optional<FolderIdentity> folderIdentity(const std::string& path) override;
    std::optional<std::string> realPath(const std::string& path) override;

private:
    struct Node;
    // The node a path leads to; `real` (when given) receives its path with every link resolved.
    Node* resolve(const std::string& path, bool followLast, int depth = 0, std::string* real = nullptr) const;
    bool resolveInto(const std::string& path, bool followLast, int depth,
                     std::vector<std::pair<std::string, Node*>>& stack) const;
    void checkLength(const std::string& path) const;
    static std::uint32_t bitsOf(const Node& n);
    Node& make(const std::string& path, int kind);

    std::unique_ptr<Node> root_;
    std::uint64_t nextInode_ = 2;
    std::set<std::string> failingAttributes_;
};

} // namespace tablora::platform::fake
