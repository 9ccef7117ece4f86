#include "filelist/drop.h"
#include "filelist/folder_scan.h"
#include "filelist/list_editing.h"
#include "form1_fakes.h"

#include <gtest/gtest.h>

using namespace tablora::filelist;
using namespace tablora::filelist::testing;
using namespace tablora::platform;

namespace {

struct Scan : Form1Fakes {
    Scan() {
        fs.addFile("/In/Book1.xlsx");
        fs.addFile("/In/~$Book1.xlsx");
        fs.addFile("/In/notes.txt");
        fs.addFile("/In/Sub/Data.xls");
        folderDialog.answer = "/In";
    }
    void run(const std::string& answer) {
        input.answers.push_back(answer);
        PushButton4_Click(context());
    }
};

const std::string kPrompt = "Enter file extension to load:\r\r"
                            "(* for all files, txt for all txt files, doc for all doc files, etc.)";

} // namespace

TEST(FolderScan, AppendsMatchingFilesFolderByFolder) {
    Scan s;
    s.run("xl*");
    EXPECT_EQ(s.list.texts(), (Texts{"/In/Book1.xlsx", "/In/Sub/Data.xls"}));
    ASSERT_EQ(s.input.asked.size(), 1u);
    EXPECT_EQ(s.input.asked[0].prompt, kPrompt);
    EXPECT_EQ(s.input.asked[0].defaultAnswer, "xl*");
    EXPECT_EQ(s.input.asked[0].title, "Tablora");
    EXPECT_EQ(s.settings.writes, (std::vector<std::pair<std::string, std::string>>{{"Extension", "xl*"}}));
    EXPECT_EQ(s.folderDialog.prompts, (Texts{"Please select folder:"}));
    EXPECT_EQ(s.window.pointerHistory, (std::vector<Pointer>{Pointer::Busy, Pointer::Default}));
    EXPECT_TRUE(s.box.shown.empty());
}

TEST(FolderScan, StarAdmitsEveryFileAlsoWithoutADot) {
    Scan s;
    s.fs.addFile("/In/Sub/Makefile");
    s.run("*");
    EXPECT_EQ(s.list.texts(),
              (Texts{"/In/Book1.xlsx", "/In/notes.txt", "/In/Sub/Data.xls", "/In/Sub/Makefile"}));
}

TEST(FolderScan, TheAnswerIsTakenAsTyped) {
    struct Case {
        std::string answer, pattern;
    };
    for (const Case& c :
         {Case{"txt", "/In/*.txt"}, Case{".txt", "/In/*..txt"}, Case{" xl* ", "/In/*. xl* "}}) {
        Scan s;
        s.run(c.answer);
        EXPECT_EQ(s.fs.listed.back(), "/In/Sub" + c.pattern.substr(3));
        EXPECT_EQ(s.settings.values["Extension"], c.answer);
        EXPECT_NE(std::find(s.fs.listed.begin(), s.fs.listed.end(), c.pattern), s.fs.listed.end())
            << c.pattern;
    }
    Scan s;
    s.run(".txt");
    EXPECT_TRUE(s.list.texts().empty());
}

TEST(FolderScan, CancelledExtensionStoresNothingAndAsksNoFolder) {
    Scan s;
    s.run("");
    EXPECT_TRUE(s.settings.writes.empty());
    EXPECT_TRUE(s.folderDialog.prompts.empty());
    EXPECT_TRUE(s.window.pointerHistory.empty());
    EXPECT_EQ(s.list.count(), 0);
}

TEST(FolderScan, CancelledFolderDialogStillStoresTheExtension) {
    Scan s;
    s.folderDialog.answer = "";
    s.run("doc");
    EXPECT_EQ(s.settings.values["Extension"], "doc");
    EXPECT_TRUE(s.window.pointerHistory.empty());
    EXPECT_EQ(s.list.count(), 0);
    EXPECT_TRUE(s.box.shown.empty());
    s.run("xl*");
    EXPECT_EQ(s.input.asked[1].defaultAnswer, "xl*") << "the stored answer is never offered";
}

TEST(FolderScan, HiddenFilesComeHiddenFoldersDoNot) {
    Scan s;
    s.fs.addFile("/In/.hidden.xlsx");
    s.fs.addFile("/In/Flagged.xlsx", attr::kHidden);
    s.fs.addFile("/In/fifo.xlsx", attr::kSystem);
    s.fs.addFile("/In/.cache/inside.xlsx");
    s.fs.addFile("/In/Sys/inside.xlsx");
    s.fs.addFolder("/In/Sys", attr::kSystem);
    s.run("xl*");
    EXPECT_EQ(s.list.texts(), (Texts{"/In/.hidden.xlsx", "/In/Book1.xlsx", "/In/fifo.xlsx",
                                     "/In/Flagged.xlsx", "/In/Sub/Data.xls"}));
}

TEST(FolderScan, FilesOfTheTreeInWalkOrder) {
    Form1Fakes f;
    for (const char* d : {"/R/A/A1/X", "/R/A/A2", "/R/B/B1"}) f.fs.addFolder(d);
    for (const char* d : {"/R", "/R/A", "/R/B", "/R/A/A1", "/R/A/A2", "/R/B/B1", "/R/A/A1/X"}) {
        f.fs.addFile(std::string(d) + "/z.xlsx");
        f.fs.addFile(std::string(d) + "/a.xlsx");
    }
    f.folderDialog.answer = "/R";
    PushButton4_Click(f.context());
    EXPECT_EQ(f.list.texts(),
              (Texts{"/R/a.xlsx", "/R/z.xlsx", "/R/A/a.xlsx", "/R/A/z.xlsx", "/R/B/a.xlsx", "/R/B/z.xlsx",
                     "/R/A/A1/a.xlsx", "/R/A/A1/z.xlsx", "/R/A/A2/a.xlsx", "/R/A/A2/z.xlsx", "/R/B/B1/a.xlsx",
                     "/R/B/B1/z.xlsx", "/R/A/A1/X/a.xlsx", "/R/A/A1/X/z.xlsx"}));
}

TEST(FolderScan, RootKeepsTheDoubledSeparator) {
    Form1Fakes f;
    f.fs.addFile("/Book1.xlsx");
    f.fs.addFile("/Sub/Book2.xlsx");
    f.folderDialog.answer = "/";
    PushButton4_Click(f.context());
    EXPECT_EQ(f.list.texts(), (Texts{"//Book1.xlsx", "//Sub/Book2.xlsx"}));
}

TEST(FolderScan, FailingWalkIsReportedAndFallsBackToTheChosenFolder) {
    Scan s;
    s.fs.addFolder("/In/Sub/Broken");
    s.fs.failListing("/In/Sub/Broken", "Input/output error");
    s.run("xl*");
    EXPECT_EQ(s.list.texts(), (Texts{"/In/Book1.xlsx"}));
    ASSERT_EQ(s.box.shown.size(), 1u);
    EXPECT_EQ(s.box.shown[0].text,
              "Input/output error\r\nin Tablorix11/7/2013.Form1.PushButton4_Click at line 118"
              "\r\rPlease email screenshot of this message to support@tablora.example");
    EXPECT_EQ(s.box.shown[0].title, "Application Error");
    EXPECT_EQ(s.window.pointerHistory, (std::vector<Pointer>{Pointer::Busy, Pointer::Default}));
}

TEST(FolderScan, FoldersThatCannotBeReadAreLeftOutSilently) {
    Scan s;
    s.fs.addFile("/In/lost+found/lost.xlsx");
    s.fs.denyReading("/In/lost+found");
    s.fs.addFile("/In/Sub/Private/p.xlsx");
    s.fs.denyReading("/In/Sub/Private");
    s.fs.addFile("/In/what?/q.xlsx");
    s.fs.addFile("/In/.hidden/h.xlsx");
    s.fs.addFile("/In/.visible-file.xlsx");
    s.run("xl*");
    EXPECT_EQ(s.list.texts(),
              (Texts{"/In/.visible-file.xlsx", "/In/Book1.xlsx", "/In/Sub/Data.xls", "/In/what?/q.xlsx"}));
    EXPECT_TRUE(s.box.shown.empty());
    EXPECT_EQ(s.window.pointerHistory, (std::vector<Pointer>{Pointer::Busy, Pointer::Default}));
}

TEST(FolderScan, APathLongerThanTheSystemAllowsIsReported) {
    Scan s;
    s.fs.pathLimit = 24;
    s.fs.addFile("/In/Sub/d/d/d/d/d/d/d/d/deep.xlsx");
    s.run("xl*");
    EXPECT_EQ(s.list.texts(), (Texts{"/In/Book1.xlsx"}));
    ASSERT_EQ(s.box.shown.size(), 1u);
    EXPECT_EQ(s.box.shown[0].text.rfind(
                  "File name too long\r\nin Tablorix11/7/2013.Form1.PushButton4_Click at line 118", 0),
              0u);
}

TEST(FolderScan, AFolderThatCannotBeListedAddsNothingAndTheScanGoesOn) {
    Scan s;
    s.fs.addFile("/In/Sub/Deep/d.xlsx");
    s.fs.onList = [](const std::string& pattern) {
        if (pattern == "/In/Sub/*.xl*") throw std::runtime_error("Input/output error");
    };
    s.run("xl*");
    EXPECT_EQ(s.list.texts(), (Texts{"/In/Book1.xlsx", "/In/Sub/Deep/d.xlsx"}));
    ASSERT_EQ(s.box.shown.size(), 1u);
    EXPECT_NE(s.box.shown[0].text.find(
                  "Input/output error\r\nin Tablorix11/7/2013.Form1.PushButton4_Click at line 124"),
              std::string::npos);
    EXPECT_EQ(s.window.pointer, Pointer::Default);
}

TEST(FolderScan, ScanningTwiceAppendsTwice) {
    Scan s;
    s.list.append("/In/Book1.xlsx");
    s.run("xl*");
    s.run("xl*");
    EXPECT_EQ(s.list.texts(), (Texts{"/In/Book1.xlsx", "/In/Book1.xlsx", "/In/Sub/Data.xls", "/In/Book1.xlsx",
                                     "/In/Sub/Data.xls"}));
}

TEST(FolderScan, HandlersRunningDuringTheWalkChangeTheListTheScanAppendsTo) {
    Scan s;
    s.list.append("/old/1.xlsx");
    s.list.append("/old/2.xlsx");
    s.fs.addFile("/Dropped/d.xlsx");
    s.fs.addFolder("/Dropped/Inner");
    s.fs.addFile("/Dropped/Inner/i.csv");
    int yields = 0;
    s.events.onEvents = [&] {
        if (++yields != 2) return;
        // The user clears the list and drops a folder while the scan walks.
        fake::FakeMessageBox box;
        PushButton3_Click(s.list, box);
        ListView1_OLEDragDrop(s.context(), {"/Dropped"});
    };
    s.run("*");
    EXPECT_EQ(s.list.texts(), (Texts{"/Dropped/d.xlsx", "/Dropped/Inner/i.csv", "/In/Book1.xlsx",
                                     "/In/notes.txt", "/In/Sub/Data.xls"}));
    EXPECT_TRUE(s.box.shown.empty());
}

TEST(FolderScan, UnexpectedFailuresAreReportedAndTheHandlerGoesOn) {
    struct FailingSettings : fake::FakeSettings {
        void set(const std::string&, const std::string&) override {
            throw std::runtime_error("Settings are read-only");
        }
    } settings;
    Scan s;
    FileListContext c = s.context();
    FileListContext failing{c.list,       c.window, c.messageBox, c.inputBox, c.folderDialog,
                            c.fileSystem, c.events, settings,     c.shell,    c.programFolder};
    PushButton4_Click(failing);
    ASSERT_EQ(s.box.shown.size(), 1u);
    EXPECT_NE(s.box.shown[0].text.find("at line 104"), std::string::npos);
    EXPECT_EQ(s.list.texts(), (Texts{"/In/Book1.xlsx", "/In/Sub/Data.xls"}));
}
