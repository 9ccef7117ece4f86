#include "platform/fake/fake_file_system.h"

#include "platform/posix_file_system.h"

#include <algorithm>
#include <stdexcept>

namespace tablora::platform::fake {

namespace {
enum Kind { kFile, kFolder, kLink };

std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        if (j > i) out.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

std::string normalised(const std::string& path) {
    std::string out;
    for (const auto& c : components(path)) out += "/" + c;
    return out.empty() ? "/" : out;
}

class VectorListing : public DirectoryListing {
public:
    explicit VectorListing(std::vector<std::string> names)
        : names_(std::move(names)) {}
    std::optional<std::string> next() override {
        if (pos_ >= names_.size()) return std::nullopt;
        return names_[pos_++];
    }

private:
    std::vector<std::string> names_;
    std::size_t pos_ = 0;
};
} // namespace

struct FakeFileSystem::Node {
    int kind = kFolder;
    std::uint32_t flags = 0;
    bool failing = false;
    std::string target;
    std::uint64_t inode = 0;
    std::int64_t mtime = 0;
    std::map<std::string, std::unique_ptr<Node>> children;
};

FakeFileSystem::FakeFileSystem()
    : root_(std::make_unique<Node>()) {
    root_->inode = 1;
}

FakeFileSystem::~FakeFileSystem() = default;

FakeFileSystem::Node& FakeFileSystem::make(const std::string& path, int kind) {
    auto parts = components(path);
    if (parts.empty()) return *root_;
    Node* cur = root_.get();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        auto& slot = cur->children[parts[i]];
        bool last = i + 1 == parts.size();
        if (!slot) {
            slot = std::make_unique<Node>();
            slot->kind = last ? kind : kFolder;
            slot->inode = nextInode_++;
        }
        if (last) {
            slot->kind = kind;
            return *slot;
        }
        if (slot->kind != kFolder) throw std::logic_error("not a folder: " + parts[i]);
        cur = slot.get();
    }
    return *cur;
}

void FakeFileSystem::addFolder(const std::string& path, std::uint32_t flags) {
    make(path, kFolder).flags = flags;
}

void FakeFileSystem::addFile(const std::string& path, std::uint32_t flags, std::int64_t mtime) {
    Node& n = make(path, kFile);
    n.flags = flags;
    n.mtime = mtime;
}

void FakeFileSystem::addLink(const std::string& path, const std::string& target) {
    make(path, kLink).target = target;
}

void FakeFileSystem::failListing(const std::string& folder) {
    make(folder, kFolder).failing = true;
}

void FakeFileSystem::failAttributes(const std::string& path) {
    failingAttributes_.insert(normalised(path));
}

FakeFileSystem::Node* FakeFileSystem::resolve(const std::string& path, bool followLast, int depth) const {
    if (depth > 40) return nullptr;
    std::vector<Node*> stack{root_.get()};
    auto parts = components(path);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& c = parts[i];
        if (c == ".") continue;
        if (c == "..") {
            if (stack.size() > 1) stack.pop_back();
            continue;
        }
        Node* cur = stack.back();
        if (cur->kind != kFolder) return nullptr;
        auto it = cur->children.find(c);
        if (it == cur->children.end()) return nullptr;
        Node* n = it->second.get();
        if (n->kind == kLink && (i + 1 < parts.size() || followLast)) {
            n = resolve(n->target, true, depth + 1);
            if (!n) return nullptr;
        }
        stack.push_back(n);
    }
    return stack.back();
}

std::unique_ptr<DirectoryListing> FakeFileSystem::list(const std::string& pattern, std::uint32_t mask) {
    listed.push_back(pattern);
    ListPattern parts = splitListPattern(pattern);
    Node* folder = resolve(parts.folder.empty() ? "/" : parts.folder, true);
    std::vector<std::string> names;
    if (folder && folder->kind == kFolder) {
        if (folder->failing) throw std::runtime_error("Permission denied");
        for (const auto& [name, child] : folder->children) {
            if (!wildcardMatch(parts.name, name)) continue;
            const Node* target = child.get();
            if (target->kind == kLink) target = resolve(child->target, true);
            std::uint32_t bits =
                target ? (target->kind == kFolder ? attr::kDirectory : 0) | target->flags : attr::kSystem;
            if (child->kind == kLink) bits |= child->flags;
            if (isHiddenName(name)) bits |= attr::kHidden;
            if ((bits & attr::kDirectory) && !(mask & attr::kDirectory)) continue;
            if ((bits & attr::kSystem) && !(mask & attr::kSystem)) continue;
            if ((bits & attr::kHidden) && !(mask & attr::kHidden)) continue;
            names.push_back(name);
        }
        std::sort(names.begin(), names.end(),
                  [](const std::string& a, const std::string& b) { return listingOrderLess(a, b); });
    }
    auto listing = std::make_unique<VectorListing>(std::move(names));
    if (onList) onList(pattern);
    return listing;
}

std::optional<std::uint32_t> FakeFileSystem::attributes(const std::string& path) {
    ++attributeQueries;
    if (failingAttributes_.count(normalised(path))) return std::nullopt;
    Node* own = resolve(path, false);
    if (!own) return std::nullopt;
    auto parts = components(path);
    std::uint32_t hidden = !parts.empty() && isHiddenName(parts.back()) ? attr::kHidden : 0;
    Node* target = own->kind == kLink ? resolve(path, true) : own;
    if (!target) return attr::kSystem | hidden;
    return (target->kind == kFolder ? attr::kDirectory : 0) | target->flags | hidden;
}

std::optional<std::int64_t> FakeFileSystem::modificationTime(const std::string& path) {
    Node* n = resolve(path, true);
    if (!n) return std::nullopt;
    return n->mtime;
}

std::optional<FolderIdentity> FakeFileSystem::folderIdentity(const std::string& path) {
    Node* n = resolve(path, true);
    if (!n || n->kind != kFolder) return std::nullopt;
    return FolderIdentity{1, n->inode};
}

} // namespace tablora::platform::fake
