#pragma once
// The main window's file list and everything its adders reach, in memory.
#include "filelist/file_list.h"
#include "platform/fake/fake_file_system.h"
#include "platform/fake/fakes.h"

#include <string>
#include <vector>

namespace tablora::filelist::testing {

struct Form1Fakes {
    platform::fake::FakeList list;
    platform::fake::FakeWindow window;
    platform::fake::FakeMessageBox box;
    platform::fake::FakeInputBox input;
    platform::fake::FakeFolderDialog folderDialog;
    platform::fake::FakeFileSystem fs;
    platform::fake::FakeEventPump events;
    platform::fake::FakeSettings settings;
    platform::fake::FakeShell shell;
    std::string programFolder = "/opt/tablora";

    FileListContext context() {
        return FileListContext{list, window, box,      input, folderDialog,
                               fs,   events, settings, shell, programFolder};
    }
};

using Texts = std::vector<std::string>;

} // namespace tablora::filelist::testing
