#pragma once
// The main window's load step: the fixed sequence that runs once, with the window still hidden.
#include "app/shell_routines.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/shell.h"
#include "platform/window.h"

#include <string>

namespace tablora::app {

// Applies the skin found beside the program (nothing when there is none).
class SkinStep {
public:
    virtual ~SkinStep() = default;
    virtual void ApplySkin() = 0;
};

// Shows the splash window, pauses and hides it again; returns at once when it is switched off.
class SplashStep {
public:
    virtual ~SplashStep() = default;
    virtual void SplashShow() = 0;
};

// Tells the user when no word processor can be started.
class WordCheckStep {
public:
    virtual ~WordCheckStep() = default;
    virtual void CheckWordInstalled() = 0;
};

// A step that has nothing to do (yet).
class NoStep : public SkinStep, public SplashStep, public WordCheckStep {
public:
    void ApplySkin() override {}
    void SplashShow() override {}
    void CheckWordInstalled() override {}
};

// The parts of the main window that start-up sets up beyond the window itself.
class StartupForm {
public:
    virtual ~StartupForm() = default;
    // Empties the separator box `Text1`.
    virtual void clearSeparator() = 0;
    // Loads a cursor file as the window's custom pointer; throws when it cannot be loaded.
    virtual void loadCustomCursor(const std::string& path) = 0;
    // Gives the window the application icon.
    virtual void setApplicationIcon() = 0;
    // Adds one column to `ListView1` and sets its width.
    virtual void addListColumn(const std::string& header, int widthTwips) = 0;
};

inline constexpr const char* kCursorFileName = "HAND-M.CUR";
inline constexpr const char* kListColumnHeader = "Excel Files";
inline constexpr int kListColumnWidthTwips = 6500;

struct StartupParts {
    platform::Window& window;
    const platform::Screen& screen;
    platform::FileSystem& fileSystem;
    platform::Shell& shell;
    platform::MessageBox& messageBox;
    RandomSource& random;
    const TimeOfDay& clock;
    StartupForm& form;
    SkinStep& skin;
    SplashStep& splash;
    WordCheckStep& wordCheck;
    // The folder that holds the program file, without a trailing "/".
    std::string programFolder;
};

// The path of a file beside the program.
std::string besideProgram(const std::string& programFolder, const std::string& relative);

// Runs the load step: centre, skin, empty separator, hand cursor, home-page draw (the user
// guide), splash, caption, icon, list column, Word check. A step that fails does not stop the
// ones after it; start-up reports nothing of its own beyond a user guide it cannot open.
void runStartup(StartupParts& parts);

} // namespace tablora::app
