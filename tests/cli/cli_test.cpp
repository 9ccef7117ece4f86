// tablora-cli as a process: the bytes `extract` prints and the documents `import` writes.
#include "sheet/workbook.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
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

TEST(CliExtract, CommittedFixturesPrintWhatTheEngineCopies) {
    for (const char* name :
         {"hand_built.xlsx", "openpyxl.xlsx", "date1904.xlsx", "ods/three_sheets.ods", "ods/formats.ods",
          "xls/types.xls", "xls/formulas.xls", "xls/sst_continue.xls"}) {
        std::string path = kFixtures + "/" + name;
        Result r = run({kCli, "extract", path});
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(r.out, tablora::sheet::Workbook::open(path)->copyActiveSheetUsedRange()->plainText())
            << name;
        EXPECT_FALSE(r.out.empty()) << name;
    }
}

TEST(CliExtract, FailuresGoToStandardErrorWithTheReportText) {
    TempDir dir;
    Result missing = run({kCli, "extract", dir.file("missing.xlsx")});
    EXPECT_NE(missing.status, 0);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("in Tablorix11/7/2013.Excel1.CopyExcelFileToClipboard at line 104"),
              std::string::npos)
        << missing.err;
    EXPECT_NE(missing.err.find("at line 116"), std::string::npos);
    EXPECT_NE(missing.err.find("missing.xlsx"), std::string::npos);

    ASSERT_EQ(mkfifo(dir.file("pipe.xlsx").c_str(), 0600), 0);
    Result fifo = run({kCli, "extract", dir.file("pipe.xlsx")}); // must not block
    EXPECT_NE(fifo.status, 0);
    EXPECT_NE(fifo.err.find("pipe.xlsx"), std::string::npos);

    std::ofstream(dir.file("garbage.xlsx"), std::ios::binary) << "PK\x03\x04 this is not a workbook";
    Result bad = run({kCli, "extract", dir.file("garbage.xlsx")});
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.err.find("garbage.xlsx"), std::string::npos);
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

TEST(CliImport, AMissingWorkbookIsReportedAndContributesNothing) {
    TempDir dir;
    writeOrders(dir.file("a.xlsx"), "Ann", 1);
    writeOrders(dir.file("b.xlsx"), "Bob", 2);
    Result r = run({kCli, "import", "--format", "comma", "-o", dir.file("out.docx"), dir.file("a.xlsx"),
                    dir.file("gone.xlsx"), dir.file("b.xlsx")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("CopyExcelFileToClipboard at line 104"), std::string::npos) << r.err;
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
    Result help = run({kCli, "--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* word :
         {"import", "extract", "--format", "--separator", "-o", "paste", "space", "comma", "custom"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
}
