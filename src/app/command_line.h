#pragma once
// The program's command line, `tablora [OPTION] [PATH...]`, and the paths a start brings to the
// list: its own, then those later starts hand over while it runs.
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tablora::app {

inline constexpr int kExitUsage = 2;

struct CommandLine {
    enum class Action { Run, Version, Help, Error };
    Action action = Action::Run;
    // The files and folders to add, in order, each a full path (see parseCommandLine).
    std::vector<std::string> paths;
    // The window toolkit's own options (such as "-style fusion"), passed on to it unchanged.
    std::vector<std::string> toolkitArguments;
    // What is wrong with the command line (Action::Error).
    std::string error;
};

// Reads the arguments after the program name. `--version`, `--help` (or `-h`) answer at once;
// "--" ends the options; any other argument that starts with "-" is an unknown option, except
// the window toolkit's own (with their values). A relative path is taken from `workingFolder`;
// "." and ".." steps and trailing "/" are resolved by name, so a path reads as a dropped one.
CommandLine parseCommandLine(const std::vector<std::string>& args, const std::string& workingFolder);

// The short usage that --help prints.
std::string usageText();

// Answers --version, --help and a wrong command line on `out`/`err` and gives the exit status
// (0, or kExitUsage for a wrong one). Nothing for a command line that opens the window.
std::optional<int> answerWithoutWindow(const CommandLine& line, const std::string& version, std::ostream& out,
                                       std::ostream& err);

// The paths that reach the list: the start's own once the window is ready, then every hand-over
// of a later start, each as one drop, in the order they came. A hand-over also brings the
// window to the front, with or without paths. Hand-overs that come during start-up wait.
class ArrivingPaths {
public:
    ArrivingPaths(std::function<void(const std::vector<std::string>&)> drop, std::function<void()> raise);
    // A later start's paths.
    void handedOver(const std::vector<std::string>& paths);
    // The window is shown: its own paths go first, then the hand-overs that waited.
    void windowReady(const std::vector<std::string>& ownPaths);

private:
    std::function<void(const std::vector<std::string>&)> drop_;
    std::function<void()> raise_;
    bool ready_ = false;
    std::vector<std::vector<std::string>> waiting_;
};

} // namespace tablora::app
