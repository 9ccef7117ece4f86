#pragma once
// The optional skin: with the skin file x/o.cjs beside the program, start-up recolours the main
// window and its option-like controls to the system button-face colour and has the skin engine
// `SkinFramework1` skin the main window. Without the file the window keeps its plain white look.
#include "app/startup.h"
#include "platform/file_system.h"

#include <cstdint>
#include <string>

namespace tablora::app {

// A colour as the window's controls store it: 0x00BBGGRR for a fixed colour, or 0x80000000 plus an
// index into the system colour table, resolved by the window when drawn.
using OleColor = std::uint32_t;
inline constexpr OleColor kSystemColorFlag = 0x80000000u;
inline constexpr OleColor kColorWhite = 0x00FFFFFFu;
// System colour 15: the surface of dialogs and buttons; it follows the user's colour scheme.
inline constexpr OleColor kColorButtonFace = kSystemColorFlag | 15u;

enum class ControlKind {
    OptionButton,
    CheckBox,
    Frame,
    Label,
    ListView,
    TextBox,
    PushButton,
    ProgressBar,
    Other
};

// The main window and its controls, as the skin sees them.
class SkinnableWindow {
public:
    virtual ~SkinnableWindow() = default;
    virtual OleColor backColor() const = 0;
    virtual void setBackColor(OleColor color) = 0;
    virtual int controlCount() const = 0;
    // Controls by position 0..controlCount()-1.
    virtual ControlKind controlKind(int index) const = 0;
    virtual OleColor controlBackColor(int index) const = 0;
    virtual void setControlBackColor(int index, OleColor color) = 0;
    // The window's handle as the skin engine takes it.
    virtual std::int64_t handle() const = 0;
};

// The skin engine `SkinFramework1`, by the members the program uses (dispatch identifiers in
// brackets).
class SkinEngine {
public:
    virtual ~SkinEngine() = default;
    // [2] Loads a skin: the skin file's full path and an ini name ("" for the file's default).
    virtual bool loadSkin(const std::string& path, const std::string& iniName) = 0;
    // [1] Option bits.
    virtual std::int32_t applyOptions() const = 0;
    virtual void setApplyOptions(std::int32_t bits) = 0;
    // [5] and [10]: the engine's two switches, by identifier.
    virtual void setSwitch(int dispatchId, bool on) = 0;
    // [3] Skins the window with this handle.
    virtual void applyWindow(std::int64_t handle) = 0;
};

inline constexpr int kSkinSwitchA = 5;
inline constexpr int kSkinSwitchB = 10;

// The skin file's path for a program folder.
std::string skinFilePath(const std::string& programFolder);

// Applies the skin to the main window when the skin file exists as an ordinary file (a folder of
// that name, or a hidden or system entry, does not count). Engine failures are not examined.
void ApplySkin(SkinnableWindow& window, SkinEngine& engine, platform::FileSystem& fs,
               const std::string& programFolder);

// The start-up step: ApplySkin on the main window with the program's skin engine.
class Skin : public SkinStep {
public:
    Skin(SkinnableWindow& window, SkinEngine& engine, platform::FileSystem& fs, std::string programFolder)
        : window_(window)
        , engine_(engine)
        , fs_(fs)
        , programFolder_(std::move(programFolder)) {}
    void ApplySkin() override { app::ApplySkin(window_, engine_, fs_, programFolder_); }

private:
    SkinnableWindow& window_;
    SkinEngine& engine_;
    platform::FileSystem& fs_;
    std::string programFolder_;
};

} // namespace tablora::app
