// tablora-cli: the import run and the extraction without a window, for scripts and large jobs.
#include "cli/cli_platform.h"
#include "document/atomic_file.h"
#include "document/document.h"
#include "document/page_setup.h"
#include "document/save.h"
#include "filelist/drop.h"
#include "import/excel_extraction.h"
#include "import/import_run.h"
#include "platform/document_presenter.h"
#include "platform/engine/excel_engine.h"
#include "platform/engine/word_engine.h"
#include "platform/memory.h"
#include "platform/posix_file_system.h"

#ifdef TABLORA_CLI_PDF
#include "document/window/document_pdf.h"
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace tablora;

constexpr const char* kUsage =
    R"(Usage:
  tablora-cli import [--format FORMAT] [--separator TEXT] [--fit-width]
                     [--paper PAPER] [--landscape] -o OUT PATH...
  tablora-cli extract FILE
  tablora-cli --help
  tablora-cli --version

import   Imports the used range of the active sheet of every workbook, in the order given, into
         one new document and saves it to OUT. A folder among the PATHs (".", ".." and names
         ending in "/" included) adds every file in it and in the folders below it (names
         starting with "~" are passed over), as a folder dropped onto the program's list does;
         OUT itself is passed over when it lies in such a folder.
         --format paste     the ranges as tables with their formatting (the default)
         --format space     the cells as text, columns separated by one space
         --format comma     the cells as text, columns separated by a comma
         --format custom    the cells as text, columns separated by --separator TEXT (may be
                            empty or several characters; used exactly as given)
         -o, --output OUT   the document to write, in the format its extension names (any case):
                            .docx, .html or .htm, .txt, or .pdf (every page of the document as
                            the window lays it out, text kept as text; made without a display);
                            any other name is refused. OUT must not be one of the PATHs (also
                            not through a link). An existing OUT is replaced only when the new
                            one is complete; a symbolic link is written through to the file it
                            names, which is created if need be.
         --fit-width        scales every table wider than the page's text area down to fit it
                            (without it, tables keep the sheets' column widths); a .docx splits a
                            table of more than 63 columns into tables of 63 columns at most
         --paper PAPER      the page of the document (.docx, .pdf): a4, letter, legal, a3 or a5
                            (any case), with one-inch margins; without it, the paper of the
                            locale (LC_ALL, else LC_PAPER, else LANG): Letter in the United
                            States, Canada and the other countries whose locales print on
                            Letter, and for the C locale; A4 elsewhere
         --landscape        turns the page on its side (width and height swapped)
         A workbook that cannot be read is reported and contributes nothing; the others are
         imported. When none can be imported, OUT is not written (an existing one stays as it
         was). Paths that name no workbook at all give "No files added.". At the end one line
         says "Wrote OUT: N workbooks, K imported, F failed.". A progress bar is drawn on
         standard error when it is a terminal, on a line of its own.
         Interrupted (SIGINT, SIGTERM, SIGHUP), a save removes its unfinished temporary file
         ".OUT.XXXXXX"; one that a killed run left is removed by the next save of OUT once it is
         a minute old.

extract  Prints to standard output exactly the plain text that copying FILE's used range puts on
         the clipboard: cells separated by tabs, every row ended by CR LF. Output that cannot be
         written (a full disk, a closed pipe) is reported and fails.

--help, -h prints this text; --version prints the program's name and version.

Reports go to standard error, with the texts the program shows in its message boxes.
Exit status: 0 success; 1 a workbook, the saving of OUT or the writing of the output failed, or
nothing was imported; 2 wrong usage (including an OUT of another extension or that is a PATH).
Workbooks: .xlsx .xlsm .xltx .xltm .xlsb .xls .ods .csv .txt .tsv, recognised by their content.
)";

int usageError(const std::string& message) {
    std::fprintf(stderr, "tablora-cli: %s\nRun 'tablora-cli --help' for usage.\n", message.c_str());
    return 2;
}

// Whether each workbook of the run went into the document.
class Tally : public import::ImportObserver {
public:
    void workbookDone(const std::string&, bool inserted) override { ++(inserted ? imported_ : failed_); }
    int imported() const { return imported_; }
    int failed() const { return failed_; }

private:
    int imported_ = 0;
    int failed_ = 0;
};

// Whether the output's name asks for a PDF (".pdf" in any case).
bool namesPdf(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".pdf";
}

// The document goes to the output file when the run makes it visible, unless no workbook went into
// it: an existing file is then left as it was.
class SaveToFile : public platform::DocumentPresenter {
public:
    SaveToFile(std::string path, const Tally& tally, bool fitWidth)
        : path_(std::move(path))
        , tally_(tally)
        , fitWidth_(fitWidth) {}
    void present(std::shared_ptr<doc::Document> document) override {
        if (fitWidth_) document->setFitWideTables(true);
        if (tally_.imported() == 0) return;
#ifdef TABLORA_CLI_PDF
        if (namesPdf(path_)) {
            doc::window::writeDocumentPdf(document, path_);
            saved_ = true;
            return;
        }
#endif
        doc::save(*document, path_);
        saved_ = true;
    }
    bool saved() const {
        return saved_;
    }

private:
    std::string path_;
    const Tally& tally_;
    bool fitWidth_;
    bool saved_ = false;
};

// Standard output once everything is written to it: 0, or 1 with the reason on standard error.
int closeStdout() {
    bool failed = std::ferror(stdout) != 0;
    int err = errno;
    if (std::fflush(stdout) != 0) {
        failed = true;
        err = errno;
    }
    if (std::fclose(stdout) != 0 && !failed) {
        failed = true;
        err = errno;
    }
    if (!failed) return 0;
    std::fprintf(stderr, "tablora-cli: cannot write to standard output: %s\n", std::strerror(err));
    return 1;
}

// What a reader could not do as the spreadsheet does, said once per workbook.
void printNote(const std::string& note) {
    std::fprintf(stderr, "%s\n", note.c_str());
}

int runExtract(const std::vector<std::string>& args) {
    if (args.size() != 1) return usageError("extract takes exactly one FILE");
    platform::MemoryClipboard clipboard;
    platform::engine::ExcelEngine excel(clipboard);
    excel.setNotes(printNote);
    cli::StderrMessageBox box;
    if (!import::CopyExcelFileToClipboard(args[0], excel, box)) return 1;
    std::string text = clipboard.text();
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
        std::fprintf(stderr, "tablora-cli: cannot write to standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return closeStdout();
}

std::optional<struct stat> statOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return st;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int runImport(const std::vector<std::string>& args) {
    int option = 1;
    std::string separator, output;
    std::vector<std::string> paths;
    bool separatorGiven = false, fitWidth = false, landscape = false;
    std::optional<doc::Paper> paper;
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
        } else if (a == "--fit-width") {
            fitWidth = true;
        } else if (a == "--paper") {
            const std::string* v = value();
            if (!v) return usageError("--paper needs a value");
            paper = doc::paperNamed(*v);
            if (!paper) return usageError("unknown paper '" + *v + "' (a4, letter, legal, a3 or a5)");
        } else if (a == "--landscape") {
            landscape = true;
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
    // The output is never one of the workbooks: saving would replace a workbook by the document.
    const std::optional<struct stat> existing = statOf(output);
    if (existing)
        for (const auto& p : paths)
            if (auto st = statOf(p); st && sameFile(*st, *existing))
                return usageError("the output '" + output + "' is the workbook '" + p + "' itself");
    const bool pdfOutput = namesPdf(output);
#ifdef TABLORA_CLI_PDF
    const char* extensions = ".docx, .html, .htm, .txt or .pdf";
#else
    const char* extensions = doc::kSaveExtensions;
    if (pdfOutput) // pages are painted with Qt, which this build leaves out
        return usageError("cannot write '" + output + "': this tablora-cli was built without PDF output");
#endif
    if (!pdfOutput && !doc::namedFormat(output))
        return usageError("cannot write '" + output + "': the output's name must end in " + extensions);

    platform::PosixFileSystem fileSystem;
    // A folder that cannot be walked is reported; the other PATHs are imported all the same.
    int walkFailures = 0;
    std::vector<std::string> expanded =
        filelist::ExpandPathArguments(fileSystem, paths, [&](const std::string& why) {
            std::fprintf(stderr, "%s\n", why.c_str());
            ++walkFailures;
        });
    // A folder walk passes over the output itself: a second run does not import the first one's
    // document.
    if (existing)
        std::erase_if(expanded, [&](const std::string& p) {
            auto st = statOf(p);
            return st && sameFile(*st, *existing);
        });
    if (expanded.empty()) {
        std::fputs("No files added.\n", stderr);
        return 1;
    }

    platform::MemoryList list;
    for (const auto& p : expanded) list.append(p);
    platform::MemoryClipboard clipboard;
    Tally tally;
    SaveToFile saver(output, tally, fitWidth);
    platform::engine::WordEngine word(clipboard, saver);
    word.setOutputFormat(doc::formatForPath(output));
    const doc::PageSetup page = doc::pageSetupFor(paper.value_or(doc::localePaper()), landscape);
    word.setPageSetup([page] { return page; });
    platform::engine::ExcelEngine excel(clipboard);
    excel.setNotes(printNote);
    cli::TerminalProgress progress;
    cli::StderrMessageBox box(/*quiet=*/true, &progress);
    cli::NoWindow window;
    cli::NoEvents events;
    cli::FixedOptions options(option);
    cli::FixedText text1(separator);
    import::ImportRun run(
        {box, list, window, events, clipboard, word, excel, options, text1, progress, &tally});
    run.PushButton2_Click();
    progress.finish();
    if (!saver.saved()) {
        if (tally.imported() == 0)
            std::fprintf(stderr, "No workbook could be imported: '%s' was not written.\n", output.c_str());
        return 1;
    }
    std::fprintf(stderr, "Wrote %s: %zu workbook%s, %d imported, %d failed.\n", output.c_str(),
                 expanded.size(), expanded.size() == 1 ? "" : "s", tally.imported(), tally.failed());
    return box.errorReports() > 0 || walkFailures > 0 ? 1 : 0;
}

// Standard input, output and error are open from the start: a file the program opens never takes
// one of their numbers (where a write meant for standard output would go into it).
void keepStandardStreamsOpen() {
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            int opened = ::open("/dev/null", O_RDONLY);
            if (opened >= 0 && opened != fd) ::close(opened);
        }
}

} // namespace

int main(int argc, char** argv) {
    keepStandardStreamsOpen();
    doc::installSaveSignalHandlers();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usageError("no command given");
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::fputs(kUsage, stdout);
        return closeStdout();
    }
    if (args[0] == "--version") {
        std::fputs("tablora-cli " TABLORA_VERSION "\n", stdout);
        return closeStdout();
    }
    std::string command = args[0];
    args.erase(args.begin());
    for (const auto& a : args)
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return closeStdout();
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
