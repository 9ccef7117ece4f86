#include "app/guide.h"

#include "app/shell_routines.h"
#include "app/startup.h"

namespace tablora::app {

std::string guideCommand(const std::string& programFolder) {
    return "explorer \"" + besideProgram(programFolder, kGuideFileName) + "\"";
}

void OpenGuide(platform::FileSystem& fs, platform::Shell& shell, platform::MessageBox& box,
               const std::string& programFolder) {
    const std::string path = besideProgram(programFolder, kGuideFileName);
    if (!FileExists(fs, path)) {
        box.show("The user guide could not be found. It belongs beside the program, here:\n" + path);
        return;
    }
    // Said when nothing starts, and when what started finds no program for web pages.
    const auto cannotOpen = [&box, path] {
        box.show("The user guide could not be opened: no program on this desktop opens web pages.\n"
                 "It is here, to open by hand:\n" +
                 path);
    };
    try {
        shell.startCommand(guideCommand(programFolder), cannotOpen);
    } catch (...) {
        cannotOpen();
    }
}

} // namespace tablora::app
