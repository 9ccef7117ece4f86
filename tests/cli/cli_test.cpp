// tablora-cli as a process: the bytes `extract` prints and the documents `import` writes.
#include "sheet/workbook.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <pty.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xlsxwriter.h>

namespace fs = std::filesystem;

namespace {

const std::string kCli = std::string(TABLORA_RUNTIME_DIR) + "/tablora-cli";
const std::string kDump = std::string(TABLORA_SOURCE_DIR) + "/tests/cli/docx_dump.py";
const std::string kFixtures = std::string(TABLORA_SOURCE_DIR) + "/tests/sheet/fixtures";

struct Result {
    int status = -1;
    std::string out, err;
};

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

Result run(const std::vector<std::string>& args) {
    static int n = 0;
    std::string errFile = (fs::temp_directory_path() /
                           ("tablora-cli-err-" + std::to_string(getpid()) + "-" + std::to_string(n++)))
                              .string();
    std::string cmd;
    for (const auto& a : args) cmd += quote(a) + " ";
    cmd += "2>" + quote(errFile) + " </dev/null";
    Result r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 65536> buf{};
    std::size_t got;
    while ((got = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), got);
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = slurp(errFile);
    fs::remove(errFile);
    return r;
}

// Runs the command with standard input, output and error on a pseudo-terminal of 200 columns;
// `out` is everything the terminal was sent. Without a pseudo-terminal: status -1, `err` says why.
Result runOnTerminal(const std::vector<std::string>& args) {
    Result r;
    int master = -1;
    winsize size{24, 200, 0, 0};
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        r.err = std::string("no pseudo-terminal: ") + std::strerror(errno);
        return r;
    }
    if (pid == 0) {
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    std::array<char, 4096> buf{};
    for (;;) {
        ssize_t n = read(master, buf.data(), buf.size());
        if (n > 0)
            r.out.append(buf.data(), static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break; // EIO once the child has gone
    }
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The lines a terminal shows for what it was sent: a carriage return goes back to the start of the
// line, later characters overwrite earlier ones; trailing blanks are dropped.
std::vector<std::string> shownLines(const std::string& sent) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t column = 0;
    auto end = [&] {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
        line.clear();
        column = 0;
    };
    for (char c : sent) {
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            end();
        } else {
            if (column < line.size())
                line[column] = c;
            else
                line.push_back(c);
            ++column;
        }
    }
    if (!line.empty()) end();
    return lines;
}

class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "tablora-cli-XXXXXX").string();
        path_ = mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A workbook of three sheets whose second is active, its data starting at B3.
void writeOrders(const std::string& path, const std::string& who, double qty) {
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* first = workbook_add_worksheet(wb, "Decoy");
    worksheet_write_string(first, 0, 0, "not this one", nullptr);
    lxw_worksheet* second = workbook_add_worksheet(wb, "Orders");
    workbook_add_worksheet(wb, "Other");
    lxw_format* money = workbook_add_format(wb);
    format_set_num_format(money, "$#,##0.00");
    format_set_bold(money);
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "d mmm yyyy");
    lxw_format* pct = workbook_add_format(wb);
    format_set_num_format(pct, "0.0%");
    worksheet_write_string(second, 2, 1, "Who", nullptr);
    worksheet_write_string(second, 2, 2, "Qty", nullptr);
    worksheet_write_string(second, 2, 3, "Price", nullptr);
    worksheet_write_string(second, 2, 4, "Due", nullptr);
    worksheet_write_string(second, 2, 5, "Share", nullptr);
    worksheet_write_string(second, 3, 1, who.c_str(), nullptr);
    worksheet_write_number(second, 3, 2, qty, nullptr);
    worksheet_write_number(second, 3, 3, -1234.5, money);
    worksheet_write_number(second, 3, 4, 45306, date); // 15 Jan 2024
    worksheet_write_number(second, 3, 5, 0.125, pct);
    worksheet_activate(second);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> sh(const std::string& script, const std::vector<std::string>& params) {
    std::vector<std::string> args{"/bin/bash", "-c", script};
    args.insert(args.end(), params.begin(), params.end());
    return args;
}

std::string lastLine(const std::string& text) {
    std::string t = text;
    if (!t.empty() && t.back() == '\n') t.pop_back();
    auto nl = t.rfind('\n');
    return nl == std::string::npos ? t : t.substr(nl + 1);
}

std::string dumpDocx(const std::string& path) {
    Result r = run({"/usr/bin/python3", kDump, path});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

} // namespace

TEST(CliExtract, PrintsTheClipboardTextByteForByte) {
    TempDir dir;
    writeOrders(dir.file("orders.xlsx"), "Ann \"A\" Lee", 3);
    Result r = run({kCli, "extract", dir.file("orders.xlsx")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Who\tQty\tPrice\tDue\tShare\r\n"
                     "Ann \"A\" Lee\t3\t-$1,234.50\t15 Jan 2024\t12.5%\r\n");
    EXPECT_EQ(r.err, "");
}

TEST(CliExtract, DelimitedTextAndLineBreaksInCells) {
    TempDir dir;
    std::ofstream(dir.file("notes.csv"), std::ios::binary)
        << "a,\"two\nlines\",3.50\r\n\"say \"\"hi\"\"\",,-7\r\n";
    Result r = run({kCli, "extract", dir.file("notes.csv")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "a\t\"two\nlines\"\t3.5\r\nsay \"hi\"\t\t-7\r\n");
}

TEST(CliExtract, CellsShowWithTheRegionalSettingsOfTheEnvironmentOrOfLocale) {
    TempDir dir;
    lxw_workbook* wb = workbook_new(dir.file("mixed.xlsx").c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* amount = workbook_add_format(wb);
    format_set_num_format(amount, "#,##0.00");
    lxw_format* shortDate = workbook_add_format(wb);
    format_set_num_format_index(shortDate, 14); // the locale's short date
    lxw_format* time = workbook_add_format(wb);
    format_set_num_format(time, "h:mm AM/PM");
    lxw_format* longDate = workbook_add_format(wb);
    format_set_num_format(longDate, "dddd d mmmm yyyy");
    worksheet_write_number(ws, 0, 0, 1234.5, amount);
    worksheet_write_number(ws, 0, 1, 46387, shortDate); // 2026-12-31
    worksheet_write_number(ws, 0, 2, 0.75, time);
    worksheet_write_number(ws, 0, 3, 46387, longDate);
    worksheet_write_boolean(ws, 0, 4, 1, nullptr);
    worksheet_write_number(ws, 0, 5, 2.5, nullptr);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    writeText(dir.file("words.csv"), "FALSE,#DIV/0!,#N/A\n");

    // The environment as a German desktop sets it, without the variables that would come first.
    const std::vector<std::string> german{"env",        "-u", "LC_ALL",  "-u",
                                          "LC_NUMERIC", "-u", "LC_TIME", "LANG=de_DE.UTF-8"};
    auto extract = [&](std::vector<std::string> env, std::vector<std::string> args) {
        env.push_back(kCli);
        env.push_back("extract");
        env.insert(env.end(), args.begin(), args.end());
        return run(env);
    };
    struct Case {
        std::vector<std::string> env, args;
        const char* expected;
    };
    const Case cases[] = {
        {german,
         {dir.file("mixed.xlsx")},
         "1.234,50\t31.12.2026\t6:00 PM\tDonnerstag 31 Dezember 2026\tWAHR\t2,5\r\n"},
        {german, {dir.file("words.csv")}, "FALSCH\t#DIV/0!\t#NV\r\n"},
        {german,
         {"--locale", "en-US", dir.file("mixed.xlsx")},
         "1,234.50\t12/31/2026\t6:00 PM\tThursday 31 December 2026\tTRUE\t2.5\r\n"},
        {{"env", "LC_ALL=C"},
         {dir.file("mixed.xlsx"), "--locale", "fr_FR.UTF-8"},
         "1\u202F234,50\t31/12/2026\t6:00 PM\tjeudi 31 d\u00E9cembre 2026\tVRAI\t2,5\r\n"},
    };
    for (const Case& c : cases) {
        Result r = extract(c.env, c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.expected) << c.args.back();
    }

    Result unknown = extract(german, {"--locale", "xx-YY", dir.file("mixed.xlsx")});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_NE(unknown.err.find("unknown locale 'xx-YY'"), std::string::npos) << unknown.err;
    EXPECT_EQ(extract(german, {dir.file("mixed.xlsx"), "--locale"}).status, 2);

    // The documents show the same text; the text formats keep their column separators.
    Result html =
        run({kCli, "import", "--locale", "de-DE", "-o", dir.file("out.html"), dir.file("mixed.xlsx")});
    EXPECT_EQ(html.status, 0) << html.err;
    const std::string page = slurp(dir.file("out.html"));
    for (const char* shown : {">1.234,50<", ">31.12.2026<", ">WAHR<", ">2,5<"})
        EXPECT_NE(page.find(shown), std::string::npos) << shown;
    Result comma = run({kCli, "import", "--locale", "de-DE", "--format", "comma", "-o", dir.file("out.txt"),
                        dir.file("words.csv")});
    EXPECT_EQ(comma.status, 0) << comma.err;
    EXPECT_NE(slurp(dir.file("out.txt")).find("FALSCH,#DIV/0!,#NV"), std::string::npos);
}

TEST(CliExtract, CommittedFixturesPrintWhatTheEngineCopies) {
    for (const char* name :
         {"hand_built.xlsx", "openpyxl.xlsx", "date1904.xlsx", "ods/three_sheets.ods", "ods/formats.ods",
          "xls/types.xls", "xls/formulas.xls", "xls/sst_continue.xls", "xlsb/writer.xlsb"}) {
        std::string path = kFixtures + "/" + name;
        Result r = run({kCli, "extract", path});
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(r.out, tablora::sheet::Workbook::open(path)->copyActiveSheetUsedRange()->plainText())
            << name;
        EXPECT_FALSE(r.out.empty()) << name;
    }
}

// Every line of `text` is "tablora-cli: FILE: REASON": the file, then why, as command-line tools
// report; the window's report (its location and the request to email it) stays in the window.
void expectOneLinePerFailure(const std::string& text, const std::string& file, std::size_t lines) {
    std::istringstream in(text);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line); ++n) {
        EXPECT_EQ(line.rfind("tablora-cli: " + file + ": ", 0), 0u) << line;
        EXPECT_GT(line.size(), file.size() + 16) << line;
        EXPECT_EQ(line.find(file, 13 + file.size()), std::string::npos) << "the file named twice: " << line;
    }
    EXPECT_EQ(n, lines) << text;
    EXPECT_EQ(text.find("Tablorix"), std::string::npos) << text;
    EXPECT_EQ(text.find("Please email"), std::string::npos) << text;
}

TEST(CliExtract, FormulasThatCouldNotBeCalculatedAreSaidOnStandardError) {
    // openpyxl saves its formulas without values; one of them calls a function not worked out.
    Result r = run({kCli, "extract", kFixtures + "/formulas_openpyxl.xlsx"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "1 formula on 'Report' could not be calculated: WEBSERVICE\n");
    EXPECT_NE(r.out.find("pad!"), std::string::npos) << r.out;
}

TEST(CliExtract, EachFailureIsOneLineNamingTheFileThenTheReason) {
    TempDir dir;
    Result missing = run({kCli, "extract", dir.file("missing.xlsx")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    // The open fails, then the copy of what could not be opened.
    expectOneLinePerFailure(missing.err, dir.file("missing.xlsx"), 2);
    EXPECT_NE(missing.err.find(": could not be copied because it could not be opened.\n"), std::string::npos)
        << missing.err;

    ASSERT_EQ(mkfifo(dir.file("pipe.xlsx").c_str(), 0600), 0);
    Result fifo = run({kCli, "extract", dir.file("pipe.xlsx")}); // must not block
    EXPECT_EQ(fifo.status, 1);
    expectOneLinePerFailure(fifo.err, dir.file("pipe.xlsx"), 2);

    std::ofstream(dir.file("garbage.xlsx"), std::ios::binary) << "PK\x03\x04 this is not a workbook";
    Result bad = run({kCli, "extract", dir.file("garbage.xlsx")});
    EXPECT_EQ(bad.status, 1);
    expectOneLinePerFailure(bad.err, dir.file("garbage.xlsx"), 2);
}

TEST(CliImport, PasteWritesOneTablePerWorkbookInOrder) {
    TempDir dir;
    writeOrders(dir.file("a.xlsx"), "Ann", 1);
    writeOrders(dir.file("b.xlsx"), "Bob", 2);
    writeOrders(dir.file("c.xlsx"), "Cy", 3);
    Result r = run({kCli, "import", "-o", dir.file("out.docx"), dir.file("a.xlsx"), dir.file("b.xlsx"),
                    dir.file("c.xlsx")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string body = dumpDocx(dir.file("out.docx"));
    auto ann = body.find("\"Ann\""), bob = body.find("\"Bob\""), cy = body.find("\"Cy\"");
    ASSERT_NE(ann, std::string::npos) << body;
    EXPECT_LT(ann, bob);
    EXPECT_LT(bob, cy);
    std::size_t tables = 0;
    for (auto at = body.find("{\"t\""); at != std::string::npos; at = body.find("{\"t\"", at + 1)) ++tables;
    EXPECT_EQ(tables, 3u) << body;
    EXPECT_NE(body.find("[\"Ann\", \"1\", \"-$1,234.50\", \"15 Jan 2024\", \"12.5%\"]"), std::string::npos)
        << body;
}

TEST(CliImport, TextFormatsTypeSeparatedLinesWithNothingBetweenWorkbooks) {
    TempDir dir;
    writeOrders(dir.file("a.xlsx"), "Ann", 1);
    writeOrders(dir.file("b.xlsx"), "Bob", 2);
    struct Case {
        std::vector<std::string> args;
        std::string first;
    };
    for (const auto& c :
         {Case{{"--format", "comma"}, "Who,Qty,Price,Due,Share"},
          Case{{"--format", "space"}, "Who Qty Price Due Share"},
          Case{{"--format", "custom", "--separator", " | "}, "Who | Qty | Price | Due | Share"}}) {
        std::vector<std::string> args{kCli, "import"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"-o", dir.file("out.docx"), dir.file("a.xlsx"), dir.file("b.xlsx")});
        Result r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::string body = dumpDocx(dir.file("out.docx"));
        EXPECT_EQ(body.find("{\"t\""), std::string::npos) << body;
        auto firstHeader = body.find("{\"p\": \"" + c.first + "\"}");
        ASSERT_NE(firstHeader, std::string::npos) << body;
        auto secondHeader = body.find("{\"p\": \"" + c.first + "\"}", firstHeader + 1);
        ASSERT_NE(secondHeader, std::string::npos) << body;
        // the second workbook's rows follow the first's directly: header, row, header, row
        auto annRow = body.find("Ann", firstHeader);
        EXPECT_LT(annRow, secondHeader);
        EXPECT_EQ(body.find("{\"p\": \"\"}, {\"p\": \"" + c.first), std::string::npos) << body;
    }
}

TEST(CliImport, ABinaryWorkbookIsImportedLikeAnyOther) {
    TempDir dir;
    Result r = run(
        {kCli, "import", "--format", "comma", "-o", dir.file("out.txt"), kFixtures + "/xlsb/writer.xlsb"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string out = slurp(dir.file("out.txt"));
    EXPECT_EQ(out.substr(0, out.find('\n')), "text \xF0\x9F\x98\x80,42.000,2027-03-16,shared,TRUE,#DIV/0!");
}

TEST(CliImport, AMissingWorkbookIsReportedAndContributesNothing) {
    TempDir dir;
    writeOrders(dir.file("a.xlsx"), "Ann", 1);
    writeOrders(dir.file("b.xlsx"), "Bob", 2);
    Result r = run({kCli, "import", "--format", "comma", "-o", dir.file("out.docx"), dir.file("a.xlsx"),
                    dir.file("gone.xlsx"), dir.file("b.xlsx")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("tablora-cli: " + dir.file("gone.xlsx") + ": ", 0), 0u) << r.err;
    std::string body = dumpDocx(dir.file("out.docx"));
    std::size_t headers = 0;
    for (auto at = body.find("Who,Qty"); at != std::string::npos; at = body.find("Who,Qty", at + 1))
        ++headers;
    EXPECT_EQ(headers, 2u) << body; // nothing repeated in the missing workbook's place
}

TEST(CliImport, FoldersAreWalkedAsADroppedFolder) {
    TempDir dir;
    fs::create_directories(dir.file("in/sub"));
    writeOrders(dir.file("in/a.xlsx"), "Ann", 1);
    writeOrders(dir.file("in/sub/b.xlsx"), "Bob", 2);
    writeOrders(dir.file("in/~$a.xlsx"), "Lock", 9);
    Result r = run({kCli, "import", "--format", "comma", "-o", dir.file("out.txt"), dir.file("in")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string text = slurp(dir.file("out.txt"));
    EXPECT_NE(text.find("Ann,1"), std::string::npos) << text;
    EXPECT_LT(text.find("Ann,1"), text.find("Bob,2"));
    EXPECT_EQ(text.find("Lock"), std::string::npos);
}

TEST(CliUsage, WrongUsageSaysSoAndFails) {
    Result noOut = run({kCli, "import", "x.xlsx"});
    EXPECT_EQ(noOut.status, 2);
    EXPECT_NE(noOut.err.find("-o"), std::string::npos);
    EXPECT_EQ(run({kCli, "import", "--format", "fancy", "-o", "x.docx", "x.xlsx"}).status, 2);
    EXPECT_EQ(run({kCli, "frobnicate"}).status, 2);
    Result badPaper = run({kCli, "import", "--paper", "a6", "-o", "x.docx", "x.xlsx"});
    EXPECT_EQ(badPaper.status, 2);
    EXPECT_NE(badPaper.err.find("unknown paper 'a6' (a4, letter, legal, a3 or a5)"), std::string::npos)
        << badPaper.err;
    EXPECT_EQ(run({kCli, "import", "-o", "x.docx", "x.xlsx", "--paper"}).status, 2);
    TempDir dir;
    writeText(dir.file("a.csv"), "x,1\r\n");
    Result twice =
        run({kCli, "import", "-o", dir.file("a1.txt"), "--output", dir.file("a2.txt"), dir.file("a.csv")});
    EXPECT_EQ(twice.status, 2);
    EXPECT_EQ(twice.err.rfind("tablora-cli: more than one output file: '" + dir.file("a1.txt") + "' and '" +
                                  dir.file("a2.txt") + "'\n",
                              0),
              0u)
        << twice.err;
    EXPECT_FALSE(fs::exists(dir.file("a1.txt")));
    EXPECT_FALSE(fs::exists(dir.file("a2.txt")));
    Result help = run({kCli, "--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* word : {"import", "extract", "--format", "--separator", "-o", "paste", "space", "comma",
                             "custom", "--paper", "--landscape", "--locale"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
}

TEST(CliUsage, VersionPrintsTheProgramAndItsVersion) {
    Result version = run({kCli, "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "tablora-cli " TABLORA_VERSION "\n");
    EXPECT_EQ(version.err, "");
}

TEST(CliExtract, OutputThatCannotBeWrittenIsReportedAndFails) {
    TempDir dir;
    writeText(dir.file("small.csv"), "a,b\n1,2\n");
    std::string big;
    for (int row = 0; row < 4000; ++row) {
        for (int col = 0; col < 100; ++col) big += col ? ",1" : "1";
        big += "\n";
    }
    writeText(dir.file("big.csv"), big); // well past the stdio buffer and a pipe's capacity
    struct Case {
        const char* what;
        const char* script; // $0 the program, $1 the file
        const char* file;
        const char* reason;
    };
    for (const auto& c : {
             Case{"a full device, small output", R"("$0" extract "$1" >/dev/full)", "small.csv", "No space"},
             Case{"a full device, large output", R"("$0" extract "$1" >/dev/full)", "big.csv", "No space"},
             Case{"standard output closed", R"("$0" extract "$1" >&-)", "small.csv", "Bad file"},
             Case{"a closed pipe, SIGPIPE ignored",
                  R"(trap '' PIPE; "$0" extract "$1" | head -c 1 >/dev/null; exit ${PIPESTATUS[0]})",
                  "big.csv", "Broken pipe"},
         }) {
        Result r = run(sh(c.script, {kCli, dir.file(c.file)}));
        EXPECT_EQ(r.status, 1) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find("cannot write to standard output"), std::string::npos)
            << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.what << ": " << r.err;
    }
}

TEST(CliImport, WhenNoWorkbookCanBeImportedNothingIsWritten) {
    TempDir dir;
    writeText(dir.file("report.docx"), "the previous report");
    writeText(dir.file("garbage.xlsx"), "PK\x03\x04 this is not a workbook");
    for (const char* out : {"report.docx", "new.docx"}) {
        Result r =
            run({kCli, "import", "-o", dir.file(out), dir.file("garbage.xlsx"), dir.file("gone.xlsx")});
        EXPECT_EQ(r.status, 1) << out << ": " << r.err;
        EXPECT_NE(r.err.find("garbage.xlsx"), std::string::npos) << r.err; // each failure still reported
        EXPECT_NE(r.err.find("No workbook could be imported: '" + dir.file(out) + "' was not written."),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("Wrote"), std::string::npos) << r.err;
    }
    EXPECT_EQ(slurp(dir.file("report.docx")), "the previous report");
    EXPECT_FALSE(fs::exists(dir.file("new.docx")));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.file(""))) ++entries;
    EXPECT_EQ(entries, 2u); // no temporary left either
}

TEST(CliImport, TheOutputIsNeverOneOfTheWorkbooks) {
    TempDir dir;
    fs::create_directory(dir.file("sub"));
    writeOrders(dir.file("book.xlsx"), "Ann", 1);
    const std::string original = slurp(dir.file("book.xlsx"));
    fs::create_hard_link(dir.file("book.xlsx"), dir.file("hard.xlsx"));
    fs::create_symlink("book.xlsx", dir.file("link.xlsx"));
    struct Case {
        std::string output, input;
    };
    for (const auto& c : {Case{"book.xlsx", "book.xlsx"}, Case{"./book.xlsx", "book.xlsx"},
                          Case{"sub/../book.xlsx", "book.xlsx"}, Case{"hard.xlsx", "book.xlsx"},
                          Case{"link.xlsx", "book.xlsx"}, Case{"book.xlsx", "link.xlsx"}}) {
        Result r = run({kCli, "import", "-o", dir.file(c.output), dir.file(c.input)});
        EXPECT_EQ(r.status, 2) << c.output << " / " << c.input << ": " << r.err;
        EXPECT_NE(r.err.find("is the workbook"), std::string::npos) << r.err;
        EXPECT_EQ(slurp(dir.file("book.xlsx")), original) << c.output;
    }
    // Also with a name the output accepts: a delimited-text workbook named .txt.
    writeText(dir.file("data.txt"), "a\tb\r\n");
    Result txt = run({kCli, "import", "-o", dir.file("data.txt"), dir.file("data.txt")});
    EXPECT_EQ(txt.status, 2) << txt.err;
    EXPECT_EQ(slurp(dir.file("data.txt")), "a\tb\r\n");
    EXPECT_TRUE(fs::is_symlink(dir.file("link.xlsx")));
}

TEST(CliImport, AFolderWalkPassesOverTheOutputItself) {
    TempDir dir;
    fs::create_directory(dir.file("in"));
    writeText(dir.file("in/a.csv"), "x,1\r\n");
    const std::string out = dir.file("in/out.txt");
    Result first = run({kCli, "import", "--format", "comma", "-o", out, dir.file("in")});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string once = slurp(out);
    EXPECT_EQ(once, "x,1\n\n");
    fs::create_symlink("out.txt", dir.file("in/alias.txt")); // the output by another name
    Result second = run({kCli, "import", "--format", "comma", "-o", out, dir.file("in")});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(slurp(out), once);
    EXPECT_EQ(lastLine(second.err), "Wrote " + out + ": 1 workbook, 1 imported, 0 failed.") << second.err;
}

TEST(CliImport, OnlyTheKnownOutputExtensionsAreWritten) {
    TempDir dir;
    writeText(dir.file("a.csv"), "x,1\r\n");
    for (const char* refused : {"out.xlsx", "out", "out.docx.bak", "out.doc", "out.pdf.bak"}) {
        Result r = run({kCli, "import", "-o", dir.file(refused), dir.file("a.csv")});
        EXPECT_EQ(r.status, 2) << refused << ": " << r.err;
        EXPECT_NE(r.err.find("must end in .docx, .html, .htm"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir.file(refused))) << refused;
    }
    struct Accepted {
        const char* name;
        const char* start;
    };
    for (const auto& a : {Accepted{"a.DOCX", "PK"}, Accepted{"b.Html", "<"}, Accepted{"c.HTM", "<"},
                          Accepted{"d.TXT", "x\t1"}}) {
        Result r = run({kCli, "import", "-o", dir.file(a.name), dir.file("a.csv")});
        EXPECT_EQ(r.status, 0) << a.name << ": " << r.err;
        std::string written = slurp(dir.file(a.name));
        EXPECT_EQ(written.find(a.start), 0u) << a.name << ": " << written.substr(0, 40);
    }
}

TEST(CliImport, ADanglingLinkAsTheOutputIsWrittenThrough) {
    TempDir dir;
    writeText(dir.file("a.csv"), "x,1\r\n");
    fs::create_symlink("nowhere.txt", dir.file("link.txt"));
    Result r = run({kCli, "import", "--format", "comma", "-o", dir.file("link.txt"), dir.file("a.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir.file("link.txt")));
    EXPECT_EQ(slurp(dir.file("nowhere.txt")), "x,1\n\n");
}

// Runs the command as the user nobody; a status of -1 and `err` saying why when it cannot.
Result runAsNobody(std::vector<std::string> args) {
    if (geteuid() != 0) return {-1, "", "running as another user takes root"};
    args.insert(args.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    return run(args);
}

TEST(CliImport, AFileTheUserMayNotWriteIsNotReplaced) {
    TempDir dir;
    fs::permissions(dir.file(""), fs::perms::all); // a folder everybody may write to, not sticky
    writeText(dir.file("a.csv"), "x,1\r\n");
    writeText(dir.file("ro.txt"), "kept");
    fs::permissions(dir.file("ro.txt"),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Result own = run({kCli, "import", "-o", dir.file("ro.txt"), dir.file("a.csv")});
    EXPECT_EQ(own.status, 1) << own.err;
    EXPECT_EQ(own.err, "tablora-cli: Cannot save \"" + dir.file("ro.txt") + "\": it is read-only.\n");
    EXPECT_EQ(slurp(dir.file("ro.txt")), "kept");

    // Another user's file that this user may not write, in a folder this user may write to: the
    // rename would replace it.
    writeText(dir.file("theirs.txt"), "theirs");
    Result other = runAsNobody({kCli, "import", "-o", dir.file("theirs.txt"), dir.file("a.csv")});
    if (other.status == -1) GTEST_SKIP() << other.err;
    EXPECT_EQ(other.status, 1) << other.err;
    EXPECT_NE(other.err.find("it is read-only."), std::string::npos) << other.err;
    EXPECT_EQ(slurp(dir.file("theirs.txt")), "theirs");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.file(""))) ++entries;
    EXPECT_EQ(entries, 3u); // no temporary left
}

TEST(CliImport, AnotherUsersLinkInASharedFolderIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a link to another user takes root";
    TempDir dir;
    writeText(dir.file("a.csv"), "x,1\r\n");
    writeText(dir.file("bashrc"), "mine");
    fs::create_directory(dir.file("tmp"));
    fs::permissions(dir.file("tmp"), fs::perms::all | fs::perms::sticky_bit);
    const std::string link = dir.file("tmp/report.txt");
    fs::create_symlink(dir.file("bashrc"), link);
    ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
    Result r = run({kCli, "import", "-o", link, dir.file("a.csv")});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err,
              "tablora-cli: Cannot save \"" + link +
                  "\": it is another user's symbolic link in a shared folder, which is not followed.\n");
    EXPECT_EQ(slurp(dir.file("bashrc")), "mine");
    EXPECT_TRUE(fs::is_symlink(link));
}

TEST(CliImport, PathsThatNameNoWorkbookSayNoFilesAdded) {
    TempDir dir;
    fs::create_directories(dir.file("empty/deeper"));
    fs::create_directory(dir.file("locks"));
    writeText(dir.file("locks/~$a.xlsx"), "lock");
    writeText(dir.file("keep.docx"), "previous");
    for (const char* folder : {"empty", "locks"}) {
        Result r = run({kCli, "import", "-o", dir.file("keep.docx"), dir.file(folder)});
        EXPECT_EQ(r.status, 1) << folder;
        EXPECT_EQ(r.err, "No files added.\n") << folder;
    }
    EXPECT_EQ(slurp(dir.file("keep.docx")), "previous");
}

TEST(CliImport, DotDotDotAndATrailingSlashAreFoldersToWalk) {
    TempDir dir;
    fs::create_directories(dir.file("in/sub"));
    writeText(dir.file("in/a.csv"), "x,1\r\n");
    writeText(dir.file("in/sub/b.csv"), "y,2\r\n");
    struct Case {
        const char* cwd; // below the temporary folder
        const char* path;
        const char* text;
    };
    for (const auto& c : {Case{"in", ".", "x,1\ny,2\n\n"}, Case{"in", "./", "x,1\ny,2\n\n"},
                          Case{"in/sub", "..", "x,1\ny,2\n\n"}, Case{"in/sub", "../", "x,1\ny,2\n\n"},
                          Case{"", "in/", "x,1\ny,2\n\n"}, Case{"", "in/sub//", "y,2\n\n"},
                          Case{"", "in/sub/..", "x,1\ny,2\n\n"}, Case{"in", "sub/.", "y,2\n\n"}}) {
        const std::string out = dir.file("out.txt");
        fs::remove(out);
        Result r = run(sh(R"(cd "$0" && exec "$1" import --format comma -o "$2" "$3")",
                          {dir.file(c.cwd), kCli, out, c.path}));
        EXPECT_EQ(r.status, 0) << c.cwd << " " << c.path << ": " << r.err;
        EXPECT_EQ(slurp(out), c.text) << c.cwd << " " << c.path;
    }
}

TEST(CliImport, TheLastLineSaysWhatWasWritten) {
    TempDir dir;
    writeText(dir.file("a.csv"), "x,1\r\n");
    writeText(dir.file("b.csv"), "y,2\r\n");
    Result all = run({kCli, "import", "-o", dir.file("out.docx"), dir.file("a.csv"), dir.file("b.csv")});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.err, "Wrote " + dir.file("out.docx") + ": 2 workbooks, 2 imported, 0 failed.\n");
    Result some = run({kCli, "import", "-o", dir.file("out.docx"), dir.file("a.csv"), dir.file("gone.csv"),
                       dir.file("b.csv")});
    EXPECT_EQ(some.status, 1) << some.err;
    EXPECT_EQ(lastLine(some.err), "Wrote " + dir.file("out.docx") + ": 3 workbooks, 2 imported, 1 failed.")
        << some.err;
}

TEST(CliImport, OnATerminalTheBarAndTheReportsKeepToLinesOfTheirOwn) {
    TempDir dir;
    writeText(dir.file("a.csv"), "x,1\r\n");
    writeText(dir.file("b.csv"), "y,2\r\n");
    const std::string out = dir.file("out.txt");
    Result r = runOnTerminal({kCli, "import", "--format", "comma", "-o", out, dir.file("a.csv"),
                              dir.file("gone.csv"), dir.file("b.csv")});
    if (r.status == -1 && !r.err.empty()) GTEST_SKIP() << r.err;
    EXPECT_EQ(r.status, 1) << r.out;
    const std::vector<std::string> lines = shownLines(r.out);
    const std::regex bar(R"(\[[# ]{40}\] +\d+%)");
    std::size_t bars = 0, reports = 0;
    for (const auto& line : lines) {
        if (line.find('%') != std::string::npos || line.rfind("[", 0) == 0) {
            EXPECT_TRUE(std::regex_match(line, bar)) << "a bar sharing its line: \"" << line << "\"";
            ++bars;
        }
        if (line.rfind("tablora-cli: " + dir.file("gone.csv") + ": ", 0) == 0) ++reports;
    }
    EXPECT_GT(reports, 0u) << r.out;
    EXPECT_GT(bars, 0u) << r.out;
    ASSERT_GE(lines.size(), 2u) << r.out;
    EXPECT_EQ(lines[lines.size() - 2], "[" + std::string(40, '#') + "] 100%") << r.out;
    EXPECT_EQ(lines.back(), "Wrote " + out + ": 3 workbooks, 2 imported, 1 failed.") << r.out;
    for (const auto& line : lines) EXPECT_EQ(line.find(" 0%"), std::string::npos) << line;
}

namespace {

// A sheet of `cols` columns and three rows, the first one repeated at the top of every printed
// page; each cell holds its address as "r<row>c<column>".
void writeWide(const std::string& path, int cols) {
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Wide");
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < cols; ++c)
            worksheet_write_string(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                   ("r" + std::to_string(r) + "c" + std::to_string(c)).c_str(), nullptr);
    worksheet_repeat_rows(ws, 0, 0);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

// What python reads in the .docx's document part: per table, its width in twips, its grid
// columns, and how many of its rows repeat as a header, as "width/columns/headers".
std::vector<std::string> docxTables(const std::string& path) {
    Result r = run({"/usr/bin/python3", "-c",
                    "import re, sys, zipfile\n"
                    "x = zipfile.ZipFile(sys.argv[1]).read('word/document.xml').decode()\n"
                    "for t in re.findall(r'<w:tbl>.*?</w:tbl>', x):\n"
                    "    w = re.search(r'<w:tblW w:w=\"(\\d+)\"', t).group(1)\n"
                    "    print('%s/%d/%d' % (w, t.count('<w:gridCol '), t.count('<w:tblHeader/>')))\n",
                    path});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> tables;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) tables.push_back(line);
    return tables;
}

TEST(CliImport, AWideSheetBecomesBandsOf63ColumnsAndFitWidthScalesThemAlike) {
    TempDir dir;
    writeWide(dir.file("wide.xlsx"), 100);
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> tables;
    };
    const std::vector<Case> cases{
        // 63 and 37 columns of 48 pt of text with 1.45 pt of padding on each side
        {{}, {"64134/63/1", "37666/37/1"}},
        // scaled by 6/11, as far as fitting goes: the whole table would need 0.09 to fit the page
        {{"--fit-width"}, {"34982/63/1", "20545/37/1"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{kCli, "import"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"-o", dir.file("out.docx"), dir.file("wide.xlsx")});
        Result r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(docxTables(dir.file("out.docx")), c.tables);
        const std::string body = dumpDocx(dir.file("out.docx"));
        EXPECT_LT(body.find("\"r2c62\""), body.find("\"r0c63\"")) << body;
        EXPECT_NE(body.find("\"r2c99\""), std::string::npos) << body;
    }
    // The HTML keeps the whole table.
    Result r = run({kCli, "import", "--fit-width", "-o", dir.file("out.html"), dir.file("wide.xlsx")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string html = slurp(dir.file("out.html"));
    EXPECT_NE(html.find("<col span=\"100\" style=\"width:1.76pt\">"), std::string::npos)
        << html.substr(0, 2000);
    Result help = run({kCli, "--help"});
    EXPECT_NE(help.out.find("--fit-width"), std::string::npos);
}

} // namespace
