#include "filelist/open_dialog.h"

#include "filelist/file_list.h"
#include "platform/failure_trap.h"

namespace tablora::filelist {

std::vector<std::string> splitDialogAnswer(const std::string& answer) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto nul = answer.find('\0', start);
        if (nul == std::string::npos) {
            parts.push_back(answer.substr(start));
            return parts;
        }
        parts.push_back(answer.substr(start, nul - start));
        start = nul + 1;
    }
}

namespace {

// Every "//" replaced by "/", left to right, non-overlapping.
std::string reduceRootSeparator(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (std::string::size_type i = 0; i < path.size(); ++i) {
        out.push_back(path[i]);
        if (path[i] == '/' && i + 1 < path.size() && path[i + 1] == '/') ++i;
    }
    return out;
}

} // namespace

std::string pickedFilePath(const std::string& folder, const std::string& name) {
    return reduceRootSeparator(JoinFolderAndName(folder, name));
}

std::vector<std::string> dialogAnswerPaths(const std::string& answer) {
    if (answer.empty()) return {};
    const auto parts = splitDialogAnswer(answer);
    if (parts.size() == 1) return parts;
    std::vector<std::string> paths;
    for (std::size_t i = 1; i < parts.size(); ++i)
        if (!parts[i].empty()) paths.push_back(pickedFilePath(parts[0], parts[i]));
    return paths;
}

void PushButton1_Click(platform::OpenFileDialog& CommonDialog1, platform::ListControl& ListView1,
                       platform::MessageBox* box) {
    platform::FailureTrap trap(box, Form1Location("PushButton1_Click"));
    trap.step(104, [&] { CommonDialog1.setFileName(""); });
    trap.step(106, [&] { CommonDialog1.setFlags(kOpenDialogFlags); });
    trap.step(108, [&] { CommonDialog1.setDialogTitle(kOpenDialogTitle); });
    trap.step(110, [&] { CommonDialog1.setFilter(kOpenDialogFilter); });
    trap.step(112, [&] { CommonDialog1.showOpen(); });
    if (trap.test(114, [&] { return CommonDialog1.fileName().empty(); })) return;

    std::vector<std::string> parts;
    trap.step(116, [&] { parts = splitDialogAnswer(CommonDialog1.fileName()); });

    if (trap.test(118, [&] { return parts.size() == 1; })) {
        std::string path;
        const bool built = trap.step(120, [&] { path = parts.at(0); });
        if (built) trap.step(122, [&] { ListView1.append(path); });
        return;
    }

    // 124: two or more parts; the first is the folder, the others names in it.
    std::size_t i = 1;
    while (i < parts.size()) {
        std::string path;
        // An empty name (a stray NUL) stands for no file.
        const bool built =
            !parts[i].empty() && trap.step(136, [&] { path = JoinFolderAndName(parts[0], parts[i]); });
        if (built) {
            trap.step(138, [&] { path = reduceRootSeparator(path); });
            trap.step(140, [&] { ListView1.append(path); });
        }
        const std::size_t before = i;
        trap.step(142, [&] { ++i; });
        if (i == before) ++i; // the loop always moves on
    }
}

} // namespace tablora::filelist
