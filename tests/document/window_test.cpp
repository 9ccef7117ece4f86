#include "document/window/document_window.h"
#include "document/window/page_settings.h"
#include "document/window/page_view.h"
#include "platform/engine/word_engine.h"
#include "platform/fake/fakes.h"
#include "sample_ranges.h"
#include "test_support.h"
#include "window_qt_app.h"

#include <QAbstractButton>
#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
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
    // What the Page Setup dialog is shown, and the page layout the user picks (nothing: cancel).
    std::vector<QPageLayout> pageSetupShown;
    std::optional<QPageLayout> pageSetupPicks;
    bool askPageSetup(QWidget*, QPrinter& printer) override {
        asked.push_back("page setup");
        pageSetupShown.push_back(printer.pageLayout());
        if (!pageSetupPicks) return false;
        printer.setPageLayout(*pageSetupPicks);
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

// Page `index` as it is painted, one pixel per point.
QImage paintedPage(const PageSource& pages, std::size_t index) {
    const QSize size = pages.pageSizePt().toSize();
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    pages.paintPage(painter, index);
    painter.end();
    return image;
}

// How many pixels of `image` inside `area` have the colour, or (without one) are not white.
int pixels(const QImage& image, QRect area, std::optional<QColor> colour = std::nullopt) {
    int n = 0;
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (colour ? c == *colour : c != QColor(Qt::white)) ++n;
        }
    return n;
}

// Lets the window lay out its remaining pages in the background.
void waitForLayout(const DocumentWindow& w) {
    for (int i = 0; i < 100000 && !w.pages().finished(); ++i) QApplication::processEvents();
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
    EXPECT_EQ(w.pageStatus(), "Page 1 of 1") << "an empty document is one blank page";
    EXPECT_EQ(w.zoomStatus(), "100%");
    EXPECT_TRUE(w.unsaved());
}

TEST_F(WindowTest, ShowsTheDocumentOnPagesWithItsTablesFillsAndText) {
    DocumentWindow w(reportDocument(), dialogs, settings);
    w.resize(900, 700);
    w.show();
    waitForLayout(w);
    EXPECT_EQ(w.pageStatus(), "Page 1 of 1");
    EXPECT_EQ(w.view()->visiblePages(), (std::vector<std::size_t>{0}));
    const QImage page = paintedPage(w.pages(), 0);
    EXPECT_EQ(page.size(), QSize(612, 792)) << "a Letter page, as the .docx declares";
    EXPECT_GT(pixels(page, {72, 72, 468, 200}, QColor(0xdd, 0xeb, 0xf7)), 100) << "the title's fill";
    EXPECT_GT(pixels(page, {72, 72, 468, 200}, QColor(0xff, 0xf2, 0xcc)), 100) << "the header's fill";
    EXPECT_GT(pixels(page, {72, 72, 468, 200}), 2000) << "text and borders";
    EXPECT_EQ(pixels(page, {0, 0, 612, 60}), 0) << "nothing in the top margin";

    // The view shows that page on the screen.
    const QImage shown = w.view()->viewport()->grab().toImage();
    EXPECT_GT(pixels(shown, shown.rect(), QColor(0xdd, 0xeb, 0xf7)), 100);
}

// Each page shows on its paper only: a table wider than the page stops at the paper's edge, even
// after a line clipped to its cell (one holding a tab).
TEST_F(WindowTest, APageStopsAtItsPapersEdge) {
    auto r = std::make_shared<sheet::CopiedRange>();
    r->rows = 2;
    r->cols = 12;
    r->colWidthsPt.assign(12, 60);
    for (std::uint32_t i = 0; i < 24; ++i)
        r->addCell(i / 12, i % 12, i == 0 ? "a\tb" : "WWWWW", 0, sheet::CellKind::Text);
    auto d = std::make_shared<Document>("Document1");
    d->pasteRange(r);
    DocumentWindow w(d, dialogs, settings);
    w.show();
    w.view()->setZoom(0.5);
    QApplication::processEvents();
    const QImage image = w.view()->viewport()->grab().toImage();
    const QRect page = w.view()->pageRect(0);
    ASSERT_LT(page.right() + 20, image.width());
    EXPECT_GT(pixels(image, page.adjusted(5, 5, -5, -5)), 0) << "the table on the page";
    const QRect beyond(page.right() + 8, page.top(), image.width() - page.right() - 8, page.height());
    EXPECT_EQ(pixels(image, beyond, QColor(0xE3, 0xE3, 0xE3)), beyond.width() * beyond.height())
        << "grey beside the page";
}

TEST_F(WindowTest, EveryRowOfAHugeTableIsOnAPage) {
    auto d = std::make_shared<Document>("Document2");
    d->pasteRange(doc::test::gridRange(6000, 3));
    auto w = std::make_unique<DocumentWindow>(d, dialogs, settings);
    EXPECT_FALSE(w->pages().finished()) << "the window opens before every page is laid out";
    EXPECT_EQ(w->pageStatus(), QStringLiteral("Page 1 of %1").arg(w->pages().pageCount()));
    w->show();
    waitForLayout(*w);
    const std::size_t pages = w->pages().pageCount();
    EXPECT_GT(pages, 60u);
    EXPECT_EQ(w->pageStatus(), QStringLiteral("Page 1 of %1").arg(pages)) << "the count grew";

    w->findChild<QAction*>("lastPage")->trigger();
    EXPECT_EQ(w->pageStatus(), QStringLiteral("Page %1 of %1").arg(pages));
    EXPECT_GT(pixels(paintedPage(w->pages(), pages - 1), {72, 72, 468, 60}), 100) << "the last rows";
    w->findChild<QAction*>("firstPage")->trigger();
    EXPECT_EQ(w->pageStatus(), QStringLiteral("Page 1 of %1").arg(pages));

    // Last Page right away lays out the rest first.
    auto fresh = std::make_unique<DocumentWindow>(d, dialogs, settings);
    fresh->findChild<QAction*>("lastPage")->trigger();
    EXPECT_TRUE(fresh->pages().finished());
    EXPECT_EQ(fresh->pageStatus(), QStringLiteral("Page %1 of %1").arg(pages));
    dialogs.answers = {DocumentWindowDialogs::UnsavedAnswer::Discard,
                       DocumentWindowDialogs::UnsavedAnswer::Discard};
}

TEST_F(WindowTest, ZoomCommandsAndTheirKeys) {
    DocumentWindow w(reportDocument(), dialogs, settings);
    w.show();
    struct Step {
        const char* action;
        const char* keys;
        const char* zoom;
    };
    const Step steps[] = {{"zoomIn", "Ctrl++", "125%"},
                          {"zoomIn", "Ctrl++", "150%"},
                          {"zoomOut", "Ctrl+-", "125%"},
                          {"actualSize", "Ctrl+0", "100%"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.action);
        QAction* a = w.findChild<QAction*>(QString::fromLatin1(s.action));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(s.keys)));
        a->trigger();
        EXPECT_EQ(w.zoomStatus(), s.zoom);
    }
    EXPECT_TRUE(w.findChild<QAction*>("zoomIn")->shortcuts().contains(QKeySequence("Ctrl+=")));
    w.findChild<QAction*>("fitWidth")->trigger();
    EXPECT_TRUE(w.view()->fitsWidth());
}

TEST_F(WindowTest, AWideTableStaysInsideTheMarginsInColumnBandsOrFittedOnOnePage) {
    auto d = std::make_shared<Document>("Document1");
    auto wide = doc::test::gridRange(4, 10); // 10 columns of 64 points: wider than the text area
    wide->colWidthsPt.assign(10, 64.0);
    d->pasteRange(wide);
    DocumentWindow w(d, dialogs, settings);
    QAction* fit = w.findChild<QAction*>("fitWideTables");
    ASSERT_NE(fit, nullptr);
    EXPECT_TRUE(fit->isCheckable());
    EXPECT_FALSE(fit->isChecked()) << "widths as in the sheet by default";
    const QRect pastTheMargin(612 - 72 + 2, 60, 70, 100);
    for (const bool fitted : {false, true, false}) {
        if (fitted != d->fitWideTables()) fit->trigger();
        EXPECT_EQ(d->fitWideTables(), fitted);
        waitForLayout(w);
        EXPECT_EQ(w.pages().pageCount(), fitted ? 1u : 2u) << "six columns, then four; or all ten, scaled";
        EXPECT_EQ(pixels(paintedPage(w.pages(), 0), pastTheMargin), 0) << fitted;
        EXPECT_GT(pixels(paintedPage(w.pages(), 0), QRect(72, 72, 468, 60)), 50) << fitted;
    }
}

TEST_F(WindowTest, ChangesToTheDocumentShowOnRefresh) {
    auto d = reportDocument();
    DocumentWindow w(d, dialogs, settings);
    EXPECT_EQ(w.pages().pageCount(), 1u);
    d->pasteRange(doc::test::gridRange(400, 3));
    EXPECT_EQ(w.pages().pageCount(), 1u) << "the pages shown stay as laid out";
    w.refresh();
    waitForLayout(w);
    EXPECT_GT(w.pages().pageCount(), 5u);
    EXPECT_EQ(w.pageStatus(), QStringLiteral("Page 1 of %1").arg(w.pages().pageCount()));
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

TEST_F(WindowTest, SaveDialogNamesKeepTheirFormatOthersTakeTheChosenTypes) {
    struct Case {
        const char* typed;
        const char* type;
        const char* saved;
    };
    for (const Case& c : {Case{"/d/x.pdf", ".docx", "/d/x.pdf"}, Case{"/d/x.PDF", ".html", "/d/x.PDF"},
                          Case{"/d/x.Htm", ".pdf", "/d/x.Htm"}, Case{"/d/x.TXT", ".docx", "/d/x.TXT"},
                          Case{"/d/x", ".pdf", "/d/x.pdf"}, Case{"/d/x", ".txt", "/d/x.txt"},
                          Case{"/d/q1.v2", ".docx", "/d/q1.v2.docx"}})
        EXPECT_EQ(withSaveExtension(c.typed, c.type), c.saved) << c.typed << " as " << c.type;
}

// A PDF is an export: Save As to a .pdf name writes the pages as Export as PDF does, and the
// document keeps its changes to save.
TEST_F(WindowTest, SaveAsAPdfExportsItAndTheDocumentStaysUnsaved) {
    DocumentWindow w(reportDocument(), dialogs, settings);
    const QString pdf = dir.filePath("pages.Pdf");
    dialogs.savePaths = {pdf.toStdString()};
    EXPECT_FALSE(w.saveAs());
    EXPECT_TRUE(fileBytes(pdf).startsWith("%PDF"));
    EXPECT_EQ(w.statusBar()->currentMessage(), "Exported as PDF to " + pdf);
    EXPECT_TRUE(w.unsaved());
    EXPECT_EQ(w.windowTitle(), "Document1 - Tablora");
    EXPECT_EQ(settings.values[DocumentWindow::kFolderKey], dir.path().toStdString());
    EXPECT_TRUE(dialogs.errors.empty());

    // Closing still asks, and a Save that goes to a PDF again keeps the window open.
    dialogs.answers = {DocumentWindowDialogs::UnsavedAnswer::Save};
    dialogs.savePaths = {pdf.toStdString()};
    w.show();
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
}

// What pdfinfo reads in a PDF's information: "Title:           Quarterly" and so on.
std::string pdfInfo(const QString& pdf, const char* key) {
    const std::string info = "\n" + doc::test::run("pdfinfo " + doc::test::quote(pdf.toStdString())).output;
    const std::size_t at = info.find(std::string("\n") + key + ":");
    if (at == std::string::npos) return {};
    const std::size_t from = info.find_first_not_of(' ', at + std::strlen(key) + 2);
    return info.substr(from, info.find('\n', from) - from);
}

TEST_F(WindowTest, ThePdfIsTitledWithTheSavedNameAndMadeByTablora) {
    DocumentWindow w(reportDocument(), dialogs, settings);
    const QString pdf = dir.filePath("out.pdf");
    ASSERT_TRUE(w.exportPdf(pdf.toStdString()));
    EXPECT_EQ(pdfInfo(pdf, "Title"), "Document1");
    EXPECT_EQ(pdfInfo(pdf, "Producer"), "Tablora");
    EXPECT_EQ(pdfInfo(pdf, "Creator"), "Tablora");
    ASSERT_TRUE(w.saveTo(dir.filePath("Quarterly sales.v2.docx").toStdString()));
    ASSERT_TRUE(w.exportPdf(pdf.toStdString()));
    EXPECT_EQ(pdfInfo(pdf, "Title"), "Quarterly sales.v2");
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

// The pages of a PDF file.
int pdfPages(const QByteArray& pdf) {
    return static_cast<int>(QString::fromLatin1(pdf).count(QRegularExpression("/Type\\s*/Page[^s]")));
}

TEST_F(WindowTest, PrintSendsThePagesToThePrinterTheUserPicks) {
    auto d = reportDocument();
    d->pasteRange(doc::test::gridRange(300, 3));
    DocumentWindow w(d, dialogs, settings);
    w.findChild<QAction*>("print")->trigger();
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"print"}));
    EXPECT_TRUE(dialogs.errors.empty()) << "a cancelled print dialog prints nothing";

    const QString path = dir.filePath("printed.pdf");
    dialogs.printTo = path;
    w.findChild<QAction*>("print")->trigger();
    EXPECT_TRUE(fileBytes(path).startsWith("%PDF"));
    EXPECT_TRUE(w.pages().finished());
    EXPECT_GT(w.pages().pageCount(), 3u);
    EXPECT_EQ(pdfPages(fileBytes(path)), static_cast<int>(w.pages().pageCount())) << "every page";
    EXPECT_TRUE(dialogs.errors.empty());

    const QString exported = dir.filePath("exported.pdf");
    ASSERT_TRUE(w.exportPdf(exported.toStdString()));
    EXPECT_EQ(pdfPages(fileBytes(exported)), static_cast<int>(w.pages().pageCount())) << "the same pages";
}

TEST_F(WindowTest, PageSetupLaysThePagesOutAgainAndIsKeptForTheNextDocument) {
    DocumentWindow w(reportDocument(), dialogs, settings);
    QAction* action = w.findChild<QAction*>("pageSetup");
    ASSERT_TRUE(action);
    EXPECT_EQ(action->text(), "Page Set&up...");
    action->trigger(); // cancelled
    ASSERT_EQ(dialogs.pageSetupShown.size(), 1u);
    const QPageLayout shown = dialogs.pageSetupShown.front();
    EXPECT_EQ(shown.pageSize().id(), QPageSize::Letter) << "the dialog starts on the document's page";
    EXPECT_EQ(shown.orientation(), QPageLayout::Portrait);
    EXPECT_EQ(shown.margins(QPageLayout::Point), QMarginsF(72, 72, 72, 72));
    EXPECT_EQ(w.pages().pageSizePt(), QSizeF(612, 792)) << "a cancelled dialog changes nothing";
    EXPECT_FALSE(settings.get(kPageSetupKey));

    dialogs.pageSetupPicks = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                         QMarginsF(18, 36, 18, 36), QPageLayout::Point);
    action->trigger();
    EXPECT_EQ(w.pages().pageSizePt(), QSizeF(842, 595));
    const QImage page = paintedPage(w.pages(), 0);
    EXPECT_EQ(page.size(), QSize(842, 595));
    EXPECT_GT(pixels(page, {18, 36, 400, 40}), 100) << "the text starts at the new margins";
    EXPECT_EQ(pixels(page, {0, 0, 842, 30}), 0) << "nothing in the top margin";
    EXPECT_EQ(settings.get(kPageSetupKey), "842 595 36 18 36 18");
    EXPECT_TRUE(dialogs.errors.empty());

    // The dialog opens on the page chosen, and printing uses it.
    dialogs.pageSetupPicks.reset();
    action->trigger();
    EXPECT_EQ(dialogs.pageSetupShown.back().pageSize().id(), QPageSize::A4);
    EXPECT_EQ(dialogs.pageSetupShown.back().orientation(), QPageLayout::Landscape);
    const QString printed = dir.filePath("printed.pdf");
    dialogs.printTo = printed;
    w.print();
    const auto info = doc::test::run("pdfinfo " + doc::test::quote(printed.toStdString()));
    EXPECT_NE(info.output.find("842 x 595 pts"), std::string::npos) << info.output;

    // The next import's document is laid out on it, as the program's word engine is told.
    platform::fake::FakeClipboard clipboard;
    DocumentWindows windows(&dialogs, &settings);
    platform::engine::WordEngine engine(clipboard, windows);
    engine.setPageSetup([this] { return savedPageSetup(settings); });
    auto word = engine.createObject();
    word->documentsAdd();
    word->setVisible(true);
    ASSERT_EQ(windows.windows().size(), 1u);
    EXPECT_EQ(windows.windows().front()->pages().pageSizePt(), QSizeF(842, 595));
    word->quit();

    // Nothing readable kept: the locale's paper.
    settings.set(kPageSetupKey, "842 595 400 18 400 18");
    EXPECT_EQ(savedPageSetup(settings), pageSetupFor(localePaper()));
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

TEST_F(WindowTest, OpenInDefaultApplicationHandsOverACopyInTheCacheThatIsClearedLater) {
    const QString copies = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/opened";
    const QString stale = copies + "/old";
    ASSERT_TRUE(QDir().mkpath(stale));
    QFile old(stale + "/Document1.docx");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    std::filesystem::last_write_time(stale.toStdString(),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));

    DocumentWindow w(reportDocument(), dialogs, settings);
    w.openInDefaultApplication();
    ASSERT_EQ(dialogs.opened.size(), 1u);
    const QString path = QString::fromStdString(dialogs.opened.front());
    EXPECT_TRUE(path.startsWith(copies + "/")) << "not left in the shared temporary folder";
    EXPECT_TRUE(path.endsWith("/Document1.docx"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(2) == "PK");
    f.close();
    EXPECT_FALSE(QFileInfo::exists(stale)) << "a copy from two days ago is cleared away";
    QDir(QFileInfo(path).path()).removeRecursively();
    EXPECT_TRUE(w.unsaved()) << "a copy handed over is no save of the user's";
}

// With TABLORA_SCREENSHOT_DIR=FOLDER set, a document of two pasted tables is saved as it shows.
TEST_F(WindowTest, Screenshot) {
    auto d = std::make_shared<Document>("Document1");
    d->pasteRange(doc::test::formattedReport());
    d->typeText("North\t1234.5\tTRUE\r\n");
    d->pasteRange(doc::test::gridRange(6, 4));
    d->typeText("Typed as text, columns separated by a comma:\r\nRegion,Amount\r\nNorth,1234.5\r\n");
    d->typeText("東京都 大阪市 · مرحبا · שלום · Привет · Καλημέρα · สวัสดี · नमस्ते");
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
    // What the import run noted shows in the status bar of the document presented next.
    windows.addNotice("2 formulas on 'Sheet1' could not be calculated: WEBSERVICE");
    windows.addNotice("'b.csv': text longer than 32,767 characters was cut");
    auto word = engine.createObject();
    word->documentsAdd();
    word->selectionTypeText("Hello");
    word->setVisible(true);
    word.reset();
    ASSERT_EQ(windows.windows().size(), 1u);
    DocumentWindow* w = windows.windows().front();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Document1 - Tablora");
    EXPECT_EQ(w->pageStatus(), "Page 1 of 1");
    EXPECT_EQ(w->noticeStatus(), "2 formulas on 'Sheet1' could not be calculated: WEBSERVICE (and 1 more)");
    EXPECT_GT(pixels(paintedPage(w->pages(), 0), {72, 72, 100, 30}), 20) << "the typed text";
    EXPECT_EQ(engine.instanceCount(), 1u);

    dialogs.answers = {DocumentWindowDialogs::UnsavedAnswer::Discard};
    EXPECT_TRUE(w->close());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(windows.windows().empty());
    EXPECT_EQ(engine.instanceCount(), 0u);
}

TEST_F(WindowTest, TheUnsavedQuestionAnswersWithAltSAndAltD) {
    QStringList shortcuts;
    const std::function<void()> answer = [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) {
            QTimer::singleShot(10, answer);
            return;
        }
        QAbstractButton* discard = nullptr;
        for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) {
            shortcuts << b->shortcut().toString();
            if (b->shortcut() == QKeySequence(QStringLiteral("Alt+D"))) discard = b;
        }
        if (discard)
            discard->click();
        else
            box->close();
    };
    QTimer::singleShot(0, answer);
    QtDocumentWindowDialogs real;
    EXPECT_EQ(real.askUnsaved(nullptr, "Document1"), DocumentWindowDialogs::UnsavedAnswer::Discard);
    EXPECT_TRUE(shortcuts.contains(QStringLiteral("Alt+S"))) << shortcuts.join(u' ').toStdString();
}

TEST_F(WindowTest, ADocumentOpensCentredOnTheMainWindow) {
    QWidget main;
    main.setGeometry(340, 300, 600, 400);
    main.show();
    DocumentWindows windows(&dialogs, &settings);
    windows.setMainWindow(&main);
    windows.present(std::make_shared<Document>("Document1"));
    ASSERT_EQ(windows.windows().size(), 1u);
    DocumentWindow* w = windows.windows().front();
    const QPoint offset = w->frameGeometry().center() - main.frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 2) << "centred, not somewhere under the main window";
    dialogs.answers = {DocumentWindowDialogs::UnsavedAnswer::Discard};
    w->close();
}

} // namespace
} // namespace tablora::doc::window
