#pragma once
// The user guide: guide.html in the program folder, opened with the desktop's browser.
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/shell.h"

#include <string>

namespace tablora::app {

inline constexpr const char* kGuideFileName = "guide.html";

// The command that opens the guide through the desktop.
std::string guideCommand(const std::string& programFolder);

// Opens the guide without waiting for the browser. When the guide is missing, or nothing on the
// desktop can open it, a message box says so and where it was looked for.
void OpenGuide(platform::FileSystem& fs, platform::Shell& shell, platform::MessageBox& box,
               const std::string& programFolder);

} // namespace tablora::app
