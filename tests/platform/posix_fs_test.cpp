#include "platform/posix_file_system.h"
#include "unprivileged.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tablora::platform;
namespace fs = std::filesystem;

namespace {

class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "tablora-posixfs-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }
    const std::string& str() const { return path_; }
    void file(const std::string& rel) const { std::ofstream(*this / rel) << "x"; }
    void folder(const std::string& rel) const { fs::create_directories(*this / rel); }

private:
    std::string path_;
};

std::vector<std::string> names(FileSystem& fsys, const std::string& pattern, std::uint32_t mask) {
    std::vector<std::string> out;
    auto l = fsys.list(pattern, mask);
    while (auto n = l->next()) out.push_back(*n);
    return out;
}

using V = std::vector<std::string>;

} // namespace

TEST(Wildcard, MatchesAsTheListingDoes) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*.*", "README", true},
        {"*.*", "Book1.xlsx", true},
        {"*.*", ".hidden", true},
        {"*.xl*", "Book1.XLSX", true},
        {"*.xl*", "Book1.xls", true},
        {"*.xl*", "notes.txt", false},
        {"*.xl*", "xlsx", false},
        {"*.xl*", "a.b.xlsm", true},
        {"*.txt", "A.TXT", true},
        {"*..txt", "a.txt", false},
        {"*..txt", "a..txt", true},
        {"Book?.xlsx", "Book1.xlsx", true},
        {"Book?.xlsx", "Book12.xlsx", false},
        {"Book.*", "Book", true},
        {"Book.*", "Booklet", false},
        {"*", "anything", true},
        {"", "anything", true},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"*.", "a.", true},
        {"Data", "data", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wildcardMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

TEST(Wildcard, LongNamesStayCheap) {
    std::string name(20000, 'a');
    EXPECT_FALSE(wildcardMatch("*a*a*a*a*a*b", name));
}

TEST(PosixFileSystem, ListingFiltersByKindAndSortsWithoutRegardToCase) {
    TempDir t;
    t.file("b.xlsx");
    t.file("A.xlsx");
    t.file("c.TXT");
    t.file(".hidden.xlsx");
    t.folder("Sub");
    t.folder(".secret");
    ASSERT_EQ(mkfifo((t / "pipe.xlsx").c_str(), 0600), 0);
    ASSERT_EQ(symlink((t / "gone").c_str(), (t / "dangling.xlsx").c_str()), 0);
    ASSERT_EQ(symlink((t / "Sub").c_str(), (t / "LinkToSub").c_str()), 0);
    ASSERT_EQ(symlink((t / "b.xlsx").c_str(), (t / "linkb.xlsx").c_str()), 0);

    PosixFileSystem p;
    const std::string dir = t.str() + "/";
    EXPECT_EQ(names(p, dir, 0), (V{"A.xlsx", "b.xlsx", "c.TXT", "linkb.xlsx"}));
    EXPECT_EQ(names(p, dir + "*.*", attr::kHidden | attr::kSystem),
              (V{".hidden.xlsx", "A.xlsx", "b.xlsx", "c.TXT", "dangling.xlsx", "linkb.xlsx", "pipe.xlsx"}));
    EXPECT_EQ(names(p, dir, attr::kDirectory),
              (V{"A.xlsx", "b.xlsx", "c.TXT", "linkb.xlsx", "LinkToSub", "Sub"}));
    EXPECT_EQ(names(p, dir, attr::kDirectory | attr::kHidden),
              (V{".hidden.xlsx", ".secret", "A.xlsx", "b.xlsx", "c.TXT", "linkb.xlsx", "LinkToSub", "Sub"}));
    EXPECT_EQ(names(p, dir + "*.txt", attr::kHidden | attr::kSystem), (V{"c.TXT"}));
    EXPECT_EQ(names(p, dir + "*.XL*", attr::kSystem),
              (V{"A.xlsx", "b.xlsx", "dangling.xlsx", "linkb.xlsx", "pipe.xlsx"}));
    // A path without wildcards finds that one entry (any case).
    EXPECT_EQ(names(p, t / "sub", attr::kDirectory), (V{"Sub"}));
    EXPECT_EQ(names(p, t / "sub", 0), V{});
}

TEST(PosixFileSystem, SocketsAndFifosAreSystemEntriesAndAreNeverOpened) {
    TempDir t;
    ASSERT_EQ(mkfifo((t / "fifo").c_str(), 0600), 0);
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string sp = t / "sock";
    if (sp.size() < sizeof addr.sun_path) {
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sp.c_str());
        ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    }
    close(s);
    PosixFileSystem p;
    // A FIFO with no writer would block any open; listing and attributes return at once.
    EXPECT_EQ(p.attributes(t / "fifo"), attr::kSystem);
    EXPECT_EQ(names(p, t.str() + "/*.*", attr::kSystem).front(), "fifo");
    if (fs::exists(fs::symlink_status(sp))) {
        EXPECT_EQ(p.attributes(sp), attr::kSystem);
    }
    EXPECT_EQ(names(p, t.str() + "/*.*", 0), V{});
}

TEST(PosixFileSystem, MissingFoldersListNothingAndNeverDot) {
    TempDir t;
    t.file("f");
    PosixFileSystem p;
    EXPECT_EQ(names(p, t / "nope/*.*", 0xFF), V{});
    EXPECT_EQ(names(p, t / "f/*.*", 0xFF), V{});
    EXPECT_EQ(names(p, t.str() + "/", 0xFF), (V{"f"}));
    EXPECT_EQ(names(p, t.str() + "//", 0xFF), (V{"f"}));
}

TEST(PosixFileSystem, FolderThatCannotBeReadThrows) {
    TempDir t;
    ASSERT_EQ(symlink((t / "loop").c_str(), (t / "loop").c_str()), 0);
    PosixFileSystem p;
    EXPECT_THROW(p.list(t / "loop/*.*", 0), std::runtime_error);
    EXPECT_THROW(p.list(t.str() + "/" + std::string(5000, 'a') + "/", 0), std::runtime_error);
}

TEST(PosixFileSystem, FolderWithoutPermissionIsASystemEntryAndListingItThrows) {
    TempDir t;
    fs::permissions(t.str(), fs::perms::all & ~fs::perms::others_write & ~fs::perms::group_write);
    t.folder("locked");
    t.folder("open");
    t.folder("searchOnly");
    ASSERT_EQ(symlink((t / "locked").c_str(), (t / "toLocked").c_str()), 0);
    fs::permissions(t / "locked", fs::perms::none);
    fs::permissions(t / "searchOnly", fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
    const std::string seen = tablora::testing::runUnprivileged([&] {
        PosixFileSystem p;
        std::string out;
        for (const auto& n : names(p, t.str() + "/", attr::kDirectory)) out += n + " ";
        out += "| ";
        for (const auto& n : names(p, t.str() + "/", attr::kDirectory | attr::kSystem)) out += n + " ";
        out += "| " + std::to_string(p.attributes(t / "locked").value_or(99));
        out += " " + std::to_string(p.attributes(t / "toLocked").value_or(99));
        out += " " + std::to_string(p.attributes(t / "open").value_or(99)) + " | ";
        try {
            p.list(t / "locked/", 0);
        } catch (const std::runtime_error& e) {
            out += e.what();
        }
        return out;
    });
    fs::permissions(t / "locked", fs::perms::owner_all);
    fs::permissions(t / "searchOnly", fs::perms::owner_all);
    EXPECT_EQ(seen, "open | locked open searchOnly toLocked | 21 1045 16 | Cannot read the folder " +
                        t.str() + "/locked/: Permission denied");
}

TEST(PosixFileSystem, PathLongerThanTheSystemAllowsIsAFailureNotAnAbsence) {
    TempDir t;
    PosixFileSystem p;
    const std::string tooLong = t.str() + "/" + std::string(200, 'a') + std::string(5000, '/') + "x";
    EXPECT_THROW(p.attributes(t.str() + std::string(5000, '/') + "x"), std::runtime_error);
    try {
        p.attributes(tooLong);
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        // The message keeps the path's beginning and end, not all of it.
        EXPECT_EQ(std::string(e.what()), "Cannot read " + tooLong.substr(0, 100) + "..." +
                                             tooLong.substr(tooLong.size() - 100) + ": File name too long");
    }
    EXPECT_EQ(p.attributes(t / "missing/x"), std::nullopt);
}

TEST(PosixFileSystem, RealPathResolvesLinksAndDots) {
    TempDir t;
    t.folder("a/b");
    ASSERT_EQ(symlink((t / "a/b").c_str(), (t / "ln").c_str()), 0);
    ASSERT_EQ(symlink("..", (t / "a/b/up").c_str()), 0);
    PosixFileSystem p;
    const std::string real = *p.realPath(t.str());
    EXPECT_EQ(p.realPath(t / "ln"), real + "/a/b");
    EXPECT_EQ(p.realPath(t / "ln/up/./b/"), real + "/a/b");
    EXPECT_EQ(p.realPath(t / "missing"), std::nullopt);
    EXPECT_EQ(p.realPath(""), std::nullopt);
    EXPECT_EQ(p.realPath("/"), "/");
}

TEST(PosixFileSystem, EveryListingKeepsItsOwnPosition) {
    TempDir t;
    for (const char* n : {"a", "b", "c"}) t.file(n);
    PosixFileSystem p;
    auto first = p.list(t.str() + "/", 0);
    EXPECT_EQ(first->next(), "a");
    t.file("aa");
    fs::remove(t / "c");
    auto second = p.list(t.str() + "/", 0);
    EXPECT_EQ(second->next(), "a");
    EXPECT_EQ(second->next(), "aa");
    EXPECT_EQ(first->next(), "b");
    EXPECT_EQ(first->next(), "c"); // read when the listing was made
    EXPECT_EQ(first->next(), std::nullopt);
    EXPECT_EQ(second->next(), "b");
    EXPECT_EQ(second->next(), std::nullopt);
}

TEST(PosixFileSystem, AttributesFollowLinksAndMarkHiddenNames) {
    TempDir t;
    t.file("book.xlsx");
    t.file(".lock");
    t.folder("dir");
    ASSERT_EQ(symlink((t / "dir").c_str(), (t / "ln").c_str()), 0);
    ASSERT_EQ(symlink((t / "missing").c_str(), (t / "dangling").c_str()), 0);
    PosixFileSystem p;
    EXPECT_EQ(p.attributes(t / "book.xlsx"), attr::kNormal);
    EXPECT_EQ(p.attributes(t / ".lock"), attr::kHidden);
    EXPECT_EQ(p.attributes(t / "dir"), attr::kDirectory);
    EXPECT_EQ(p.attributes(t / "dir/"), attr::kDirectory);
    EXPECT_EQ(p.attributes(t / "ln"), attr::kDirectory | attr::kLink);
    EXPECT_EQ(p.attributes(t / "dangling"), attr::kSystem | attr::kLink);
    EXPECT_EQ(p.attributes(t / "missing"), std::nullopt);
    EXPECT_EQ(p.attributes("/"), attr::kDirectory);
    EXPECT_EQ(p.attributes(""), std::nullopt);
}

TEST(PosixFileSystem, ModificationTimeAndFolderIdentity) {
    TempDir t;
    t.file("f");
    t.folder("d");
    t.folder("e");
    ASSERT_EQ(symlink((t / "d").c_str(), (t / "ln").c_str()), 0);
    timespec times[2] = {{1383782400, 0}, {1383782400, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (t / "f").c_str(), times, 0), 0);
    PosixFileSystem p;
    EXPECT_EQ(p.modificationTime(t / "f"), 1383782400);
    EXPECT_EQ(p.modificationTime(t / "none"), std::nullopt);
    ASSERT_TRUE(p.folderIdentity(t / "d"));
    EXPECT_EQ(p.folderIdentity(t / "d"), p.folderIdentity(t / "ln"));
    EXPECT_EQ(p.folderIdentity(t / "d"), p.folderIdentity(t.str() + "//d/"));
    EXPECT_NE(p.folderIdentity(t / "d"), p.folderIdentity(t / "e"));
    EXPECT_EQ(p.folderIdentity(t / "f"), std::nullopt);
    EXPECT_EQ(p.folderIdentity(t / "none"), std::nullopt);
}
