#pragma once
// "Load Sample/Example Files": appends the files of the Samples folder beside the program and
// offers to open that folder.
#include "filelist/file_list.h"

namespace tablora::filelist {

inline constexpr const char* kOpenSamplesQuestion =
    "Would you like this software to open the folder where these sample files are stored (so that you "
    "can view them before working with them)?";

void PushButton7_Click(const FileListContext& c);

} // namespace tablora::filelist
