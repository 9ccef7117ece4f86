#include "document/window/document_window.h"
#include "platform/engine/word_engine.h"
#include "platform/fake/fakes.h"
#include "sample_ranges.h"
#include "window_qt_app.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>
#include <cstdlib>
#include <deque>
#include <gtest/gtest.h>

namespace tablora::doc::window {
namespace {

using test::qtApp;

class FakeDialogs : public DocumentWindowDialogs {
public:
    std::deque<std::optional<std::string>> savePaths;
    std::deque<UnsavedAnswer> answers;
    std::vector<std::string> asked; // "save <suggested>", "unsaved <name>", "pdf <suggested>"
    std::vector<std::string> errors;
    std::vector<std::string> opened;
    bool openWorks = true;
    // Where the print dialog sends the pages: a PDF file, or nothing to cancel.
    std::optional<QString> printTo;

    std::optional<std::string> askSavePath(QWidget*, const std::string& suggested) override {
        asked.push_back("save " + suggested);
        if (savePaths.empty()) return std::nullopt;
        auto p = savePaths.front();
        savePaths.pop_front();
        return p;
    }
    std::optional<std::string> askPdfPath(QWidget*, const std::string& suggested) override {
        asked.push_back("pdf " + suggested);
        return std::nullopt;
    }
    UnsavedAnswer askUnsaved(QWidget*, const std::string& name) override {
        asked.push_back("unsaved " + name);
        auto a = answers.empty() ? UnsavedAnswer::Cancel : answers.front();
        if (!answers.empty()) answers.pop_front();
        return a;
    }
    bool askPrint(QWidget*, QPrinter& printer) override {
        asked.push_back("print");
        if (!printTo) return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(*printTo);
        return true;
    }
    void showError(QWidget*, const std::string& text) override { errors.push_back(text); }
    bool openExternally(const std::string& path) override {
        opened.push_back(path);
        return openWorks;
    }
};

std::shared_ptr<Document> reportDocument() {
    auto d = std::make_shared<Document>("Document1");
    d->typeText("Before the table\r\n");
    d->pasteRange(doc::test::formattedReport());
    d->typeText("After\vthe table");
    return d;
}

QTextTable* firstTable(QTextDocument& doc) {
    for (QTextFrame* f : doc.rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(f)) return t;
    return nullptr;
}

QString cellText(QTextTable* t, int r, int c) {
    const QTextTableCell cell = t->cellAt(r, c);
    QTextCursor cur = cell.firstCursorPosition();
    cur.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cur.selectedText();
}

QTextCharFormat textFormat(QTextTable* t, int r, int c) {
    QTextCursor cur = t->cellAt(r, c).firstCursorPosition();
    cur.movePosition(QTextCursor::NextCharacter);
    return cur.charFormat();
}

QString colorName(const QBrush& b) {
    return b.color().name();
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { qtApp(); }
    void TearDown() override { QApplication::processEvents(); }
    FakeDialogs dialogs;
    platform::fake::FakeSettings settings;
    QTemporaryDir dir;
};

TEST_F(WindowTest, TitledLikeAnUnsavedDocument) {
    DocumentWindow w(std::make_shared<Document>("Document1"), dialogs, settings);
    EXPECT_EQ(w.windowTitle(), "Document1 - Tablora");
    EXPECT_EQ(w.parent(), nullptr) << "a top-level window of its own";
    EXPECT_TRUE(w.view()->isReadOnly());
    EXPECT_TRUE(w.unsaved());
}

TEST_F(WindowTest, TableKeepsMergesFillsFontsBordersAndWidths) {
    DocumentWindow w(reportDocument(), dialogs, settings);
    QTextDocument& doc = *w.textDocument();
    EXPECT_EQ(doc.begin().text(), "Before the table");
    EXPECT_EQ(doc.lastBlock().text(), QString("After") + QChar(QChar::LineSeparator) + "the table");

    QTextTable* t = firstTable(doc);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rows(), 5) << "the hidden row is not shown";
    EXPECT_EQ(t->columns(), 4) << "the hidden column is not shown";

    // Title merged across the four columns: Arial 14 bold, dark blue on light blue, centred.
    EXPECT_EQ(t->cellAt(0, 0).columnSpan(), 4);
    EXPECT_EQ(cellText(t, 0, 0), "Quarterly <report> & more");
    EXPECT_EQ(colorName(t->cellAt(0, 0).format().background()), "#ddebf7");
    const QTextCharFormat title = textFormat(t, 0, 0);
    EXPECT_EQ(title.fontFamilies().toStringList().value(0), "Arial");
    EXPECT_DOUBLE_EQ(title.fontPointSize(), 14);
    EXPECT_EQ(title.fontWeight(), QFont::Bold);
    EXPECT_EQ(colorName(title.foreground()), "#1f3864");
    EXPECT_EQ(t->cellAt(0, 0).firstCursorPosition().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);

    // Header: fill, italic underlined text, a border per side in its own colour and style.
    const QTextTableCellFormat head = t->cellAt(1, 0).format().toTableCellFormat();
    EXPECT_EQ(colorName(head.background()), "#fff2cc");
    EXPECT_EQ(colorName(head.topBorderBrush()), "#ff0000");
    EXPECT_EQ(head.topBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
    EXPECT_EQ(head.bottomBorderStyle(), QTextFrameFormat::BorderStyle_Double);
    EXPECT_EQ(colorName(head.leftBorderBrush()), "#00b050");
    EXPECT_GT(head.leftBorder(), head.topBorder()) << "medium is wider than thin";
    EXPECT_EQ(head.rightBorderStyle(), QTextFrameFormat::BorderStyle_Dashed);
    EXPECT_TRUE(textFormat(t, 1, 0).fontItalic());
    EXPECT_TRUE(textFormat(t, 1, 0).fontUnderline());

    // "North" merged down two rows; numbers right-aligned; a number-format colour wins.
    EXPECT_EQ(t->cellAt(2, 0).rowSpan(), 2);
    EXPECT_EQ(cellText(t, 2, 0), "North");
    EXPECT_EQ(cellText(t, 2, 1), "1234.5");
    EXPECT_EQ(t->cellAt(2, 1).firstCursorPosition().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_EQ(colorName(textFormat(t, 3, 1).foreground()), "#ff0000");
    EXPECT_TRUE(textFormat(t, 3, 1).fontStrikeOut());
    EXPECT_EQ(cellText(t, 3, 3), QString("line1") + QChar(QChar::LineSeparator) + "line2");
    EXPECT_EQ(cellText(t, 4, 0), "tab\there");
    EXPECT_EQ(cellText(t, 4, 3), "badchar") << "a control character has no picture";

    // Column widths in pixels: 60, 72.5, 40 and 110 points.
    const QList<QTextLength> widths = t->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 4);
    EXPECT_EQ(widths[0].type(), QTextLength::FixedLength);
    EXPECT_DOUBLE_EQ(widths[0].rawValue(), 80.0);
    EXPECT_DOUBLE_EQ(widths[3].rawValue(), 110.0 * 96 / 72);
    EXPECT_EQ(w.renderStats().omittedRows, 0u);
}

TEST_F(WindowTest, HugeTableShowsItsFirstRowsAndANote) {
    auto d = std::make_shared<Document>("Document2");
    auto big = doc::test::gridRange(12, 3);
    big->merges = {{3, 0, 8, 0}}; // reaches past the rows shown
    d->pasteRange(big);
    DocumentWindow w(d, dialogs, settings, RenderLimits{5, 256, 1000000});
    QTextTable* t = firstTable(*w.textDocument());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rows(), 6);
    EXPECT_EQ(cellText(t, 4, 2), "r4c2");
    EXPECT_EQ(t->cellAt(3, 0).rowSpan(), 2) << "a merge is cut at the last row shown";
    EXPECT_EQ(t->cellAt(5, 0).columnSpan(), 3);
    EXPECT_EQ(cellText(t, 5, 0).toStdString(), omittedRowsNote(7));
    EXPECT_EQ(omittedRowsNote(7), "\xE2\x80\xA6 7 more rows (saved in full)");
    EXPECT_EQ(w.renderStats().omittedRows, 7u);

    // The saved file still holds every row.
    const std::string path = dir.filePath("big.txt").toStdString();
    ASSERT_TRUE(w.saveTo(path));
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("r11c2"));
}

TEST_F(WindowTest, DocumentWideCellBudgetCutsLaterTables) {
    auto d = std::make_shared<Document>("Document3");
    d->pasteRange(doc::test::gridRange(10, 4));
    d->pasteRange(doc::test::gridRange(10, 4));
    DocumentWindow w(d, dialogs, settings, RenderLimits{5000, 256, 60});
    EXPECT_EQ(w.renderStats().tables, 2u);
    EXPECT_EQ(w.renderStats().renderedRows, 10u + 5u);
    EXPECT_EQ(w.renderStats().omittedRows, 5u);
}

TEST_F(WindowTest, SaveWritesTheFormatTheNameAsksFor) {
    struct Case {
        const char* name;
        QByteArray starts;
    };
    for (const Case& c :
         {Case{"out.docx", "PK"}, Case{"out.html", "<!DOCTYPE html>"}, Case{"out.txt", "Before"}}) {
        SCOPED_TRACE(c.name);
        DocumentWindow w(reportDocument(), dialogs, settings);
        const QString path = dir.filePath(c.name);
        dialogs.savePaths = {path.toStdString()};
        EXPECT_TRUE(w.saveAs());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().startsWith(c.starts));
        EXPECT_FALSE(w.unsaved());
    }
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_TRUE(QString::fromStdString(dialogs.asked.front()).endsWith("/Document1.docx"))
        << "Save As suggests a .docx named after the document";
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(WindowTest, FileCommandsAndTheirKeys) {
    DocumentWindow w(reportDocument(), dialogs, settings);
    struct Command {
        const char* name;
        const char* text;
        const char* keys;
    };
    const Command commands[] = {{"save", "&Save", "Ctrl+S"},
                                {"saveAs", "Save &As...", "Ctrl+Shift+S"},
                                {"exportPdf", "&Export as PDF...", "Ctrl+E"},
                                {"print", "&Print...", "Ctrl+P"},
                                {"openExternally", "&Open in Default Application", "Ctrl+Shift+O"},
                                {"close", "&Close", "Ctrl+W"}};
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        auto* a = w.findChild<QAction*>(QString::fromLatin1(c.name));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), c.text);
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(c.keys)));
    }
}

TEST_F(WindowTest, SaveAsksForAFileOnceThenWritesThatFile) {
    auto d = reportDocument();
    DocumentWindow w(d, dialogs, settings);
    const QString path = dir.filePath("kept.txt");
    dialogs.savePaths = {path.toStdString()};
    w.findChild<QAction*>("save")->trigger();
    EXPECT_EQ(dialogs.asked.size(), 1u) << "the first Save asks where";
    EXPECT_EQ(w.windowTitle(), "kept.txt - Tablora") << "titled with the file's name once saved";
    EXPECT_FALSE(w.unsaved());

    d->typeText("\r\nOne more line");
    EXPECT_TRUE(w.unsaved());
    w.findChild<QAction*>("save")->trigger();
    EXPECT_EQ(dialogs.asked.size(), 1u) << "Save writes the same file without asking";
    EXPECT_TRUE(fileBytes(path).contains("One more line"));
    EXPECT_FALSE(w.unsaved());

    // Save As asks again, starting at the current file, and the title follows the new name.
    const QString other = dir.filePath("other.docx");
    dialogs.savePaths = {other.toStdString()};
    w.findChild<QAction*>("saveAs")->trigger();
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(dialogs.asked.back(), "save " + path.toStdString());
    EXPECT_EQ(w.windowTitle(), "other.docx - Tablora");
    EXPECT_EQ(w.savedPath(), other.toStdString());
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(WindowTest, SaveDialogStartsInDocumentsThenInTheFolderLastUsed) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir(dir.path()).mkpath("reports");
    const QString folder = dir.filePath("reports");
    {
        DocumentWindow w(reportDocument(), dialogs, settings);
        dialogs.savePaths = {(folder + "/q1.docx").toStdString()};
        EXPECT_TRUE(w.saveAs());
    }
    EXPECT_EQ(dialogs.asked.at(0), "save " + QDir(documents).filePath("Document1.docx").toStdString());
    EXPECT_EQ(settings.values[DocumentWindow::kFolderKey], folder.toStdString()) << "remembered";

    // Another window, another day: its dialogs start where the user saved last.
    DocumentWindow next(reportDocument(), dialogs, settings);
    next.saveAs();
    EXPECT_EQ(dialogs.asked.at(1), "save " + (folder + "/Document1.docx").toStdString());
    next.exportAsPdf();
    EXPECT_EQ(dialogs.asked.at(2), "pdf " + (folder + "/Document1.pdf").toStdString());

    // A remembered folder that is gone falls back to the documents folder.
    settings.values[DocumentWindow::kFolderKey] = dir.filePath("gone").toStdString();
    next.saveAs();
    EXPECT_EQ(dialogs.asked.at(3), "save " + QDir(documents).filePath("Document1.docx").toStdString());
}

TEST_F(WindowTest, PrintSendsThePagesToThePrinterTheUserPicks) {
    DocumentWindow w(reportDocument(), dialogs, settings);
    w.findChild<QAction*>("print")->trigger();
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"print"}));
    EXPECT_TRUE(dialogs.errors.empty()) << "a cancelled print dialog prints nothing";

    const QString path = dir.filePath("printed.pdf");
    dialogs.printTo = path;
    w.findChild<QAction*>("print")->trigger();
    EXPECT_TRUE(fileBytes(path).startsWith("%PDF"));
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(WindowTest, FailedSaveIsReportedAndTheDocumentStaysUnsaved) {
    DocumentWindow w(reportDocument(), dialogs, settings);
    EXPECT_FALSE(w.saveTo(dir.filePath("no/such/folder/x.docx").toStdString()));
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_TRUE(w.unsaved());
}

TEST_F(WindowTest, ClosingAnUnsavedDocumentAsks) {
    using A = DocumentWindowDialogs::UnsavedAnswer;
    struct Case {
        const char* name;
        std::deque<A> answers;
        std::deque<std::optional<std::string>> paths;
        bool closes;
    };
    const std::string saved = dir.filePath("kept.docx").toStdString();
    const Case cases[] = {{"cancel", {A::Cancel}, {}, false},
                          {"discard", {A::Discard}, {}, true},
                          {"save", {A::Save}, {saved}, true},
                          {"save, then cancel the file dialog", {A::Save}, {std::nullopt}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs = FakeDialogs{};
        dialogs.answers = c.answers;
        dialogs.savePaths = c.paths;
        auto* w = new DocumentWindow(reportDocument(), dialogs, settings);
        QPointer<DocumentWindow> alive(w);
        int closedCalls = 0;
        w->onClosed = [&](const std::shared_ptr<Document>& d) {
            EXPECT_EQ(d, w->document());
            ++closedCalls;
        };
        w->show();
        EXPECT_EQ(w->close(), c.closes);
        EXPECT_EQ(dialogs.asked.front(), "unsaved Document1");
        EXPECT_EQ(closedCalls, c.closes ? 1 : 0);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(alive.isNull(), c.closes) << "a closed window goes";
        if (alive) delete alive.data();
    }
    EXPECT_TRUE(QFile::exists(QString::fromStdString(saved)));
}

TEST_F(WindowTest, ASavedDocumentClosesWithoutAsking) {
    auto* w = new DocumentWindow(reportDocument(), dialogs, settings);
    ASSERT_TRUE(w->saveTo(dir.filePath("a.docx").toStdString()));
    w->show();
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(dialogs.asked.empty());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(WindowTest, ExportAsPdfWritesAPdf) {
    DocumentWindow w(reportDocument(), dialogs, settings);
    const QString path = dir.filePath("out.pdf");
    ASSERT_TRUE(w.exportPdf(path.toStdString()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));
}

TEST_F(WindowTest, OpenInDefaultApplicationHandsOverATemporaryDocx) {
    DocumentWindow w(reportDocument(), dialogs, settings);
    w.openInDefaultApplication();
    ASSERT_EQ(dialogs.opened.size(), 1u);
    const QString path = QString::fromStdString(dialogs.opened.front());
    EXPECT_TRUE(path.endsWith("/Document1.docx"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(2) == "PK");
    f.close();
    QDir(QFileInfo(path).path()).removeRecursively();
    EXPECT_TRUE(w.unsaved()) << "a temporary copy is no save of the user's";
}

// With TABLORA_SCREENSHOT_DIR=FOLDER set, a document of two pasted tables is saved as it shows.
TEST_F(WindowTest, Screenshot) {
    auto d = std::make_shared<Document>("Document1");
    d->pasteRange(doc::test::formattedReport());
    d->typeText("North\t1234.5\tTRUE\r\n");
    d->pasteRange(doc::test::gridRange(6, 4));
    d->typeText("Typed as text, columns separated by a comma:\r\nRegion,Amount\r\nNorth,1234.5");
    DocumentWindow w(d, dialogs, settings);
    w.resize(760, 560);
    w.show();
    QApplication::processEvents();
    const QImage shot = w.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(760, 560));
    if (const char* folder = std::getenv("TABLORA_SCREENSHOT_DIR")) {
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(folder) + "/document-window.png"));
    }
    dialogs.answers = {DocumentWindowDialogs::UnsavedAnswer::Discard};
}

// The word engine presents its document when made visible; closing the window ends the instance.
TEST_F(WindowTest, PresenterOpensAWindowAndReportsItsClose) {
    platform::fake::FakeClipboard clipboard;
    DocumentWindows windows(&dialogs, &settings);
    platform::engine::WordEngine engine(clipboard, windows);
    windows.setDocumentClosed([&](const std::shared_ptr<Document>& d) { engine.documentClosed(d); });

    auto word = engine.createObject();
    word->documentsAdd();
    word->selectionTypeText("Hello");
    word->setVisible(true);
    word.reset();
    ASSERT_EQ(windows.windows().size(), 1u);
    DocumentWindow* w = windows.windows().front();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Document1 - Tablora");
    EXPECT_EQ(w->textDocument()->toPlainText(), "Hello");
    EXPECT_EQ(engine.instanceCount(), 1u);

    dialogs.answers = {DocumentWindowDialogs::UnsavedAnswer::Discard};
    EXPECT_TRUE(w->close());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(windows.windows().empty());
    EXPECT_EQ(engine.instanceCount(), 0u);
}

} // namespace
} // namespace tablora::doc::window
