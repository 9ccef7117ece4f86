#pragma once
// "Add All Excel File(s) In Folder": asks for an extension and a folder, walks the folder and
// everything below it, and appends every matching file.
#include "filelist/file_list.h"

namespace tablora::filelist {

inline constexpr const char* kExtensionPrompt =
    "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc files, etc.)";
inline constexpr const char* kDefaultExtension = "xl*";
inline constexpr const char* kExtensionSetting = "Extension";
inline constexpr const char* kFolderPrompt = "Please select folder:";

void PushButton4_Click(const FileListContext& c);

} // namespace tablora::filelist
