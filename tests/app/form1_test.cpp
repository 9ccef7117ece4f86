// The main window as laid out: geometry in pixels (twips / 15), texts, fonts, tab order, window
// style, the start-up it runs and the pointer rule on real mouse movement.
// With TABLORA_SCREENSHOT=FILE set, the window is also saved as a picture.
#include "../platform/qt_test_app.h"
#include "app/ui/form1.h"
#include "app/ui/splash_window.h"
#include "platform/fake/fake_automation.h"
#include "platform/fake/fakes.h"

#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

using namespace tablora;
using platform::Pointer;

namespace {

// Runs the event loop until the program quits; true when it had to be stopped after five seconds.
bool execWithinFiveSeconds() {
    // The five-second single-shot timer stops a loop that would otherwise hang the test, and marks
    // it as timed out so the caller can fail. A normal quit returns before the timer fires.
    bool timedOut = false;
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [&] {
        timedOut = true;
        QApplication::quit();
    });
    safety.start(5000);
    QApplication::exec();
    return timedOut;
}

// A random source that never draws the home page.
class NeverSeven : public app::RandomSource {
public:
    // Every draw returns 0.5 and any seed is ignored, so whatever start-up draws never leads to
    // the shell; CaptionsTooltipAndStartState expects no shell commands after loading.
    void seed(std::uint32_t) override {}
    double draw() override { return 0.5; }
};

class Form1Test : public ::testing::Test {
protected:
    void SetUp() override { tablora::testing::qtTestApp(); }

    // The folder defaults to the runtime directory, where files such as the cursor and the guide
    // lie beside the program. Unless `ownSteps` is set, the splash and skin steps are replaced by
    // `noStep`, and Form_Load runs before the form is returned.
    std::unique_ptr<ui::Form1> makeForm(const std::string& folder = TABLORA_RUNTIME_DIR,
                                        bool ownSteps = false) {
        auto form = std::make_unique<ui::Form1>(folder);
        form->setShell(&shell);
        form->setRandomSource(&random);
        if (!ownSteps) {
            form->setSplashStep(&noStep); // no pause, whatever lies beside the tests
            form->setSkinStep(&noStep);
        }
        form->Form_Load();
        return form;
    }

    // The form keeps pointers to these members; the fixture lives longer than any form a test body
    // makes through makeForm.
    platform::fake::FakeShell shell;
    NeverSeven random;
    app::NoStep noStep;
};

// Start-up steps that note what the window looks like when they run.
class NotingSteps : public app::SkinStep, public app::SplashStep, public app::WordCheckStep {
public:
    // Must be set before Form_Load, because every step reads the window through it.
    ui::Form1* form = nullptr;
    std::vector<std::string> log;
    void ApplySkin() override { log.push_back("skin, title '" + form->windowTitle().toStdString() + "'"); }
    void SplashShow() override {
        log.push_back("splash, title '" + form->windowTitle().toStdString() + "', visible " +
                      (form->isVisible() ? "yes" : "no"));
    }
    void CheckWordInstalled() override {
        log.push_back("word check, title '" + form->windowTitle().toStdString() + "', column '" +
                      form->ListView1->headerItem()->text(0).toStdString() + "'");
    }
};

// Expected order: the skin step, then the splash step, both while the title is still empty and the
// window hidden. The check step comes last, after the title "Tablora" and the "Excel Files" column
// exist. Text left in Text1 is cleared by loading.
TEST_F(Form1Test, LoadRunsTheStepsOtherPartsProvideInOrderWithTheWindowHidden) {
    ui::Form1 form(TABLORA_RUNTIME_DIR);
    form.setShell(&shell);
    form.setRandomSource(&random);
    NotingSteps steps;
    steps.form = &form;
    form.setSkinStep(&steps);
    form.setSplashStep(&steps);
    form.setWordCheckStep(&steps);
    form.Text1->setText(QStringLiteral("leftover"));
    form.Form_Load();
    EXPECT_EQ(steps.log, (std::vector<std::string>{"skin, title ''", "splash, title '', visible no",
                                                   "word check, title 'Tablora', column 'Excel Files'"}));
    EXPECT_TRUE(form.Text1->text().isEmpty());
}

struct Placement {
    const char* name;
    QRect pixels;
};

// Pixels are twips divided by 15; for example, ListView1 at 8, 8 with size 456 × 169 comes from
// 120, 120, 6840 × 2535 twips.
TEST_F(Form1Test, EveryControlStandsAtItsTwipPositionOverFifteen) {
    auto form = makeForm();
    const Placement table[] = {
        {"ListView1", {8, 8, 456, 169}},      {"Frame1", {8, 250, 520, 121}},
        {"Option1", {16, 20, 233, 17}},       {"Option2", {16, 43, 233, 17}},
        {"Option3", {16, 67, 249, 17}},       {"Option4", {16, 90, 205, 17}},
        {"Text1", {224, 88, 105, 22}},        {"PushButton5", {472, 8, 56, 80}},
        {"PushButton6", {472, 96, 56, 80}},   {"ProgressBar1", {8, 415, 520, 27}},
        {"PushButton1", {8, 184, 256, 27}},   {"PushButton4", {272, 184, 256, 27}},
        {"PushButton2", {8, 380, 520, 27}},   {"PushButton3", {8, 218, 256, 27}},
        {"PushButton7", {272, 218, 256, 27}},
    };
    for (const auto& p : table) {
        auto* w = form->findChild<QWidget*>(QLatin1String(p.name));
        ASSERT_NE(w, nullptr) << p.name;
        EXPECT_EQ(w->geometry(), p.pixels) << p.name;
    }
    // The options and the separator box sit in the frame.
    for (QWidget* w : {static_cast<QWidget*>(form->Option1), static_cast<QWidget*>(form->Option4),
                       static_cast<QWidget*>(form->Text1)})
        EXPECT_EQ(w->parentWidget(), form->Frame1);
}

TEST_F(Form1Test, FixedSizeWhiteWindowWithMinimiseAndCloseOnly) {
    auto form = makeForm();
    // A minimum equal to the maximum keeps the window at 536 × 450, and without the maximise hint
    // it cannot be enlarged either.
    EXPECT_EQ(form->minimumSize(), QSize(536, 450));
    EXPECT_EQ(form->maximumSize(), QSize(536, 450));
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(form->isWindow());
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(form->Frame1->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(form->Option3->palette().color(QPalette::Window), QColor(Qt::white));
}

TEST_F(Form1Test, CaptionsTooltipAndStartState) {
    auto form = makeForm();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tablora"));
    EXPECT_EQ(form->Frame1->title(), QStringLiteral("Formatting Options"));
    const std::pair<QAbstractButton*, const char*> texts[] = {
        {form->Option1, "Do not format appearance in Word"},
        {form->Option2, "Separate each column with a space"},
        {form->Option3, "Separate each column with a comma"},
        {form->Option4, "Separate each column with a x:"},
        {form->PushButton1, "Add Excel File(s)"},
        {form->PushButton2, "Start Importing To Word"},
        {form->PushButton3, "Clear List"},
        {form->PushButton4, "Add All Excel File(s) In Folder"},
        {form->PushButton5, "Move Up"},
        {form->PushButton6, "Move Down"},
        {form->PushButton7, "Load Sample/Example Files"},
    };
    for (const auto& [button, text] : texts) {
        EXPECT_EQ(button->text(), QLatin1String(text));
        // In Qt an '&' in button text marks an access key, so none may appear.
        EXPECT_FALSE(button->text().contains(QLatin1Char('&'))) << text; // no access keys
        EXPECT_TRUE(button->toolTip().isEmpty()) << text;
    }
    EXPECT_EQ(form->ListView1->toolTip(),
              QStringLiteral(
                  "Drag and drop files here. Double-click item to remove it. Move bar to right and out of "
                  "window to reveal full names."));
    EXPECT_EQ(form->ListView1->columnCount(), 1);
    EXPECT_EQ(form->ListView1->headerItem()->text(0), QStringLiteral("Excel Files"));
    EXPECT_EQ(form->ListView1->columnWidth(0), 433);
    EXPECT_EQ(form->ListView1->topLevelItemCount(), 0);
    EXPECT_TRUE(form->Option1->isChecked());
    EXPECT_FALSE(form->Option2->isChecked() || form->Option3->isChecked() || form->Option4->isChecked());
    EXPECT_TRUE(form->Text1->text().isEmpty());
    EXPECT_EQ(form->ProgressBar1->minimum(), 0);
    EXPECT_EQ(form->ProgressBar1->maximum(), 100);
    EXPECT_EQ(form->ProgressBar1->value(), 0);
    EXPECT_EQ(form->window().mousePointer(), Pointer::Default);
    // The icon must offer 32, 48, 128 and 256 pixel squares; other sizes are allowed too.
    const auto sizes = form->windowIcon().availableSizes();
    for (int s : {32, 48, 128, 256}) EXPECT_TRUE(sizes.contains(QSize(s, s))) << s;
    EXPECT_TRUE(shell.commands.empty());
}

TEST_F(Form1Test, FontsAreArialBoldWithArialMetrics) {
    auto form = makeForm();
    // Buttons use 15 px fonts, and the window, list, frame, options and text box use 12 px; all
    // must be bold.
    const std::pair<QWidget*, int> fonts[] = {
        {form.get(), 12},  {form->ListView1, 12},   {form->Frame1, 12},     {form->Option1, 12},
        {form->Text1, 12}, {form->PushButton1, 15}, {form->PushButton5, 15}};
    for (const auto& [w, px] : fonts) {
        const QFontInfo info(w->font());
        EXPECT_TRUE(info.bold()) << w->objectName().toStdString();
        EXPECT_EQ(info.pixelSize(), px) << w->objectName().toStdString();
        // Arial itself, or the metric-compatible Liberation Sans standing in for it.
        EXPECT_TRUE(info.family() == QLatin1String("Arial") ||
                    info.family() == QLatin1String("Liberation Sans"))
            << info.family().toStdString();
    }
}

// Walks the focus chain from ListView1 and collects only the expected widgets, each once. The
// 200-step guard ends a chain that loops without reaching them all, and the comparison then shows
// the order that was found.
TEST_F(Form1Test, TabOrderFollowsTheLayout) {
    auto form = makeForm();
    const QList<QWidget*> expected{
        form->ListView1,   form->Frame1,      form->Option1,     form->Option2,     form->Option3,
        form->Option4,     form->Text1,       form->PushButton5, form->PushButton6, form->ProgressBar1,
        form->PushButton1, form->PushButton4, form->PushButton2, form->PushButton3, form->PushButton7};
    QList<QWidget*> chain;
    QWidget* w = form->ListView1;
    for (int guard = 0; guard < 200 && chain.size() < expected.size(); ++guard) {
        if (expected.contains(w) && !chain.contains(w)) chain << w;
        w = w->nextInFocusChain();
    }
    EXPECT_EQ(chain, expected);
    for (QWidget* b : {static_cast<QWidget*>(form->PushButton1), static_cast<QWidget*>(form->PushButton5)})
        EXPECT_TRUE(b->focusPolicy() & Qt::TabFocus);
}

// Sends a move event to the centre of `w` directly, with no button held and a matching global
// position. It bypasses the window system, so no real pointer moves.
void moveOver(QWidget* w) {
    const QPointF local(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent move(QEvent::MouseMove, local, w->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

// Over any button the pointer is Custom, shown as a bitmap cursor; anywhere else it is Default.
// Moving from PushButton1 onto the list's viewport proves that leaving a button restores Default.
TEST_F(Form1Test, PointerRuleOnMouseMovement) {
    auto form = makeForm();
    ASSERT_TRUE(form->window().hasCustomCursor()); // HAND-M.CUR lies beside the program
    moveOver(form->PushButton3);
    EXPECT_EQ(form->window().mousePointer(), Pointer::Custom);
    EXPECT_EQ(form->cursor().shape(), Qt::BitmapCursor);
    moveOver(form->Frame1);
    EXPECT_EQ(form->window().mousePointer(), Pointer::Default);
    moveOver(form->PushButton5);
    EXPECT_EQ(form->window().mousePointer(), Pointer::Custom);
    moveOver(form.get());
    EXPECT_EQ(form->window().mousePointer(), Pointer::Default);
    moveOver(form->PushButton1);
    moveOver(form->ListView1->viewport());
    EXPECT_EQ(form->window().mousePointer(), Pointer::Default);

    // While Busy is set, movement over buttons and anything else leaves Busy in place and shows
    // the wait cursor. Setting Default again brings the button rule back.
    form->window().setMousePointer(Pointer::Busy); // long work runs
    for (QWidget* w : {static_cast<QWidget*>(form->PushButton2), static_cast<QWidget*>(form->Frame1),
                       static_cast<QWidget*>(form.get()), form->ListView1->viewport()}) {
        moveOver(w);
        EXPECT_EQ(form->window().mousePointer(), Pointer::Busy) << w->objectName().toStdString();
    }
    EXPECT_EQ(form->cursor().shape(), Qt::WaitCursor);
    form->window().setMousePointer(Pointer::Default); // the work ends
    moveOver(form->PushButton7);
    EXPECT_EQ(form->window().mousePointer(), Pointer::Custom);
}

// An empty folder has no cursor file, so the button state is still Custom but Qt's arrow is shown.
TEST_F(Form1Test, WithoutTheCursorFileTheButtonsShowTheArrow) {
    QTemporaryDir empty;
    auto form = makeForm(empty.path().toStdString());
    EXPECT_FALSE(form->window().hasCustomCursor());
    moveOver(form->PushButton1);
    EXPECT_EQ(form->window().mousePointer(), Pointer::Custom);
    EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(Form1Test, OpensCentredOnTheScreen) {
    auto form = makeForm();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Title bar and borders included: the window has no frame yet, so the one it will get counts.
    const QRect frame(form->pos(), form->size().grownBy(platform::qt::estimatedFrameMargins(*form)));
    ASSERT_GT(frame.height(), form->height());
    EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), 1);
}

TEST_F(Form1Test, ListButtonsWorkOnTheList) {
    auto form = makeForm();
    auto& list = form->list();
    for (const char* path : {"/d/a.xlsx", "/d/b.xlsx", "/d/c.xlsx"}) list.append(path);
    // Items are numbered from 1, so item(3) is "/d/c.xlsx". Move Up puts it at 2 and keeps it
    // selected, so Move Down can bring it back to 3.
    list.select(list.item(3));
    form->PushButton5->click(); // Move Up
    EXPECT_EQ(list.text(list.item(2)), "/d/c.xlsx");
    EXPECT_EQ(list.indexOf(list.selectedItem()), 2);
    form->PushButton6->click(); // Move Down
    EXPECT_EQ(list.text(list.item(3)), "/d/c.xlsx");
    form->PushButton3->click(); // Clear List
    EXPECT_EQ(list.count(), 0);
}

// Answers the next message boxes with OK and notes their texts.
struct BoxAnswerer {
    std::vector<std::string> texts;
    void expect(int boxes) {
        auto left = std::make_shared<int>(boxes);
        auto attempt = std::make_shared<std::function<void()>>();
        *attempt = [this, left, attempt] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return QTimer::singleShot(10, *attempt);
            texts.push_back(box->text().toStdString());
            box->button(QMessageBox::Ok)->click();
            if (--*left > 0) QTimer::singleShot(10, *attempt);
        };
        QTimer::singleShot(0, *attempt);
    }
};

TEST_F(Form1Test, WordCheckAndImportRunGoThroughTheGivenAutomation) {
    auto form = std::make_unique<ui::Form1>(TABLORA_RUNTIME_DIR);
    form->setShell(&shell);
    form->setRandomSource(&random);
    form->setSplashStep(&noStep);
    platform::fake::FakeWordServer word(&form->clipboard());
    platform::fake::FakeExcelServer excel(form->clipboard());
    // With creation failing, Form_Load shows exactly one box saying the program is not installed.
    // The skin step is left at its default here.
    word.failCreate = true;
    form->setAutomation(&word, &excel);
    BoxAnswerer boxes;
    boxes.expect(1);
    form->Form_Load();
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{
                               "Word is not installed on this computer. You need to have it installed to use "
                               "this software."}));

    word.failCreate = false;
    word.log.clear();
    boxes.texts.clear();
    boxes.expect(1);
    // An empty list gives "No files added." before any call reaches `word`.
    form->PushButton2->click();
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"No files added."}));
    EXPECT_TRUE(word.log.empty());

    // The workbook text is one row "a", tab, "b". With Option2 checked, the run types "a b\r\n",
    // with the tab changed to a space. Afterwards the progress bar is back at 0, the pointer is
    // Default, and the list still holds its file.
    excel.workbooks["/w/a.xlsx"] = "a\tb\r\n";
    form->list().append("/w/a.xlsx");
    form->Option2->setChecked(true); // columns separated by a space
    boxes.texts.clear();
    boxes.expect(1);
    form->PushButton2->click();
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Done."}));
    EXPECT_NE(std::find(word.log.begin(), word.log.end(), "type:a b\r\n"), word.log.end());
    EXPECT_EQ(form->ProgressBar1->value(), 0);
    EXPECT_EQ(form->window().mousePointer(), Pointer::Default);
    EXPECT_EQ(form->list().count(), 1);
}

TEST_F(Form1Test, TheBusyPointerCoversTheWholeWindowDuringARun) {
    auto form = makeForm();
    platform::fake::FakeWordServer word(&form->clipboard());
    platform::fake::FakeExcelServer excel(form->clipboard());
    form->setAutomation(&word, &excel);
    excel.workbooks["/w/a.xlsx"] = "a\r\n";
    form->list().append("/w/a.xlsx");
    std::vector<int> shapes;
    // Runs inside the import while the workbook opens. Even with the pointer moved over a button,
    // the application-wide override cursor must be the wait cursor, and it must be removed once
    // the run ends.
    excel.onOpen = [&](const std::string&) {
        moveOver(form->PushButton1); // the hand over a button must not break it
        moveOver(form->ListView1->viewport());
        const QCursor* over = QGuiApplication::overrideCursor();
        shapes.push_back(over ? over->shape() : -1);
    };
    BoxAnswerer boxes;
    boxes.expect(1);
    form->PushButton2->click();
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Done."}));
    EXPECT_EQ(shapes, (std::vector<int>{Qt::WaitCursor}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(Form1Test, TheBusyPointerCoversTheWholeWindowDuringAFolderScan) {
    auto form = makeForm();
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("sub"));
    for (const char* name : {"a.xlsx", "sub/b.xls"}) {
        QFile f(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    std::vector<int> shapes;
    auto answer = std::make_shared<std::function<void()>>();
    *answer = [&, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* input = qobject_cast<QInputDialog*>(modal)) {
            input->setTextValue(QStringLiteral("xl*"));
            input->accept();
            QTimer::singleShot(10, *answer);
        } else if (auto* folder = qobject_cast<QFileDialog*>(modal)) {
            folder->setDirectory(dir.path());
            folder->selectFile(dir.path());
            // Runs inside the walk, which lets window events run.
            QTimer::singleShot(0, [&] {
                const QCursor* over = QGuiApplication::overrideCursor();
                shapes.push_back(over ? over->shape() : -1);
            });
            QMetaObject::invokeMethod(folder, "accept");
        } else {
            QTimer::singleShot(10, *answer);
        }
    };
    QTimer::singleShot(0, *answer);
    form->PushButton4->click();
    // a.xlsx and sub/b.xls both match, including the one in the subfolder, so the list ends with
    // 2.
    EXPECT_EQ(form->list().count(), 2);
    EXPECT_EQ(shapes, (std::vector<int>{Qt::WaitCursor}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(Form1Test, ClosingTheWindowDuringAnImportLetsTheRunFinish) {
    auto form = makeForm();
    platform::fake::FakeWordServer word(&form->clipboard());
    platform::fake::FakeExcelServer excel(form->clipboard());
    form->setAutomation(&word, &excel);
    excel.workbooks["/w/a.xlsx"] = "a\r\n";
    excel.workbooks["/w/b.xlsx"] = "b\r\n";
    form->list().append("/w/a.xlsx");
    form->list().append("/w/b.xlsx");
    form->show();
    // Closing the last visible window would normally end exec. The `document` window, shown when
    // b.xlsx opens, keeps the loop alive until the run finishes and the delayed close removes it.
    QApplication::setQuitOnLastWindowClosed(true);
    QWidget document; // stands for the window the run's document shows in
    excel.onOpen = [&](const std::string& path) {
        // The window is closed while the first workbook opens. The test expects the second
        // workbook still to be pasted, one "visible" call in the log, and the "Done." box to be
        // answered.
        if (path == "/w/a.xlsx") form->close(); // the user closes the window mid-run
        if (path == "/w/b.xlsx") document.show();
    };
    BoxAnswerer boxes;
    bool timedOut = false, aliveAfterTheRun = false;
    QTimer::singleShot(0, form.get(), [&] {
        boxes.expect(1);
        form->PushButton2->click();
        // The document's window keeps the program until the user closes it.
        QTimer::singleShot(50, [&] {
            aliveAfterTheRun = true;
            document.close();
        });
    });
    timedOut = execWithinFiveSeconds(); // returns once the run is done and no window is left
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(aliveAfterTheRun);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Done."})) << "the run's boxes are seen and answered";
    EXPECT_EQ(std::count(word.log.begin(), word.log.end(), "visible"), 1);
    EXPECT_NE(std::find(word.log.begin(), word.log.end(), "paste:b\r\n"), word.log.end());
}

// Writes a picture file of the given size.
void writePicture(const QString& path, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 200));
    ASSERT_TRUE(image.save(path, "PNG"));
}

TEST_F(Form1Test, SplashShowsTheFirstPictureAndItsCheckBoxSwitchesItOff) {
    qputenv("TABLORA_DEV_RUN", "1"); // a 0.4 s pause
    QSettings settings(QSettings::UserScope, QStringLiteral("Quenwick"), QStringLiteral("Tablora"));
    settings.remove(QStringLiteral("Tablora/ShowAgain"));
    settings.sync();
    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("Splash"));
    writePicture(folder.filePath(QStringLiteral("Splash/b.png")), 60, 30);
    writePicture(folder.filePath(QStringLiteral("Splash/a.png")), 100, 50);

    auto form = std::make_unique<ui::Form1>(folder.path().toStdString());
    form->setShell(&shell);
    form->setRandomSource(&random);
    app::ui::SplashWindowQt* splash = form->splashWindow();
    bool shownDuringLoad = false;
    QTimer::singleShot(100, splash, [&] {
        shownDuringLoad = splash->isVisible() && !form->isVisible();
        splash->check()->click(); // "Hide this at next startup"
    });
    form->Form_Load();
    EXPECT_TRUE(shownDuringLoad);
    EXPECT_TRUE(splash->isHidden());
    EXPECT_EQ(splash->windowTitle(), QStringLiteral("Tablora"));
    EXPECT_EQ(splash->size(), QSize(100, 70)); // the picture and 300 twips below it
    EXPECT_EQ(splash->image()->pixmap().size(), QSize(100, 50));
    // The check box sits 395 twips above the bottom edge: 1050 - 395 = 655 twips.
    EXPECT_EQ(splash->check()->x(), 8);
    EXPECT_EQ(splash->check()->size(), QSize(281, 25));
    EXPECT_NEAR(splash->check()->y(), 655 / 15.0, 1.0);
    EXPECT_EQ(splash->check()->text(), QStringLiteral("Hide this at next startup"));
    settings.sync();
    EXPECT_EQ(settings.value(QStringLiteral("Tablora/ShowAgain")).toString(), QStringLiteral("1"));

    // The next start shows nothing.
    auto next = std::make_unique<ui::Form1>(folder.path().toStdString());
    next->setShell(&shell);
    next->setRandomSource(&random);
    bool shownAgain = false;
    QTimer::singleShot(50, next->splashWindow(), [&] { shownAgain = next->splashWindow()->isVisible(); });
    next->Form_Load();
    QApplication::processEvents();
    EXPECT_FALSE(shownAgain);
    EXPECT_TRUE(next->splashWindow()->image()->pixmap().isNull());
    settings.remove(QStringLiteral("Tablora/ShowAgain"));
    qunsetenv("TABLORA_DEV_RUN");
}

TEST_F(Form1Test, AddExcelFilesAppendsThePickedFiles) {
    auto form = makeForm();
    QTemporaryDir dir;
    for (const char* name : {"b.xlsx", "A.XLS", "~$b.xlsx"}) {
        QFile f(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QString title;
    QStringList filters;
    // The file dialog is modal, so its answer is queued before the click. It records the title and
    // filters, then types a quoted list of names; "\"~$b.xlsx\" \"A.XLS\"" picks two files in the
    // order typed.
    auto pick = [&](const QString& names) {
        auto attempt = std::make_shared<std::function<void()>>();
        *attempt = [&, names, attempt] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!d) return QTimer::singleShot(10, *attempt);
            title = d->windowTitle();
            filters = d->nameFilters();
            d->setDirectory(dir.path());
            d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(names);
            QMetaObject::invokeMethod(d, "accept");
        };
        QTimer::singleShot(0, *attempt);
    };
    pick(QStringLiteral("\"~$b.xlsx\" \"A.XLS\""));
    form->PushButton1->click();
    pick(QStringLiteral("b.xlsx"));
    form->PushButton1->click();
    EXPECT_EQ(title, QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"));
    EXPECT_EQ(filters, QStringList{QStringLiteral("All Excel Files (*.xl*)")});
    const QString folder = QDir(dir.path()).absolutePath();
    auto& list = form->list();
    // The second pick appends to the list, so the items are ~$b.xlsx, A.XLS and b.xlsx. A picked
    // "~$" file is kept, unlike one found in a folder walk.
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.text(list.item(1)), (folder + QStringLiteral("/~$b.xlsx")).toStdString());
    EXPECT_EQ(list.text(list.item(2)), (folder + QStringLiteral("/A.XLS")).toStdString());
    EXPECT_EQ(list.text(list.item(3)), (folder + QStringLiteral("/b.xlsx")).toStdString());
}

TEST_F(Form1Test, DroppedFilesAndFoldersAreAppended) {
    auto form = makeForm();
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("sub"));
    for (const char* name : {"a.xlsx", "sub/b.xls", "sub/~$b.xls"}) {
        QFile f(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QWidget* target = form->ListView1->viewport();
    QMimeData text;
    text.setText(QStringLiteral("not files"));
    // Data holding only text is refused when it enters, so the list offers no drop for it.
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &refused);
    EXPECT_FALSE(refused.isAccepted());

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.xlsx"))),
                   QUrl::fromLocalFile(dir.filePath(QStringLiteral("sub")))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction); // the source never removes what was dropped
    auto& list = form->list();
    // The drop is accepted and answered as a copy before anything is walked, so the list is still
    // empty right after it.
    EXPECT_EQ(list.count(), 0) << "the source is answered before anything is walked";

    // A second drop before the first is handled comes after it.
    QMimeData more;
    more.setUrls(
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("sub/~$b.xls"))), QUrl::fromLocalFile(dir.path())});
    QDragEnterEvent enterAgain(QPoint(5, 5), Qt::CopyAction, &more, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enterAgain);
    QDropEvent second(QPointF(5, 5), Qt::CopyAction, &more, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &second);
    EXPECT_TRUE(second.isAccepted());
    // The queued drops are handled over the following event rounds. The first drop gives a.xlsx
    // and sub/b.xls, and sub's "~$b.xls" is skipped. The second drop adds "~$b.xls", named
    // directly, then walks the whole folder again, which gives a.xlsx and sub/b.xls a second time.
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    const auto path = [&](const char* rel) { return dir.filePath(QLatin1String(rel)).toStdString(); };
    std::vector<std::string> texts;
    for (int i = 1; i <= list.count(); ++i) texts.push_back(list.text(list.item(i)));
    EXPECT_EQ(texts, (std::vector<std::string>{path("a.xlsx"), path("sub/b.xls"), path("sub/~$b.xls"),
                                               path("a.xlsx"), path("sub/b.xls")}));
}

// F1: the shortcut of the whole window.
void pressF1(ui::Form1& form) {
    // Finds the window's F1 shortcut by its key and emits `activated` directly, with no key event.
    // It fails if the shortcut is missing or bound to a context other than the window.
    QShortcut* f1 = nullptr;
    for (QShortcut* s : form.findChildren<QShortcut*>())
        if (s->key() == QKeySequence(Qt::Key_F1)) f1 = s;
    ASSERT_NE(f1, nullptr);
    EXPECT_EQ(f1->context(), Qt::WindowShortcut);
    emit f1->activated();
}

TEST_F(Form1Test, F1OpensTheUserGuideBesideTheProgram) {
    auto form = makeForm();
    pressF1(*form);
    // The fake shell records the command line, with the guide's path in quotes, instead of running
    // it.
    EXPECT_EQ(shell.commands, (std::vector<std::string>{"explorer \"" TABLORA_RUNTIME_DIR "/guide.html\""}));
    EXPECT_TRUE(QFileInfo(QStringLiteral(TABLORA_RUNTIME_DIR "/guide.html")).isFile());
}

TEST_F(Form1Test, F1WithoutTheGuideSaysWhereItWasLookedFor) {
    QTemporaryDir folder;
    auto form = makeForm(folder.path().toStdString());
    BoxAnswerer boxes;
    boxes.expect(1);
    pressF1(*form);
    // When guide.html is missing from the program's folder, nothing is run; the box names the full
    // path that was looked for.
    EXPECT_TRUE(shell.commands.empty());
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{
                               "The user guide could not be found. It belongs beside the program, here:\n" +
                               folder.path().toStdString() + "/guide.html"}));
}

TEST_F(Form1Test, ClosingTheWindowEndsTheProgramEvenWithAHiddenSplash) {
    auto form = makeForm();
    // A frameless top-level widget that was shown once and hidden again must not keep the program
    // open after the main window closes.
    QWidget splash(nullptr, Qt::FramelessWindowHint); // loaded, shown once, hidden again
    splash.show();
    splash.hide();
    form->show();
    QApplication::setQuitOnLastWindowClosed(true);
    bool lastClosed = false, timedOut = false;
    auto connection = QObject::connect(qApp, &QGuiApplication::lastWindowClosed, [&] { lastClosed = true; });
    QTimer::singleShot(0, form.get(), [&] { form->close(); });
    timedOut = execWithinFiveSeconds(); // returns when closing the window ends the program
    QObject::disconnect(connection);
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(lastClosed);
}

TEST_F(Form1Test, Screenshot) {
    const char* file = std::getenv("TABLORA_SCREENSHOT");
    // Without TABLORA_SCREENSHOT the test is skipped. When it is set, three list entries are added
    // and twenty event rounds let the window lay out and paint before it is grabbed.
    if (!file) GTEST_SKIP() << "set TABLORA_SCREENSHOT=FILE to save a picture of the window";
    auto form = makeForm();
    for (const char* path : {"/home/user/Reports/Sales 2025.xlsx", "/home/user/Reports/Stock.xls",
                             "/home/user/Reports/Budget.ods"})
        form->list().append(path);
    form->show();
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    EXPECT_TRUE(form->grab().save(QString::fromLocal8Bit(file)));
}

} // namespace
