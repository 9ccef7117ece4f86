// Damaged and hostile workbooks: each gives a clear error (or a correct result) in bounded time
// and memory.
#include "sheet/workbook.h"
#include "sheet/xlsx/xlsx_package.h"
#include "sheet/xml_feed.h"
#include "xlsx_test_support.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <xlsxwriter.h>

using namespace tablora::sheet;
using namespace tablora::sheet::test;
using ::testing::AllOf;
using ::testing::HasSubstr;

namespace {

// The message of the error that reading the workbook's used range gives, or "" when none.
std::string readError(const std::string& path) {
    try {
        Workbook::open(path)->copyActiveSheetUsedRange();
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

std::string goodWorkbook(const TempDir& dir) {
    const std::string path = dir.file("good.xlsx");
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    for (int i = 0; i < 200; ++i)
        worksheet_write_string(ws, i, 0, "some text to make the parts larger", nullptr);
    workbook_close(wb);
    return path;
}

long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Lowered limits for one test.
class ScopedLimits {
public:
    explicit ScopedLimits(xlsx::Limits l)
        : saved_(xlsx::limits()) {
        xlsx::limits() = l;
    }
    ~ScopedLimits() { xlsx::limits() = saved_; }

private:
    xlsx::Limits saved_;
};

} // namespace

TEST(XlsxMalformed, TruncatedArchive) {
    TempDir dir;
    const std::string good = readFile(goodWorkbook(dir));
    for (std::size_t keep : {good.size() / 2, good.size() - 10, std::size_t{30}}) {
        const std::string path = dir.file("cut.xlsx");
        writeFile(path, good.substr(0, keep));
        EXPECT_THAT(readError(path), HasSubstr("'" + path + "'")) << keep;
    }
}

TEST(XlsxMalformed, ChecksumMismatch) {
    TempDir dir;
    const std::string path = dir.file("crc.xlsx");
    auto parts = minimalWorkbook(sheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
    parts[3].declaredCrc = 0x12345678;
    writeZip(path, parts);
    EXPECT_THAT(readError(path), AllOf(HasSubstr("'" + path + "' cannot be read"), HasSubstr("checksum")));
}

TEST(XlsxMalformed, DeclaredSizesThatLie) {
    TempDir dir;
    const std::string sheet = sheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    for (std::int64_t declared : {std::int64_t{10}, std::int64_t{1} << 31, std::int64_t{0}}) {
        const std::string path = dir.file("size.xlsx");
        auto parts = minimalWorkbook(sheet);
        parts[3].declaredSize = declared;
        writeZip(path, parts);
        const std::string error = readError(path);
        // Either refused as damaged or read as it really is; never a crash or a wild allocation.
        if (!error.empty())
            EXPECT_THAT(error, HasSubstr("'" + path + "' cannot be read")) << declared;
        else
            EXPECT_EQ(Workbook::open(path)->copyActiveSheetUsedRange()->plainText(), "1\r\n");
    }
}

TEST(XlsxMalformed, ZipBombIsStoppedAtThePartLimit) {
    TempDir dir;
    const std::string path = dir.file("bomb.xlsx");
    // 2 GiB of blanks inside the sheet data: well-formed as far as it goes, and 2 MB on disk.
    auto parts = minimalWorkbook("");
    parts.pop_back();
    writeZipWithHugePart(path, parts, "xl/worksheets/sheet1.xml", "<worksheet><sheetData>", ' ',
                         std::uint64_t{2} << 30);
    // The limits lowered to keep the test quick; the mechanism is the same at 1 GiB.
    ScopedLimits small({64 << 20, 16 << 20, 128 << 20});
    const long before = peakRssKb();
    EXPECT_THAT(readError(path), AllOf(HasSubstr("'" + path + "'"), HasSubstr("more than 64 MB")));
    EXPECT_LT(peakRssKb() - before, 32 * 1024); // streamed: the part is never held whole
}

TEST(XlsxMalformed, WholeWorkbookLimitCountsEveryPart) {
    TempDir dir;
    const std::string path = dir.file("many.xlsx");
    auto parts = minimalWorkbook(sheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"), "<sst/>");
    std::erase_if(parts, [](const ZipEntry& e) { return e.name == "xl/sharedStrings.xml"; });
    writeZipWithHugePart(path, parts, "xl/sharedStrings.xml", "<sst><si><t>x</t></si>", ' ', 40 << 20);
    ScopedLimits small({64 << 20, 64 << 20, 32 << 20});
    EXPECT_THAT(readError(path), HasSubstr("unpacks to more than 32 MB"));
}

TEST(XlsxMalformed, DocumentTypeDeclarationsAreRefused) {
    TempDir dir;
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
        "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
        "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">"
        "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
        "<!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">"
        "<!ENTITY lol5 \"&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;\">"
        "<!ENTITY lol6 \"&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;\">"
        "<!ENTITY lol7 \"&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;\">"
        "<!ENTITY lol8 \"&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;\">"
        "<!ENTITY lol9 \"&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;\">"
        "]><sst><si><t>&lol9;</t></si></sst>";
    const std::string path = dir.file("laughs.xlsx");
    writeZip(path, minimalWorkbook(sheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"), laughs));
    EXPECT_THAT(readError(path),
                AllOf(HasSubstr("'" + path + "' cannot be read"), HasSubstr("xl/sharedStrings.xml"),
                      HasSubstr("document type declaration")));
}

TEST(XlsxMalformed, AddressesBeyondTheSheet) {
    TempDir dir;
    struct Case {
        const char* data;
        const char* message;
    };
    const Case cases[] = {
        {"<row r=\"1048577\"><c r=\"A1048577\"><v>1</v></c></row>", "row 1048577"},
        {"<row r=\"1048577\"><c><v>1</v></c></row>", "row 1048577"},
        {"<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>", "column 16385"},
        {"<row r=\"1\"><c r=\"A99999999999\"><v>1</v></c></row>", "malformed address"},
        {"<row r=\"1\"><c r=\"1A\"><v>1</v></c></row>", "malformed address"},
        {"<row r=\"x\"><c><v>1</v></c></row>", "malformed number"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("far.xlsx");
        writeZip(path, minimalWorkbook(sheetXml(c.data)));
        EXPECT_THAT(readError(path), AllOf(HasSubstr("'" + path + "'"), HasSubstr(c.message))) << c.data;
    }
    // The very last cell is fine.
    const std::string path = dir.file("last.xlsx");
    writeZip(path, minimalWorkbook(sheetXml("<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>")));
    auto r = Workbook::open(path)->copyActiveSheetUsedRange();
    EXPECT_EQ(r->sheetRow, 1048575u);
    EXPECT_EQ(r->sheetCol, 16383u);
}

TEST(XlsxMalformed, BrokenStructure) {
    TempDir dir;
    struct Case {
        std::string what;
        std::vector<ZipEntry> parts;
        const char* message;
    };
    auto noSheets = minimalWorkbook(sheetXml(""));
    noSheets[1].data = "<workbook><sheets/></workbook>";
    auto missingSheet = minimalWorkbook(sheetXml(""));
    missingSheet.pop_back();
    auto badXml = minimalWorkbook("<worksheet><sheetData><row></sheetData>");
    auto chart = minimalWorkbook(sheetXml(""));
    chart[2].data = "<Relationships><Relationship Id=\"rId1\" Type=\"http://x/chartsheet\" "
                    "Target=\"chartsheets/sheet1.xml\"/></Relationships>";
    const Case cases[] = {
        {"no sheets", noSheets, "lists no sheets"},
        {"missing sheet part", missingSheet, "is missing"},
        {"bad xml", badXml, "not well-formed XML"},
        {"chart sheet", chart, "chart"},
        {"no workbook", {{"hello.txt", "hi"}}, "not a workbook this program can read"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("broken.xlsx");
        writeZip(path, c.parts);
        EXPECT_THAT(readError(path), AllOf(HasSubstr("'" + path + "'"), HasSubstr(c.message))) << c.what;
    }
}

TEST(XlsxMalformed, OneHugeXmlTokenIsRefused) {
    TempDir dir;
    const std::size_t saved = maxXmlTokenBytes();
    maxXmlTokenBytes() = 1 << 20; // lowered to keep the test small; the mechanism is the same at 16 MB
    struct Case {
        const char* what;
        std::string before; // what comes before the cells, inside the worksheet
    };
    const Case cases[] = {
        {"a comment", "<!--" + std::string(3 << 20, ' ') + "-->"},
        {"an attribute", "<sheetPr codeName=\"" + std::string(3 << 20, 'x') + "\"/>"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("token.xlsx");
        writeZip(path, minimalWorkbook(sheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", c.before)));
        EXPECT_EQ(readError(path),
                  "'" + path +
                      "' cannot be read: its part 'xl/worksheets/sheet1.xml' holds a single XML "
                      "token longer than 1 MB, which no workbook holds.")
            << c.what;
    }
    // Below the limit it is read as usual.
    const std::string path = dir.file("fine.xlsx");
    writeZip(path, minimalWorkbook(sheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>",
                                            "<!--" + std::string(900000, ' ') + "-->")));
    EXPECT_EQ(Workbook::open(path)->copyActiveSheetUsedRange()->plainText(), "1\r\n");
    maxXmlTokenBytes() = saved;
}

TEST(XlsxMalformed, TwoEntriesOfOneNameAreRefused) {
    TempDir dir;
    for (const char* second : {"xl/worksheets/sheet1.xml", "XL/Worksheets/Sheet1.xml"}) {
        auto parts = minimalWorkbook(sheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
        parts.push_back({second, sheetXml("<row r=\"1\"><c r=\"A1\"><v>2</v></c></row>")});
        const std::string path = dir.file("twice.xlsx");
        writeZip(path, parts);
        EXPECT_THAT(readError(path), AllOf(HasSubstr("'" + path +
                                                     "' cannot be read: its ZIP archive holds two "
                                                     "entries named '"),
                                           HasSubstr("which one is meant cannot be told.")))
            << second;
    }
}

TEST(XlsxMalformed, SharedStringReferencesThatLeadNowhere) {
    TempDir dir;
    const std::string oneString = "<sst><si><t>only</t></si></sst>";
    struct Case {
        const char* value;
        std::string sharedStrings;
        std::string message; // "" when the cell reads fine
    };
    const Case cases[] = {
        {"0", oneString, ""},
        {"1", oneString,
         "its active sheet's cell B2 refers to shared string 1, but the workbook holds only 1."},
        {"99999999999999999999", oneString,
         "its active sheet's cell B2 has a malformed shared-string number "
         "'99999999999999999999'."},
        {"x1", oneString, "its active sheet's cell B2 has a malformed shared-string number 'x1'."},
        {"0", "",
         "its active sheet's cell B2 refers to shared string 0, but the workbook has no shared strings."},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("sst.xlsx");
        writeZip(path, minimalWorkbook(sheetXml(std::string("<row r=\"2\"><c r=\"B2\" t=\"s\"><v>") +
                                                c.value + "</v></c></row>"),
                                       c.sharedStrings));
        if (c.message.empty())
            EXPECT_EQ(Workbook::open(path)->copyActiveSheetUsedRange()->plainText(), "only\r\n");
        else
            EXPECT_EQ(readError(path), "'" + path + "' cannot be read: " + c.message) << c.value;
    }
}

TEST(XlsxMalformed, MessagesQuoteAtMostAHundredCharactersOfTheInput) {
    TempDir dir;
    const std::string huge(1 << 20, '7');
    struct Case {
        const char* what;
        std::string sheetData, message;
    };
    const Case cases[] = {
        {"row number", "<row r=\"x" + huge + "\"/>",
         "its active sheet has a row with a malformed number 'x" + huge.substr(0, 99) + "...'."},
        {"cell address", "<row r=\"1\"><c r=\"A" + huge + "x\"><v>1</v></c></row>",
         "its active sheet has a cell with a malformed address 'A" + huge.substr(0, 99) + "...'."},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("long.xlsx");
        writeZip(path, minimalWorkbook(sheetXml(c.sheetData)));
        EXPECT_EQ(readError(path), "'" + path + "' cannot be read: " + c.message) << c.what;
    }
}

TEST(XlsxMalformed, RelationshipsThatLeadNowhere) {
    TempDir dir;
    struct Case {
        const char* name;
        std::function<void(PackageLayout&)> change;
        const char* error; // "" when the workbook reads
    };
    const Case cases[] = {
        {"workbook beyond the package root",
         [](PackageLayout& l) {
             l.workbookTarget = "../../../etc/book.xml";
             l.workbookPart = "book.xml";
         },
         "it is a ZIP archive without a workbook part"},
        {"sheet that is not there", [](PackageLayout& l) { l.sheetTarget = "../../nothing.xml"; },
         "its active sheet's part 'nothing.xml' is missing"},
        {"sheet that is the workbook itself", [](PackageLayout& l) { l.sheetTarget = "/xl/workbook.xml"; },
         ""},
        {"shared strings that are the relationships",
         [](PackageLayout& l) { l.stringsTarget = "_rels/workbook.xml.rels"; },
         "refers to shared string 0, but the workbook holds only 0"},
        {"workbook part of another extension",
         [](PackageLayout& l) {
             l.workbookTarget = l.workbookPart = "book.dat";
             l.workbookRelsPart = "_rels/book.dat.rels";
             l.sheetTarget = "xl/worksheets/sheet1.xml";
             l.stringsTarget = "xl/sharedStrings.xml";
             l.stylesTarget = "xl/styles.xml";
         },
         ""},
    };
    for (const Case& c : cases) {
        PackageLayout l;
        c.change(l);
        std::vector<ZipEntry> entries =
            laidOutWorkbook(l, "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>");
        const std::string path = dir.file("nowhere.xlsx");
        writeZip(path, entries);
        if (std::string(c.error).empty())
            EXPECT_EQ(readError(path), "") << c.name;
        else
            EXPECT_THAT(readError(path), AllOf(HasSubstr("'" + path + "'"), HasSubstr(c.error))) << c.name;
    }
}
