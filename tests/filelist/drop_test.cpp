#include "filelist/drop.h"
#include "form1_fakes.h"

#include <functional>
#include <gtest/gtest.h>

using namespace tablora::filelist;
using namespace tablora::filelist::testing;
using namespace tablora::platform;

namespace {

struct Drop : Form1Fakes {
    Drop() {
        fs.addFile("/F/x.xlsx");
        fs.addFile("/F/~$x.xlsx");
        fs.addFile("/F/y.csv");
        fs.addFile("/F/Sub/z.xls");
        fs.addFile("/A/a1.xlsx");
        fs.addFile("/A/Deep/a2.xlsx");
        fs.addFile("/B/b1.xlsx");
        fs.addFile("/files/a.xlsx");
        fs.addFile("/files/b.txt");
    }
    void drop(const Texts& paths) { ListView1_OLEDragDrop(context(), paths); }
};

} // namespace

TEST(DropFiles, FilesAreAppendedUnchangedInOrder) {
    Drop d;
    d.drop({"/files/a.xlsx", "/files/b.txt", "/files/~$lock.xlsx", "/nowhere/c.xls"});
    EXPECT_EQ(d.list.texts(),
              (Texts{"/files/a.xlsx", "/files/b.txt", "/files/~$lock.xlsx", "/nowhere/c.xls"}));
}

TEST(DropFiles, AFolderAddsEveryFileBelowItButLockFiles) {
    Drop d;
    d.drop({"/F"});
    EXPECT_EQ(d.list.texts(), (Texts{"/F/x.xlsx", "/F/y.csv", "/F/Sub/z.xls"}));
    EXPECT_EQ(d.window.pointerHistory, std::vector<Pointer>{}) << "the drop never changes the pointer";
    EXPECT_GT(d.events.calls, 0) << "the walk lets events run";
}

TEST(DropFiles, FolderTreesAndFilesKeepTheDroppedOrder) {
    Drop d;
    d.list.append("/existing.xlsx");
    d.drop({"/A", "/files/b.txt", "/B", "/files/a.xlsx", "/existing.xlsx"});
    EXPECT_EQ(d.list.texts(), (Texts{"/existing.xlsx", "/A/a1.xlsx", "/A/Deep/a2.xlsx", "/files/b.txt",
                                     "/B/b1.xlsx", "/files/a.xlsx", "/existing.xlsx"}));
}

TEST(DropFiles, HiddenSystemAndUnreadableFoldersCountAsFiles) {
    Drop d;
    d.fs.addFile("/home/.config/inside.xlsx");
    d.fs.addFile("/Sys/inside.xlsx");
    d.fs.addFolder("/Sys", attr::kSystem);
    d.fs.addFile("/Odd/inside.xlsx");
    d.fs.failAttributes("/Odd");
    d.fs.addFile("/Locked/inside.xlsx");
    d.fs.denyReading("/Locked");
    d.drop({"/home/.config", "/Sys", "/Odd", "/Locked"});
    EXPECT_EQ(d.list.texts(), (Texts{"/home/.config", "/Sys", "/Odd", "/Locked"}));
    EXPECT_TRUE(d.box.shown.empty());
}

TEST(DropFiles, TheRootKeepsTheDoubledSeparator) {
    Form1Fakes f;
    f.fs.addFile("/Book1.xlsx");
    f.fs.addFile("/Sub/Book2.xlsx");
    ListView1_OLEDragDrop(f.context(), {"/"});
    EXPECT_EQ(f.list.texts(), (Texts{"//Book1.xlsx", "//Sub/Book2.xlsx"}));
}

TEST(DropFiles, UnreadableSubfoldersAreLeftOutSilently) {
    Drop d;
    d.fs.addFile("/F/lost+found/lost.xlsx");
    d.fs.denyReading("/F/lost+found");
    d.drop({"/F", "/files/b.txt"});
    EXPECT_EQ(d.list.texts(), (Texts{"/F/x.xlsx", "/F/y.csv", "/F/Sub/z.xls", "/files/b.txt"}));
    EXPECT_TRUE(d.box.shown.empty());
}

TEST(DropFiles, AFailureIsReportedAndEndsTheHandling) {
    Drop d;
    d.fs.addFolder("/B/Broken");
    d.fs.failListing("/B/Broken", "Input/output error");
    d.drop({"/files/a.xlsx", "/A", "/B", "/files/b.txt"});
    EXPECT_EQ(d.list.texts(), (Texts{"/files/a.xlsx", "/A/a1.xlsx", "/A/Deep/a2.xlsx"}));
    ASSERT_EQ(d.box.shown.size(), 1u);
    EXPECT_EQ(d.box.shown[0].text,
              "Input/output error\r\nin Tablorix11/7/2013.Form1.ListView1_OLEDragDrop at line 106"
              "\r\rPlease email screenshot of this message to support@tablora.example");
    EXPECT_EQ(d.box.shown[0].icon, Icon::Exclamation);
}

TEST(DropQueue, DropsAreHandledOneAfterTheOtherInTheOrderTheyCame) {
    Drop d;
    DropQueue queue;
    int arranged = 0;
    std::function<void()> runQueue = [&] { queue.run([&](const Texts& paths) { d.drop(paths); }); };
    auto take = [&](const Texts& paths) {
        if (queue.add(paths)) ++arranged;
    };
    take({"/F"});
    take({"/files/a.xlsx"});
    EXPECT_EQ(arranged, 1) << "one run is arranged for drops that come together";
    EXPECT_EQ(d.list.count(), 0) << "taking a drop walks nothing";

    // A drop that arrives during the walk of the first, and the run its arrival would arrange.
    bool dropped = false;
    d.events.onEvents = [&] {
        if (dropped) return;
        dropped = true;
        take({"/B", "/files/b.txt"});
        runQueue(); // returns at once: a run is under way
        EXPECT_EQ(d.list.count(), 0) << "the later drop waits for the walk under way";
    };
    runQueue();
    EXPECT_EQ(d.list.texts(), (Texts{"/F/x.xlsx", "/F/y.csv", "/F/Sub/z.xls", "/files/a.xlsx", "/B/b1.xlsx",
                                     "/files/b.txt"}));
    EXPECT_EQ(queue.waiting(), 0u);
    EXPECT_EQ(arranged, 1);
    take({"/files/a.xlsx"});
    EXPECT_EQ(arranged, 2) << "after the run, the next drop arranges a new one";
}

TEST(DragOver, OnlyListsOfLocalFilesAreAccepted) {
    const std::string files = "file:///home/u/a.xlsx\r\nfile:///home/u/Folder\r\n";
    struct Case {
        std::vector<std::string> formats;
        std::string uriList;
        DropEffect effect;
    };
    const Case cases[] = {
        {{"text/uri-list"}, files, DropEffect::Copy},
        {{"text/plain", "text/uri-list"}, "# comment\r\nfile://localhost/a.xlsx\r\n", DropEffect::Copy},
        {{"text/plain"}, "", DropEffect::None},
        {{"text/plain", "text/html"}, files, DropEffect::None},
        {{"text/uri-list"}, "https://example.com/a.xlsx\r\n", DropEffect::None},
        {{"text/uri-list"}, files + "https://example.com/a.xlsx\r\n", DropEffect::None},
        {{"text/uri-list"}, "file://otherhost/share/a.xlsx", DropEffect::None},
        {{"text/uri-list"}, "", DropEffect::None},
        {{}, "", DropEffect::None},
    };
    for (const auto& c : cases) EXPECT_EQ(ListView1_OLEDragOver(c.formats, c.uriList), c.effect) << c.uriList;
}

TEST(DragOver, FileUrlsBecomePaths) {
    EXPECT_EQ(FileUrlToPath("file:///home/u/My%20Book.xlsx"), "/home/u/My Book.xlsx");
    EXPECT_EQ(FileUrlToPath("FILE://LocalHost/tmp/x"), "/tmp/x");
    EXPECT_EQ(FileUrlToPath("file:/tmp/x"), "/tmp/x");
    EXPECT_EQ(FileUrlToPath("file:///home/u/Folder/"), "/home/u/Folder");
    EXPECT_EQ(FileUrlToPath("file:///"), "/");
    EXPECT_EQ(FileUrlToPath("file:///%C3%A9t%C3%A9.ods"), "/\xC3\xA9t\xC3\xA9.ods");
    EXPECT_EQ(FileUrlToPath("file:///bad%2"), std::nullopt);
    EXPECT_EQ(FileUrlToPath("file:///nul%00byte"), std::nullopt);
    EXPECT_EQ(FileUrlToPath("file://host/x"), std::nullopt);
    EXPECT_EQ(FileUrlToPath("http://host/x"), std::nullopt);
    EXPECT_EQ(FileUrlToPath("relative/x"), std::nullopt);
    EXPECT_EQ(DroppedPaths("file:///a\nhttp://b/c\r\n\r\nfile:///d%20e\n"), (Texts{"/a", "/d e"}));
}

TEST(CommandLinePaths, ExpandedAsADrop) {
    Drop d;
    Texts reports;
    auto expand = [&](const Texts& args) {
        return ExpandPathArguments(d.fs, args, [&](const std::string& why) { reports.push_back(why); });
    };
    EXPECT_EQ(
        expand({"/files/b.txt", "/F/", "/missing.xlsx", "/B"}),
        (Texts{"/files/b.txt", "/F/x.xlsx", "/F/y.csv", "/F/Sub/z.xls", "/missing.xlsx", "/B/b1.xlsx"}));
    // "." and ".." name folders too.
    EXPECT_EQ(expand({"/F/Sub/.", "/F/Sub/.."}),
              (Texts{"/F/Sub/./z.xls", "/F/Sub/../x.xlsx", "/F/Sub/../y.csv", "/F/Sub/../Sub/z.xls"}));
    EXPECT_TRUE(reports.empty());
    // A folder that cannot be walked is reported; the arguments around it are still expanded.
    d.fs.failListing("/F");
    EXPECT_EQ(expand({"/files/b.txt", "/F", "/B"}), (Texts{"/files/b.txt", "/B/b1.xlsx"}));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "Input/output error");
    d.fs.denyReading("/B");
    EXPECT_EQ(expand({"/B", "/A"}), (Texts{"/B", "/A/a1.xlsx", "/A/Deep/a2.xlsx"}));
    EXPECT_EQ(reports.size(), 1u);
}

TEST(CommandLinePaths, ASubfolderThatCannotBeWalkedIsReportedAndTheRestExpanded) {
    Drop d;
    d.fs.failListing("/F/Sub");
    d.fs.pathLimit = 20;
    d.fs.addFile("/A/Deep/a-much-longer-name/far.xlsx");
    Texts reports;
    EXPECT_EQ(
        ExpandPathArguments(d.fs, {"/F", "/A"}, [&](const std::string& why) { reports.push_back(why); }),
        (Texts{"/F/x.xlsx", "/F/y.csv", "/A/a1.xlsx", "/A/Deep/a2.xlsx"}));
    EXPECT_EQ(reports, (Texts{"Input/output error", "File name too long"}));
}
