// The folder walk on the real file system: links that make cycles, FIFOs and other entries that
// must never be opened.
#include "../platform/unprivileged.h"
#include "filelist/add_folder.h"
#include "filelist/drop.h"
#include "filelist/folder_scan.h"
#include "form1_fakes.h"
#include "platform/posix_file_system.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tablora::filelist;
using namespace tablora::filelist::testing;
using namespace tablora::platform;
namespace stdfs = std::filesystem;

namespace {

// Walks here are expected to succeed: any report fails the test.
void noReport(const std::string& why) {
    ADD_FAILURE() << why;
}

class Tree {
public:
    Tree() {
        std::string tmpl = (stdfs::temp_directory_path() / "tablora-walk-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
        root_ = tmpl;
        alarm(30); // a walk that does not end fails the test instead of hanging it
    }
    ~Tree() {
        alarm(0);
        std::error_code ec;
        stdfs::remove_all(root_, ec);
    }
    std::string path(const std::string& rel) const { return root_ + "/" + rel; }
    void file(const std::string& rel) const {
        stdfs::create_directories(stdfs::path(path(rel)).parent_path());
        std::ofstream(path(rel)) << "x";
    }
    void link(const std::string& target, const std::string& rel) const {
        stdfs::create_directories(stdfs::path(path(rel)).parent_path());
        stdfs::create_symlink(target, path(rel));
    }
    const std::string& root() const { return root_; }

private:
    std::string root_;
};

} // namespace

TEST(WalkOnDisk, LinkCyclesEndAndFifosAreListedWithoutBlocking) {
    Tree t;
    t.file("R/top.xlsx");
    t.file("R/A/a.xlsx");
    t.file("R/A/B/b.xlsx");
    t.link(t.root() + "/R", "R/A/B/up");         // absolute link back to the start
    t.link("..", "R/A/parent");                  // relative link to the parent
    t.link("../A", "R/A/B/again");               // a second way into A
    t.link(t.root() + "/nowhere", "R/dangling"); // leads nowhere
    ASSERT_EQ(mkfifo(t.path("R/A/pipe.xlsx").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(t.path("R/A/B/fifo-dir-name").c_str(), 0600), 0);

    PosixFileSystem disk;
    fake::FakeEventPump events;
    events.onEvents = [&] {
        if (events.calls > 10000) throw std::runtime_error("the walk does not end");
    };
    FolderList folders{t.path("R/")};
    CollectSubfolders(disk, events, folders, true);
    EXPECT_EQ(folders, (FolderList{t.path("R/"), t.path("R/A/"), t.path("R/A/B/")}));

    Form1Fakes f;
    f.folderDialog.answer = t.path("R");
    FileListContext c{f.list, f.window, f.box,      f.input, f.folderDialog,
                      disk,   f.events, f.settings, f.shell, ""};
    PushButton4_Click(c);
    EXPECT_EQ(f.list.texts(), (Texts{t.path("R/top.xlsx"), t.path("R/A/a.xlsx"), t.path("R/A/pipe.xlsx"),
                                     t.path("R/A/B/b.xlsx")}));
    EXPECT_TRUE(f.box.shown.empty());
}

TEST(WalkOnDisk, CommandLineFoldersAndFiles) {
    Tree t;
    t.file("In/Book1.xlsx");
    t.file("In/~$Book1.xlsx");
    t.file("In/Sub/Data.xls");
    t.file("In/.hidden/secret.xlsx");
    t.file("notes.txt");
    PosixFileSystem disk;
    EXPECT_EQ(ExpandPathArguments(disk, {t.path("In/"), t.path("notes.txt"), t.path("In/.hidden")}, noReport),
              (Texts{t.path("In/Book1.xlsx"), t.path("In/Sub/Data.xls"), t.path("notes.txt"),
                     t.path("In/.hidden")}));
}

TEST(WalkOnDisk, DoubledSeparatorBelowTheRootIsAValidPath) {
    Tree t;
    t.file("x.xlsx");
    PosixFileSystem disk;
    EXPECT_EQ(disk.attributes("/" + t.path("x.xlsx")), attr::kNormal);
}

TEST(WalkOnDisk, UnreadableFoldersAreLeftOutLinksStayInTheTreeAndQuestionMarksAreNames) {
    Tree t;
    chmod(t.root().c_str(), 0755);
    t.file("R/top.xlsx");
    t.file("R/what?/q.xlsx");
    t.file("R/.hid/h.xlsx");
    t.file("R/.visible.xlsx");
    t.file("R/lost+found/lost.xlsx");
    t.file("R/In/in.xlsx");
    t.file("Outside/out.xlsx");
    t.link("/", "R/root");
    t.link(t.path("Outside"), "R/out");
    t.link("In", "R/again");
    ASSERT_EQ(chmod(t.path("R/lost+found").c_str(), 0), 0);

    const std::string seen = tablora::testing::runUnprivileged([&] {
        PosixFileSystem disk;
        std::string out;
        for (const auto& p : ExpandPathArguments(disk, {t.path("R")}, noReport)) out += p + "\n";
        return out;
    });
    chmod(t.path("R/lost+found").c_str(), 0700);
    EXPECT_EQ(seen, t.path("R/.visible.xlsx\n") + t.path("R/top.xlsx\n") + t.path("R/again/in.xlsx\n") +
                        t.path("R/what?/q.xlsx\n"));
}
