// tablora-cli: the import run and the extraction without a window, for scripts and large jobs.
#include "cli/cli_platform.h"
#include "document/document.h"
#include "document/save.h"
#include "filelist/drop.h"
#include "import/excel_extraction.h"
#include "import/import_run.h"
#include "platform/document_presenter.h"
#include "platform/engine/excel_engine.h"
#include "platform/engine/word_engine.h"
#include "platform/memory.h"
#include "platform/posix_file_system.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

using namespace tablora;

constexpr const char* kUsage =
    R"(Usage:
  tablora-cli import [--format FORMAT] [--separator TEXT] -o OUT PATH...
  tablora-cli extract FILE
  tablora-cli --help

import   Imports the used range of the active sheet of every workbook, in the order given, into
         one new document and saves it to OUT. A folder among the PATHs adds every file in it and
         in the folders below it (names starting with "~" are passed over), as a folder dropped
         onto the program's list does.
         --format paste     the ranges as tables with their formatting (the default)
         --format space     the cells as text, columns separated by one space
         --format comma     the cells as text, columns separated by a comma
         --format custom    the cells as text, columns separated by --separator TEXT (may be
                            empty or several characters; used exactly as given)
         -o, --output OUT   the document to write: .docx, or .html / .htm and .txt by extension.
                            An existing file is replaced only when the new one is complete.
         A workbook that cannot be read is reported and contributes nothing; the others are
         imported. A progress bar is drawn on standard error when it is a terminal.

extract  Prints to standard output exactly the plain text that copying FILE's used range puts on
         the clipboard: cells separated by tabs, every row ended by CR LF.

Reports go to standard error, with the texts the program shows in its message boxes.
Exit status: 0 success; 1 a workbook (or the saving of OUT) failed; 2 wrong usage.
Workbooks: .xlsx .xlsm .xltx .xltm .xls .ods .csv .txt .tsv, recognised by their content.
)";

int usageError(const std::string& message) {
    std::fprintf(stderr, "tablora-cli: %s\nRun 'tablora-cli --help' for usage.\n", message.c_str());
    return 2;
}

// The document goes to the output file when the run makes it visible.
class SaveToFile : public platform::DocumentPresenter {
public:
    explicit SaveToFile(std::string path)
        : path_(std::move(path)) {}
    void present(std::shared_ptr<doc::Document> document) override {
        doc::save(*document, path_);
        saved_ = true;
    }
    bool saved() const { return saved_; }

private:
    std::string path_;
    bool saved_ = false;
};

int runExtract(const std::vector<std::string>& args) {
    if (args.size() != 1) return usageError("extract takes exactly one FILE");
    platform::MemoryClipboard clipboard;
    platform::engine::ExcelEngine excel(clipboard);
    cli::StderrMessageBox box;
    if (!import::CopyExcelFileToClipboard(args[0], excel, box)) return 1;
    std::string text = clipboard.text();
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int runImport(const std::vector<std::string>& args) {
    int option = 1;
    std::string separator, output;
    std::vector<std::string> paths;
    bool separatorGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        if (a == "--format") {
            const std::string* v = value();
            if (!v) return usageError("--format needs a value");
            if (*v == "paste")
                option = 1;
            else if (*v == "space")
                option = 2;
            else if (*v == "comma")
                option = 3;
            else if (*v == "custom")
                option = 4;
            else
                return usageError("unknown format '" + *v + "' (paste, space, comma or custom)");
        } else if (a == "--separator") {
            const std::string* v = value();
            if (!v) return usageError("--separator needs a value");
            separator = *v;
            separatorGiven = true;
        } else if (a == "-o" || a == "--output") {
            const std::string* v = value();
            if (!v) return usageError("-o needs a file name");
            output = *v;
        } else if (a == "--") {
            paths.insert(paths.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        } else if (a.size() > 1 && a[0] == '-') {
            return usageError("unknown option '" + a + "'");
        } else {
            paths.push_back(a);
        }
    }
    if (output.empty()) return usageError("no output file: give one with -o OUT");
    if (paths.empty()) return usageError("no workbooks to import");
    if (separatorGiven && option != 4) return usageError("--separator goes with --format custom");

    platform::PosixFileSystem fileSystem;
    std::vector<std::string> expanded;
    try {
        expanded = filelist::ExpandPathArguments(fileSystem, paths);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }

    platform::MemoryList list;
    for (const auto& p : expanded) list.append(p);
    platform::MemoryClipboard clipboard;
    SaveToFile saver(output);
    platform::engine::WordEngine word(clipboard, saver);
    word.setOutputFormat(doc::formatForPath(output));
    platform::engine::ExcelEngine excel(clipboard);
    cli::StderrMessageBox box(/*quiet=*/true);
    cli::NoWindow window;
    cli::NoEvents events;
    cli::FixedOptions options(option);
    cli::FixedText text1(separator);
    cli::TerminalProgress progress;
    import::ImportRun run({box, list, window, events, clipboard, word, excel, options, text1, progress});
    run.PushButton2_Click();
    if (!saver.saved()) return 1;
    return box.errorReports() > 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usageError("no command given");
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::string command = args[0];
    args.erase(args.begin());
    for (const auto& a : args)
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    try {
        if (command == "extract") return runExtract(args);
        if (command == "import") return runImport(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tablora-cli: %s\n", e.what());
        return 1;
    }
    return usageError("unknown command '" + command + "'");
}
