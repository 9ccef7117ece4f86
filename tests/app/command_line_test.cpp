// The program's command line, and how the paths of a start and of later starts reach the list.
#include "app/command_line.h"
#include "platform/fake/fakes.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace tablora;
using Action = app::CommandLine::Action;

namespace {

using Args = std::vector<std::string>;

// Every case is parsed against the working folder "/home/u/work". For example, "./sub/../c.ods"
// becomes /home/u/work/c.ods, "../d.csv" becomes /home/u/d.csv and "Folder/" loses its trailing
// slash. After "--", option-like words are paths, and a lone "-" is a path too.
TEST(CommandLine, ReadsPathsAndOptions) {
    struct Case {
        Args args;
        Action action;
        Args paths;
        Args toolkit;
        std::string error;
    };
    const Case cases[] = {
        {{}, Action::Run, {}, {}, ""},
        {{"a.xlsx", "/data/b.xls"}, Action::Run, {"/home/u/work/a.xlsx", "/data/b.xls"}, {}, ""},
        {{"./sub/../c.ods", "../d.csv", "Folder/"},
         Action::Run,
         {"/home/u/work/c.ods", "/home/u/d.csv", "/home/u/work/Folder"},
         {},
         ""},
        {{"/"}, Action::Run, {"/"}, {}, ""},
        {{"--", "--version", "-h"}, Action::Run, {"/home/u/work/--version", "/home/u/work/-h"}, {}, ""},
        {{"-"}, Action::Run, {"/home/u/work/-"}, {}, ""},
        {{"--version"}, Action::Version, {}, {}, ""},
        {{"a.xlsx", "--help"}, Action::Help, {}, {}, ""},
        {{"-h"}, Action::Help, {}, {}, ""},
        {{"-style", "fusion", "a.xlsx", "--platform=offscreen", "-reverse"},
         Action::Run,
         {"/home/u/work/a.xlsx"},
         {"-style", "fusion", "--platform=offscreen", "-reverse"},
         ""},
        {{"--frobnicate"}, Action::Error, {}, {}, "unknown option '--frobnicate'"},
        {{"-x", "a.xlsx"}, Action::Error, {}, {}, "unknown option '-x'"},
        {{"-reverse=yes"}, Action::Error, {}, {}, "unknown option '-reverse=yes'"},
        {{"a.xlsx", "-style"}, Action::Error, {}, {}, "option '-style' needs a value"},
        {{""}, Action::Error, {}, {}, "an empty path was given"},
    };
    for (const Case& c : cases) {
        std::string name;
        // Each case is labelled "[a][b]" from its arguments, so a failing EXPECT names the case;
        // the case with no arguments gets an empty label.
        for (const auto& a : c.args) name += "[" + a + "]";
        const app::CommandLine line = app::parseCommandLine(c.args, "/home/u/work");
        EXPECT_EQ(line.action, c.action) << name;
        // Paths and toolkit arguments are compared only for Run. The Help case with "a.xlsx" shows
        // that help wins over any paths given with it.
        if (c.action == Action::Run) {
            EXPECT_EQ(line.paths, c.paths) << name;
            EXPECT_EQ(line.toolkitArguments, c.toolkit) << name;
        }
        EXPECT_EQ(line.error, c.error) << name;
    }
}

struct Answer {
    std::optional<int> status;
    std::string out, err;
};

// Parses `args` against "/w", passes version "1.2.3", and records the returned status and both
// output streams.
Answer answer(const Args& args) {
    std::ostringstream out, err;
    Answer a;
    a.status = app::answerWithoutWindow(app::parseCommandLine(args, "/w"), "1.2.3", out, err);
    a.out = out.str();
    a.err = err.str();
    return a;
}

TEST(CommandLine, VersionHelpAndWrongOptionsAnswerWithoutAWindow) {
    const Answer version = answer({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "tablora 1.2.3\n");
    EXPECT_EQ(version.err, "");

    const Answer help = answer({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, app::usageText());
    EXPECT_EQ(help.out.rfind("Usage: tablora [OPTION] [PATH...]\n", 0), 0u);
    for (const char* option : {"--help", "--version", "--"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;

    const Answer wrong = answer({"--frobnicate", "a.xlsx"});
    // The usage status; the program test sees this as exit code 2 for "--frobnicate".
    EXPECT_EQ(wrong.status, app::kExitUsage);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(wrong.err,
              "tablora: unknown option '--frobnicate'\nTry 'tablora --help' for more information.\n");

    const Answer run = answer({"a.xlsx"});
    // No status means the arguments need the window, and nothing has been written to either
    // stream.
    EXPECT_FALSE(run.status.has_value());
    EXPECT_EQ(run.out + run.err, "");
}

// Two starts of the program for one user, as main() puts them together, over fake channels:
// what each drop brings and how often the window is brought to the front.
struct Starts {
    std::vector<std::vector<std::string>> drops;
    int raised = 0;
    platform::fake::FakeInstanceChannel first;
    // The callbacks only record: a drop appends the paths it brought, and raising the window adds
    // one to `raised`.
    app::ArrivingPaths arriving{[this](const std::vector<std::string>& p) { drops.push_back(p); },
                                [this] { ++raised; }};

    // The first start: nothing runs yet, so it listens.
    void startFirst() {
        // The first start tries a hand-over first, which fails because nothing is listening; only
        // then does it listen. The hand-overs it receives go to `arriving`.
        ASSERT_FALSE(first.handOver({"/own.xlsx"}));
        ASSERT_TRUE(first.listen([this](const std::vector<std::string>& p) { arriving.handedOver(p); }));
    }
    // A later start: it hands its paths over; true when it may end there.
    bool startLater(const std::vector<std::string>& paths) {
        platform::fake::FakeInstanceChannel later;
        // Copying `first.running` is how the later channel reaches the first one; each later start
        // builds its own channel.
        later.running = first.running;
        return later.handOver(paths);
    }
};

TEST(SecondStart, HandsItsPathsToTheRunningWindowAfterItsOwn) {
    Starts s;
    s.startFirst();
    // During start-up (the splash), a later start's paths wait.
    EXPECT_TRUE(s.startLater({"/b.xlsx"}));
    EXPECT_TRUE(s.drops.empty());
    EXPECT_EQ(s.raised, 0);
    s.arriving.windowReady({"/a.xlsx", "/Folder"});
    // The window's own paths come first as one drop, then the queued hand-over as a second drop.
    // Only the hand-over raises the window, so `raised` is 1.
    EXPECT_EQ(s.drops, (std::vector<std::vector<std::string>>{{"/a.xlsx", "/Folder"}, {"/b.xlsx"}}));
    EXPECT_EQ(s.raised, 1);
    // Once the window is up, each hand-over is one drop and brings the window to the front.
    EXPECT_TRUE(s.startLater({"/c.xlsx", "/d.csv"}));
    EXPECT_EQ(s.drops.back(), (std::vector<std::string>{"/c.xlsx", "/d.csv"}));
    EXPECT_EQ(s.raised, 2);
}

TEST(SecondStart, WithoutPathsOnlyBringsTheWindowToTheFront) {
    Starts s;
    s.startFirst();
    s.arriving.windowReady({});
    EXPECT_TRUE(s.drops.empty());
    // An empty hand-over still succeeds and raises the window, but adds no drop.
    EXPECT_TRUE(s.startLater({}));
    EXPECT_TRUE(s.drops.empty());
    EXPECT_EQ(s.raised, 1);
}

TEST(SecondStart, AStartWithNothingRunningOpensItsOwnWindow) {
    Starts s;
    // With no first start listening, the hand-over fails and the start keeps its own window. Even
    // when it cannot listen, windowReady still drops its own paths, and nothing is raised.
    EXPECT_FALSE(s.startLater({"/b.xlsx"}));
    s.first.canListen = false;
    EXPECT_FALSE(s.first.listen([](const std::vector<std::string>&) {}));
    s.arriving.windowReady({"/a.xlsx"});
    EXPECT_EQ(s.drops, (std::vector<std::vector<std::string>>{{"/a.xlsx"}}));
    EXPECT_EQ(s.raised, 0);
}

TEST(SecondStart, TheWindowIsReadyOnce) {
    Starts s;
    // The second windowReady adds nothing, so its duplicate paths never reach the list.
    s.arriving.windowReady({"/a.xlsx"});
    s.arriving.windowReady({"/a.xlsx"});
    EXPECT_EQ(s.drops.size(), 1u);
}

} // namespace
