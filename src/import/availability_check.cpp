#include "import/availability_check.h"

#include "platform/automation.h"
#include "platform/failure_trap.h"
#include "platform/message_box.h"

#include <memory>

namespace tablora::import {

void CheckWordInstalled(platform::WordServer& word, platform::MessageBox& box) {
    platform::FailureTrap silent(nullptr, {});
    std::shared_ptr<platform::WordApplication> app;
    silent.step(1, [&] { app = word.createObject(); });
    if (!app) {
        silent.step(2, [&] { box.show(kWordMissingMessage); });
        return;
    }
    silent.step(3, [&] { app->quit(); });
}

} // namespace tablora::import
