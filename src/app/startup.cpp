/*
 * Runs the load sequence as separate steps. Each step is wrapped so that an exception of any type
 * is swallowed and the next step still runs. The order is fixed: the skin is applied before the
 * caption and icon are set, and the splash step can hold back the later steps while it pauses.
 */
#include "app/startup.h"

#include "app/guide.h"
#include "platform/app_identity.h"

namespace tablora::app {

std::string besideProgram(const std::string& programFolder, const std::string& relative) {
    // "/opt/t/" and "/opt/t" both give "/opt/t/HAND-M.CUR"; an empty folder gives "/HAND-M.CUR".
    if (!programFolder.empty() && programFolder.back() == '/') return programFolder + relative;
    return programFolder + "/" + relative;
}

namespace {

// Start-up reports nothing of its own: a failing step is passed over.
template <typename F> void quietly(F&& body) {
    try {
        body();
    } catch (...) {}
}

} // namespace

void runStartup(StartupParts& p) {
    quietly([&] { CenterForm(p.window, p.screen); });
    quietly([&] { p.skin.ApplySkin(); });
    quietly([&] { p.form.clearSeparator(); });
    quietly([&] {
        const std::string cursor = besideProgram(p.programFolder, kCursorFileName);
        // If the file is missing, no load is attempted; a load that throws leaves the default
        // pointer in place.
        if (FileExists(p.fileSystem, cursor)) p.form.loadCustomCursor(cursor);
    });
    quietly([&] {
        // OpenHomePageAtRandom decides from the random source and clock whether the guide-opening
        // callback runs.
        OpenHomePageAtRandom(p.random, p.clock,
                             [&] { OpenGuide(p.fileSystem, p.shell, p.messageBox, p.programFolder); });
    });
    quietly([&] { p.splash.SplashShow(); });
    quietly([&] { p.window.setCaption(kAppTitle); });
    quietly([&] { p.form.setApplicationIcon(); });
    quietly([&] { p.form.addListColumn(kListColumnHeader, kListColumnWidthTwips); });
    quietly([&] { p.wordCheck.CheckWordInstalled(); });
}

} // namespace tablora::app
