#include "filelist/file_list.h"

#include "platform/failure_trap.h"

namespace tablora::filelist {

std::string JoinFolderAndName(const std::string& folder, const std::string& name) {
    return folder + "/" + name;
}

bool StartsWithTilde(const std::string& name) {
    return !name.empty() && name.front() == '~';
}

std::string Form1Location(const std::string& handler) {
    return platform::trapLocation("Form1", handler);
}

} // namespace tablora::filelist
