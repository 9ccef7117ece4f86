#include "platform/failure_trap.h"
#include "platform/fake/fakes.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace tablora::platform;

TEST(FailureTrap, ReportTextIsExact) {
    EXPECT_EQ(FailureTrap::reportText("File not found", "in Tablorix11/7/2013.Form1.PushButton2_Click ", 116),
              "File not found\r\nin Tablorix11/7/2013.Form1.PushButton2_Click at line 116\r\r"
              "Please email screenshot of this message to support@tablora.example");
    EXPECT_EQ(trapLocation("Excel1", "CopyExcelFileToClipboard"),
              "in Tablorix11/7/2013.Excel1.CopyExcelFileToClipboard ");
}

TEST(FailureTrap, FailingStepIsReportedAndTheRoutineGoesOn) {
    fake::FakeMessageBox box;
    FailureTrap trap(&box, trapLocation("Form1", "PushButton1_Click"));
    std::vector<int> ran;
    EXPECT_TRUE(trap.step(104, [&] { ran.push_back(104); }));
    EXPECT_FALSE(trap.step(106, [&] { throw std::runtime_error("Permission denied"); }));
    EXPECT_TRUE(trap.step(108, [&] { ran.push_back(108); }));
    EXPECT_EQ(ran, (std::vector<int>{104, 108}));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, "Application Error");
    EXPECT_EQ(box.shown[0].icon, Icon::Exclamation);
    EXPECT_EQ(box.shown[0].buttons, Buttons::Ok);
    EXPECT_NE(box.shown[0].text.find(
                  "Permission denied\r\nin Tablorix11/7/2013.Form1.PushButton1_Click at line 106"),
              std::string::npos);
    EXPECT_EQ(trap.failures(), 1);
}

// A box that keeps what each report was made of.
class ReportBox : public fake::FakeMessageBox {
public:
    struct Report {
        std::string text, file, reason;
    };
    std::vector<Report> reports;
    void showReport(const std::string& text, const std::string& file, const std::string& reason) override {
        reports.push_back({text, file, reason});
    }
};

TEST(FailureTrap, AReportNamesTheWorkbookTheStepsWorkOn) {
    struct Case {
        const char* file;
        const char* description;
        const char* shown; // the start of the window's text
    };
    const Case cases[] = {
        {"", "Permission denied", "Permission denied\r\nin X at line 1"},
        {"/d/a.xlsx", "Paste failed.", "'/d/a.xlsx': Paste failed.\r\nin X at line 1"},
        {"/d/a.xlsx", "'/d/a.xlsx' cannot be opened.", "'/d/a.xlsx' cannot be opened.\r\nin X at line 1"},
    };
    for (const auto& c : cases) {
        ReportBox box;
        FailureTrap trap(&box, "in X ");
        trap.setFile(c.file);
        trap.step(1, [&] { throw std::runtime_error(c.description); });
        ASSERT_EQ(box.reports.size(), 1u);
        EXPECT_EQ(box.reports[0].text.rfind(c.shown, 0), 0u) << box.reports[0].text;
        EXPECT_EQ(box.reports[0].file, c.file);
        EXPECT_EQ(box.reports[0].reason, c.description);
    }
}

TEST(FailureTrap, FailedTestCountsAsPassed) {
    fake::FakeMessageBox box;
    FailureTrap trap(&box, "in X ");
    EXPECT_TRUE(trap.test(100, []() -> bool { throw std::runtime_error("boom"); }));
    EXPECT_FALSE(trap.test(102, [] { return false; }));
    EXPECT_EQ(box.shown.size(), 1u);
}

TEST(FailureTrap, SilentTrapSkipsWithoutReport) {
    FailureTrap trap(nullptr, "");
    EXPECT_FALSE(trap.step(1, [] { throw std::out_of_range("x"); }));
    EXPECT_EQ(trap.failures(), 1);
}

TEST(MessageBoxTitle, EmptyTitleShowsTheApplicationTitle) {
    fake::FakeMessageBox box;
    box.show("Done.");
    box.show("x", Buttons::Ok, Icon::None, "Own");
    EXPECT_EQ(box.shown[0].title, "Tablora");
    EXPECT_EQ(box.shown[1].title, "Own");
    fake::FakeInputBox input;
    input.ask("Prompt", "xl*");
    EXPECT_EQ(input.asked[0].title, "Tablora");
}
