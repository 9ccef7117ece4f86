#pragma once
// Adding files through the open dialog ("Add Excel File(s)").
#include "platform/dialogs.h"
#include "platform/list_control.h"
#include "platform/message_box.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tablora::filelist {

// The dialog's settings, applied on every click in this order: file name, flags, title, filter.
inline constexpr std::uint32_t kOpenDialogFlags =
    platform::OpenFileDialog::kReadOnly | platform::OpenFileDialog::kAllowMultiSelect |
    platform::OpenFileDialog::kExplorer | platform::OpenFileDialog::kLongNames; // 0x280201
inline constexpr const char* kOpenDialogTitle = "Add File(s) - Hold Ctrl to select multiple files";
inline constexpr const char* kOpenDialogFilter = "All Excel Files (*.xl*)|*.xl*|";

// Splits the dialog's answer at every NUL character.
std::vector<std::string> splitDialogAnswer(const std::string& answer);

// The path of a name picked in a folder: folder, "/", name, with every doubled separator that
// the join makes for a file in the root folder reduced to one ("/" + "a.xlsx" gives "/a.xlsx").
std::string pickedFilePath(const std::string& folder, const std::string& name);

// The paths an answer stands for, in the dialog's order: none for an empty answer, the answer
// itself for one file, and folder + name for each name of a multiple selection.
std::vector<std::string> dialogAnswerPaths(const std::string& answer);

// The click handler of "Add Excel File(s)": shows the dialog and appends every picked file to
// the list. Each step runs through the failure trap (report lines 104-142) and a failing step
// does not stop the ones after it; `box` may be null to skip reports.
void PushButton1_Click(platform::OpenFileDialog& CommonDialog1, platform::ListControl& ListView1,
                       platform::MessageBox* box);

} // namespace tablora::filelist
