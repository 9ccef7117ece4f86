#include "app/splash.h"
#include "platform/fake/fakes.h"
#include "splash_fake_fs.h"

#include <array>
#include <gtest/gtest.h>

namespace tablora::app {
namespace {

using platform::fake::FakeEventPump;
using platform::fake::FakeSettings;
using testing::TreeFileSystem;

class FakeClock : public ElapsedClock {
public:
    double t = 1000.0;
    double idled = 0;
    double now() const override { return t; }
    // idle moves t forward and totals idle time in idled. Time that event handlers add to t
    // directly is not counted in idled.
    void idle(double s) override {
        t += s;
        idled += s;
    }
};

struct Line {
    int x1, y1, x2, y2;
    bool operator==(const Line&) const = default;
};

class FakeSplashWindow : public SplashWindow {
public:
    // The picture is 6000 by 4500 twips unless a test resets it, which makes every load fail.
    std::optional<TwipSize> picture{TwipSize{6000, 4500}};
    std::vector<std::string> loaded;
    std::string caption;
    platform::TwipRect image, outer{0, 0, 0, 0};
    int checkTop = -1;
    // Starts ticked, so a test sees the splash untick it on showing.
    bool checked = true;
    bool visible = false;
    int shows = 0, hides = 0;
    std::array<Line, 5> lines{};
    std::function<void(bool)> click;
    std::vector<std::string> events; // order of show / centre / hide

    platform::Pointer mousePointer() const override { return platform::Pointer::Default; }
    void setMousePointer(platform::Pointer) override {}
    platform::TwipRect frame() const override { return outer; }
    void move(int left, int top) override {
        outer.left = left;
        outer.top = top;
    }
    void setCaption(const std::string& c) override { caption = c; }
    std::optional<TwipSize> loadPicture(const std::string& path) override {
        loaded.push_back(path);
        return picture;
    }
    void setImageRect(const platform::TwipRect& r) override { image = r; }
    void setSize(int w, int h) override {
        outer.width = w;
        outer.height = h;
    }
    int checkHeight() const override { return 375; }
    void setCheckTop(int top) override { checkTop = top; }
    void setChecked(bool t) override { checked = t; }
    void setCheckClickHandler(std::function<void(bool)> h) override { click = std::move(h); }
    void setLine(int i, int x1, int y1, int x2, int y2) override { lines.at(i) = {x1, y1, x2, y2}; }
    void show() override {
        visible = true;
        ++shows;
        events.push_back("show");
    }
    void hide() override {
        visible = false;
        ++hides;
        events.push_back("hide");
    }
    // The user clicks the box: it toggles and tells the handler.
    void userClick() {
        checked = !checked;
        if (click) click(checked);
    }
};

class SplashTest : public ::testing::Test {
protected:
    const std::string folder = "/opt/tablora";
    FakeSplashWindow window;
    FakeSettings settings;
    TreeFileSystem fs;
    FakeEventPump pump;
    FakeClock clock;
    int centred = 0;

    Splash make(double pause = 4.0) {
        return Splash(
            window, settings, fs, pump, clock, folder,
            [this](platform::Window& w) {
                EXPECT_EQ(&w, &window);
                ++centred;
                window.events.push_back("centre");
            },
            pause);
    }
    void addPicture(const std::string& name = "splash.png") { fs.add(folder + "/Splash/" + name); }
};

TEST_F(SplashTest, FirstStartShowsThePictureForFourSecondsThenHides) {
    addPicture();
    Splash splash = make();
    splash.SplashShow();
    EXPECT_EQ(window.loaded, std::vector<std::string>{folder + "/Splash/splash.png"});
    EXPECT_EQ(window.caption, "Tablora");
    EXPECT_EQ(window.events, (std::vector<std::string>{"show", "centre", "hide"}));
    EXPECT_FALSE(window.checked) << "the box is unticked whenever the window is shown";
    // The pause may overshoot 4 s by at most one small idle step.
    EXPECT_GE(clock.idled, 4.0);
    EXPECT_LT(clock.idled, 4.02);
    // More than 100 pump calls in 4 s means the pause idles in steps of about 40 ms or less.
    EXPECT_GT(pump.calls, 100) << "events run throughout the pause";
    EXPECT_TRUE(settings.writes.empty());
}

TEST_F(SplashTest, StoredValueDecidesWhetherTheSplashShows) {
    struct Case {
        std::optional<std::string> stored;
        bool shows;
    };
    // Per the cases, a value that reads wholly as a non-zero whole number, with spaces around it
    // allowed, switches the splash off. Zero, a decimal zero, text, empty text, trailing
    // characters as in 1x, or no value at all leave it on.
    const Case cases[] = {{std::nullopt, true}, {"0", true},    {"1", false},  {"2", false}, {"-1", false},
                          {"0.0", true},        {" 1 ", false}, {"abc", true}, {"", true},   {"1x", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or("<absent>"));
        // Window, settings and clock are reset per case. The tree is not, and addPicture just adds
        // the same path again.
        window = FakeSplashWindow{};
        settings = FakeSettings{};
        clock = FakeClock{};
        if (c.stored) settings.values[Splash::kShowAgainKey] = *c.stored;
        addPicture();
        Splash splash = make();
        splash.SplashShow();
        EXPECT_EQ(window.shows, c.shows ? 1 : 0);
        EXPECT_EQ(clock.idled > 0, c.shows) << "no splash, no pause";
    }
}

TEST_F(SplashTest, EveryClickDuringThePauseIsStoredAtOnce) {
    addPicture();
    Splash splash = make();
    std::vector<std::optional<std::string>> seen;
    int lastClick = 0;
    pump.onEvents = [&] {
        // One click at 1 s (tick), one at 2 s (untick), one at 3 s (tick).
        const double at = clock.t - 1000.0;
        const int second = static_cast<int>(at);
        // The pump runs many times a second, so lastClick lets only the first call in each of
        // seconds 1 to 3 click.
        if (second >= 1 && second > lastClick && second <= 3) {
            lastClick = second;
            window.userClick();
            // Read right after each click: a tick stores 1 and an untick stores 0, so a write
            // happens on every click, not at hide.
            seen.push_back(settings.get(Splash::kShowAgainKey));
            EXPECT_TRUE(window.visible) << "the splash stays for its whole pause";
        }
    };
    splash.SplashShow();
    EXPECT_EQ(seen, (std::vector<std::optional<std::string>>{"1", "0", "1"}));
    EXPECT_EQ(settings.writes.size(), 3u);
    EXPECT_GE(clock.idled, 4.0) << "a click does not shorten the pause";
}

// Ticking then unticking stores 0. The settings carry over to the second Splash, which therefore
// shows again.
TEST_F(SplashTest, TickAndUntickLeavesTheSplashOnForTheNextStart) {
    addPicture();
    {
        Splash splash = make();
        int clicks = 0;
        pump.onEvents = [&] {
            if (clicks < 2) {
                ++clicks;
                window.userClick();
            }
        };
        splash.SplashShow();
    }
    EXPECT_EQ(settings.get(Splash::kShowAgainKey), "0");
    window = FakeSplashWindow{};
    pump.onEvents = nullptr;
    Splash next = make();
    next.SplashShow();
    EXPECT_EQ(window.shows, 1);
}

TEST_F(SplashTest, TickedBoxSwitchesTheNextStartOff) {
    addPicture();
    {
        Splash splash = make();
        bool clicked = false;
        pump.onEvents = [&] {
            if (!clicked) {
                clicked = true;
                window.userClick();
            }
        };
        splash.SplashShow();
    }
    window = FakeSplashWindow{};
    // idled is cleared so the check below sees that the second start does not pause at all.
    clock.idled = 0;
    Splash next = make();
    next.SplashShow();
    EXPECT_EQ(window.shows, 0);
    EXPECT_EQ(clock.idled, 0.0);
}

TEST_F(SplashTest, GeometryOfA6000By4500TwipPicture) {
    addPicture();
    Splash splash = make();
    splash.SplashShow();
    EXPECT_EQ(window.outer.width, 6000);
    // 4800 is the picture's 4500 twips plus 300, while the width stays the picture's 6000.
    EXPECT_EQ(window.outer.height, 4800);
    EXPECT_EQ((std::pair{window.image.left, window.image.top}), (std::pair{0, 0}));
    EXPECT_EQ(window.image.height, 4800) << "the image box reaches 300 twips below the picture";
    // 4405 plus the fake's 375-twip box height is 4780, which is 20 twips above the window's 4800
    // bottom.
    EXPECT_EQ(window.checkTop, 4405);
    EXPECT_EQ(window.lines[1], (Line{0, 0, 0, 10000}));
    EXPECT_EQ(window.lines[2], (Line{0, 0, 10000, 0}));
    // 5990 and 4790 are 10 twips in from the 6000 width and the 4800 height. The lines run out to
    // 10000, past the window.
    EXPECT_EQ(window.lines[3], (Line{5990, 0, 5990, 10000}));
    EXPECT_EQ(window.lines[4], (Line{0, 4790, 10000, 4790}));
    EXPECT_EQ(centred, 1);
}

// In case-insensitive order, .aaa.png, 0fifo and 0folder would come before A.png, but hidden,
// system and folder entries are left out. A.png then precedes b.png.
TEST_F(SplashTest, TheFirstOrdinaryFileByNameIsShown) {
    fs.add(folder + "/Splash/b.png");
    fs.add(folder + "/Splash/A.png");
    fs.add(folder + "/Splash/.aaa.png");                              // hidden
    fs.add(folder + "/Splash/0folder", TreeFileSystem::Kind::Folder); // folder
    fs.add(folder + "/Splash/0fifo", TreeFileSystem::Kind::System);   // system
    Splash splash = make();
    splash.SplashShow();
    EXPECT_EQ(window.loaded, std::vector<std::string>{folder + "/Splash/A.png"});
    EXPECT_EQ(fs.listed.front(), folder + "/Splash/*.*");
}

TEST_F(SplashTest, NothingToShowMeansNoSplashAndNoPause) {
    struct Case {
        const char* name;
        std::function<void()> setup;
    };
    const Case cases[] = {{"no folder", [] {}},
                          {"empty folder", [&] { fs.add(folder + "/Splash", TreeFileSystem::Kind::Folder); }},
                          {"only hidden, system and folders",
                           [&] {
                               fs.add(folder + "/Splash/.hidden.png");
                               fs.add(folder + "/Splash/pipe", TreeFileSystem::Kind::System);
                               fs.add(folder + "/Splash/sub", TreeFileSystem::Kind::Folder);
                           }},
                          {"unreadable folder", [&] {
                               addPicture();
                               fs.unreadableFolders.push_back(folder + "/Splash");
                           }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs = TreeFileSystem{};
        window = FakeSplashWindow{};
        clock = FakeClock{};
        c.setup();
        Splash splash = make();
        splash.SplashShow();
        EXPECT_TRUE(window.loaded.empty());
        EXPECT_EQ(window.shows, 0);
        EXPECT_EQ(clock.idled, 0.0);
        // The pump is not reset between cases, so its count staying 0 shows that no case ran any
        // events.
        EXPECT_EQ(pump.calls, 0);
    }
}

TEST_F(SplashTest, APictureThatCannotBeLoadedShowsNothing) {
    // A .txt file is still tried, which shows the loader, not the extension, decides.
    addPicture("notes.txt");
    // With no picture size the load fails, and nothing is shown or paused.
    window.picture.reset();
    Splash splash = make();
    splash.SplashShow();
    EXPECT_EQ(window.loaded.size(), 1u);
    EXPECT_EQ(window.shows, 0);
    EXPECT_EQ(clock.idled, 0.0);
}

TEST_F(SplashTest, IsNeverShownTwiceInOneRun) {
    addPicture();
    Splash splash = make();
    splash.SplashShow();
    splash.SplashShow();
    EXPECT_EQ(window.shows, 1);
    EXPECT_EQ(window.hides, 1);
}

TEST(Pause, RunsEventsUntilTheTimeHasPassedOnTheClock) {
    struct Case {
        double seconds;
        bool runsEvents;
    };
    // Zero and negative times run no events and idle nothing. Otherwise idling ends within 0.011 s
    // past the time.
    for (const Case c : {Case{4.0, true}, Case{0.4, true}, Case{0.0, false}, Case{-1.0, false}}) {
        SCOPED_TRACE(c.seconds);
        FakeClock clock;
        FakeEventPump pump;
        Pause(c.seconds, clock, pump);
        EXPECT_EQ(pump.calls > 0, c.runsEvents);
        EXPECT_GE(clock.idled, std::max(0.0, c.seconds));
        EXPECT_LT(clock.idled, std::max(0.0, c.seconds) + 0.011);
    }
}

TEST(Pause, EndsWhenEventsThemselvesTakeTheTime) {
    FakeClock clock;
    FakeEventPump pump;
    pump.onEvents = [&] { clock.t += 1.5; }; // a slow handler
    Pause(4.0, clock, pump);
    // Each pump call adds 1.5 s. After two calls the clock is at 3.0, short of 4, and after the
    // third it is at 4.5, so the pause stops at three.
    EXPECT_EQ(pump.calls, 3);
}

TEST(SplashPauseSeconds, DevelopmentRunIsShort) {
#ifdef TABLORA_DEV_RUN
    // Built as a development run, the pause is always 0.4 s.
    EXPECT_DOUBLE_EQ(splashPauseSeconds(), 0.4);
#else
    ::setenv("TABLORA_DEV_RUN", "1", 1);
    // setenv changes the process environment for the tests that follow, so the variable is unset
    // at the end. The value 1 gives the short pause, while 0 or no variable gives 4 s.
    EXPECT_DOUBLE_EQ(splashPauseSeconds(), 0.4);
    ::setenv("TABLORA_DEV_RUN", "0", 1);
    EXPECT_DOUBLE_EQ(splashPauseSeconds(), 4.0);
    ::unsetenv("TABLORA_DEV_RUN");
    EXPECT_DOUBLE_EQ(splashPauseSeconds(), 4.0);
#endif
}

} // namespace
} // namespace tablora::app
