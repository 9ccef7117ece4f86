/*
 * Checks ApplySkin against a fake window and an engine that only records calls. A skin counts only
 * when x/o.cjs under the program folder is an ordinary file the fake tree lists. In that case the
 * window and its frame, option, label and check box controls take button face, while the other
 * kinds keep their colour. The engine is then told, in this order, to load, set options, turn on
 * two switches and apply to the window handle. Without such a file the window is untouched and the
 * engine is never called; a failed load changes none of this.
 */
#include "app/skin.h"
#include "splash_fake_fs.h"

#include <gtest/gtest.h>

namespace tablora::app {
namespace {

using testing::TreeFileSystem;

// The main window's controls as they stand after layout: white window, frame and options.
class FakeMainWindow : public SkinnableWindow {
public:
    struct Control {
        std::string name;
        ControlKind kind;
        OleColor color;
    };
    OleColor back = kColorWhite;
    // The text box, push button, progress bar and other control start with distinct non-white
    // colours, so a kept colour can be told from a recoloured one. Label1 and Check1 start white.
    std::vector<Control> controls{
        {"ListView1", ControlKind::ListView, kColorWhite},
        {"Frame1", ControlKind::Frame, kColorWhite},
        {"Option1", ControlKind::OptionButton, kColorWhite},
        {"Option2", ControlKind::OptionButton, kColorWhite},
        {"Option3", ControlKind::OptionButton, kColorWhite},
        {"Option4", ControlKind::OptionButton, kColorWhite},
        {"Text1", ControlKind::TextBox, 0x00E0FFFF},
        {"PushButton1", ControlKind::PushButton, kSystemColorFlag | 15u},
        {"ProgressBar1", ControlKind::ProgressBar, 0x00C0C0C0},
        {"Label1", ControlKind::Label, kColorWhite},
        {"Check1", ControlKind::CheckBox, kColorWhite},
        {"Other1", ControlKind::Other, 0x00123456},
    };
    OleColor backColor() const override { return back; }
    void setBackColor(OleColor c) override { back = c; }
    int controlCount() const override { return static_cast<int>(controls.size()); }
    // at() throws std::out_of_range for a bad index, so a stray index fails the test instead of
    // reading past the list.
    ControlKind controlKind(int i) const override { return controls.at(i).kind; }
    OleColor controlBackColor(int i) const override { return controls.at(i).color; }
    void setControlBackColor(int i, OleColor c) override { controls.at(i).color = c; }
    // 0x4711 is 18193 in decimal, the number the recorded apply call shows.
    std::int64_t handle() const override { return 0x4711; }
    OleColor colorOf(const std::string& name) const {
        for (const Control& c : controls)
            if (c.name == name) return c.color;
        // Unknown names throw, so a misspelt name in a test fails loudly.
        throw std::out_of_range(name);
    }
};

class FakeEngine : public SkinEngine {
public:
    std::vector<std::string> calls;
    std::int32_t bits = 0;
    bool loadResult = true;
    bool throwOnLoad = false;
    bool loadSkin(const std::string& path, const std::string& ini) override {
        // The call is recorded before any throw, so a failed load still appears in the log.
        calls.push_back("load " + path + " [" + ini + "]");
        if (throwOnLoad) throw std::runtime_error("not a skin");
        return loadResult;
    }
    std::int32_t applyOptions() const override { return bits; }
    void setApplyOptions(std::int32_t b) override {
        calls.push_back("options " + std::to_string(b));
        bits = b;
    }
    void setSwitch(int id, bool on) override {
        calls.push_back("switch " + std::to_string(id) + (on ? " on" : " off"));
    }
    void applyWindow(std::int64_t handle) override { calls.push_back("apply " + std::to_string(handle)); }
};

class SkinTest : public ::testing::Test {
protected:
    const std::string folder = "/opt/tablora";
    FakeMainWindow window;
    FakeEngine engine;
    TreeFileSystem fs;
};

TEST_F(SkinTest, WithoutTheSkinFileTheWindowStaysPlainWhite) {
    FakeMainWindow before;
    ApplySkin(window, engine, fs, folder);
    EXPECT_EQ(window.back, kColorWhite);
    for (const char* name : {"Frame1", "Option1", "Option2", "Option3", "Option4"})
        EXPECT_EQ(window.colorOf(name), kColorWhite) << name;
    EXPECT_TRUE(engine.calls.empty());
}

TEST_F(SkinTest, WithTheSkinFileOptionLikeControlsTakeButtonFaceAndTheEngineSkinsTheWindow) {
    fs.add(folder + "/x/o.cjs");
    // A fresh fake holds the starting colours for comparison once the fixture's window is skinned.
    FakeMainWindow before;
    ApplySkin(window, engine, fs, folder);
    EXPECT_EQ(window.back, kColorButtonFace);
    for (const char* name : {"Frame1", "Option1", "Option2", "Option3", "Option4", "Label1", "Check1"})
        EXPECT_EQ(window.colorOf(name), kColorButtonFace) << name;
    for (const char* name : {"ListView1", "Text1", "PushButton1", "ProgressBar1", "Other1"})
        EXPECT_EQ(window.colorOf(name), before.colorOf(name)) << name << " keeps its own colour";
    // "options 1" comes from the fake's starting bits 0 with bit 1 added. The ini argument is
    // empty, and apply carries the window handle.
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"load /opt/tablora/x/o.cjs []", "options 1",
                                                      "switch 5 on", "switch 10 on", "apply 18193"}));
}

TEST_F(SkinTest, OnlyAnOrdinaryFileCountsAsTheSkin) {
    struct Case {
        const char* name;
        TreeFileSystem::Kind kind;
        const char* path;
    };
    // Each case puts one entry at or near the skin path. None is an ordinary file named o.cjs in
    // the x folder, so none counts.
    const Case cases[] = {{"folder named o.cjs", TreeFileSystem::Kind::Folder, "/x/o.cjs"},
                          {"system entry", TreeFileSystem::Kind::System, "/x/o.cjs"},
                          {"another name", TreeFileSystem::Kind::File, "/x/o.cjs.bak"},
                          {"in the program folder itself", TreeFileSystem::Kind::File, "/o.cjs"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three fakes are reset so each case starts with an empty tree, a white window and an
        // empty call log.
        fs = TreeFileSystem{};
        window = FakeMainWindow{};
        engine = FakeEngine{};
        fs.add(folder + c.path, c.kind);
        ApplySkin(window, engine, fs, folder);
        EXPECT_EQ(window.back, kColorWhite);
        EXPECT_EQ(window.colorOf("Option1"), kColorWhite);
        EXPECT_TRUE(engine.calls.empty());
    }
}

TEST_F(SkinTest, UnreadableSkinFolderCountsAsNoSkin) {
    fs.add(folder + "/x/o.cjs");
    // Listing the x folder then throws. ApplySkin must absorb that and act as if no skin exists.
    fs.unreadableFolders.push_back(folder + "/x");
    ApplySkin(window, engine, fs, folder);
    EXPECT_EQ(window.back, kColorWhite);
    EXPECT_TRUE(engine.calls.empty());
}

TEST_F(SkinTest, OptionBitsKeepEveryBitAlreadySet) {
    fs.add(folder + "/x/o.cjs");
    // Traced: 6 | 1 is 7, -2 | 1 is -1, and 0x80000000 | 1 keeps the sign bit as 0x80000001.
    for (std::int32_t bits : {0, 1, 2, 6, 0x40, -2, static_cast<std::int32_t>(0x80000000u)}) {
        SCOPED_TRACE(bits);
        engine = FakeEngine{};
        engine.bits = bits;
        ApplySkin(window, engine, fs, folder);
        EXPECT_EQ(engine.bits, bits | 1);
    }
}

TEST_F(SkinTest, LoadResultIsNotExaminedAndNothingIsReported) {
    fs.add(folder + "/x/o.cjs");
    for (bool throws : {false, true}) {
        engine = FakeEngine{};
        // load returns false and, in the second round, also throws. Either way ApplySkin recolours
        // and still makes all five engine calls.
        engine.loadResult = false;
        engine.throwOnLoad = throws;
        window = FakeMainWindow{};
        ApplySkin(window, engine, fs, folder);
        EXPECT_EQ(window.back, kColorButtonFace);
        ASSERT_EQ(engine.calls.size(), 5u);
        EXPECT_EQ(engine.calls.back(), "apply 18193");
    }
}

} // namespace
} // namespace tablora::app
