#include "filelist/open_dialog.h"
#include "platform/fake/fakes.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace tablora;
using namespace tablora::platform;
using filelist::dialogAnswerPaths;
using filelist::PushButton1_Click;

namespace {

using Paths = std::vector<std::string>;

std::string nul(std::initializer_list<std::string> parts) {
    std::string s;
    bool first = true;
    for (const auto& p : parts) {
        if (!first) s.push_back('\0');
        s += p;
        first = false;
    }
    return s;
}

struct AnswerCase {
    std::string name;
    std::string answer;
    Paths paths;
};

class AnswerForms : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerForms, GiveThePathsInTheDialogsOrder) {
    EXPECT_EQ(dialogAnswerPaths(GetParam().answer), GetParam().paths);

    // The handler appends the same paths after what the list already holds.
    fake::FakeOpenFileDialog dialog;
    dialog.answer = GetParam().answer;
    fake::FakeList list({"/kept.xlsx"});
    fake::FakeMessageBox box;
    PushButton1_Click(dialog, list, &box);
    Paths expected{"/kept.xlsx"};
    expected.insert(expected.end(), GetParam().paths.begin(), GetParam().paths.end());
    EXPECT_EQ(list.texts(), expected);
    EXPECT_TRUE(box.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    OpenDialog, AnswerForms,
    ::testing::Values(AnswerCase{"Cancelled", "", {}},
                      AnswerCase{
                          "OneFileUnchanged", "/home/u/Data/Book 1.xlsx", {"/home/u/Data/Book 1.xlsx"}},
                      AnswerCase{"OneFileInRoot", "/a.xlsx", {"/a.xlsx"}},
                      AnswerCase{"SeveralInDialogOrder",
                                 nul({"/data", "c.xlsm", "a.xlsx", "b.xls"}),
                                 {"/data/c.xlsm", "/data/a.xlsx", "/data/b.xls"}},
                      AnswerCase{"SeveralInRootHaveOneSeparator",
                                 nul({"/", "first.xlsx", "second.xlsx"}),
                                 {"/first.xlsx", "/second.xlsx"}},
                      AnswerCase{"DuplicatesAndTildeNamesKept",
                                 nul({"/d", "~$lock.xlsx", "x.xlsx", "x.xlsx", "notes.txt"}),
                                 {"/d/~$lock.xlsx", "/d/x.xlsx", "/d/x.xlsx", "/d/notes.txt"}},
                      AnswerCase{"StrayNulAddsNothing", nul({"/d", "a.xlsx", ""}), {"/d/a.xlsx"}}),
    [](const auto& param) { return param.param.name; });

TEST(OpenDialog, JoinReducesOnlyTheRootSeparator) {
    EXPECT_EQ(filelist::pickedFilePath("/", "a.xlsx"), "/a.xlsx");
    EXPECT_EQ(filelist::pickedFilePath("/home/u", "a.xlsx"), "/home/u/a.xlsx");
    EXPECT_EQ(filelist::pickedFilePath("/home/u", "a b.xls"), "/home/u/a b.xls");
    EXPECT_EQ(filelist::splitDialogAnswer(nul({"a", "", "b"})), (Paths{"a", "", "b"}));
}

TEST(OpenDialog, SetsTheDialogUpAfreshOnEveryClickInOrder) {
    fake::FakeOpenFileDialog dialog;
    fake::FakeList list;
    dialog.answer = "/x.xlsx";
    PushButton1_Click(dialog, list, nullptr);
    dialog.answer = "";
    PushButton1_Click(dialog, list, nullptr);
    const std::vector<std::string> once{"FileName=", "Flags=0x280201",
                                        "DialogTitle=Add File(s) - Hold Ctrl to select multiple files",
                                        "Filter=All Excel Files (*.xl*)|*.xl*|", "ShowOpen"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(dialog.calls, twice);
    EXPECT_EQ(list.texts(), (Paths{"/x.xlsx"}));
}

// A list that refuses to append one text.
class RefusingList : public fake::FakeList {
public:
    std::string refused;
    ItemId add(int index, const std::string& text) override {
        if (text == refused) throw std::runtime_error("Out of memory");
        return fake::FakeList::add(index, text);
    }
};

TEST(OpenDialog, FailingAppendIsReportedAndTheOthersStillGoIn) {
    fake::FakeOpenFileDialog dialog;
    dialog.answer = nul({"/d", "a.xlsx", "b.xlsx", "c.xlsx"});
    RefusingList list;
    list.refused = "/d/b.xlsx";
    fake::FakeMessageBox box;
    PushButton1_Click(dialog, list, &box);
    EXPECT_EQ(list.texts(), (Paths{"/d/a.xlsx", "/d/c.xlsx"}));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text,
              "Out of memory\r\nin Tablorix11/7/2013.Form1.PushButton1_Click at line 140\r\r"
              "Please email screenshot of this message to support@tablora.example");
    EXPECT_EQ(box.shown[0].title, "Application Error");
    EXPECT_EQ(box.shown[0].buttons, Buttons::Ok);
    EXPECT_EQ(box.shown[0].icon, Icon::Exclamation);
}

TEST(OpenDialog, FailingSingleAppendIsReportedAtLine122) {
    fake::FakeOpenFileDialog dialog;
    dialog.answer = "/one.xlsx";
    RefusingList list;
    list.refused = "/one.xlsx";
    fake::FakeMessageBox box;
    PushButton1_Click(dialog, list, &box);
    EXPECT_EQ(list.count(), 0);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_NE(box.shown[0].text.find("PushButton1_Click at line 122\r\r"), std::string::npos);
}

// A dialog whose steps fail on demand.
class BrokenDialog : public fake::FakeOpenFileDialog {
public:
    bool failTitle = false, failShow = false, failRead = false;
    void setDialogTitle(const std::string& t) override {
        if (failTitle) throw std::runtime_error("Invalid property value");
        FakeOpenFileDialog::setDialogTitle(t);
    }
    void showOpen() override {
        if (failShow) throw std::runtime_error("The selection is too long for the buffer");
        FakeOpenFileDialog::showOpen();
    }
    std::string fileName() const override {
        if (failRead) throw std::runtime_error("Object required");
        return FakeOpenFileDialog::fileName();
    }
};

TEST(OpenDialog, AFailingSettingIsReportedAndTheDialogStillOpens) {
    BrokenDialog dialog;
    dialog.failTitle = true;
    dialog.answer = "/a.xlsx";
    fake::FakeList list;
    fake::FakeMessageBox box;
    PushButton1_Click(dialog, list, &box);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text.rfind("Invalid property value\r\n", 0), 0u);
    EXPECT_NE(box.shown[0].text.find("at line 108\r\r"), std::string::npos);
    EXPECT_EQ(list.texts(), (Paths{"/a.xlsx"}));
}

TEST(OpenDialog, AFailedShowLeavesTheEmptyNameAndAddsNothing) {
    BrokenDialog dialog;
    dialog.failShow = true;
    dialog.answer = "/a.xlsx";
    fake::FakeList list;
    fake::FakeMessageBox box;
    PushButton1_Click(dialog, list, &box);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_NE(box.shown[0].text.find("at line 112\r\r"), std::string::npos);
    EXPECT_EQ(list.count(), 0);
}

TEST(OpenDialog, AnUnreadableAnswerStopsAfterOneReport) {
    BrokenDialog dialog;
    dialog.failRead = true;
    dialog.answer = "/a.xlsx";
    fake::FakeList list;
    fake::FakeMessageBox box;
    PushButton1_Click(dialog, list, &box);
    // The failed test at 114 counts as passed: the handler stops there.
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_NE(box.shown[0].text.find("at line 114\r\r"), std::string::npos);
    EXPECT_EQ(list.count(), 0);
}

} // namespace
