#include "import/import_run.h"
#include "platform/fake/fake_automation.h"
#include "platform/fake/fakes.h"
#include "sheet/range.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace tablora;
using namespace tablora::platform;

namespace {

// The clipboard as the run reads it: it can fail the run's next reads, and it counts how often the
// run has the plain text made.
class RunClipboard : public Clipboard {
public:
    explicit RunClipboard(Clipboard& inner)
        : inner_(inner) {}
    int failNextReads = 0;
    std::shared_ptr<int> textMade = std::make_shared<int>(0);
    void setContent(std::shared_ptr<const ClipboardContent> c) override { inner_.setContent(std::move(c)); }
    std::shared_ptr<const ClipboardContent> content() override {
        if (failNextReads > 0) {
            --failNextReads;
            throw std::runtime_error("The clipboard could not be read");
        }
        return std::make_shared<Counting>(inner_.content(), textMade);
    }

private:
    struct Counting : ClipboardContent {
        Counting(std::shared_ptr<const ClipboardContent> c, std::shared_ptr<int> n)
            : inner(std::move(c))
            , made(std::move(n)) {}
        std::vector<std::string> formats() const override { return inner->formats(); }
        std::string data(const std::string& f) const override {
            if (f == mime::kText) ++*made;
            return inner->data(f);
        }
        std::shared_ptr<const sheet::CopiedRange> range() const override { return inner->range(); }
        std::shared_ptr<const ClipboardContent> inner;
        std::shared_ptr<int> made;
    };
    Clipboard& inner_;
};

struct Harness {
    fake::FakeMessageBox box;
    fake::FakeList list;
    fake::FakeWindow window;
    fake::FakeEventPump events;
    fake::FakeClipboard clipboard;
    RunClipboard runClipboard{clipboard};
    fake::FakeWordServer word{&clipboard};
    fake::FakeExcelServer excel{clipboard};
    fake::FakeOptions options;
    fake::FakeTextBox text1;
    fake::FakeProgressBar progress;
    import::ImportRun run{{box, list, window, events, runClipboard, word, excel, options, text1, progress}};

    void addWorkbook(const std::string& path, const std::string& text) {
        excel.workbooks[path] = text;
        list.append(path);
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& m : box.shown) out.push_back(m.text);
        return out;
    }
    // "LINE" of every report of the import run itself.
    std::vector<int> runReports() const {
        std::vector<int> lines;
        const std::string loc = "in Tablorix11/7/2013.Form1.PushButton2_Click at line ";
        for (const auto& m : box.shown) {
            auto at = m.text.find(loc);
            if (at != std::string::npos) lines.push_back(std::stoi(m.text.substr(at + loc.size())));
        }
        return lines;
    }
};

} // namespace

TEST(ImportRun, EmptyListSaysSoAndStartsNothing) {
    Harness h;
    h.word.running = true;
    h.run.PushButton2_Click();
    EXPECT_EQ(h.messages(), (std::vector<std::string>{"No files added."}));
    EXPECT_EQ(h.box.shown[0].title, "Tablora");
    EXPECT_TRUE(h.word.log.empty());
    EXPECT_TRUE(h.window.pointerHistory.empty());
}

TEST(ImportRun, DecliningTheRunningDocumentQuestionEndsTheRun) {
    Harness h;
    h.addWorkbook("/a.xlsx", "1\r\n");
    h.word.running = true;
    h.box.answers = {Answer::No};
    h.run.PushButton2_Click();
    EXPECT_EQ(h.box.shown.size(), 1u);
    EXPECT_TRUE(h.word.log.empty());
    EXPECT_TRUE(h.window.pointerHistory.empty());
}

TEST(ImportRun, PasteFormatPastesEachWorkbookInOrder) {
    Harness h;
    h.word.running = true;
    h.box.answers = {Answer::Yes}; // proceed anyway: the run still creates its own instance
    h.addWorkbook("/a.xlsx", "a\tb\r\n");
    h.addWorkbook("/b.xlsx", "c\td\r\n");
    h.run.PushButton2_Click();
    EXPECT_EQ(h.word.log,
              (std::vector<std::string>{"create", "add", "paste:a\tb\r\n", "paste:c\td\r\n", "visible"}));
    EXPECT_EQ(h.messages().back(), "Done.");
    EXPECT_EQ(h.window.pointerHistory, (std::vector<Pointer>{Pointer::Busy, Pointer::Default}));
    EXPECT_EQ(h.list.texts(), (std::vector<std::string>{"/a.xlsx", "/b.xlsx"})); // list unchanged
}

TEST(ImportRun, TextFormatsSeparateColumnsAndAddNothingBetweenWorkbooks) {
    struct Case {
        int option;
        std::string separator;
        std::vector<std::string> typed;
    };
    for (const auto& c : {Case{2, "", {"type:Name Qty\r\nPen 4\r\n", "type:x y\r\n"}},
                          Case{3, "", {"type:Name,Qty\r\nPen,4\r\n", "type:x,y\r\n"}},
                          Case{4, " | ", {"type:Name | Qty\r\nPen | 4\r\n", "type:x | y\r\n"}},
                          Case{4, "", {"type:NameQty\r\nPen4\r\n", "type:xy\r\n"}}}) {
        Harness h;
        h.options.selected = c.option;
        h.text1.value = c.separator;
        h.addWorkbook("/a.xlsx", "Name\tQty\r\nPen\t4\r\n");
        h.addWorkbook("/b.xlsx", "x\ty\r\n");
        h.run.PushButton2_Click();
        std::vector<std::string> expected{"create", "add"};
        expected.insert(expected.end(), c.typed.begin(), c.typed.end());
        expected.push_back("visible");
        EXPECT_EQ(h.word.log, expected) << "option " << c.option;
    }
}

TEST(ImportRun, OptionsAndSeparatorAreReadAfreshForEachWorkbook) {
    Harness h;
    h.options.selected = 4;
    h.text1.value = ";";
    h.addWorkbook("/a.xlsx", "a\tb\r\n");
    h.addWorkbook("/b.xlsx", "c\td\r\n");
    h.addWorkbook("/c.xlsx", "e\tf\r\n");
    int yields = 0;
    h.events.onEvents = [&] {
        if (++yields == 2) h.text1.value = "/"; // changed while the run yields before workbook 2
        if (yields == 3) h.options.selected = 1;
    };
    h.run.PushButton2_Click();
    EXPECT_EQ(h.word.log, (std::vector<std::string>{"create", "add", "type:a;b\r\n", "type:c/d\r\n",
                                                    "paste:e\tf\r\n", "visible"}));
}

TEST(ImportRun, ProgressIsSetBeforeEachExtractionAndResetAfterDone) {
    Harness h;
    for (auto p : {"/1.xlsx", "/2.xlsx", "/3.xlsx", "/4.xlsx"}) h.addWorkbook(p, "x\r\n");
    std::vector<double> atOpen;
    h.excel.onOpen = [&](const std::string&) { atOpen.push_back(h.progress.values.back()); };
    std::vector<double> atDone;
    h.box.onShow = [&](const fake::ShownMessage& m) {
        if (m.text == "Done.") {
            atDone = h.progress.values;
            EXPECT_EQ(h.window.pointer, Pointer::Busy);
            EXPECT_EQ(h.word.log.back(), "visible");
        }
    };
    h.run.PushButton2_Click();
    EXPECT_EQ(atOpen, (std::vector<double>{25, 50, 75, 100}));
    EXPECT_EQ(atDone.back(), 100);
    EXPECT_EQ(h.progress.values.back(), 0);
    EXPECT_EQ(h.window.pointer, Pointer::Default);
}

TEST(ImportRun, AWorkbookThatCannotBeReadContributesNothing) {
    Harness h;
    h.clipboard.setText("what the user had copied\r\n");
    h.list.append("/missing-first.xlsx");
    h.addWorkbook("/a.xlsx", "a\r\n");
    h.list.append("/missing.xlsx");
    h.addWorkbook("/b.xlsx", "b\r\n");
    h.run.PushButton2_Click();
    EXPECT_EQ(h.word.log,
              (std::vector<std::string>{"create", "add", "paste:a\r\n", "paste:b\r\n", "visible"}));
    // the extraction reports its own failures (104, 116) for each missing workbook; the run none
    EXPECT_EQ(h.box.shown.size(), 2u * 2u + 1u);
    EXPECT_TRUE(h.runReports().empty());
    EXPECT_EQ(h.messages().back(), "Done.");
}

TEST(ImportRun, UnreadableClipboardIsReportedAt120AndTypesNothing) {
    for (int option : {2, 3, 4}) {
        Harness h;
        h.options.selected = option;
        h.addWorkbook("/a.xlsx", "a\r\n");
        h.addWorkbook("/b.xlsx", "b\r\n");
        h.runClipboard.failNextReads = 1;
        h.run.PushButton2_Click();
        EXPECT_EQ(h.runReports(), (std::vector<int>{120})) << option;
        EXPECT_EQ(h.word.log, (std::vector<std::string>{"create", "add", "type:b\r\n", "visible"})) << option;
    }
}

TEST(ImportRun, ThePasteNeitherMakesNorNeedsTheClipboardText) {
    Harness h;
    h.addWorkbook("/a.xlsx", "a\r\n");
    h.addWorkbook("/b.xlsx", "b\r\n");
    h.runClipboard.failNextReads = 1; // the read of step 120 fails for the first workbook only
    h.run.PushButton2_Click();
    EXPECT_EQ(h.runReports(), (std::vector<int>{120}));
    EXPECT_EQ(h.word.log,
              (std::vector<std::string>{"create", "add", "paste:a\r\n", "paste:b\r\n", "visible"}));
    EXPECT_EQ(*h.runClipboard.textMade, 0);
}

TEST(ImportRun, AnEntryThatCannotBeReadIsReportedAt116AndNotExtracted) {
    struct Case {
        const char* scenario;
        std::function<void(Harness&, int yield)> duringYield;
        std::vector<int> reports;
        std::vector<std::string> opened;
        std::vector<std::string> inserted;
    };
    const std::vector<Case> cases{
        {"second entry removed",
         [](Harness& h, int y) {
             if (y == 2) h.list.remove(2);
         },
         {116},
         {"open:/a.xlsx"},
         {"paste:a\r\n"}},
        {"list emptied before the first",
         [](Harness& h, int) { h.list.clear(); },
         {114, 116, 114, 116},
         {},
         {}},
    };
    for (const auto& c : cases) {
        Harness h;
        h.addWorkbook("/a.xlsx", "a\r\n");
        h.addWorkbook("/b.xlsx", "b\r\n");
        int yields = 0;
        h.events.onEvents = [&] { c.duringYield(h, ++yields); };
        h.run.PushButton2_Click();
        EXPECT_EQ(h.runReports(), c.reports) << c.scenario;
        std::vector<std::string> opened;
        for (const auto& e : h.excel.log)
            if (e.rfind("open:", 0) == 0) opened.push_back(e);
        EXPECT_EQ(opened, c.opened) << c.scenario;
        std::vector<std::string> expected{"create", "add"};
        expected.insert(expected.end(), c.inserted.begin(), c.inserted.end());
        expected.push_back("visible");
        EXPECT_EQ(h.word.log, expected) << c.scenario;
        // the run's own reports and "Done.": no extraction report
        EXPECT_EQ(h.box.shown.size(), c.reports.size() + 1) << c.scenario;
    }
}

TEST(ImportRun, ATextTooLargeIsRefusedAtItsSeparationAndTheWalkGoesOn) {
    struct ScopedTextLimit {
        std::uint64_t saved = sheet::maxCopyTextBytes();
        ~ScopedTextLimit() { sheet::maxCopyTextBytes() = saved; }
    } restore;
    sheet::maxCopyTextBytes() = 16;
    Harness h;
    h.options.selected = 4;
    h.text1.value = " | ";
    h.addWorkbook("/big.xlsx", "a\tb\tc\td\te\tf\r\n"); // 13 bytes; separated, 23
    h.addWorkbook("/b.xlsx", "x\ty\r\n");
    h.run.PushButton2_Click();
    EXPECT_EQ(h.runReports(), (std::vector<int>{140}));
    EXPECT_NE(h.messages()[0].find("23 bytes, more than the 16 bytes"), std::string::npos) << h.messages()[0];
    EXPECT_EQ(h.word.log, (std::vector<std::string>{"create", "add", "type:x | y\r\n", "visible"}));
}

TEST(ImportRun, NoInstanceMeansOneReportNoWalkAndNoDone) {
    for (bool failAdd : {false, true}) {
        Harness h;
        h.word.failCreate = !failAdd;
        h.word.failAdd = failAdd;
        h.addWorkbook("/a.xlsx", "a\r\n");
        h.progress.setValue(0);
        h.run.PushButton2_Click();
        EXPECT_EQ(h.runReports(), (std::vector<int>{failAdd ? 108 : 106}));
        EXPECT_TRUE(h.excel.log.empty());
        for (const auto& m : h.messages()) EXPECT_NE(m, "Done.");
        EXPECT_EQ(h.progress.values.back(), 0);
        EXPECT_EQ(h.window.pointer, Pointer::Default);
    }
}

TEST(ImportRun, FailedInsertionIsReportedAndTheWalkGoesOn) {
    Harness h;
    h.word.failPaste = true;
    h.addWorkbook("/a.xlsx", "a\r\n");
    h.addWorkbook("/b.xlsx", "b\r\n");
    h.run.PushButton2_Click();
    EXPECT_EQ(h.runReports(), (std::vector<int>{124, 124}));
    // Each report names the workbook that did not go in; the report after the walk names none.
    ASSERT_EQ(h.box.shown.size(), 3u);
    EXPECT_EQ(h.box.shown[0].text.rfind("'/a.xlsx': Paste failed.\r\nin Tablorix", 0), 0u)
        << h.box.shown[0].text;
    EXPECT_EQ(h.box.shown[1].text.rfind("'/b.xlsx': Paste failed.\r\nin Tablorix", 0), 0u)
        << h.box.shown[1].text;
    EXPECT_EQ(h.messages().back(), "Done.");
}

TEST(ImportRun, FailedOptionTestGoesIntoThePaste) {
    Harness h;
    h.options.selected = 3;
    h.options.failReads = true;
    h.addWorkbook("/a.xlsx", "a\tb\r\n");
    h.run.PushButton2_Click();
    EXPECT_EQ(h.runReports(), (std::vector<int>{122}));
    EXPECT_EQ(h.word.log, (std::vector<std::string>{"create", "add", "paste:a\tb\r\n", "visible"}));
}

TEST(ImportRun, ASecondClickDuringTheRunStartsNoSecondRun) {
    Harness h;
    h.addWorkbook("/a.xlsx", "a\r\n");
    h.addWorkbook("/b.xlsx", "b\r\n");
    h.events.onEvents = [&] { h.run.PushButton2_Click(); };
    h.run.PushButton2_Click();
    EXPECT_EQ(h.word.log,
              (std::vector<std::string>{"create", "add", "paste:a\r\n", "paste:b\r\n", "visible"}));
    EXPECT_FALSE(h.run.running());
    h.run.PushButton2_Click(); // after the run, a click starts a new one
    EXPECT_EQ(std::count(h.word.log.begin(), h.word.log.end(), "create"), 2);
}
