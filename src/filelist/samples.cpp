#include "filelist/samples.h"

#include "filelist/add_folder.h"
#include "platform/failure_trap.h"

namespace tablora::filelist {

void PushButton7_Click(const FileListContext& c) {
    platform::FailureTrap trap(&c.messageBox, Form1Location("PushButton7_Click"));
    const std::string samples = c.programFolder + "/Samples";

    std::vector<std::string> names;
    trap.step(100, [&] { names = ListFolderFiles(c.fileSystem, samples, "*.*"); });
    for (const auto& name : names) {                                  // 102
        trap.step(104, [&] { c.list.append(samples + "/" + name); }); // no "~" rule here
    }
    if (trap.test(106, [&] {
            return c.messageBox.show(kOpenSamplesQuestion, platform::Buttons::YesNo, platform::Icon::None) ==
                   platform::Answer::Yes;
        })) {
        trap.step(108, [&] { c.shell.openFolder(samples + "/"); });
    }
}

} // namespace tablora::filelist
