#pragma once
#include <functional>
#include <string>

namespace tablora::platform {

// Starting programs and opening things through the desktop, never waiting for them.
class Shell {
public:
    virtual ~Shell() = default;
    // Starts a command line without waiting. The line `explorer "ADDRESS"` opens the address
    // (a page or a folder) with the desktop's default handler. Throws when nothing could be
    // started. `failedLater`, when given, is called later, from the event loop, if what was
    // started then reports that it failed (the desktop found no program that could open the
    // address, say).
    virtual void startCommand(const std::string& commandLine, std::function<void()> failedLater = {}) = 0;
    // Opens a folder in the desktop's file manager.
    virtual void openFolder(const std::string& path) = 0;
};

} // namespace tablora::platform
