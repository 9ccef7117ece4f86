#include "filelist/folder_scan.h"

#include "filelist/add_folder.h"
#include "platform/failure_trap.h"

namespace tablora::filelist {

void PushButton4_Click(const FileListContext& c) {
    platform::FailureTrap trap(&c.messageBox, Form1Location("PushButton4_Click"));

    std::string answer;
    trap.step(100, [&] { answer = c.inputBox.ask(kExtensionPrompt, kDefaultExtension); });
    if (trap.test(102, [&] { return answer.empty(); })) return;
    // Stored on every scan that gets this far; the prompt's default never reads it back.
    trap.step(104, [&] { c.settings.set(kExtensionSetting, answer); });

    std::string folder;
    trap.step(106, [&] { folder = BrowseForFolder(c.folderDialog, kFolderPrompt); });
    if (trap.test(108, [&] { return folder.empty(); })) return;

    trap.step(114, [&] { c.window.setMousePointer(platform::Pointer::Busy); });
    FolderList folders;
    trap.step(116, [&] { folders = {folder + "/"}; });
    // A failing walk leaves the folder list as it was: the chosen folder alone.
    trap.step(118, [&] { CollectSubfolders(c.fileSystem, c.events, folders, true); });

    AppendFolderTreeFiles(c.fileSystem, c.list, folders, "*." + answer,
                          [&](int line, const std::function<void()>& body) { trap.step(line, body); });

    trap.step(138, [&] { c.window.setMousePointer(platform::Pointer::Default); });
}

} // namespace tablora::filelist
