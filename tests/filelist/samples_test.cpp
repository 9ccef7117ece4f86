#include "filelist/samples.h"
#include "form1_fakes.h"
#include "platform/posix_file_system.h"

#include <gtest/gtest.h>

using namespace tablora::filelist;
using namespace tablora::filelist::testing;
using namespace tablora::platform;

namespace {

const std::string kQuestion = "Would you like this software to open the folder where these sample files are "
                              "stored (so that you can view them before working with them)?";

struct Samples : Form1Fakes {
    Samples() {
        fs.addFile("/opt/tablora/Samples/Sales.xlsx");
        fs.addFile("/opt/tablora/Samples/~$Sample1.xlsx");
        fs.addFile("/opt/tablora/Samples/Budget.ods");
        fs.addFile("/opt/tablora/Samples/More/Inner.xlsx");
    }
};

} // namespace

TEST(SampleFiles, AppendsEveryFileThenAsks) {
    Samples s;
    s.box.answers.push_back(Answer::No);
    PushButton7_Click(s.context());
    EXPECT_EQ(s.list.texts(), (Texts{"/opt/tablora/Samples/Budget.ods", "/opt/tablora/Samples/Sales.xlsx",
                                     "/opt/tablora/Samples/~$Sample1.xlsx"}));
    ASSERT_EQ(s.box.shown.size(), 1u);
    EXPECT_EQ(s.box.shown[0].text, kQuestion);
    EXPECT_EQ(s.box.shown[0].buttons, Buttons::YesNo);
    EXPECT_EQ(s.box.shown[0].icon, Icon::None);
    EXPECT_EQ(s.box.shown[0].title, "Tablora");
    EXPECT_TRUE(s.shell.openedFolders.empty());
    EXPECT_TRUE(s.window.pointerHistory.empty());
}

TEST(SampleFiles, YesOpensTheFolderAndTwiceAppendsTwice) {
    Samples s;
    PushButton7_Click(s.context());
    PushButton7_Click(s.context());
    EXPECT_EQ(s.list.count(), 6);
    EXPECT_EQ(s.shell.openedFolders, (Texts{"/opt/tablora/Samples/", "/opt/tablora/Samples/"}));
}

TEST(SampleFiles, MissingFolderStillAsks) {
    Form1Fakes f;
    PushButton7_Click(f.context());
    EXPECT_EQ(f.list.count(), 0);
    ASSERT_EQ(f.box.shown.size(), 1u);
    EXPECT_EQ(f.box.shown[0].text, kQuestion);
    EXPECT_EQ(f.shell.openedFolders, (Texts{"/opt/tablora/Samples/"}));
}

TEST(SampleFiles, ListingFailureIsReportedThenTheQuestionFollows) {
    Samples s;
    s.fs.denyReading("/opt/tablora/Samples");
    s.box.answers = {Answer::Ok, Answer::No};
    PushButton7_Click(s.context());
    ASSERT_EQ(s.box.shown.size(), 2u);
    EXPECT_EQ(s.box.shown[0].text,
              "Permission denied\r\nin Tablorix11/7/2013.Form1.PushButton7_Click at line 100"
              "\r\rPlease email screenshot of this message to support@tablora.example");
    EXPECT_EQ(s.box.shown[1].text, kQuestion);
    EXPECT_EQ(s.list.count(), 0);
}

TEST(SampleFiles, TheShippedSamples) {
    // resources/ is installed beside the executable, so it stands for the program folder here.
    tablora::platform::PosixFileSystem disk;
    Form1Fakes f;
    const std::string program = std::string(TABLORA_SOURCE_DIR) + "/resources";
    FileListContext c{f.list, f.window, f.box,      f.input, f.folderDialog,
                      disk,   f.events, f.settings, f.shell, program};
    f.box.answers.push_back(Answer::No);
    PushButton7_Click(c);
    const std::string s = program + "/Samples/";
    EXPECT_EQ(f.list.texts(),
              (Texts{s + "1 Quarterly Sales.xlsx", s + "2 Household Budget.xlsx", s + "3 Project Plan.xlsm",
                     s + "4 Staff Directory.ods", s + "5 Inventory.csv"}));
}
