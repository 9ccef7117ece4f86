// Choosing a reader by content, and refusing what is no file to read.
#include "sheet/workbook.h"
#include "xlsx_test_support.h"

#include <chrono>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tablora::sheet;
using namespace tablora::sheet::test;
using ::testing::AllOf;
using ::testing::HasSubstr;

namespace {

std::string openError(const std::string& path) {
    try {
        Workbook::open(path);
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(DetectFormat, ByContentThenByName) {
    TempDir dir;
    struct Case {
        std::string name;
        std::string content;
        Format format;
    };
    const std::string ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1rest", 12);
    const Case cases[] = {
        {"book.xls", ole, Format::Xls},
        {"renamed.xlsx", ole, Format::Xls},
        {"data.csv", "a,b\r\n1,2\r\n", Format::DelimitedText},
        {"DATA.TXT", "a\tb\n", Format::DelimitedText},
        {"data.tsv", "a\tb\n", Format::DelimitedText},
        {"nul.csv", std::string("a\0b", 3), Format::DelimitedText},
        {"unicode.txt", std::string("\xFF\xFEn\0a\0\t\0v\0\r\0\n\0", 14), Format::DelimitedText},
        {"le.csv",
         std::string("\xFF\xFE"
                     "a\0,\0b\0\n",
                     9),
         Format::DelimitedText},
        {"be.csv", std::string("\xFE\xFF\0a\0,\0b", 8), Format::DelimitedText},
        {"utf16-nul.csv",
         std::string("\xFF\xFE"
                     "a\0\0\0b\0",
                     8),
         Format::DelimitedText},
        {"utf32.txt", std::string("\xFF\xFE\0\0a\0\0\0", 8), Format::DelimitedText}, // which says what it is
        {"notes.doc", "hello", Format::Unknown},
        {"empty.xlsx", "", Format::Unknown},
    };
    for (const Case& c : cases) {
        writeFile(dir.file(c.name), c.content);
        EXPECT_EQ(detectFormat(dir.file(c.name)), c.format) << c.name;
    }
    writeZip(dir.file("book.bin"), minimalWorkbook(sheetXml("")));
    EXPECT_EQ(detectFormat(dir.file("book.bin")), Format::Xlsx);
    writeZip(dir.file("calc.zip"), {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", false},
                                    {"META-INF/manifest.xml", "<manifest/>"}});
    EXPECT_EQ(detectFormat(dir.file("calc.zip")), Format::Ods);
    writeZip(dir.file("content.xlsx"), {{"content.xml", "<office:document-content/>"}});
    EXPECT_EQ(detectFormat(dir.file("content.xlsx")), Format::Ods);
    writeZip(dir.file("other.zip"), {{"readme.txt", "hi"}});
    EXPECT_EQ(detectFormat(dir.file("other.zip")), Format::Unknown);
    EXPECT_EQ(detectFormat(dir.file("missing.xlsx")), Format::Unknown);
}

TEST(DetectFormat, OpenXmlPackagesByTheirMainDocument) {
    TempDir dir;
    const std::string rel =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
    auto package = [&](const std::string& target, const std::string& type, const std::string& part,
                       const std::string& content) {
        std::vector<ZipEntry> e{
            {"_rels/.rels",
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" Type=\"" +
                 rel + "\" Target=\"" + target + "\"/></Relationships>"},
            {part, content}};
        if (!type.empty())
            e.push_back({"[Content_Types].xml", "<Types><Override PartName=\"/" + part + "\" ContentType=\"" +
                                                    type + "\"/></Types>"});
        return e;
    };
    const std::string vnd = "application/vnd.openxmlformats-officedocument.";
    struct Case {
        const char* name;
        std::vector<ZipEntry> entries;
        Format format;
    };
    const Case cases[] = {
        {"root.xlsx", package("book.xml", vnd + "spreadsheetml.sheet.main+xml", "book.xml", "<workbook/>"),
         Format::Xlsx},
        {"untyped.xlsx", package("/a/b.xml", "", "a/b.xml", "<s:workbook xmlns:s=\"urn:s\"/>"), Format::Xlsx},
        {"macros.xlsm",
         package("m.xml", "application/vnd.ms-excel.sheet.macroEnabled.main+xml", "m.xml", "<x/>"),
         Format::Xlsx},
        {"binary.xlsb",
         package("xl/workbook.bin", "application/vnd.ms-excel.sheet.binary.macroEnabled.main",
                 "xl/workbook.bin", "\x83\x01"),
         Format::Xlsb},
        {"letter.docx",
         package("word/document.xml", vnd + "wordprocessingml.document.main+xml", "word/document.xml",
                 "<w:document xmlns:w=\"urn:w\"/>"),
         Format::Unknown},
        {"slides.pptx",
         package("ppt/presentation.xml", vnd + "presentationml.presentation.main+xml", "ppt/presentation.xml",
                 "<p:presentation xmlns:p=\"urn:p\"/>"),
         Format::Unknown},
        {"untyped.docx", package("word/document.xml", "", "word/document.xml", "<document/>"),
         Format::Unknown},
        {"nowhere.xlsx", package("gone.xml", "", "xl/other.xml", "<workbook/>"), Format::Xlsx},
    };
    for (const Case& c : cases) {
        writeZip(dir.file(c.name), c.entries);
        EXPECT_EQ(detectFormat(dir.file(c.name)), c.format) << c.name;
    }
    EXPECT_THAT(openError(dir.file("binary.xlsb")),
                HasSubstr("its part 'xl/workbook.bin' is damaged (the part ends inside a record's header)"));
    EXPECT_THAT(openError(dir.file("letter.docx")), HasSubstr("not that of an Excel workbook"));
}

TEST(WorkbookOpen, RefusesWhatIsNoRegularFileWithoutBlocking) {
    TempDir dir;
    const std::string fifo = dir.file("pipe.xlsx");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THAT(openError(fifo), AllOf(HasSubstr("'" + fifo + "'"), HasSubstr("pipe")));
    EXPECT_EQ(detectFormat(fifo), Format::Unknown);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

    EXPECT_THAT(openError(dir.path()), AllOf(HasSubstr("'" + dir.path() + "'"), HasSubstr("folder")));
    EXPECT_THAT(openError("/dev/null"), HasSubstr("device"));
    EXPECT_THAT(openError(dir.file("nothing.xlsx")), HasSubstr("does not exist"));

    const std::string sock = dir.file("s.xlsx");
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (sock.size() < sizeof addr.sun_path) {
        std::copy(sock.begin(), sock.end(), addr.sun_path);
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_THAT(openError(sock), HasSubstr("socket"));
    }
    close(fd);
}

TEST(WorkbookOpen, UnknownContentNamesTheFileAndWhy) {
    TempDir dir;
    writeFile(dir.file("notes.doc"), "hello");
    EXPECT_THAT(openError(dir.file("notes.doc")),
                AllOf(HasSubstr("'" + dir.file("notes.doc") + "' is not a workbook this program can read: "),
                      HasSubstr("not that of")));
    writeFile(dir.file("empty.xlsx"), "");
    EXPECT_THAT(openError(dir.file("empty.xlsx")), HasSubstr("the file is empty"));
}
