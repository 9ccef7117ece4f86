#include "import/excel_extraction.h"
#include "platform/fake/fake_automation.h"
#include "platform/fake/fakes.h"

#include <gtest/gtest.h>

using namespace tablora;
using namespace tablora::platform;

namespace {
std::vector<int> reportedLines(const fake::FakeMessageBox& box) {
    std::vector<int> lines;
    for (const auto& m : box.shown) {
        const std::string loc = "in Tablorix11/7/2013.Excel1.CopyExcelFileToClipboard at line ";
        auto at = m.text.find(loc);
        EXPECT_NE(at, std::string::npos) << m.text;
        EXPECT_EQ(m.title, "Application Error");
        if (at != std::string::npos) lines.push_back(std::stoi(m.text.substr(at + loc.size())));
    }
    return lines;
}
} // namespace

TEST(CopyExcelFileToClipboard, CopiesAndQuits) {
    fake::FakeClipboard clip;
    fake::FakeExcelServer excel(clip);
    excel.workbooks["/d/a.xlsx"] = "a\tb\r\n";
    fake::FakeMessageBox box;
    EXPECT_TRUE(import::CopyExcelFileToClipboard("/d/a.xlsx", excel, box));
    EXPECT_EQ(excel.log, (std::vector<std::string>{"create", "alerts", "open:/d/a.xlsx", "copy", "quit"}));
    EXPECT_EQ(clip.text(), "a\tb\r\n");
    EXPECT_TRUE(box.shown.empty());
}

TEST(CopyExcelFileToClipboard, MissingFileReports104And116AndLeavesTheClipboard) {
    fake::FakeClipboard clip;
    clip.setText("user's own text");
    fake::FakeExcelServer excel(clip);
    fake::FakeMessageBox box;
    EXPECT_FALSE(import::CopyExcelFileToClipboard("/nowhere.xlsx", excel, box));
    EXPECT_EQ(reportedLines(box), (std::vector<int>{104, 116}));
    EXPECT_NE(box.shown[0].text.find("/nowhere.xlsx"), std::string::npos);
    EXPECT_EQ(excel.log.back(), "quit");
    EXPECT_EQ(clip.text(), "user's own text");
}

TEST(CopyExcelFileToClipboard, NoEngineReportsAllFiveSteps) {
    fake::FakeClipboard clip;
    fake::FakeExcelServer excel(clip);
    excel.failCreate = true;
    fake::FakeMessageBox box;
    EXPECT_FALSE(import::CopyExcelFileToClipboard("/d/a.xlsx", excel, box));
    EXPECT_EQ(reportedLines(box), (std::vector<int>{100, 102, 104, 116, 118}));
}
