#pragma once
// The file list (the list control ListView1 of the main window) and the rules every adder
// follows. The list itself lives only in the list control; the program keeps no copy of it.
#include "platform/dialogs.h"
#include "platform/file_system.h"
#include "platform/list_control.h"
#include "platform/message_box.h"
#include "platform/settings.h"
#include "platform/shell.h"
#include "platform/window.h"

#include <string>

namespace tablora::filelist {

// What the adders of the main window reach: its list, its own pointer setting and the platform.
struct FileListContext {
    platform::ListControl& list;
    platform::Window& window; // the main window (its pointer setting)
    platform::MessageBox& messageBox;
    platform::InputBox& inputBox;
    platform::FolderDialog& folderDialog;
    platform::FileSystem& fileSystem;
    platform::EventPump& events;
    platform::SettingsStore& settings;
    platform::Shell& shell;
    std::string programFolder; // the folder of the executable, without a trailing "/"
};

// The one join rule of a folder and a file name: folder, "/", name. A folder that already ends in
// "/" (the root "/" or a folder list entry of the root, "//") keeps its separator, so files found
// below the root read "//Book1.xlsx" and "//Sub/Book2.xlsx"; the system reads "//x" as "/x".
std::string JoinFolderAndName(const std::string& folder, const std::string& name);

// Names that the folder scan and dropped folders pass over: Office's lock and temporary files.
bool StartsWithTilde(const std::string& name);

// The location text of a handler of the main window: "in Tablorix11/7/2013.Form1.NAME ".
std::string Form1Location(const std::string& handler);

} // namespace tablora::filelist
