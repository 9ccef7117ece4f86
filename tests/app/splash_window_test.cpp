// The splash on its Qt window: geometry in pixels, the frameless white window, the check box,
// and a picture that cannot be loaded.
#include "app/splash.h"
#include "app/ui/splash_window.h"
#include "platform/fake/fakes.h"
#include "splash_fake_fs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

namespace tablora::app::ui {
namespace {

QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "splash-window-tests";
    static char* argv[] = {name, nullptr};
    QStandardPaths::setTestModeEnabled(true);
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class FakeClock : public ElapsedClock {
public:
    double t = 0;
    double now() const override { return t; }
    void idle(double s) override { t += s; }
};

class SplashWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        folder = dir.path().toStdString();
    }
    std::string addPicture(const QString& name, int w, int h) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(QColor(0x1F, 0x5A, 0x96));
        const QString path = dir.path() + "/Splash/" + name;
        QDir().mkpath(dir.path() + "/Splash");
        EXPECT_TRUE(img.save(path));
        fs.add(path.toStdString());
        return path.toStdString();
    }
    QApplication& app_ = qtApp(); // before any widget member
    QTemporaryDir dir;
    std::string folder;
    SplashWindowQt window;
    platform::fake::FakeSettings settings;
    platform::fake::FakeEventPump pump;
    testing::TreeFileSystem fs;
    FakeClock clock;
    int centred = 0;
    Splash make() {
        return Splash(
            window, settings, fs, pump, clock, folder, [this](platform::Window&) { ++centred; }, 4.0);
    }
};

TEST_F(SplashWindowTest, A400By300PixelPictureGivesTheWindowItsLayout) {
    addPicture("splash.png", 400, 300); // 6000 x 4500 twips
    Splash splash = make();
    bool checkedWhileShown = false;
    pump.onEvents = [&] {
        QApplication::processEvents();
        if (!checkedWhileShown) {
            checkedWhileShown = true;
            EXPECT_TRUE(window.isVisible());
            EXPECT_EQ(window.size(), QSize(400, 320));
            EXPECT_EQ(window.frame().width, 6000);
            EXPECT_EQ(window.frame().height, 4800);
            window.check()->click(); // the user ticks the box
            EXPECT_EQ(settings.get(Splash::kShowAgainKey), "1");
            window.check()->click();
            EXPECT_EQ(settings.get(Splash::kShowAgainKey), "0");
        }
    };
    splash.SplashShow();
    ASSERT_TRUE(checkedWhileShown);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(centred, 1);
    EXPECT_EQ(window.windowTitle(), "Tablora");
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(Qt::white));

    EXPECT_EQ(window.image()->geometry(), QRect(0, 0, 400, 320));
    EXPECT_EQ(window.image()->pixmap().size(), QSize(400, 300)) << "natural size, not stretched";

    QCheckBox* box = window.check();
    EXPECT_EQ(box->text(), "Hide this at next startup");
    EXPECT_EQ(box->geometry(), QRect(8, 4405 / 15, 4215 / 15, 25));
    EXPECT_EQ(box->font().family(), "Arial");
    EXPECT_EQ(box->font().pointSize(), 9);
    EXPECT_TRUE(box->font().bold());
    EXPECT_EQ(box->palette().color(QPalette::Window), QColor(Qt::white));

    // The frame: one pixel along each of the four edges.
    EXPECT_EQ(window.line(1)->geometry(), QRect(0, 0, 1, 320));
    EXPECT_EQ(window.line(2)->geometry(), QRect(0, 0, 400, 1));
    EXPECT_EQ(window.line(3)->geometry(), QRect(399, 0, 1, 320));
    EXPECT_EQ(window.line(4)->geometry(), QRect(0, 319, 400, 1));
}

TEST_F(SplashWindowTest, AFileThatIsNoPictureShowsNothing) {
    QDir().mkpath(dir.path() + "/Splash");
    const QString path = dir.path() + "/Splash/broken.png";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\x89PNG not really");
    f.close();
    fs.add(path.toStdString());
    Splash splash = make();
    splash.SplashShow();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(clock.t, 0.0) << "no pause";
    EXPECT_EQ(centred, 0);
}

// With TABLORA_SCREENSHOT_DIR=FOLDER set, the shipped splash is saved as it shows.
TEST_F(SplashWindowTest, TheShippedSplashShows) {
    QDir().mkpath(dir.path() + "/Splash");
    const QString path = dir.path() + "/Splash/tablora-splash.png";
    ASSERT_TRUE(QFile::copy(TABLORA_SOURCE_DIR "/resources/Splash/tablora-splash.png", path));
    fs.add(path.toStdString());
    Splash splash = make();
    QImage shot;
    pump.onEvents = [&] {
        QApplication::processEvents();
        if (shot.isNull()) shot = window.grab().toImage();
    };
    splash.SplashShow();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(480, 320));
    EXPECT_EQ(shot.pixelColor(0, 100), window.palette().color(QPalette::WindowText)) << "left frame line";
    if (const char* out = std::getenv("TABLORA_SCREENSHOT_DIR")) {
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(out) + "/splash.png"));
    }
}

TEST_F(SplashWindowTest, TheShippedPictureLoads) {
    const auto size = window.loadPicture(TABLORA_SOURCE_DIR "/resources/Splash/tablora-splash.png");
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 480 * 15);
    EXPECT_EQ(size->height, 300 * 15);
}

} // namespace
} // namespace tablora::app::ui
