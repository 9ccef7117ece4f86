/*
 * Checks for the skin file through the file system and, only if it is found, recolours the window
 * and its option-like controls to button face, then drives the engine through load, option bit,
 * both switches and the window. Each engine call is wrapped separately, so one throwing call does
 * not skip the ones after it.
 */
#include "app/skin.h"

#include <exception>

namespace tablora::app {

std::string skinFilePath(const std::string& programFolder) {
    return programFolder + "/x/o.cjs";
}

void ApplySkin(SkinnableWindow& window, SkinEngine& engine, platform::FileSystem& fs,
               const std::string& programFolder) {
    const std::string path = skinFilePath(programFolder);
    bool found = false;
    try {
        // The full path is the listing pattern; any first entry under the ordinary-file mask
        // counts as found, and a throw from list or next counts as absent.
        found = fs.list(path, platform::attr::kNormal)->next().has_value();
    } catch (const std::exception&) {
        found = false; // an unreadable x/ folder: plain look
    }
    if (!found) return;

    // Recolouring comes before the engine calls, so it stays in effect even when every engine call
    // fails.
    window.setBackColor(kColorButtonFace);
    for (int i = 0; i < window.controlCount(); ++i) {
        switch (window.controlKind(i)) {
        case ControlKind::OptionButton:
        case ControlKind::CheckBox:
        case ControlKind::Frame:
        case ControlKind::Label: window.setControlBackColor(i, kColorButtonFace); break;
        default: break;
        }
    }

    // Each call is made whatever the one before it did; the engine reports nothing here.
    const auto attempt = [](auto&& call) {
        try {
            call();
        } catch (const std::exception&) {}
    };
    attempt([&] { (void)engine.loadSkin(path, ""); });
    // Reads the current bits and ORs in the lowest one, keeping the others; if applyOptions
    // throws, the setter is not reached.
    attempt([&] { engine.setApplyOptions(engine.applyOptions() | 1); });
    attempt([&] { engine.setSwitch(kSkinSwitchA, true); });
    attempt([&] { engine.setSwitch(kSkinSwitchB, true); });
    attempt([&] { engine.applyWindow(window.handle()); });
}

} // namespace tablora::app
