#include "app/guide.h"
#include "app/shell_routines.h"
#include "app/startup.h"
#include "platform/fake/fakes.h"

#include <gtest/gtest.h>
#include <map>
#include <stdexcept>

using namespace tablora;
using namespace tablora::platform;

namespace {

// Records every start-up action, in order, in one shared log.
struct Recorder {
    std::vector<std::string> log;
};

class RecordingWindow : public fake::FakeWindow {
public:
    explicit RecordingWindow(Recorder& r)
        : r_(r) {}
    void move(int left, int top) override {
        r_.log.push_back("move " + std::to_string(left) + "," + std::to_string(top));
        FakeWindow::move(left, top);
    }
    void setCaption(const std::string& c) override {
        r_.log.push_back("caption " + c);
        FakeWindow::setCaption(c);
    }

private:
    Recorder& r_;
};

class RecordingShell : public fake::FakeShell {
public:
    explicit RecordingShell(Recorder& r)
        : r_(r) {}
    void startCommand(const std::string& line, std::function<void()> failedLater) override {
        r_.log.push_back("start " + line);
        FakeShell::startCommand(line, std::move(failedLater));
    }

private:
    Recorder& r_;
};

class RecordingForm : public app::StartupForm {
public:
    explicit RecordingForm(Recorder& r)
        : r_(r) {}
    bool failCursor = false;
    void clearSeparator() override { r_.log.push_back("clear Text1"); }
    void loadCustomCursor(const std::string& path) override {
        r_.log.push_back("cursor " + path);
        if (failCursor) throw std::runtime_error("Invalid picture");
    }
    void setApplicationIcon() override { r_.log.push_back("icon"); }
    void addListColumn(const std::string& header, int width) override {
        r_.log.push_back("column " + header + " " + std::to_string(width));
    }

private:
    Recorder& r_;
};

class RecordingSteps : public app::SkinStep, public app::SplashStep, public app::WordCheckStep {
public:
    explicit RecordingSteps(Recorder& r)
        : r_(r) {}
    bool failSplash = false;
    void ApplySkin() override { r_.log.push_back("skin"); }
    void SplashShow() override {
        r_.log.push_back("splash");
        if (failSplash) throw std::runtime_error("Invalid picture");
    }
    void CheckWordInstalled() override { r_.log.push_back("word check"); }

private:
    Recorder& r_;
};

class ScriptedRandom : public app::RandomSource {
public:
    explicit ScriptedRandom(Recorder& r, double value)
        : r_(r)
        , value_(value) {}
    void seed(std::uint32_t s) override { r_.log.push_back("seed " + std::to_string(s)); }
    double draw() override { return value_; }

private:
    Recorder& r_;
    double value_;
};

class FixedClock : public app::TimeOfDay {
public:
    int seconds = 0;
    int secondsSinceMidnight() const override { return seconds; }
};

// A file system that knows the modification times of a few paths.
class TimesFileSystem : public FileSystem {
public:
    std::map<std::string, std::int64_t> times;
    bool throws = false;
    std::unique_ptr<DirectoryListing> list(const std::string&, std::uint32_t) override { return nullptr; }
    std::optional<std::uint32_t> attributes(const std::string&) override { return std::nullopt; }
    std::optional<std::int64_t> modificationTime(const std::string& path) override {
        if (throws) throw std::runtime_error("Bad file name or number");
        auto it = times.find(path);
        if (it == times.end()) return std::nullopt;
        return it->second;
    }
    std::optional<FolderIdentity> folderIdentity(const std::string&) override { return std::nullopt; }
    std::optional<std::string> realPath(const std::string&) override { return std::nullopt; }
};

struct StartupRig {
    Recorder rec;
    RecordingWindow window{rec};
    fake::FakeScreen screen;
    TimesFileSystem fs;
    RecordingShell shell{rec};
    fake::FakeMessageBox box;
    ScriptedRandom random;
    FixedClock clock;
    RecordingForm form{rec};
    RecordingSteps steps{rec};

    explicit StartupRig(double draw)
        : random(rec, draw) {
        screen.w = 1024 * 15;
        screen.h = 768 * 15;
        window.rect = {0, 0, 8130, 7200};
        clock.seconds = 3600 + 61;
    }
    void run() {
        app::StartupParts parts{window, screen, fs,    shell, box,   random,
                                clock,  form,   steps, steps, steps, "/opt/tablora"};
        app::runStartup(parts);
    }
};

TEST(Startup, RunsItsStepsInOrder) {
    StartupRig rig(0.5);
    rig.fs.times["/opt/tablora/HAND-M.CUR"] = 1;
    rig.run();
    EXPECT_EQ(rig.rec.log,
              (std::vector<std::string>{"move 3615,2160", "skin", "clear Text1",
                                        "cursor /opt/tablora/HAND-M.CUR", "seed 3661", "splash",
                                        "caption Tablora", "icon", "column Excel Files 6500", "word check"}));
    EXPECT_EQ(rig.window.pointer, Pointer::Default);
}

TEST(Startup, WithoutTheCursorFileNoCursorIsLoaded) {
    StartupRig rig(0.5);
    rig.run();
    for (const auto& line : rig.rec.log) EXPECT_EQ(line.rfind("cursor", 0), std::string::npos) << line;
    EXPECT_EQ(rig.rec.log.back(), "word check");
}

TEST(Startup, FailingStepsDoNotStopTheOthers) {
    StartupRig rig(0.5);
    rig.fs.times["/opt/tablora/HAND-M.CUR"] = 1;
    rig.form.failCursor = true;
    rig.steps.failSplash = true;
    rig.run();
    EXPECT_EQ(rig.rec.log.size(), 10u);
    EXPECT_EQ(rig.rec.log.back(), "word check");
}

TEST(Startup, ADrawOfSevenOpensTheUserGuideBetweenCursorAndSplash) {
    StartupRig rig(0.0625); // int(6.25) + 1 = 7
    rig.fs.times["/opt/tablora/guide.html"] = 1;
    rig.run();
    const std::vector<std::string> expected{"seed 3661", "start explorer \"/opt/tablora/guide.html\"",
                                            "splash"};
    auto at = std::find(rig.rec.log.begin(), rig.rec.log.end(), "seed 3661");
    ASSERT_NE(at, rig.rec.log.end());
    EXPECT_EQ(std::vector<std::string>(at, at + 3), expected);
    EXPECT_TRUE(rig.box.shown.empty());
}

TEST(Startup, ADrawOfSevenWithoutTheGuideSaysWhereItWasLookedFor) {
    StartupRig rig(0.0625);
    rig.run();
    EXPECT_TRUE(rig.shell.commands.empty());
    ASSERT_EQ(rig.box.shown.size(), 1u);
    EXPECT_EQ(
        rig.box.shown[0].text,
        "The user guide could not be found. It belongs beside the program, here:\n/opt/tablora/guide.html");
    EXPECT_EQ(rig.box.shown[0].title, "Tablora");
    EXPECT_EQ(rig.rec.log.back(), "word check");
}

TEST(Startup, AnyOtherDrawOpensNothing) {
    StartupRig rig(0.5);
    rig.fs.times["/opt/tablora/guide.html"] = 1;
    rig.run();
    EXPECT_TRUE(rig.shell.commands.empty());
    EXPECT_TRUE(rig.box.shown.empty());
}

TEST(HomePage, DrawMapsFractionsOntoOneToAHundred) {
    EXPECT_EQ(app::homePageDraw(0.0), 1);
    EXPECT_EQ(app::homePageDraw(0.0599999), 6);
    EXPECT_EQ(app::homePageDraw(0.06), 7);
    EXPECT_EQ(app::homePageDraw(0.0699999), 7);
    EXPECT_EQ(app::homePageDraw(0.07), 8);
    EXPECT_EQ(app::homePageDraw(0.9999999), 100);
}

TEST(HomePage, SeededGeneratorOpensThePageAboutOnceInAHundredStarts) {
    // Every second of the day is a possible seed; find one that draws 7 and count them all.
    app::StdRandomSource random;
    FixedClock clock;
    int sevens = 0, firstSeven = -1;
    int seen[101] = {};
    for (int s = 0; s < 86400; ++s) {
        random.seed(static_cast<std::uint32_t>(s));
        double f = random.draw();
        ASSERT_GE(f, 0.0);
        ASSERT_LT(f, 1.0);
        int n = app::homePageDraw(f);
        ++seen[n];
        if (n == 7 && ++sevens == 1) firstSeven = s;
    }
    EXPECT_NEAR(sevens, 864, 120);
    for (int n = 1; n <= 100; ++n) EXPECT_GT(seen[n], 600) << n;
    ASSERT_GE(firstSeven, 0);

    int opened = 0;
    clock.seconds = firstSeven;
    EXPECT_EQ(app::OpenHomePageAtRandom(random, clock, [&] { ++opened; }), 7);
    EXPECT_EQ(opened, 1);
}

class ThrowingShell : public Shell {
public:
    void startCommand(const std::string&, std::function<void()>) override {
        throw std::runtime_error("File not found");
    }
    void openFolder(const std::string&) override {}
};

// The user guide, as F1 and the home-page draw open it.
TEST(Guide, OpensThroughTheDesktopOrSaysWhy) {
    struct Case {
        const char* name;
        bool present;
        bool shellFails;
        bool failsLater; // the desktop's opener starts, then finds no browser
        std::vector<std::string> commands;
        std::string message;
    };
    const std::string path = "/opt/tablora/guide.html";
    const Case cases[] = {
        {"present", true, false, false, {"explorer \"" + path + "\""}, ""},
        {"missing",
         false,
         false,
         false,
         {},
         "The user guide could not be found. It belongs beside the program, here:\n" + path},
        {"nothing opens it",
         true,
         true,
         false,
         {},
         "The user guide could not be opened: no program on this desktop opens web pages.\n"
         "It is here, to open by hand:\n" +
             path},
        {"no browser starts",
         true,
         false,
         true,
         {"explorer \"" + path + "\""},
         "The user guide could not be opened: no program on this desktop opens web pages.\n"
         "It is here, to open by hand:\n" +
             path},
    };
    for (const Case& c : cases) {
        TimesFileSystem fs;
        if (c.present) fs.times[path] = 1;
        fake::FakeShell fakeShell;
        ThrowingShell throwing;
        Shell& shell = c.shellFails ? static_cast<Shell&>(throwing) : fakeShell;
        fake::FakeMessageBox box;
        app::OpenGuide(fs, shell, box, "/opt/tablora/");
        EXPECT_EQ(fakeShell.commands, c.commands) << c.name;
        if (c.failsLater) {
            ASSERT_TRUE(fakeShell.lateFailures.at(0)) << c.name;
            EXPECT_TRUE(box.shown.empty()) << c.name << ": nothing is said while the opener runs";
            fakeShell.lateFailures[0]();
        }
        if (c.message.empty()) {
            EXPECT_TRUE(box.shown.empty()) << c.name;
        } else {
            ASSERT_EQ(box.shown.size(), 1u) << c.name;
            EXPECT_EQ(box.shown[0].text, c.message) << c.name;
        }
    }
}

TEST(HomePage, APageThatCannotBeOpenedIsPassedOver) {
    Recorder rec;
    ScriptedRandom random(rec, 0.065);
    FixedClock clock;
    EXPECT_EQ(app::OpenHomePageAtRandom(random, clock, [] { throw std::runtime_error("File not found"); }),
              7);
}

TEST(CenterForm, CentresTheOuterFrameOnTheFullScreen) {
    struct Case {
        int sw, sh, fw, fh, left, top;
    };
    for (const Case& c :
         {Case{15360, 11520, 8130, 7200, 3615, 2160}, Case{28800, 16200, 8130, 7200, 10335, 4500},
          Case{6000, 5000, 8130, 7200, -1065, -1100}}) {
        fake::FakeWindow window;
        window.rect = {999, 888, c.fw, c.fh};
        fake::FakeScreen screen;
        screen.w = c.sw;
        screen.h = c.sh;
        app::CenterForm(window, screen);
        EXPECT_EQ(window.rect.left, c.left);
        EXPECT_EQ(window.rect.top, c.top);
    }
}

TEST(FileExists, TrueOnlyWhenTheTimeCanBeRead) {
    TimesFileSystem fs;
    fs.times["/opt/tablora/HAND-M.CUR"] = 0;
    EXPECT_TRUE(app::FileExists(fs, "/opt/tablora/HAND-M.CUR"));
    EXPECT_FALSE(app::FileExists(fs, ""));
    EXPECT_FALSE(app::FileExists(fs, "/opt/tablora/missing.cur"));
    fs.throws = true;
    EXPECT_NO_THROW(EXPECT_FALSE(app::FileExists(fs, "/opt/tablora/HAND-M.CUR")));
}

TEST(Startup, BesideProgramJoinsWithOneSeparator) {
    EXPECT_EQ(app::besideProgram("/opt/tablora", "HAND-M.CUR"), "/opt/tablora/HAND-M.CUR");
    EXPECT_EQ(app::besideProgram("/", "HAND-M.CUR"), "/HAND-M.CUR");
}

} // namespace
