#include "document/docx_writer.h"
#include "document/html_writer.h"
#include "platform/engine/excel_engine.h"
#include "platform/engine/word_engine.h"
#include "platform/fake/fakes.h"
#include "sample_ranges.h"
#include "sheet/range_codec.h"

#include <gtest/gtest.h>

namespace tablora::platform::engine {
namespace {

using doc::test::smallRange;

class RecordingPresenter : public DocumentPresenter {
public:
    std::vector<std::shared_ptr<doc::Document>> shown;
    void present(std::shared_ptr<doc::Document> d) override { shown.push_back(std::move(d)); }
};

class FakeHtmlReader : public HtmlReader {
public:
    std::vector<std::string> read_;
    std::vector<doc::Block> answer;
    std::vector<doc::Block> read(const std::string& html) override {
        read_.push_back(html);
        return answer;
    }
};

// A clipboard content that comes from this process's spreadsheet engine: the range itself, its
// codec bytes, HTML and text.
class RangeContent : public ClipboardContent {
public:
    std::shared_ptr<const sheet::CopiedRange> r;
    bool inProcess = true;
    std::vector<std::string> formats() const override { return {mime::kRange, mime::kHtml, mime::kText}; }
    std::string data(const std::string& f) const override {
        if (f == mime::kRange) return sheet::encodeRange(*r);
        if (f == mime::kHtml) return "<table><tr><td>html</td></tr></table>";
        if (f == mime::kText) return "plain\r\n";
        return {};
    }
    std::shared_ptr<const sheet::CopiedRange> range() const override { return inProcess ? r : nullptr; }
};

std::string shape(const doc::Document& d) {
    std::string s;
    for (const auto& b : d.blocks()) {
        if (!s.empty()) s += ' ';
        if (const auto* p = std::get_if<doc::Paragraph>(&b))
            s += "\"" + p->text + "\"";
        else
            s += "[T" + std::to_string(std::get<doc::Table>(b)->rows) + "]";
    }
    return s;
}

class WordEngineTest : public ::testing::Test {
protected:
    fake::FakeClipboard clipboard;
    RecordingPresenter presenter;
    FakeHtmlReader html;
    WordEngine engine{clipboard, presenter, &html};

    // Makes the instance visible and returns the document it showed.
    std::shared_ptr<doc::Document> show(WordApplication& app) {
        app.setVisible(true);
        return presenter.shown.back();
    }
};

TEST_F(WordEngineTest, AnInstanceIsNamedAndNumbersItsDocuments) {
    auto app = engine.createObject();
    EXPECT_EQ(app->name(), "Microsoft Word");
    app->documentsAdd();
    app->documentsAdd();
    auto other = engine.createObject();
    other->documentsAdd();
    app->setVisible(true);
    other->setVisible(true);
    ASSERT_EQ(presenter.shown.size(), 3u);
    EXPECT_EQ(presenter.shown[0]->name(), "Document1");
    EXPECT_EQ(presenter.shown[1]->name(), "Document2");
    EXPECT_EQ(presenter.shown[2]->name(), "Document3");
}

TEST_F(WordEngineTest, EachNewDocumentTakesThePageSetupOfItsTime) {
    auto app = engine.createObject();
    app->documentsAdd();
    doc::PageSetup chosen = doc::pageSetupFor(doc::Paper::A4, true);
    engine.setPageSetup([&chosen] { return chosen; });
    app->documentsAdd();
    chosen = doc::pageSetupFor(doc::Paper::A3);
    app->documentsAdd();
    app->setVisible(true);
    ASSERT_EQ(presenter.shown.size(), 3u);
    EXPECT_EQ(presenter.shown[0]->pageSetup(), doc::PageSetup{}) << "Letter portrait unless set";
    EXPECT_EQ(presenter.shown[1]->pageSetup(), doc::pageSetupFor(doc::Paper::A4, true));
    EXPECT_EQ(presenter.shown[2]->pageSetup(), doc::pageSetupFor(doc::Paper::A3)) << "the choice made since";
}

TEST_F(WordEngineTest, CreationCanFailAsWithoutAWordProcessor) {
    engine.failCreate = true;
    EXPECT_THROW(engine.createObject(), std::runtime_error);
    EXPECT_EQ(engine.instanceCount(), 0u);
}

TEST_F(WordEngineTest, InsertionsNeedADocument) {
    auto app = engine.createObject();
    clipboard.setText("x");
    try {
        app->selectionPaste();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "This command is not available because no document is open.");
    }
    EXPECT_THROW(app->selectionTypeText("x"), std::runtime_error);
}

TEST_F(WordEngineTest, PasteTakesTheRichestFormatOnTheClipboard) {
    auto app = engine.createObject();
    app->documentsAdd();
    // The range itself, when it comes from this process: held by reference.
    auto content = std::make_shared<RangeContent>();
    content->r = smallRange();
    clipboard.setContent(content);
    app->selectionPaste();
    // The engine's range bytes, when the range is not at hand.
    auto bytesOnly = std::make_shared<RangeContent>();
    bytesOnly->r = doc::test::gridRange(3, 2);
    bytesOnly->inProcess = false;
    clipboard.setContent(bytesOnly);
    app->selectionPaste();
    // HTML from another program, through the HTML reader.
    auto htmlContent = std::make_shared<StaticClipboardContent>();
    htmlContent->add(mime::kText, "ignored");
    htmlContent->add(mime::kHtml, "<p>from html</p>");
    clipboard.setContent(htmlContent);
    html.answer = {doc::Paragraph{"from html"}};
    app->selectionPaste();
    // Plain text only: typed.
    clipboard.setText("a\tb\r\nc");
    app->selectionPaste();
    auto d = show(*app);
    EXPECT_EQ(shape(*d), "[T2] [T3] \"from html\" \"a\tb\" \"c\"");
    EXPECT_EQ(std::get<doc::Table>(d->blocks()[0]).get(), content->r.get());
    ASSERT_EQ(html.read_.size(), 1u);
    EXPECT_EQ(html.read_[0], "<p>from html</p>");
}

TEST_F(WordEngineTest, PasteOfAnEmptyOrUnreadableClipboardFails) {
    auto app = engine.createObject();
    app->documentsAdd();
    clipboard.setContent(std::make_shared<StaticClipboardContent>());
    EXPECT_THROW(app->selectionPaste(), std::runtime_error);
    clipboard.failReads = true;
    EXPECT_THROW(app->selectionPaste(), std::runtime_error);
    auto broken = std::make_shared<StaticClipboardContent>();
    broken->add(mime::kRange, "not a range");
    clipboard.failReads = false;
    clipboard.setContent(broken);
    EXPECT_THROW(app->selectionPaste(), std::exception);
    EXPECT_EQ(shape(*show(*app)), "\"\"");
}

TEST_F(WordEngineTest, WithoutAnHtmlReaderHtmlIsPastedAsItsText) {
    WordEngine plain(clipboard, presenter);
    auto app = plain.createObject();
    app->documentsAdd();
    auto c = std::make_shared<StaticClipboardContent>();
    c->add(mime::kHtml, "<b>x</b>");
    c->add(mime::kText, "x");
    clipboard.setContent(c);
    app->selectionPaste();
    app->setVisible(true);
    EXPECT_EQ(shape(*presenter.shown.back()), "\"x\"");
}

TEST_F(WordEngineTest, TheImportSequenceBuildsOneDocument) {
    auto app = engine.createObject();
    app->documentsAdd();
    auto content = std::make_shared<RangeContent>();
    content->r = smallRange();
    clipboard.setContent(content);
    app->selectionPaste();
    app->selectionPaste();
    app->selectionTypeText("Name,Qty\r\nPen,4\r\n");
    EXPECT_TRUE(presenter.shown.empty()); // hidden until made visible
    auto d = show(*app);
    EXPECT_EQ(shape(*d), "[T2] [T2] \"Name,Qty\" \"Pen,4\" \"\"");
    app->setVisible(true);
    EXPECT_EQ(presenter.shown.size(), 1u); // shown once
    app->documentsAdd();                   // a visible instance shows new documents at once
    EXPECT_EQ(presenter.shown.size(), 2u);
}

TEST_F(WordEngineTest, AttachingFindsTheActiveInstanceAndFailsWhenNoneRuns) {
    EXPECT_THROW(engine.getObject(), std::runtime_error);
    auto first = engine.createObject();
    auto second = engine.createObject();
    EXPECT_EQ(engine.getObject(), second);
    first->setVisible(true); // shown most recently: active
    EXPECT_EQ(engine.getObject(), first);
    second->quit();
    EXPECT_THROW(second->name(), std::runtime_error);
    EXPECT_THROW(second->documentsAdd(), std::runtime_error);
    EXPECT_EQ(engine.getObject(), first);
    first->quit();
    EXPECT_THROW(engine.getObject(), std::runtime_error);
}

TEST_F(WordEngineTest, AHiddenInstanceNobodyHoldsEnds) {
    engine.createObject()->documentsAdd(); // created and dropped, as the start-up check would
    EXPECT_EQ(engine.instanceCount(), 0u);
    EXPECT_THROW(engine.getObject(), std::runtime_error);
}

TEST_F(WordEngineTest, AVisibleInstanceLivesUntilTheUserClosesItsDocuments) {
    std::shared_ptr<doc::Document> d1, d2;
    {
        auto app = engine.createObject();
        app->documentsAdd();
        app->documentsAdd();
        app->setVisible(true);
        d1 = presenter.shown[0];
        d2 = presenter.shown[1];
    } // the program drops its reference; the user has the windows
    EXPECT_EQ(engine.getObject()->name(), "Microsoft Word");
    engine.documentClosed(d1);
    EXPECT_EQ(engine.instanceCount(), 1u);
    auto attached = engine.getObject();
    engine.documentClosed(d2);
    EXPECT_EQ(engine.instanceCount(), 0u);
    EXPECT_THROW(engine.getObject(), std::runtime_error);
    EXPECT_THROW(attached->name(), std::runtime_error); // ended while held
    engine.documentClosed(d2);                          // closing twice is harmless
}

TEST_F(WordEngineTest, QuitEndsWithoutShowingAnything) {
    auto app = engine.createObject();
    app->documentsAdd();
    app->quit();
    app->quit();
    EXPECT_TRUE(presenter.shown.empty());
    EXPECT_EQ(engine.instanceCount(), 0u);
}

} // namespace
// A range of `rows` x `cols` with one cell in each corner.
std::shared_ptr<sheet::CopiedRange> corners(std::uint32_t rows, std::uint32_t cols) {
    auto r = std::make_shared<sheet::CopiedRange>();
    r->rows = rows;
    r->cols = cols;
    r->addCell(0, 0, "a", 0, sheet::CellKind::Text);
    r->addCell(rows - 1, cols - 1, "z", 0, sheet::CellKind::Text);
    return r;
}

TEST_F(WordEngineTest, APasteThatTheOutputFormatCannotHoldIsRefusedAndChangesNothing) {
    struct ScopedLimits {
        doc::DocxLimits saved = doc::docxLimits();
        ~ScopedLimits() { doc::docxLimits() = saved; }
    } restore;
    doc::docxLimits().maxDocumentXmlBytes = 20 * 63 * doc::kDocxMinBytesPerCell; // scaled down from 4 GiB
    auto wide = corners(2, 64);
    auto narrowed = corners(2, 66); // 66 columns, 3 of them hidden: 63 shown
    narrowed->hiddenCols = {false, true, true, true};
    struct Case {
        const char* scenario;
        std::vector<std::shared_ptr<sheet::CopiedRange>> ranges;
        std::string shape;   // the document afterwards
        std::string refusal; // what the last paste said ("" when it went in)
    };
    const std::vector<Case> cases{
        {"63 columns shown", {narrowed}, "[T2] \"\"", ""},
        {"64 columns (bands of 63 in the .docx)", {wide}, "[T2] \"\"", ""},
        {"up to the size limit", {corners(10, 63), corners(10, 63)}, "[T10] [T10] \"\"", ""},
        {"past the size limit",
         {corners(10, 63), corners(10, 63), corners(1, 1)},
         "[T10] [T10] \"\"",
         "with it the document would pass the 100800 bytes that a .docx can hold"},
    };
    for (const auto& c : cases) {
        auto app = engine.createObject();
        app->documentsAdd();
        std::string refusal;
        for (const auto& r : c.ranges) {
            auto content = std::make_shared<RangeContent>();
            content->r = r;
            clipboard.setContent(content);
            try {
                app->selectionPaste();
            } catch (const std::runtime_error& e) {
                refusal = e.what();
            }
        }
        EXPECT_EQ(shape(*show(*app)), c.shape) << c.scenario;
        if (c.refusal.empty())
            EXPECT_EQ(refusal, "") << c.scenario;
        else
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.scenario << ": " << refusal;
    }
    // A document saved as HTML, text or a PDF is not bound by a .docx's size: its writer has its own.
    for (auto format : {std::optional(doc::SaveFormat::Html), std::optional(doc::SaveFormat::Text),
                        std::optional<doc::SaveFormat>()}) {
        engine.setOutputFormat(format);
        auto app = engine.createObject();
        app->documentsAdd();
        for (const auto& r : cases.back().ranges) {
            auto content = std::make_shared<RangeContent>();
            content->r = r;
            clipboard.setContent(content);
            EXPECT_NO_THROW(app->selectionPaste());
        }
        EXPECT_EQ(shape(*show(*app)), "[T10] [T10] [T1] \"\"");
    }
}

TEST(ExcelEngine, ACopyOffersItsHtmlAsTheHtmlWriterLaysItOut) {
    // Overlapping merged areas (malformed input) cost no more than any others.
    auto r = corners(3, 3);
    r->merges = {{0, 0, 1, 1}, {1, 1, 2, 2}};
    EXPECT_EQ(rangeClipboardContent(r)->data(mime::kHtml), doc::rangeHtml(*r));
}

TEST(ExcelEngine, ACopyAfterAFailedOpenSaysTheOpenFailed) {
    fake::FakeClipboard clipboard;
    ExcelEngine excel(clipboard);
    auto app = excel.createObject();
    try {
        app->copyActiveSheetUsedRange();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "There is no open workbook to copy from.");
    }
    EXPECT_THROW(app->workbooksOpen("/nonexistent/book.xlsx"), std::exception);
    try {
        app->copyActiveSheetUsedRange();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "'/nonexistent/book.xlsx' could not be copied because it could not be opened.");
    }
}

} // namespace tablora::platform::engine
