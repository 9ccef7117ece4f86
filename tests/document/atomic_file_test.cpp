// Saving beyond the writers: the formats names call for, links that lead nowhere yet, the
// temporaries an interrupted or killed save leaves, and the signals that end a process mid-save.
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
