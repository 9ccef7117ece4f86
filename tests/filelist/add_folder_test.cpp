#include "filelist/add_folder.h"
#include "form1_fakes.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace tablora::filelist;
using namespace tablora::filelist::testing;
using namespace tablora::platform;

namespace {

// R holds A and B; A holds A1 and A2; B holds B1; A1 holds X.
void exampleTree(fake::FakeFileSystem& fs) {
    for (const char* f : {"/R/A/A1/X", "/R/A/A2", "/R/B/B1"}) fs.addFolder(f);
    fs.addFile("/R/r.xlsx");
    fs.addFile("/R/A/a.xlsx");
    fs.addFile("/R/A/A1/X/x.xlsx");
}

FolderList walk(fake::FakeFileSystem& fs, EventPump& events, FolderList start) {
    CollectSubfolders(fs, events, start, true);
    return start;
}

} // namespace

TEST(CollectSubfolders, BreadthFirstGroupedByParent) {
    Form1Fakes f;
    exampleTree(f.fs);
    EXPECT_EQ(walk(f.fs, f.events, {"/R/"}),
              (FolderList{"/R/", "/R/A/", "/R/B/", "/R/A/A1/", "/R/A/A2/", "/R/B/B1/", "/R/A/A1/X/"}));
}

TEST(CollectSubfolders, WithoutRecursionOnlyTheNextLevel) {
    Form1Fakes f;
    exampleTree(f.fs);
    FolderList list{"/R/"};
    CollectSubfolders(f.fs, f.events, list, false);
    EXPECT_EQ(list, (FolderList{"/R/", "/R/A/", "/R/B/"}));
}

TEST(CollectSubfolders, YieldsAfterEachListingBeforeEachEntryAndBeforeEachAppend) {
    Form1Fakes f;
    exampleTree(f.fs);
    walk(f.fs, f.events, {"/R/"});
    // 7 listings; 9 entries (6 folders and 3 files, each met once); appends: X into its level (1),
    // A1, A2, B1, X into the level below R (4), and all six into the starting list (6).
    EXPECT_EQ(f.events.calls, 7 + 9 + 11);
}

TEST(CollectSubfolders, PassesOverHiddenSystemAndUnreadableFoldersWithEverythingBelow) {
    Form1Fakes f;
    f.fs.addFolder("/R/.git/objects");
    f.fs.addFolder("/R/Flagged/Deep");
    f.fs.addFolder("/R/Flagged", attr::kHidden);
    f.fs.addFolder("/R/Sys/Deep");
    f.fs.addFolder("/R/Sys", attr::kSystem);
    f.fs.addFolder("/R/lost+found/Deep");
    f.fs.denyReading("/R/lost+found");
    f.fs.addFolder("/R/Plain/Deep");
    f.fs.addFile("/R/file");
    EXPECT_EQ(walk(f.fs, f.events, {"/R/"}), (FolderList{"/R/", "/R/Plain/", "/R/Plain/Deep/"}));
}

TEST(CollectSubfolders, NamesWithQuestionMarksAreOrdinaryNames) {
    Form1Fakes f;
    f.fs.addFolder("/R/Who?/Deep");
    f.fs.addFolder("/R/W*/In");
    EXPECT_EQ(walk(f.fs, f.events, {"/R/"}),
              (FolderList{"/R/", "/R/W*/", "/R/Who?/", "/R/W*/In/", "/R/Who?/Deep/"}));
}

TEST(CollectSubfolders, LinkCyclesEndAndEveryRealFolderIsWalkedOnce) {
    Form1Fakes f;
    f.fs.addFolder("/R/A/Deep");
    f.fs.addLink("/R/A/Deep/up", "/R");
    f.fs.addLink("/R/A/self", "/R/A");
    f.fs.addFolder("/R/Real/Inner");
    f.fs.addLink("/R/B", "/R/Real");
    f.fs.addLink("/R/C", "/R/Real/Inner");
    f.fs.addLink("/R/Dead", "/nowhere");
    f.events.onEvents = [&] {
        if (f.events.calls > 10000) throw std::runtime_error("the walk does not end");
    };
    EXPECT_EQ(walk(f.fs, f.events, {"/R/"}), (FolderList{"/R/", "/R/A/", "/R/B/", "/R/C/", "/R/A/Deep/"}));
}

TEST(CollectSubfolders, LinksOutOfTheWalkedTreeAreNotFollowed) {
    Form1Fakes f;
    f.fs.addFolder("/Elsewhere/Inner");
    f.fs.addFile("/Elsewhere/e.xlsx");
    f.fs.addFolder("/Top/R/In");
    f.fs.addLink("/Top/R/root", "/");
    f.fs.addLink("/Top/R/other", "/Elsewhere");
    f.fs.addLink("/Top/R/parent", "/Top");
    f.fs.addLink("/Top/R/sibling", "/Top/Rx");
    f.fs.addFolder("/Top/Rx");
    f.fs.addLink("/Top/R/In/back", "/Top/R/In");
    f.fs.addLink("/Top/R/within", "/Top/R/In/../In");
    f.fs.addLink("/Top/R/relative", "In/../../Rx");
    EXPECT_EQ(walk(f.fs, f.events, {"/Top/R/"}), (FolderList{"/Top/R/", "/Top/R/In/"}));
    // A walk that starts at a link stays inside the tree the link leads to.
    f.fs.addLink("/Link", "/Top/R");
    EXPECT_EQ(walk(f.fs, f.events, {"/Link/"}), (FolderList{"/Link/", "/Link/In/"}));
    // From the root, every link leads inside.
    f.fs.addLink("/Top/Rx/toElsewhere", "/Elsewhere");
    const FolderList fromRoot = walk(f.fs, f.events, {"/"});
    EXPECT_NE(std::find(fromRoot.begin(), fromRoot.end(), "/Elsewhere/Inner/"), fromRoot.end());
}

TEST(CollectSubfolders, APathLongerThanTheSystemAllowsIsAFailure) {
    Form1Fakes f;
    f.fs.pathLimit = 20;
    f.fs.addFolder("/R/d/d/d/d/d/d/d/d/d/d/d/d");
    FolderList list{"/R/"};
    EXPECT_THROW(
        {
            try {
                CollectSubfolders(f.fs, f.events, list, true);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "File name too long");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(list, (FolderList{"/R/"}));
}

TEST(CollectSubfolders, AFailingFolderAbandonsTheWalkAndLeavesTheListAsItWas) {
    Form1Fakes f;
    exampleTree(f.fs);
    f.fs.failListing("/R/B/B1");
    FolderList list{"/R/"};
    EXPECT_THROW(CollectSubfolders(f.fs, f.events, list, true), std::runtime_error);
    EXPECT_EQ(list, (FolderList{"/R/"}));
}

TEST(CollectSubfolders, RootFolderKeepsItsDoubledSeparator) {
    Form1Fakes f;
    f.fs.addFolder("/Sub/Deeper");
    EXPECT_EQ(walk(f.fs, f.events, {"//"}), (FolderList{"//", "//Sub/", "//Sub/Deeper/"}));
}

TEST(CollectSubfolders, ListingsStartedWhileEventsRunDoNotDisturbTheWalk) {
    Form1Fakes f;
    exampleTree(f.fs);
    f.fs.addFolder("/Other/O1");
    f.fs.addFile("/Other/o.xlsx");
    int nested = 0;
    f.events.onEvents = [&] {
        // Another handler lists (and walks) while the walk is between two entries.
        auto l = f.fs.list("/Other/", attr::kDirectory);
        while (l->next()) {}
        if (nested++ < 3) {
            FolderList other{"/Other/"};
            CollectSubfolders(f.fs, f.events, other, true);
            EXPECT_EQ(other, (FolderList{"/Other/", "/Other/O1/"}));
        }
    };
    EXPECT_EQ(walk(f.fs, f.events, {"/R/"}),
              (FolderList{"/R/", "/R/A/", "/R/B/", "/R/A/A1/", "/R/A/A2/", "/R/B/B1/", "/R/A/A1/X/"}));
}

TEST(ListFolderFiles, FilesOnlyHiddenAndSystemIncludedInListingOrder) {
    Form1Fakes f;
    f.fs.addFile("/F/b.xlsx");
    f.fs.addFile("/F/A.xlsx");
    f.fs.addFile("/F/~$A.xlsx");
    f.fs.addFile("/F/.hidden.xlsx");
    f.fs.addFile("/F/pipe.xlsx", attr::kSystem);
    f.fs.addFile("/F/notes.txt");
    f.fs.addFolder("/F/Folder.xlsx");
    EXPECT_EQ(ListFolderFiles(f.fs, "/F", "*.xl*"),
              (Texts{".hidden.xlsx", "A.xlsx", "b.xlsx", "pipe.xlsx", "~$A.xlsx"}));
    EXPECT_EQ(ListFolderFiles(f.fs, "/F/", "*.txt"), (Texts{"notes.txt"}));
    EXPECT_EQ(f.fs.listed, (Texts{"/F/*.xl*", "/F/*.txt"}));
    EXPECT_TRUE(ListFolderFiles(f.fs, "/F", "*.doc").empty());
    EXPECT_TRUE(ListFolderFiles(f.fs, "/Missing", "*.*").empty());
}

TEST(ListFolderFiles, ManyNames) {
    Form1Fakes f;
    for (int i = 0; i < 1234; ++i) f.fs.addFile("/Big/" + std::to_string(100000 + i) + ".csv");
    auto names = ListFolderFiles(f.fs, "/Big", "*.*");
    ASSERT_EQ(names.size(), 1234u);
    EXPECT_EQ(names.front(), "100000.csv");
    EXPECT_EQ(names.back(), "101233.csv");
}

TEST(ListFolderFiles, NameListGrowsInStepsOfFifty) {
    EXPECT_EQ(NextNameListCapacity(0), 100u);
    EXPECT_EQ(NextNameListCapacity(100), 150u);
    EXPECT_EQ(NextNameListCapacity(950), 1000u);
    EXPECT_EQ(NextNameListCapacity(1000), 1500u); // huge folders grow geometrically
}

TEST(JoinRule, FolderSeparatorName) {
    EXPECT_EQ(JoinFolderAndName("/In", "Book1.xlsx"), "/In/Book1.xlsx");
    EXPECT_EQ(JoinFolderAndName("/", "Book1.xlsx"), "//Book1.xlsx");
    EXPECT_EQ(JoinFolderAndName("//Sub", "Book2.xlsx"), "//Sub/Book2.xlsx");
}

TEST(BrowseForFolder, ReturnsTheChoiceOrEmptyOnCancel) {
    Form1Fakes f;
    f.folderDialog.answer = "/home/u/Data";
    EXPECT_EQ(BrowseForFolder(f.folderDialog, "Please select folder:"), "/home/u/Data");
    f.folderDialog.answer = "";
    EXPECT_EQ(BrowseForFolder(f.folderDialog, "Please select folder:"), "");
    EXPECT_EQ(f.folderDialog.prompts, (Texts{"Please select folder:", "Please select folder:"}));
}
