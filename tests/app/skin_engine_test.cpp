// The skin on Qt widgets: the recolouring through the palette, and the engine that applies the
// skin file as a style sheet to the main window.
#include "app/skin.h"
#include "app/ui/skin_engine.h"
#include "splash_fake_fs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace tablora::app::ui {
namespace {

// Creates the one QApplication on the first call and returns the same one after that. argc and
// argv are static because the application keeps referring to them. The pointer is never deleted,
// so every test in the process shares this instance.
QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "skin-engine-tests";
    static char* argv[] = {name, nullptr};
    // Test mode makes QStandardPaths return test locations instead of the user's own. It is set
    // before the application is constructed.
    QStandardPaths::setTestModeEnabled(true);
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A window laid out like the main window: white surfaces, a frame with four options.
struct MainWindowLike {
    // Declared first so it is built before, and destroyed after, the child widgets below, whose
    // raw pointers it owns through Qt parenting.
    QWidget window;
    QListWidget* list = new QListWidget(&window);
    QGroupBox* frame = new QGroupBox(QStringLiteral("Formatting Options"), &window);
    std::vector<QRadioButton*> options;
    QLineEdit* text = new QLineEdit(&window);
    QPushButton* button = new QPushButton(QStringLiteral("Start Importing To Word"), &window);
    QProgressBar* progress = new QProgressBar(&window);

    MainWindowLike() {
        auto* frameLayout = new QVBoxLayout(frame);
        for (int i = 1; i <= 4; ++i) {
            options.push_back(new QRadioButton(QStringLiteral("Option%1").arg(i), frame));
            frameLayout->addWidget(options.back());
        }
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* w : std::initializer_list<QWidget*>{list, frame, text, button, progress})
            layout->addWidget(w);
        // Only the window, the frame and the four options are painted white. The list, text box,
        // button and progress bar keep their own palettes.
        for (QWidget* w :
             std::initializer_list<QWidget*>{&window, frame, options[0], options[1], options[2], options[3]})
            SkinnableWidget::paint(w, kColorWhite);
    }
    QColor surface(QWidget* w) const { return w->palette().color(w->backgroundRole()); }
};

class SkinEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        folder = dir.path().toStdString();
    }
    // Writes the skin to disk, where the Qt engine reads it. It also registers the same path in
    // the fake tree, which ApplySkin consults to decide that a skin exists.
    void addSkin(const QByteArray& content) {
        QDir().mkpath(dir.path() + "/x");
        QFile f(dir.path() + "/x/o.cjs");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        fs.add(folder + "/x/o.cjs");
    }
    static QByteArray shippedSkin() {
        QFile f(TABLORA_SOURCE_DIR "/resources/x/o.cjs");
        // EXPECT_TRUE is used rather than ASSERT_TRUE because gtest's fatal assertions need a void
        // function; on failure an empty array comes back.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    // Members initialise in declaration order, and SetUp runs only after the fixture is built.
    // This call is therefore what makes the application exist before form creates its widgets.
    QApplication& app_ = qtApp(); // before any widget member
    QTemporaryDir dir;
    std::string folder;
    testing::TreeFileSystem fs;
    SkinEngineQt engine;
    MainWindowLike form;
};

// The expected order lists the window's direct children in creation order, then the four options
// inside the frame.
TEST_F(SkinEngineTest, ControlsAreFoundWithTheirKinds) {
    SkinnableWidget w(&form.window);
    std::vector<ControlKind> kinds;
    for (int i = 0; i < w.controlCount(); ++i) kinds.push_back(w.controlKind(i));
    using K = ControlKind;
    EXPECT_EQ(kinds, (std::vector<K>{K::ListView, K::Frame, K::TextBox, K::PushButton, K::ProgressBar,
                                     K::OptionButton, K::OptionButton, K::OptionButton, K::OptionButton}));
}

TEST_F(SkinEngineTest, WithoutTheSkinFileEverythingStaysWhite) {
    SkinnableWidget w(&form.window);
    ApplySkin(w, engine, fs, folder);
    for (QWidget* x :
         std::initializer_list<QWidget*>{&form.window, form.frame, form.options[0], form.options[3]})
        EXPECT_EQ(form.surface(x), QColor(Qt::white)) << x->metaObject()->className();
    EXPECT_TRUE(form.window.styleSheet().isEmpty());
}

TEST_F(SkinEngineTest, WithTheShippedSkinSurfacesTakeButtonFaceAndTheStyleSheetApplies) {
    addSkin(shippedSkin());
    // Base colours are captured before skinning so the checks below show that the list and text
    // box are left untouched.
    const QColor listBase = form.list->palette().color(QPalette::Base);
    const QColor textBase = form.text->palette().color(QPalette::Base);
    SkinnableWidget w(&form.window);
    ApplySkin(w, engine, fs, folder);
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    for (QWidget* x : std::initializer_list<QWidget*>{&form.window, form.frame, form.options[0],
                                                      form.options[1], form.options[2], form.options[3]}) {
        EXPECT_EQ(form.surface(x), buttonFace) << x->metaObject()->className();
        // colorOf must give the symbolic button-face value rather than the resolved RGB that the
        // palette holds.
        EXPECT_EQ(SkinnableWidget::colorOf(x), kColorButtonFace)
            << "kept as a reference to the system colour";
    }
    EXPECT_EQ(form.list->palette().color(QPalette::Base), listBase);
    EXPECT_EQ(form.text->palette().color(QPalette::Base), textBase);
    EXPECT_EQ(form.window.styleSheet(), QString::fromUtf8(shippedSkin()));
    EXPECT_EQ(engine.applyOptions() & 1, 1);
    EXPECT_TRUE(engine.switchOn(kSkinSwitchA));
    EXPECT_TRUE(engine.switchOn(kSkinSwitchB));
}

// The cases are an unclosed block, binary bytes, bytes that are not UTF-8, and whitespace only.
// Each still gets the button-face recolour, but no style sheet is set and the engine reports
// nothing loaded.
TEST_F(SkinEngineTest, ASkinFileTheEngineCannotUseOnlyRecolours) {
    // The explicit length keeps the leading zero bytes that the const char* constructor would stop
    // at.
    for (const QByteArray& bad :
         {QByteArray("QPushButton { color: red;"), QByteArray("\x00\x01\x02garbage", 11),
          QByteArray("\xff\xfe\xfd not utf-8 {}"), QByteArray("   \n")}) {
        SCOPED_TRACE(bad.toStdString());
        // A fresh window is built each round, since the previous round recoloured its own. The
        // engine carries over, so loaded() must fall back to false each time.
        MainWindowLike f;
        fs = testing::TreeFileSystem{};
        addSkin(bad);
        SkinnableWidget w(&f.window);
        ApplySkin(w, engine, fs, folder);
        EXPECT_EQ(f.surface(&f.window), QApplication::palette().color(QPalette::Button));
        EXPECT_TRUE(f.window.styleSheet().isEmpty());
        EXPECT_FALSE(engine.loaded());
    }
}

TEST_F(SkinEngineTest, AFolderNamedLikeTheSkinIsNoSkin) {
    // The path exists as a folder both on disk and in the fake tree, so neither a recolour nor a
    // style sheet follows.
    QDir().mkpath(dir.path() + "/x/o.cjs");
    fs.add(folder + "/x/o.cjs", testing::TreeFileSystem::Kind::Folder);
    SkinnableWidget w(&form.window);
    ApplySkin(w, engine, fs, folder);
    EXPECT_EQ(form.surface(&form.window), QColor(Qt::white));
    EXPECT_TRUE(form.window.styleSheet().isEmpty());
}

// Per the cases, braces inside comments and quoted strings do not count, and blocks may not nest.
// Every block and comment must close, and empty text is not usable.
TEST(SkinStyleSheet, UsableTexts) {
    struct Case {
        const char* text;
        bool usable;
    };
    const Case cases[] = {{"QPushButton { color: red; }", true},
                          {"/* only { a comment */ QLabel { color: blue }", true},
                          {"QLabel { font-family: \"A}B\" }", true},
                          {"QLabel { color: red; ", false},
                          {"QLabel } {", false},
                          {"QLabel { QLabel { } }", false},
                          {"/* open comment", false},
                          {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(SkinEngineQt::usableStyleSheet(QString::fromUtf8(c.text)), c.usable) << c.text;
}

} // namespace
} // namespace tablora::app::ui
