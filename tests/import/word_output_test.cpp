#include "import/availability_check.h"
#include "import/word_output.h"
#include "platform/fake/fake_automation.h"
#include "platform/fake/fakes.h"

#include <gtest/gtest.h>

using namespace tablora;
using namespace tablora::platform;

struct SeparationCase {
    const char* text;
    const char* separator;
    const char* expected;
    friend void PrintTo(const SeparationCase& c, std::ostream* os) {
        *os << '"' << c.text << "\" with \"" << c.separator << '"';
    }
};

class ColumnSeparation : public ::testing::TestWithParam<SeparationCase> {};

TEST_P(ColumnSeparation, ReplacesEveryTabAndNothingElse) {
    const auto& c = GetParam();
    EXPECT_EQ(import::separateColumns(c.text, c.separator), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ColumnSeparation,
    ::testing::Values(SeparationCase{"a\tb\tc", ",", "a,b,c"}, SeparationCase{"a\t\tc", ",", "a,,c"},
                      SeparationCase{"a\t\tc", "", "ac"}, SeparationCase{"a\tb", " | ", "a | b"},
                      SeparationCase{"abc", ";", "abc"},
                      SeparationCase{"Name\tQty\r\nPen\t4\r\n", ",", "Name,Qty\r\nPen,4\r\n"},
                      // a tab inside a cell's own text is split as well
                      SeparationCase{"\"x\ty\"\tz\r\n", " ", "\"x y\" z\r\n"},
                      SeparationCase{"\t", "--", "--"}, SeparationCase{"", ",", ""}),
    [](const auto& p) { return std::to_string(p.index); });

TEST(IsWordRunning, TrueOnlyForARunningInstanceNamedMicrosoftWord) {
    fake::FakeWordServer word;
    EXPECT_FALSE(import::IsWordRunning(word));
    word.running = true;
    EXPECT_TRUE(import::IsWordRunning(word));
    word.runningName = "microsoft word"; // compared exactly
    EXPECT_FALSE(import::IsWordRunning(word));
}

TEST(CancelIfWordOpen, NoQuestionWhenNothingRuns) {
    fake::FakeWordServer word;
    fake::FakeMessageBox box;
    EXPECT_FALSE(import::CancelIfWordOpen(word, box));
    EXPECT_TRUE(box.shown.empty());
}

TEST(CancelIfWordOpen, AsksOnceAndYesGoesOn) {
    fake::FakeWordServer word;
    word.running = true;
    fake::FakeMessageBox box;
    box.answers = {Answer::Yes};
    EXPECT_FALSE(import::CancelIfWordOpen(word, box));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text,
              "Word may be open. It is recommended that you close Word first. Use Ctrl+Alt+Del > Task "
              "Manager > WINWORD.EXE if necessary.\r\n\r\nWould you like to proceed anyway?");
    EXPECT_EQ(box.shown[0].buttons, Buttons::YesNo);
    EXPECT_EQ(box.shown[0].icon, Icon::None);
    EXPECT_EQ(box.shown[0].title, "Tablora");
    box.answers = {Answer::No};
    EXPECT_TRUE(import::CancelIfWordOpen(word, box));
}

TEST(CheckWordInstalled, CreatesAndQuitsSilently) {
    fake::FakeWordServer word;
    fake::FakeMessageBox box;
    import::CheckWordInstalled(word, box);
    EXPECT_EQ(word.log, (std::vector<std::string>{"create", "quit"}));
    EXPECT_TRUE(box.shown.empty());
}

TEST(CheckWordInstalled, FailingCreationShowsTheMessageOnce) {
    fake::FakeWordServer word;
    word.failCreate = true;
    word.running = true; // a running instance does not matter
    fake::FakeMessageBox box;
    import::CheckWordInstalled(word, box);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text,
              "Word is not installed on this computer. You need to have it installed to use this software.");
    EXPECT_EQ(box.shown[0].buttons, Buttons::Ok);
    EXPECT_EQ(box.shown[0].icon, Icon::None);
    EXPECT_EQ(box.shown[0].title, "Tablora");
}
