// tablora-cli import -o OUT.pdf: the pages of the document as the window lays them out, written
// without a display.
#include "../document/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

using namespace tablora::doc::test;

namespace {

const std::string kCli = std::string(TABLORA_RUNTIME_DIR) + "/tablora-cli";
const std::string kCheck = std::string(TABLORA_SOURCE_DIR) + "/tests/cli/pdf_cells_whole.py";

// Without any display, even when Qt is told to use X11: the PDF needs none.
ProcessResult runHeadless(const std::string& args) {
    return run("env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb " + quote(kCli) + " " + args);
}

// The shared benchmark tools: beside the clone (../shared/bench), or where TABLORA_SHARED_DIR
// points. Empty when absent.
std::string sharedBench() {
    const char* env = std::getenv("TABLORA_SHARED_DIR");
    const std::string dir = env && *env ? std::string(env) : std::string(TABLORA_SOURCE_DIR) + "/../shared";
    return std::filesystem::exists(dir + "/bench/workloads.py") ? dir + "/bench" : std::string();
}

// Empty when every word of the PDF lies on its page and every cell without spaces shows whole (see
// pdf_cells_whole.py); what went wrong otherwise.
std::string checkCellsWhole(const std::string& expectJson, const std::string& pdf) {
    const std::string bbox = pdf + ".html";
    ProcessResult t = run("pdftotext -bbox " + quote(pdf) + " " + quote(bbox));
    if (t.exitCode != 0) return t.output;
    ProcessResult check =
        run("/usr/bin/python3 " + quote(kCheck) + " " + quote(expectJson) + " " + quote(bbox));
    return check.exitCode == 0 && check.output.rfind("ok ", 0) == 0 ? "" : check.output;
}

// How tall pdftotext found the first word of a PDF checked by checkCellsWhole: its font's size.
double firstWordHeight(const std::string& pdf) {
    const std::string bbox = readFile(pdf + ".html");
    const auto word = bbox.find("<word ");
    const auto yMin = bbox.find("yMin=\"", word), yMax = bbox.find("yMax=\"", word);
    return word == std::string::npos ? 0
                                     : std::stod(bbox.substr(yMax + 6)) - std::stod(bbox.substr(yMin + 6));
}

int pdfPages(const std::string& pdf) {
    const std::string info = run("pdfinfo " + quote(pdf)).output;
    const auto at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

TEST(CliPdf, AnImportBecomesAPdfWithoutADisplay) {
    TempDir dir;
    writeFile(dir.file("a.csv"), "Name,Amount\r\nAlpha,12.5\r\nBeta,-3\r\n");
    const std::string out = dir.file("out.PDF");
    ProcessResult r = runHeadless("import -o " + quote(out) + " " + quote(dir.file("a.csv")));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Wrote " + out + ": 1 workbook, 1 imported, 0 failed."), std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("QStandardPaths"), std::string::npos) << r.output; // no Qt chatter
    EXPECT_EQ(readFile(out).rfind("%PDF", 0), 0u);
    const std::string text = run("pdftotext -raw " + quote(out) + " -").output;
    EXPECT_NE(text.find("Name Amount\nAlpha 12.5\nBeta -3"), std::string::npos) << text;
}

TEST(CliPdf, ThePaperComesFromTheOptionsElseFromTheLocale) {
    struct Case {
        const char* environment; // LC_ALL, LC_PAPER and LANG are unset unless named here
        const char* options;
        const char* pageSize; // as pdfinfo gives it
    };
    const Case cases[] = {
        {"LANG=C", "--paper a4", "595 x 842 pts"},
        {"LANG=en_US.UTF-8", "--paper A4", "595 x 842 pts"},
        {"LC_PAPER=de_DE.UTF-8 LANG=en_US.UTF-8", "", "595 x 842 pts"},
        {"LC_PAPER=de_DE.UTF-8", "--landscape", "842 x 595 pts"},
        {"LANG=en_CA.UTF-8", "", "612 x 792 pts"},
        {"", "--paper Legal --landscape", "1008 x 612 pts"},
    };
    TempDir dir;
    writeFile(dir.file("a.csv"), "x,1\r\n");
    const std::string out = dir.file("out.pdf");
    for (const auto& c : cases) {
        ProcessResult r = run("env -u DISPLAY -u WAYLAND_DISPLAY -u LC_ALL -u LC_PAPER -u LANG " +
                              std::string(c.environment) + " " + quote(kCli) + " import " + c.options +
                              " -o " + quote(out) + " " + quote(dir.file("a.csv")));
        ASSERT_EQ(r.exitCode, 0) << c.environment << " " << c.options << ": " << r.output;
        const std::string info = run("pdfinfo " + quote(out)).output;
        EXPECT_NE(info.find(c.pageSize), std::string::npos)
            << c.environment << " " << c.options << ": " << info;
    }
}

TEST(CliPdf, APdfThatCannotBeWrittenFailsAndLeavesNothing) {
    TempDir dir;
    writeFile(dir.file("a.csv"), "x,1\r\n");
    const std::string out = dir.file("missing/out.pdf");
    ProcessResult r = runHeadless("import -o " + quote(out) + " " + quote(dir.file("a.csv")));
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("missing/out.pdf"), std::string::npos) << r.output;
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(CliPdf, ARangeTooLargeForADocxStillMakesAPdf) {
    TempDir dir;
    // 3,300 rows by 16,384 columns shown: past the 4 GB a .docx holds, a few pages of a PDF.
    writeFile(dir.file("wide.csv"), "1\n" + std::string(3298, '\n') + std::string(16383, ',') + "2\n");
    ProcessResult docx =
        runHeadless("import -o " + quote(dir.file("out.docx")) + " " + quote(dir.file("wide.csv")));
    EXPECT_EQ(docx.exitCode, 1) << docx.output;
    EXPECT_NE(docx.output.find("cannot go into a .docx document"), std::string::npos) << docx.output;
    ProcessResult pdf =
        runHeadless("import -o " + quote(dir.file("out.pdf")) + " " + quote(dir.file("wide.csv")));
    EXPECT_EQ(pdf.exitCode, 0) << pdf.output;
    EXPECT_EQ(pdf.output.find(".docx"), std::string::npos) << pdf.output;
    EXPECT_EQ(readFile(dir.file("out.pdf")).rfind("%PDF", 0), 0u);
}

TEST(CliPdf, EveryCellOfTheMediumWorkloadShowsWholeOnThePaper) {
    const std::string bench = sharedBench();
    if (bench.empty()) GTEST_SKIP() << "the shared benchmark tools (../shared/bench) are not here";
    TempDir dir;
    ProcessResult made = run("/usr/bin/python3 " + quote(bench + "/workloads.py") + " --out " +
                             quote(dir.path().string()) + " --sets medium");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const std::string set = dir.file("medium");
    const std::string pdf = dir.file("medium.pdf");
    ProcessResult r = runHeadless("import -o " + quote(pdf) + " $(cat " + quote(set + "/files.txt") + ")");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Ten columns are wider than the paper: printed in column bands, every cell on the paper.
    EXPECT_EQ(checkCellsWhole(set + "/expect-paste.json", pdf), "");
}

} // namespace

namespace {

// 200 rows of ten columns like the shared medium set's, 1.6 times as wide as the page's text area,
// print titles on row 1; and what each cell shows, as a workload set's expect-paste.json.
constexpr const char* kWideTable = R"(import json, sys, xlsxwriter
book = xlsxwriter.Workbook(sys.argv[1])
sheet = book.add_worksheet()
money = book.add_format({"num_format": "$#,##0.00"})
sheet.set_column(0, 9, 13)
sheet.repeat_rows(0)
rows = [["ID", "Name", "City", "Qty", "Price", "Date", "Discount", "Amount", "Paid", "Reference"]]
sheet.write_row(0, 0, rows[0])
for i in range(1, 200):
    amount = i * 467.83 + 0.55
    row = [str(i), "Dalia Ivanova", "Oslo", str(i * 7 % 400), "1.54", "2020-08-%02d" % (i % 28 + 1),
           "16.5%", "${:,.2f}".format(amount), "FALSE" if i % 3 else "TRUE", "SKU-%07d" % (i * 7919)]
    sheet.write_row(i, 0, [int(row[0]), row[1], row[2], int(row[3]), 1.54, row[5], row[6]])
    sheet.write_number(i, 7, amount, money)
    sheet.write_boolean(i, 8, row[8] == "TRUE")
    sheet.write_string(i, 9, row[9])
    rows.append(row)
book.close()
json.dump({"tables": [rows]}, open(sys.argv[2], "w"))
)";

TEST(CliPdf, AWideTableShowsEveryCellWholeOnThePaperFittedOrNot) {
    TempDir dir;
    writeFile(dir.file("make.py"), kWideTable);
    ProcessResult made = run("/usr/bin/python3 " + quote(dir.file("make.py")) + " " +
                             quote(dir.file("wide.xlsx")) + " " + quote(dir.file("expect.json")));
    ASSERT_EQ(made.exitCode, 0) << made.output;
    int pages[2] = {};
    double wordHeight[2] = {};
    for (bool fit : {false, true}) {
        const std::string out = dir.file(fit ? "fit.pdf" : "wide.pdf");
        ProcessResult r = runHeadless("import " + std::string(fit ? "--fit-width " : "") + "-o " +
                                      quote(out) + " " + quote(dir.file("wide.xlsx")));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(checkCellsWhole(dir.file("expect.json"), out), "") << fit;
        pages[fit] = pdfPages(out);
        wordHeight[fit] = firstWordHeight(out);
    }
    // Fitted by 0.62: the text too.
    EXPECT_NEAR(wordHeight[1] / wordHeight[0], 0.62, 0.02);
    // Unfitted: two column bands; fitted: one, and smaller rows.
    EXPECT_GT(pages[1], 0);
    EXPECT_LT(pages[1], pages[0]);
}

} // namespace
