#include "document/docx_writer.h"
#include "document/save.h"
#include "sample_ranges.h"
#include "test_support.h"

#include <csignal>
#include <expat.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace tablora::doc {
namespace {

using namespace test;

std::string documentXml(const Document& d) {
    std::string xml;
    generateDocumentXml(d, [&](std::string_view chunk) { xml.append(chunk); });
    return xml;
}

// Empty when the XML is well-formed, else expat's complaint.
std::string wellFormedError(const std::string& xml) {
    XML_Parser p = XML_ParserCreate(nullptr);
    std::string err;
    if (XML_Parse(p, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_ERROR)
        err = std::string(XML_ErrorString(XML_GetErrorCode(p))) + " at line " +
              std::to_string(XML_GetCurrentLineNumber(p));
    XML_ParserFree(p);
    return err;
}

std::size_t count(const std::string& hay, const std::string& needle) {
    std::size_t n = 0;
    for (auto i = hay.find(needle); i != std::string::npos; i = hay.find(needle, i + needle.size())) ++n;
    return n;
}

// The document of the end-to-end checks: two formatted ranges pasted one after the other, then
// typed text.
Document reportDocument() {
    Document d("Document1");
    d.pasteRange(formattedReport());
    d.pasteRange(smallRange());
    d.typeText("Typed\tline one\r\nline two\n  spaced  ");
    return d;
}

TEST(DocxXml, TablesCarryTheRangesLayoutAndFormats) {
    const std::string xml = documentXml(reportDocument());
    ASSERT_EQ(wellFormedError(xml), "");
    // Grid from the visible column widths (pt * 20); the hidden column E is left out.
    EXPECT_NE(xml.find("<w:tblGrid><w:gridCol w:w=\"1200\"/><w:gridCol w:w=\"1450\"/><w:gridCol w:w=\"800\"/>"
                       "<w:gridCol w:w=\"2200\"/></w:tblGrid>"),
              std::string::npos);
    EXPECT_NE(xml.find("<w:tblW w:w=\"5650\" w:type=\"dxa\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<w:tblLayout w:type=\"fixed\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<w:trHeight w:val=\"480\" w:hRule=\"atLeast\"/>"), std::string::npos);
    EXPECT_EQ(xml.find("secret"), std::string::npos);
    EXPECT_EQ(xml.find("hidden row"), std::string::npos);
    // Merges: the title across four columns, "North" down two rows.
    EXPECT_NE(xml.find("<w:tcW w:w=\"5650\" w:type=\"dxa\"/><w:gridSpan w:val=\"4\"/>"), std::string::npos);
    EXPECT_EQ(count(xml, "<w:vMerge w:val=\"restart\"/>"), 1u);
    EXPECT_EQ(count(xml, "<w:vMerge/>"), 1u);
    // Borders with their colours, fills, fonts.
    EXPECT_NE(xml.find("<w:tcBorders><w:top w:val=\"single\" w:sz=\"4\" w:color=\"FF0000\"/>"
                       "<w:left w:val=\"single\" w:sz=\"12\" w:color=\"00B050\"/>"
                       "<w:bottom w:val=\"double\" w:sz=\"4\"/>"
                       "<w:right w:val=\"dashed\" w:sz=\"4\" w:color=\"0070C0\"/></w:tcBorders>"),
              std::string::npos);
    EXPECT_NE(xml.find("<w:top w:val=\"dotted\" w:sz=\"2\" w:color=\"808080\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"DDEBF7\"/>"), std::string::npos);
    EXPECT_NE(
        xml.find("<w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:cs=\"Arial\" w:eastAsia=\"Arial\"/>"
                 "<w:b/><w:bCs/><w:color w:val=\"1F3864\"/><w:sz w:val=\"28\"/><w:szCs w:val=\"28\"/>"
                 "</w:rPr>"),
        std::string::npos);
    EXPECT_NE(xml.find("<w:b/><w:bCs/><w:i/><w:iCs/><w:u w:val=\"double\"/>"), std::string::npos);
    // The number format's red wins over the font's automatic colour.
    EXPECT_NE(
        xml.find("<w:strike/><w:color w:val=\"FF0000\"/><w:sz w:val=\"18\"/><w:szCs w:val=\"18\"/></w:rPr>"
                 "<w:t xml:space=\"preserve\">-7</w:t>"),
        std::string::npos);
    // Alignment: centred title, General numbers right, logical values and errors centred.
    EXPECT_NE(xml.find("<w:jc w:val=\"center\"/><w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" "
                       "w:cs=\"Arial\" w:eastAsia=\"Arial\"/><w:sz w:val=\"28\"/><w:szCs "
                       "w:val=\"28\"/></w:rPr></w:pPr>"),
              std::string::npos);
    EXPECT_NE(xml.find("<w:jc w:val=\"right\"/></w:pPr><w:r><w:t xml:space=\"preserve\">1234.5</w:t>"),
              std::string::npos);
    EXPECT_NE(xml.find("<w:jc w:val=\"center\"/></w:pPr><w:r><w:t xml:space=\"preserve\">TRUE</w:t>"),
              std::string::npos);
    EXPECT_NE(xml.find("<w:vAlign w:val=\"center\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<w:vAlign w:val=\"top\"/>"), std::string::npos);
    // Escaping, kept spaces, tabs and line breaks, a control character dropped.
    EXPECT_NE(xml.find(">Quarterly &lt;report&gt; &amp; more<"), std::string::npos);
    EXPECT_NE(xml.find("<w:t xml:space=\"preserve\">  two  spaces  </w:t>"), std::string::npos);
    EXPECT_NE(xml.find("line1</w:t><w:br/><w:t xml:space=\"preserve\">line2"), std::string::npos);
    EXPECT_NE(xml.find("tab</w:t><w:tab/><w:t xml:space=\"preserve\">here"), std::string::npos);
    EXPECT_NE(xml.find(">badchar<"), std::string::npos);
    // Every cell ends with a paragraph; one thin paragraph keeps the two tables apart.
    EXPECT_EQ(count(xml, "<w:tc>"), count(xml, "</w:p></w:tc>"));
    EXPECT_EQ(count(xml, "</w:tbl><w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"20\" "
                         "w:lineRule=\"exact\"/>"),
              1u);
    EXPECT_NE(xml.find("<w:p><w:r><w:t xml:space=\"preserve\">Typed</w:t><w:tab/>"), std::string::npos);
    EXPECT_NE(xml.find("<w:sectPr>"), std::string::npos);
}

TEST(DocxXml, HostileContentStillGivesWellFormedXml) {
    auto r = std::make_shared<sheet::CopiedRange>();
    r->rows = 3;
    r->cols = 3;
    sheet::CellStyle s;
    s.font.name = "Evil\"<&>\x02"
                  "Font";
    s.font.sizePt = -5;
    r->styles.push_back(s);
    r->addCell(0, 0, "bad utf8 \xC3( \xED\xA0\x80 \xEF\xBF\xBF \xF5\x80 end", 1, sheet::CellKind::Text);
    r->addCell(0, 1, "covered by the merge", 1, sheet::CellKind::Text);
    r->addCell(1, 1, "x", 0, sheet::CellKind::Text);
    r->cells.back().style = 99;            // no such style
    r->cells.push_back(r->cells[0]);       // out of order
    r->cells.back().textOffset = 1u << 30; // beyond the text pool
    r->cells.back().row = 2;
    r->merges = {{0, 0, 1, 1}, {1, 1, 2, 2}, {2, 0, 9, 9}, {5, 5, 6, 6}, {1, 0, 0, 0}};
    r->colWidthsPt = {-1, 1e300};
    Document d("D");
    d.pasteRange(r);
    auto empty = std::make_shared<sheet::CopiedRange>(); // 0 x 0: nothing to lay out
    d.pasteRange(empty);
    auto allHidden = std::make_shared<sheet::CopiedRange>(*r);
    allHidden->hiddenCols = {true, true, true};
    d.pasteRange(allHidden);
    d.typeText(std::string("nul\0inside\x1F\x7F\n", 13));
    d.typeText("\x01\x02 para \xFF\xFE & <tag>\v next");
    const std::string xml = documentXml(d);
    EXPECT_EQ(wellFormedError(xml), "");
    EXPECT_NE(xml.find("bad utf8 \xEF\xBF\xBD( \xEF\xBF\xBD"), std::string::npos);
    EXPECT_NE(xml.find(">nulinside\x7F<"), std::string::npos);
    EXPECT_NE(xml.find("w:ascii=\"Evil&quot;&lt;&amp;&gt;Font\""), std::string::npos);
    EXPECT_NE(xml.find("<w:sz w:val=\"2\"/>"), std::string::npos);
    EXPECT_NE(xml.find("&amp; &lt;tag&gt;</w:t><w:br/>"), std::string::npos);
    EXPECT_EQ(count(xml, "<w:tbl>"), 1u);
    EXPECT_EQ(xml.find("covered by the merge"), std::string::npos);
    EXPECT_EQ(count(xml, "<w:gridSpan w:val=\"2\"/><w:vMerge w:val=\"restart\"/>"), 1u);
}

TEST(DocxFile, PythonDocxSeesBothTablesTheirCellsMergesAndTheTypedParagraphs) {
    TempDir dir;
    const std::string path = dir.file("report.docx");
    const auto stats = writeDocx(reportDocument(), path);
    EXPECT_GT(stats.documentXmlBytes, 1000u);
    EXPECT_EQ(stats.fileBytes, std::filesystem::file_size(path));
    auto r = run("/usr/bin/python3 " +
                 quote(std::string(TABLORA_SOURCE_DIR) + "/tests/document/docx_dump.py") + " " + quote(path));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string title = "\"Quarterly <report> & more\"";
    const std::string expected = "T 5 4\n"
                                 "R [" +
                                 title + ", " + title + ", " + title + ", " + title +
                                 "]\n"
                                 "R [\"Region\", \"Amount\", \"Ok\", \"Note\"]\n"
                                 "R [\"North\", \"1234.5\", \"TRUE\", \"  two  spaces  \"]\n"
                                 "R [\"North\", \"-7\", \"#DIV/0!\", \"line1\\nline2\"]\n"
                                 "R [\"tab\\there\", \"3\", \"FALSE\", \"badchar\"]\n"
                                 "M 0 0 0 3\n"
                                 "M 2 0 3 0\n"
                                 "P \"\"\n"
                                 "T 2 2\n"
                                 "R [\"Größe\", \"€ 5\"]\n"
                                 "R [\"x\", \"42\"]\n"
                                 "P \"Typed\\tline one\"\n"
                                 "P \"line two\"\n"
                                 "P \"  spaced  \"\n";
    EXPECT_EQ(r.output, expected);
}

TEST(DocxFile, TheSharedCheckerPassesIt) {
    const std::string checker = sharedDocxChecker();
    if (checker.empty()) GTEST_SKIP() << "no docx_check.py beside the repository";
    TempDir dir;
    const std::string path = dir.file("report.docx");
    writeDocx(reportDocument(), path);
    auto r = run("/usr/bin/python3 " + quote(checker) + " --no-lo " + quote(path));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("result=PASS"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("WARN"), std::string::npos) << r.output;
}

TEST(DocxFile, TheZipHoldsEveryPartAndPassesItsIntegrityTest) {
    TempDir dir;
    const std::string path = dir.file("parts.docx");
    Document d("D");
    d.pasteRange(gridRange(3000, 10)); // document.xml spans several chunks
    writeDocx(d, path);
    auto r = run("/usr/bin/python3 -c " +
                 quote("import sys, zipfile\n"
                       "z = zipfile.ZipFile(sys.argv[1])\n"
                       "assert z.testzip() is None\n"
                       "print(' '.join(z.namelist()))\n") +
                 " " + quote(path));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output, "[Content_Types].xml _rels/.rels word/_rels/document.xml.rels word/document.xml "
                        "word/styles.xml word/settings.xml docProps/core.xml docProps/app.xml\n");
}

TEST(DocxFile, ARangeTooLargeForTheFormatIsRefusedBeforeWriting) {
    // Two cells at opposite corners of the largest sheet: 17 billion grid cells.
    auto r = std::make_shared<sheet::CopiedRange>();
    r->rows = 1048576;
    r->cols = 16384;
    r->addCell(0, 0, "a", 0, sheet::CellKind::Text);
    r->addCell(1048575, 16383, "z", 0, sheet::CellKind::Text);
    Document d("D");
    d.pasteRange(r);
    TempDir dir;
    writeFile(dir.file("big.docx"), "old");
    try {
        writeDocx(d, dir.file("big.docx"));
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
    }
    EXPECT_EQ(readFile(dir.file("big.docx")), "old");
}

// ---------------------------------------------------------------- atomic saves

class AtomicSave : public ::testing::TestWithParam<const char*> {};

TEST_P(AtomicSave, OverwritesAndLeavesNoTemporaryFile) {
    TempDir dir;
    const std::string path = dir.file(std::string("out.") + GetParam());
    writeFile(path, "old");
    ::chmod(path.c_str(), 0640);
    save(reportDocument(), path);
    EXPECT_NE(readFile(path), "old");
    EXPECT_EQ(entryCount(dir.path()), 1);
    struct stat st {};
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u); // the file keeps its permissions
}

TEST_P(AtomicSave, SavingThroughASymbolicLinkReplacesTheFileItPointsTo) {
    TempDir dir;
    const std::string real = dir.file(std::string("real.") + GetParam());
    const std::string link = dir.file(std::string("link.") + GetParam());
    writeFile(real, "old");
    std::filesystem::create_symlink(real, link);
    save(reportDocument(), link);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_NE(readFile(real), "old");
    EXPECT_EQ(entryCount(dir.path()), 2);
}

TEST_P(AtomicSave, AFolderInTheWayFailsClearly) {
    TempDir dir;
    const std::string path = dir.file(std::string("folder.") + GetParam());
    std::filesystem::create_directory(path);
    try {
        save(reportDocument(), path);
        FAIL() << "saved over a folder";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot save \"" + path + "\""), std::string::npos) << e.what();
    }
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(entryCount(dir.path()), 1);
}

TEST_P(AtomicSave, AMissingFolderFailsClearly) {
    TempDir dir;
    EXPECT_THROW(save(reportDocument(), dir.file(std::string("no/such.") + GetParam())), std::runtime_error);
    EXPECT_EQ(entryCount(dir.path()), 0);
}

TEST_P(AtomicSave, AReadOnlyFolderKeepsTheExistingFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TempDir dir;
    const std::string path = dir.file(std::string("keep.") + GetParam());
    writeFile(path, "precious");
    ::chmod(dir.path().c_str(), 0555);
    EXPECT_THROW(save(reportDocument(), path), std::runtime_error);
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(readFile(path), "precious");
    EXPECT_EQ(entryCount(dir.path()), 1);
}

TEST_P(AtomicSave, AWriteThatFailsHalfwayKeepsTheExistingFile) {
    // A child limited to small files: the write fails in the middle of the document.
    TempDir dir;
    const std::string path = dir.file(std::string("big.") + GetParam());
    writeFile(path, "precious");
    Document d("D");
    d.pasteRange(gridRange(20000, 10));
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        try {
            save(d, path);
        } catch (const std::runtime_error& e) {
            std::_Exit(std::string(e.what()).find("Cannot save") == 0 ? 3 : 4);
        }
        std::_Exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(readFile(path), "precious");
    EXPECT_EQ(entryCount(dir.path()), 1);
}

INSTANTIATE_TEST_SUITE_P(Formats, AtomicSave, ::testing::Values("docx", "html", "txt"));

} // namespace
} // namespace tablora::doc
