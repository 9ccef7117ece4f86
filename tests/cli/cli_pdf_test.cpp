// tablora-cli import -o OUT.pdf: the pages of the document as the window lays them out, written
// without a display.
#include "../document/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

using namespace tablora::doc::test;

namespace {

const std::string kCli = std::string(TABLORA_RUNTIME_DIR) + "/tablora-cli";
const std::string kCheck = std::string(TABLORA_SOURCE_DIR) + "/tests/cli/pdf_cells_in_order.py";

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

TEST(CliPdf, EveryCellOfTheMediumWorkloadIsInThePdfInOrder) {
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
    // Tables keep the sheet's column widths: columns past the paper's right edge are in the file,
    // outside the page's box, so the text is read from a box wider than the paper. -raw reads it in
    // the order it was drawn: row by row, cell by cell.
    const std::string text = dir.file("medium.txt");
    ProcessResult t = run("pdftotext -raw -x 0 -y 0 -W 5000 -H 1000 " + quote(pdf) + " " + quote(text));
    ASSERT_EQ(t.exitCode, 0) << t.output;
    ProcessResult check = run("/usr/bin/python3 " + quote(kCheck) + " " + quote(set + "/expect-paste.json") +
                              " " + quote(text));
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_EQ(check.output.rfind("ok ", 0), 0u) << check.output;
}

} // namespace

namespace {

TEST(CliPdf, FitWidthBringsAWideTableOntoThePage) {
    TempDir dir;
    std::string row;
    for (int c = 1; c <= 12; ++c)
        row += (c > 1 ? "," : "") + std::string(c == 12 ? "Z" : "c") + std::to_string(c);
    writeFile(dir.file("wide.csv"), row + "\r\n");
    for (bool fit : {false, true}) {
        const std::string out = dir.file(fit ? "fit.pdf" : "wide.pdf");
        ProcessResult r = runHeadless("import " + std::string(fit ? "--fit-width " : "") + "-o " +
                                      quote(out) + " " + quote(dir.file("wide.csv")));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        // pdftotext reads what lies on the paper: twelve columns of 48 points reach past its edge.
        const std::string text = run("pdftotext -raw " + quote(out) + " -").output;
        EXPECT_EQ(text.find("Z12") != std::string::npos, fit) << text;
    }
}

} // namespace
