// The skin on the real main window: plain without the skin file, skinned with the shipped one.
// With TABLORA_SCREENSHOT_DIR=FOLDER set, both looks are also saved as pictures there.
#include "../platform/qt_test_app.h"
#include "app/skin.h"
#include "app/ui/form1.h"
#include "app/ui/skin_engine.h"
#include "platform/fake/fakes.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdlib>
#include <gtest/gtest.h>

namespace tablora {
namespace {

// Every draw gives 0.5 and seeding does nothing, so whatever the form draws at load is the same on
// every run.
class NeverSeven : public app::RandomSource {
public:
    void seed(std::uint32_t) override {}
    double draw() override { return 0.5; }
};

class SkinForm1Test : public ::testing::Test {
protected:
    // Makes sure the shared Qt application exists before any widget is built.
    void SetUp() override { testing::qtTestApp(); }

    // Runs the load step with the skin step, in a program folder with or without the skin file.
    std::unique_ptr<ui::Form1> load(bool withSkin) {
        if (withSkin) {
            QDir().mkpath(dir.path() + "/x");
            // QFile::copy does not overwrite an existing file, so a copy left from an earlier call
            // is removed first.
            QFile::remove(dir.path() + "/x/o.cjs");
            EXPECT_TRUE(QFile::copy(TABLORA_SOURCE_DIR "/resources/x/o.cjs", dir.path() + "/x/o.cjs"));
        }
        auto form = std::make_unique<ui::Form1>(dir.path().toStdString());
        form->setShell(&shell);
        form->setRandomSource(&random);
        // The skin step works over the form's own file system and program folder. It must be set
        // before Form_Load, which runs it.
        skinnable = std::make_unique<app::ui::SkinnableWidget>(form.get());
        step = std::make_unique<app::Skin>(*skinnable, engine, form->fileSystem(), form->programFolder());
        form->setSkinStep(step.get());
        form->Form_Load();
        form->ListView1->addTopLevelItem(
            new QTreeWidgetItem({QStringLiteral("/home/user/Reports/North.xlsx")}));
        form->ListView1->addTopLevelItem(
            new QTreeWidgetItem({QStringLiteral("/home/user/Reports/South.xlsx")}));
        // Showing the form and processing events lets layout and painting settle before pixels are
        // grabbed.
        form->show();
        QApplication::processEvents();
        return form;
    }
    static QColor surface(QWidget* w) { return w->palette().color(w->backgroundRole()); }
    // What the user sees: the frame's inside beside the first option, and the options' own
    // surface (their top pixel row, above the text).
    static std::vector<QColor> seen(ui::Form1& form) {
        // Grabbing renders the form into a pixmap, so this reads what is painted, not just the
        // palette.
        const QImage img = form.grab().toImage();
        std::vector<QColor> out;
        // mapTo turns frame coordinates into form coordinates, since the grabbed image covers the
        // whole form. The point lies 60 pixels in from the frame's right edge and 28 down.
        out.push_back(img.pixelColor(form.Frame1->mapTo(&form, QPoint(form.Frame1->width() - 60, 28))));
        for (QRadioButton* o : {form.Option1, form.Option2, form.Option3, form.Option4})
            out.push_back(img.pixelColor(o->mapTo(&form, QPoint(o->width() / 2, 0))));
        return out;
    }
    static void screenshot(QWidget* w, const char* name) {
        const char* folder = std::getenv("TABLORA_SCREENSHOT_DIR");
        // Without the variable, nothing is saved and the test does not fail.
        if (!folder) return;
        EXPECT_TRUE(w->grab().save(QString::fromLocal8Bit(folder) + "/" + name));
    }

    QTemporaryDir dir;
    platform::fake::FakeShell shell;
    NeverSeven random;
    app::ui::SkinEngineQt engine;
    std::unique_ptr<app::ui::SkinnableWidget> skinnable;
    std::unique_ptr<app::Skin> step;
};

TEST_F(SkinForm1Test, PlainWithoutTheSkinFile) {
    auto form = load(false);
    EXPECT_EQ(surface(form.get()), QColor(Qt::white));
    // Five samples: the frame's inside and the top rows of the four options.
    EXPECT_EQ(seen(*form), std::vector<QColor>(5, QColor(Qt::white)));
    EXPECT_TRUE(form->styleSheet().isEmpty());
    screenshot(form.get(), "main-window-plain.png");
}

TEST_F(SkinForm1Test, SkinnedWithTheShippedSkin) {
    auto form = load(true);
    const QColor face = QApplication::palette().color(QPalette::Button);
    for (QWidget* w : std::initializer_list<QWidget*>{form.get(), form->Frame1, form->Option1, form->Option2,
                                                      form->Option3, form->Option4})
        EXPECT_EQ(surface(w), face) << w->objectName().toStdString();
    // The sampled pixels, not only the palettes, must show the system button face.
    EXPECT_EQ(seen(*form), std::vector<QColor>(5, face));
    // The list and text box keep a white base even with the skin applied.
    EXPECT_EQ(form->ListView1->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(form->Text1->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_FALSE(form->styleSheet().isEmpty());
    screenshot(form.get(), "main-window-skinned.png");
}

} // namespace
} // namespace tablora
