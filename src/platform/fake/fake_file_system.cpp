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
    bool unreadable = false;
    std::string failure; // listing throws this when not empty
    std::string target;
    std::uint64_t inode = 0;
    std::int64_t mtime = 0;
    std::map<std::string, std::unique_ptr<Node>> children;
};

std::uint32_t FakeFileSystem::bitsOf(const Node& n) {
    std::uint32_t bits = n.flags;
    if (n.kind == kFolder) bits |= attr::kDirectory;
    if (n.unreadable) bits |= attr::kSystem;
    return bits;
}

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

void FakeFileSystem::failListing(const std::string& folder, const std::string& message) {
    make(folder, kFolder).failure = message;
}

void FakeFileSystem::denyReading(const std::string& folder) {
    Node& n = make(folder, kFolder);
    n.unreadable = true;
    n.failure = "Permission denied";
}

void FakeFileSystem::checkLength(const std::string& path) const {
    if (path.size() > pathLimit) throw std::runtime_error("File name too long");
}

void FakeFileSystem::failAttributes(const std::string& path) {
    failingAttributes_.insert(normalised(path));
}

FakeFileSystem::Node* FakeFileSystem::resolve(const std::string& path, bool followLast, int depth,
                                              std::string* real) const {
    // The folders from the root down to the node reached so far, each with its name.
    std::vector<std::pair<std::string, Node*>> stack;
    if (!resolveInto(path, followLast, depth, stack)) return nullptr;
    if (real) {
        real->clear();
        for (const auto& entry : stack) *real += "/" + entry.first;
        if (real->empty()) *real = "/";
    }
    return stack.empty() ? root_.get() : stack.back().second;
}

bool FakeFileSystem::resolveInto(const std::string& path, bool followLast, int depth,
                                 std::vector<std::pair<std::string, Node*>>& stack) const {
    if (depth > 40) return false;
    auto parts = components(path);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& c = parts[i];
        if (c == ".") continue;
        if (c == "..") {
            if (!stack.empty()) stack.pop_back();
            continue;
        }
        Node* cur = stack.empty() ? root_.get() : stack.back().second;
        if (cur->kind != kFolder) return false;
        auto it = cur->children.find(c);
        if (it == cur->children.end()) return false;
        Node* n = it->second.get();
        if (n->kind == kLink && (i + 1 < parts.size() || followLast)) {
            // A relative target goes on from the folder that holds the link.
            if (!n->target.empty() && n->target.front() == '/') stack.clear();
            if (!resolveInto(n->target, true, depth + 1, stack)) return false;
            continue;
        }
        stack.emplace_back(c, n);
    }
    return true;
}

std::unique_ptr<DirectoryListing> FakeFileSystem::list(const std::string& pattern, std::uint32_t mask) {
    listed.push_back(pattern);
    ListPattern parts = splitListPattern(pattern);
    checkLength(pattern);
    std::string real; // links in the listed folder lead on from here
    Node* folder = resolve(parts.folder.empty() ? "/" : parts.folder, true, 0, &real);
    std::vector<std::string> names;
    if (folder && folder->kind == kFolder) {
        if (!folder->failure.empty()) throw std::runtime_error(folder->failure);
        for (const auto& [name, child] : folder->children) {
            if (!wildcardMatch(parts.name, name)) continue;
            const Node* target = child.get();
            if (target->kind == kLink) target = resolve(real + "/" + name, true);
            std::uint32_t bits = target ? bitsOf(*target) : attr::kSystem;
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
    checkLength(path);
    if (failingAttributes_.count(normalised(path))) return std::nullopt;
    Node* own = resolve(path, false);
    if (!own) return std::nullopt;
    auto parts = components(path);
    std::uint32_t ownBits = !parts.empty() && isHiddenName(parts.back()) ? attr::kHidden : 0;
    if (own->kind == kLink) ownBits |= attr::kLink | own->flags;
    Node* target = own->kind == kLink ? resolve(path, true) : own;
    if (!target) return attr::kSystem | ownBits;
    return bitsOf(*target) | ownBits;
}

std::optional<std::string> FakeFileSystem::realPath(const std::string& path) {
    std::string real;
    if (!resolve(path, true, 0, &real)) return std::nullopt;
    return real;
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
