// LibreOffice opens written documents and converts them to PDF without complaint.
#include "document/docx_writer.h"
#include "sample_ranges.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace tablora::doc {
namespace {

using namespace test;

TEST(LibreOffice, ConvertsTheWrittenDocumentToPdf) {
    if (run("command -v soffice").exitCode != 0) GTEST_SKIP() << "LibreOffice is not installed";
    TempDir dir;
    Document d("Document1");
    d.pasteRange(formattedReport());
    d.pasteRange(smallRange());
    d.typeText("Typed\tline one\r\nline two");
    const std::string docx = dir.file("report.docx");
    writeDocx(d, docx);
    auto r = run("timeout 180 soffice -env:UserInstallation=file://" + dir.file("profile") +
                 " --headless --norestore --nolockcheck --convert-to pdf --outdir " +
                 quote(dir.path().string()) + " " + quote(docx));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("Error"), std::string::npos) << r.output;
    ASSERT_TRUE(std::filesystem::exists(dir.file("report.pdf"))) << r.output;
    auto text = run("pdftotext " + quote(dir.file("report.pdf")) + " -");
    EXPECT_NE(text.output.find("Quarterly <report> & more"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("line two"), std::string::npos) << text.output;
}

TEST(LibreOffice, TextAsWideAsItsSheetColumnStaysOnOneLine) {
    if (run("command -v soffice").exitCode != 0) GTEST_SKIP() << "LibreOffice is not installed";
    // Eight digits of Calibri 11 take 44.6 pt: a column of 46.05 pt holds them with 1.45 pt to
    // spare, and so does the cell, its padding outside that width.
    auto r = std::make_shared<sheet::CopiedRange>();
    r->rows = 1;
    r->cols = 2;
    r->addCell(0, 0, "12345678", 0, sheet::CellKind::Text);
    r->addCell(0, 1, "next", 0, sheet::CellKind::Text);
    r->colWidthsPt = {46.05, 40};
    TempDir dir;
    Document d("D");
    d.pasteRange(r);
    const std::string docx = dir.file("digits.docx");
    writeDocx(d, docx);
    auto conv = run("timeout 180 soffice -env:UserInstallation=file://" + dir.file("profile") +
                    " --headless --norestore --nolockcheck --convert-to pdf --outdir " +
                    quote(dir.path().string()) + " " + quote(docx));
    ASSERT_TRUE(std::filesystem::exists(dir.file("digits.pdf"))) << conv.output;
    auto text = run("pdftotext -layout " + quote(dir.file("digits.pdf")) + " -");
    EXPECT_NE(text.output.find("12345678"), std::string::npos) << text.output;
}

TEST(LibreOffice, TheSharedCheckerPassesWithItsLibreOfficeStage) {
    const std::string checker = sharedDocxChecker();
    if (checker.empty()) GTEST_SKIP() << "no docx_check.py beside the repository";
    TempDir dir;
    Document d("Document1");
    for (int i = 0; i < 3; ++i) d.pasteRange(formattedReport());
    d.typeText("after");
    const std::string docx = dir.file("three.docx");
    writeDocx(d, docx);
    auto r = run("/usr/bin/python3 " + quote(checker) + " " + quote(docx));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("result=PASS"), std::string::npos) << r.output;
}

} // namespace
} // namespace tablora::doc
