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
    try {
        shell.startCommand(guideCommand(programFolder));
    } catch (...) {
        box.show("The user guide could not be opened: no program on this desktop opens web pages.\n"
                 "It is here, to open by hand:\n" +
                 path);
    }
}

} // namespace tablora::app
