// Saving beyond the writers: the formats names call for, links that lead nowhere yet or that
// another user planted, read-only files, the new file's mode, the temporaries an interrupted or
// killed save leaves (long names included), and the signals that end a process mid-save.
#include "document/atomic_file.h"
#include "document/save.h"
#include "test_support.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tablora::doc {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;
namespace fs = std::filesystem;

void saveText(const std::string& path, const std::string& text) {
    AtomicFile file(path);
    file.write(text);
    file.commit();
}

std::set<std::string> names(const fs::path& dir) {
    std::set<std::string> all;
    for (const auto& e : fs::directory_iterator(dir)) all.insert(e.path().filename().string());
    return all;
}

// Sets a file's modification time this many seconds into the past.
void age(const std::string& path, int seconds) {
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// ---------------------------------------------------------------- names

TEST(SaveNames, OnlyTheKnownExtensionsNameAFormat) {
    struct Case {
        const char* path;
        std::optional<SaveFormat> format;
    };
    const Case cases[] = {
        {"a.docx", SaveFormat::Docx}, {"/x/a.DocX", SaveFormat::Docx}, {"a.html", SaveFormat::Html},
        {"a.HTM", SaveFormat::Html},  {"a.txt", SaveFormat::Text},     {"a.TXT", SaveFormat::Text},
        {"a.pdf", std::nullopt},      {"a.xlsx", std::nullopt},        {"a", std::nullopt},
        {"a.docx.bak", std::nullopt}, {"/x.docx/a", std::nullopt},     {"a.", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(namedFormat(c.path), c.format) << c.path;
    EXPECT_EQ(formatForPath("a.pdf"), SaveFormat::Docx); // the window's Save As keeps its .docx default
}

// ---------------------------------------------------------------- symbolic links

TEST(AtomicFileLinks, ADanglingLinkIsWrittenThroughToTheFileItNames) {
    TempDir dir;
    fs::create_directory(dir.file("sub"));
    struct Case {
        const char* what;
        std::string link, linkText, created;
    };
    for (const auto& c :
         {Case{"relative", dir.file("a.docx"), "nowhere.docx", dir.file("nowhere.docx")},
          Case{"absolute", dir.file("b.docx"), dir.file("sub/far.docx"), dir.file("sub/far.docx")},
          Case{"relative, from a subfolder", dir.file("sub/c.docx"), "../up.docx", dir.file("up.docx")},
          Case{"a chain of two", dir.file("d.docx"), "e.docx", dir.file("end.docx")}}) {
        fs::create_symlink(c.linkText, c.link);
        if (std::string(c.what) == "a chain of two") fs::create_symlink("end.docx", dir.file("e.docx"));
        saveText(c.link, std::string("through ") + c.what);
        EXPECT_TRUE(fs::is_symlink(c.link)) << c.what;
        EXPECT_EQ(fs::read_symlink(c.link).string(), c.linkText) << c.what;
        EXPECT_EQ(readFile(c.created), std::string("through ") + c.what) << c.what;
        EXPECT_EQ(readFile(c.link), std::string("through ") + c.what) << c.what;
    }
}

TEST(AtomicFileLinks, ALinkLoopFailsClearlyAndCreatesNothing) {
    TempDir dir;
    fs::create_symlink("loop2.docx", dir.file("loop1.docx"));
    fs::create_symlink("loop1.docx", dir.file("loop2.docx"));
    try {
        saveText(dir.file("loop1.docx"), "x");
        FAIL() << "saved through a loop";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("symbolic links"), std::string::npos) << e.what();
    }
    EXPECT_EQ(names(dir.path()), (std::set<std::string>{"loop1.docx", "loop2.docx"}));
}

// Runs a save that must be refused; returns its message.
std::string refusedSave(const std::string& path) {
    try {
        saveText(path, "new");
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "saved";
}

constexpr uid_t kNobody = 65534;

TEST(AtomicFileLinks, AnotherUsersLinkInAStickyFolderForAllIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user takes root";
    // The kernel's protected_symlinks rule: in a sticky folder that everybody may write to, a link
    // is followed only when this user or the folder's owner owns it.
    struct Case {
        const char* what;
        fs::perms folderMode;
        uid_t folderOwner, linkOwner;
        bool followed;
    };
    const auto shared = fs::perms::all | fs::perms::sticky_bit;
    const Case cases[] = {
        {"another user's link in a shared folder", shared, 0, kNobody, false},
        {"this user's link there", shared, 0, 0, true},
        {"the folder owner's link", shared, kNobody, kNobody, true},
        {"another user's link in a folder that is not sticky", fs::perms::all, 0, kNobody, true},
        {"in a sticky folder not everybody may write to",
         fs::perms::owner_all | fs::perms::group_all | fs::perms::sticky_bit, 0, kNobody, true},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string victim = dir.file("victim.rc"), folder = dir.file("shared");
        writeFile(victim, "mine");
        fs::create_directory(folder);
        fs::permissions(folder, c.folderMode);
        ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
        const std::string link = folder + "/report.txt";
        fs::create_symlink(victim, link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        const std::string message = refusedSave(link);
        if (c.followed) {
            EXPECT_EQ(message, "saved") << c.what;
            EXPECT_EQ(readFile(victim), "new") << c.what;
        } else {
            EXPECT_EQ(message, "Cannot save \"" + link +
                                   "\": it is another user's symbolic link in a shared folder, which is "
                                   "not followed.")
                << c.what;
            EXPECT_EQ(readFile(victim), "mine") << c.what;
            EXPECT_EQ(names(folder), std::set<std::string>{"report.txt"}) << c.what;
        }
    }
}

// ---------------------------------------------------------------- permissions

TEST(AtomicFilePermissions, AReadOnlyFileOfTheUserIsNotReplaced) {
    TempDir dir;
    const std::string path = dir.file("ro.txt");
    writeFile(path, "kept");
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Root may write anything; the owner's write bit still decides, as it does for anyone else.
    EXPECT_EQ(refusedSave(path), "Cannot save \"" + path + "\": it is read-only.");
    EXPECT_EQ(readFile(path), "kept");
    EXPECT_EQ(names(dir.path()), std::set<std::string>{"ro.txt"});
    EXPECT_EQ(fs::status(path).permissions(),
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// Sets the folder's default access list to read and write for the owner alone.
bool restrictNewFilesToOwner(const std::string& folder) {
    struct Entry {
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    struct {
        std::uint32_t version = 2;
        Entry entries[3] = {{0x01, 6, ~0u}, {0x04, 0, ~0u}, {0x20, 0, ~0u}}; // user, group, other
    } acl;
    return ::setxattr(folder.c_str(), "system.posix_acl_default", &acl, sizeof acl, 0) == 0;
}

TEST(AtomicFilePermissions, ANewFileHasTheModeEveryNewFileGetsAndAReplacedOneKeepsItsMode) {
    TempDir dir;
    const mode_t before = ::umask(027);
    saveText(dir.file("new.txt"), "x");
    writeFile(dir.file("old.txt"), "x");
    fs::permissions(dir.file("old.txt"), fs::perms(0604));
    saveText(dir.file("old.txt"), "y");
    EXPECT_EQ(::umask(before), 027u);
    EXPECT_EQ(fs::status(dir.file("new.txt")).permissions(), fs::perms(0640));
    EXPECT_EQ(fs::status(dir.file("old.txt")).permissions(), fs::perms(0604));

    // A folder's default access list decides a new file's mode in place of the umask.
    fs::create_directory(dir.file("private"));
    if (!restrictNewFilesToOwner(dir.file("private")))
        GTEST_SKIP() << "the file system takes no access lists";
    ::umask(022);
    saveText(dir.file("private/new.txt"), "x");
    ::umask(before);
    EXPECT_EQ(fs::status(dir.file("private/new.txt")).permissions(), fs::perms(0600));
}

// ---------------------------------------------------------------- stale temporaries

TEST(AtomicFileStaleTemporaries, ASaveRemovesOnlyItsOwnTemporariesOlderThanAMinute) {
    TempDir dir;
    struct Entry {
        std::string name;
        int ageSeconds;
        bool removed;
    };
    const Entry entries[] = {
        {".out.docx.AbC123", 120, true},    // a killed save of out.docx, two minutes ago
        {".out.docx.zz9ZZ9", 3600, true},   // an hour ago
        {".out.docx.Fresh1", 5, false},     // a save under way elsewhere
        {".out.docx.Young1", 50, false},    // younger than a minute
        {".other.docx.AbC123", 120, false}, // another target's
        {".out.docx.AbC12", 120, false},    // not six characters
        {".out.docx.AbC1234", 120, false},  // nor seven
        {".out.docx.AbC-23", 120, false},   // not mkstemp's alphabet
        {"out.docx.AbC123", 120, false},    // not hidden
        {".out.docxXAbC123", 120, false},   // no dot before the suffix
        {"keep.txt", 120, false},
    };
    for (const auto& e : entries) {
        writeFile(dir.file(e.name), "left");
        age(dir.file(e.name), e.ageSeconds);
    }
    fs::create_directory(dir.file(".out.docx.Folder"));
    age(dir.file(".out.docx.Folder"), 120);
    fs::create_symlink("keep.txt", dir.file(".out.docx.Link01"));
    age(dir.file(".out.docx.Link01"), 120);

    saveText(dir.file("out.docx"), "new");

    std::set<std::string> expected{"out.docx", ".out.docx.Folder", ".out.docx.Link01"};
    for (const auto& e : entries)
        if (!e.removed) expected.insert(e.name);
    EXPECT_EQ(names(dir.path()), expected);
    EXPECT_EQ(readFile(dir.file("out.docx")), "new");
    EXPECT_EQ(readFile(dir.file("keep.txt")), "left");
}

TEST(AtomicFileStaleTemporaries, TheAgeIsAParameter) {
    TempDir dir;
    writeFile(dir.file(".a.txt.AAAAAA"), "x");
    age(dir.file(".a.txt.AAAAAA"), 30);
    EXPECT_EQ(removeStaleTemporaries(dir.path().string(), "a.txt"), 0);
    EXPECT_EQ(removeStaleTemporaries(dir.path().string(), "a.txt", 10), 1);
    EXPECT_EQ(test::entryCount(dir.path()), 0);
    EXPECT_EQ(removeStaleTemporaries(dir.file("missing"), "a.txt"), 0);
}

// The temporary of a save to `target` under way: its name.
std::string temporaryName(const std::string& target) {
    AtomicFile file(target);
    for (const auto& name : names(fs::path(target).parent_path()))
        if (name.front() == '.') return name;
    return {};
}

TEST(AtomicFileStaleTemporaries, AnyNameTheFileSystemTakesCanBeSavedAndItsTemporariesCleared) {
    TempDir dir;
    for (std::size_t length : {247u, 248u, 250u, 255u}) {
        const std::string name = std::string(length - 5, 'n') + ".docx";
        const std::string other = std::string(length - 5, 'n') + ".DOCX"; // the same start
        const std::string stale = temporaryName(dir.file(name));
        const std::string otherStale = temporaryName(dir.file(other));
        ASSERT_LE(stale.size(), 255u) << length;
        ASSERT_NE(stale, otherStale) << length;
        writeFile(dir.file(stale), "left by a killed save");
        writeFile(dir.file(otherStale), "another target's");
        age(dir.file(stale), 120);
        age(dir.file(otherStale), 120);

        saveText(dir.file(name), "saved");

        EXPECT_EQ(readFile(dir.file(name)), "saved") << length;
        EXPECT_EQ(names(dir.path()), (std::set<std::string>{name, otherStale})) << length;
        fs::remove(dir.file(name));
        fs::remove(dir.file(otherStale));
    }
}

// ---------------------------------------------------------------- signals during a save

// A child process that starts a save of `target`, writes part of it and then receives `sig`.
// Returns the child's wait status.
int interruptedSave(const std::string& target, int sig, bool ignore) {
    pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(sig, ignore ? SIG_IGN : SIG_DFL);
        installSaveSignalHandlers();
        try {
            AtomicFile file(target);
            file.write(std::string(3 << 20, 'x')); // past the buffer: bytes are on disk
            ::kill(::getpid(), sig);
            file.write("end");
            file.commit();
        } catch (...) {
            std::_Exit(4);
        }
        std::_Exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

class AtomicFileSignals : public ::testing::TestWithParam<int> {};

TEST_P(AtomicFileSignals, TheSignalRemovesTheTemporaryAndStillEndsTheProcess) {
    TempDir dir;
    const std::string target = dir.file("out.docx");
    writeFile(target, "precious");
    int status = interruptedSave(target, GetParam(), /*ignore=*/false);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), GetParam());
    EXPECT_EQ(names(dir.path()), std::set<std::string>{"out.docx"});
    EXPECT_EQ(readFile(target), "precious");
}

TEST_P(AtomicFileSignals, AnIgnoredSignalStaysIgnoredAndTheSaveCompletes) {
    TempDir dir;
    const std::string target = dir.file("out.txt");
    int status = interruptedSave(target, GetParam(), /*ignore=*/true);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(names(dir.path()), std::set<std::string>{"out.txt"});
    EXPECT_EQ(fs::file_size(target), (3u << 20) + 3);
}

INSTANTIATE_TEST_SUITE_P(Signals, AtomicFileSignals, ::testing::Values(SIGINT, SIGTERM, SIGHUP));

} // namespace
} // namespace tablora::doc
