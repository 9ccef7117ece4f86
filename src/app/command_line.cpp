#include "app/command_line.h"

#include <filesystem>

namespace tablora::app {

namespace {

// The window toolkit's own options, which it takes off the command line itself.
struct ToolkitOption {
    const char* name;
    bool takesValue;
};
constexpr ToolkitOption kToolkitOptions[] = {
    {"platform", true},        {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},        {"qwindowtitle", true},  {"session", true},
    {"display", true},         {"geometry", true},           {"style", true},         {"stylesheet", true},
    {"qmljsdebugger", true},   {"reverse", false},           {"widgetcount", false},  {"nograb", false},
    {"dograb", false},
};

const ToolkitOption* toolkitOption(const std::string& arg, bool& valueAttached) {
    // "-name", "--name", "-name=value" or "--name=value".
    std::string name = arg.substr(arg.rfind("--", 0) == 0 ? 2 : 1);
    const std::size_t eq = name.find('=');
    valueAttached = eq != std::string::npos;
    if (valueAttached) name.resize(eq);
    for (const auto& o : kToolkitOptions)
        if (name == o.name && (o.takesValue || !valueAttached)) return &o;
    return nullptr;
}

// The full path of a path argument, resolved by name only: a dropped path looks like this.
std::string fullPath(const std::string& arg, const std::string& workingFolder) {
    std::filesystem::path p(arg);
    if (p.is_relative()) p = std::filesystem::path(workingFolder) / p;
    std::string full = p.lexically_normal().string();
    while (full.size() > 1 && full.back() == '/') full.pop_back();
    return full;
}

} // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args, const std::string& workingFolder) {
    CommandLine line;
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (options && a == "--") {
            options = false;
        } else if (options && a == "--version") {
            line.action = CommandLine::Action::Version;
            return line;
        } else if (options && (a == "--help" || a == "-h")) {
            line.action = CommandLine::Action::Help;
            return line;
        } else if (options && a.size() > 1 && a.front() == '-') {
            bool attached = false;
            const ToolkitOption* o = toolkitOption(a, attached);
            if (!o) {
                line.action = CommandLine::Action::Error;
                line.error = "unknown option '" + a + "'";
                return line;
            }
            line.toolkitArguments.push_back(a);
            if (o->takesValue && !attached) {
                if (i + 1 == args.size()) {
                    line.action = CommandLine::Action::Error;
                    line.error = "option '" + a + "' needs a value";
                    return line;
                }
                line.toolkitArguments.push_back(args[++i]);
            }
        } else if (a.empty()) {
            line.action = CommandLine::Action::Error;
            line.error = "an empty path was given";
            return line;
        } else {
            line.paths.push_back(fullPath(a, workingFolder));
        }
    }
    return line;
}

std::string usageText() {
    return "Usage: tablora [OPTION] [PATH...]\n"
           "Opens the Tablora window and adds the given workbooks to its list, as if they were\n"
           "dropped onto it: a file is added as it is, a folder with every file below it (names\n"
           "starting with \"~\" left out). When Tablora is already running, the paths go to its\n"
           "window instead.\n"
           "\n"
           "Options:\n"
           "  -h, --help     show this help and exit\n"
           "      --version  show the version and exit\n"
           "      --         take every argument after it as a path\n"
           "\n"
           "Exit status: 0 when the window closes or the paths were handed to the running\n"
           "window; 2 for a wrong command line.\n"
           "To import without a window, use tablora-cli.\n";
}

std::optional<int> answerWithoutWindow(const CommandLine& line, const std::string& version, std::ostream& out,
                                       std::ostream& err) {
    switch (line.action) {
    case CommandLine::Action::Run: return std::nullopt;
    case CommandLine::Action::Version: out << "tablora " << version << "\n"; return 0;
    case CommandLine::Action::Help: out << usageText(); return 0;
    case CommandLine::Action::Error:
        err << "tablora: " << line.error << "\nTry 'tablora --help' for more information.\n";
        return kExitUsage;
    }
    return std::nullopt;
}

ArrivingPaths::ArrivingPaths(std::function<void(const std::vector<std::string>&)> drop,
                             std::function<void()> raise)
    : drop_(std::move(drop))
    , raise_(std::move(raise)) {}

void ArrivingPaths::handedOver(const std::vector<std::string>& paths) {
    if (!ready_) {
        waiting_.push_back(paths);
        return;
    }
    if (!paths.empty()) drop_(paths);
    raise_();
}

void ArrivingPaths::windowReady(const std::vector<std::string>& ownPaths) {
    if (ready_) return;
    ready_ = true;
    if (!ownPaths.empty()) drop_(ownPaths);
    const auto waiting = std::move(waiting_);
    waiting_.clear();
    for (const auto& paths : waiting)
        if (!paths.empty()) drop_(paths);
    if (!waiting.empty()) raise_();
}

} // namespace tablora::app
