// The binary workbook reader (.xlsb) on packages the tests' BIFF12 writer makes: one scenario per
// record kind, the workbook part's rules, styles, and damaged files.
#include "memory_cap.h"
#include "sheet/workbook.h"
#include "sheet/xlsx/xlsx_package.h"
#include "xlsb_writer.h"
#include "xlsx_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tablora::sheet {
namespace {

using namespace xlsbwriter;
using test::cellAt;
using test::textAt;
using ::testing::AllOf;
using ::testing::HasSubstr;

// Writes books as .xlsb files and reads them the way the program does, by content.
struct Harness {
    test::TempDir dir;
    // Counts the books written so far, so each write() gets a new name (book1.xlsb, book2.xlsb and
    // so on) and earlier files in the same test stay intact.
    int written = 0;

    // Every entry shares the one deflate flag; passing false stores all parts without compression,
    // which the large-part test does.
    std::string write(const std::vector<std::pair<std::string, std::string>>& parts, bool deflate = true) {
        std::vector<test::ZipEntry> entries;
        for (const auto& [name, data] : parts) entries.push_back({name, data, deflate});
        const std::string path = dir.file("book" + std::to_string(++written) + ".xlsb");
        test::writeZip(path, entries);
        return path;
    }
    std::string write(const Book& book) { return write(packageParts(book)); }

    // Follows the program's own path: open by path, then copy the active sheet's used range. An
    // Error thrown on the way reaches the test.
    std::shared_ptr<const CopiedRange> copy(const Book& book) {
        return Workbook::open(write(book))->copyActiveSheetUsedRange();
    }
    // What opening and copying the file throws, "" when it reads.
    static std::string errorOf(const std::string& path) {
        // Only Error is caught here, so any other exception ends the test.
        try {
            Workbook::open(path)->copyActiveSheetUsedRange();
        } catch (const Error& e) {
            return e.what();
        }
        return "";
    }
    std::string error(const Book& book) { return errorOf(write(book)); }
    // A book whose one sheet holds `cells` in row 0 after a first cell "x" at A1.
    static Book rowOf(const std::string& cells, std::vector<std::u16string> strings = {u"shared"}) {
        return oneSheet(sheetPart(rowHdr(0) + str(0, u"x") + cells), std::move(strings));
    }
};

// A style table whose cell format 1 has a custom number format and a solid fill, and 2 a date.
Styles someStyles() {
    Styles s;
    s.numFmts = {{164, u"0.000"}};
    s.fonts.push_back(xlsbwriter::Font{u"Arial", 240, true, true, false, 1, color(2, 0xFF0000)});
    s.fills.push_back(Fill{1, color(2, 0x00FF00), color(1, 64), ""});
    xlsbwriter::Border b;
    b.bottom = {1, color(2, 0x0000FF)};
    s.borders.push_back(b);
    // In field order: number format 164, font 1, fill 2, border 1, indent 2, horizontal alignment
    // 2, vertical alignment 1, and wrap. The styles test reads these back as centre and centre,
    // indent 2 and wrapping.
    s.cellXfs.push_back(Xf{164, 1, 2, 1, 2, 2, 1, true});
    Xf date;
    // Built-in number format 14, which the tests expect to print serials as dates, such as 45000
    // as 3/15/2023.
    date.numFmt = 14;
    s.cellXfs.push_back(date);
    return s;
}

TEST(XlsbRead, EveryCellRecordKind) {
    Harness h;
    const std::uint32_t rkDouble = 0x3FF80000; // the top 30 bits of 1.5
    struct Case {
        const char* name;
        std::string cells; // after "x" in A1
        const char* text;  // of B1
        CellKind kind;
    };
    // Each case's records follow the x at A1, so the value lands in B1; the short records carry no
    // column and are expected to take the one after A1. For example, rkInt(1234) | 1 = 4938 | 1
    // asks for division by 100, giving 12.34, and the short RK body 0A 00 00 00 is rkInt(2) = 2 <<
    // 2 | 2 = 10, written little-endian.
    const Case cases[] = {
        {"RK integer", rk(1, rkInt(42)), "42", CellKind::Number},
        {"RK integer times 100", rk(1, rkInt(1234) | 1), "12.34", CellKind::Number},
        {"RK double", rk(1, rkDouble), "1.5", CellKind::Number},
        {"real", real(1, -3.25), "-3.25", CellKind::Number},
        {"error", error(1, 0x07), "#DIV/0!", CellKind::Error},
        {"unknown error code", error(1, 0x99), "#N/A", CellKind::Error},
        {"bool", boolean(1, true), "TRUE", CellKind::Boolean},
        {"shared string", isst(1, 0), "shared", CellKind::Text},
        {"string", str(1, u"Gr\u00FC\u00DFe \U0001F600"),
         "Gr\xC3\xBC\xC3\x9F"
         "e \xF0\x9F\x98\x80",
         CellKind::Text},
        {"rich string", rstring(1, u"rich"), "rich", CellKind::Text},
        {"formula number", fmlaNum(1, 7.5), "7.5", CellKind::Number},
        {"formula string", fmlaString(1, u"calc"), "calc", CellKind::Text},
        {"formula bool", fmlaBool(1, false), "FALSE", CellKind::Boolean},
        {"formula error", fmlaError(1, 0x2A), "#N/A", CellKind::Error},
        {"short RK after A1", record(kShortRk, shortHead(0) + std::string("\x0A\x00\x00\x00", 4)), "2",
         CellKind::Number},
        {"short real", record(kShortReal, shortHead(0) + std::string("\0\0\0\0\0\0\x04\x40", 8)), "2.5",
         CellKind::Number},
        {"short error", record(kShortError, shortHead(0) + "\x17"), "#REF!", CellKind::Error},
        {"short bool", record(kShortBool, shortHead(0) + "\x01"), "TRUE", CellKind::Boolean},
        {"short shared string", record(kShortIsst, shortHead(0) + std::string(4, '\0')), "shared",
         CellKind::Text},
        {"short string", record(kShortSt, shortHead(0) + wide(u"short")), "short", CellKind::Text},
    };
    // Each case writes a separate book, so the cases do not affect one another.
    for (const Case& c : cases) {
        const auto r = h.copy(Harness::rowOf(c.cells));
        // A failing ASSERT returns from the whole test body, not only from this case.
        ASSERT_EQ(r->cols, 2u) << c.name;
        EXPECT_EQ(textAt(*r, 0, 1), c.text) << c.name;
        const RangeCell* cell = cellAt(*r, 0, 1);
        ASSERT_NE(cell, nullptr) << c.name;
        EXPECT_EQ(cell->kind, c.kind) << c.name;
    }
}

TEST(XlsbRead, BlankCellsCountOnlyInAFormatOtherThanTheDefault) {
    Harness h;
    // Two blanks in the default cell format, one at D1 and then a short blank; neither is expected
    // to widen the used range past A1.
    Book plain = Harness::rowOf(blank(3) + record(kShortBlank, shortHead(0)));
    EXPECT_EQ(h.copy(plain)->cols, 1u);
    // The same blank at D1 in cell format 1 widens the range to four columns, with B1 to D1
    // printed as empty fields.
    Book styled = Harness::rowOf(blank(3, 1));
    styled.styles = someStyles();
    const auto r = h.copy(styled);
    EXPECT_EQ(r->cols, 4u);
    EXPECT_EQ(r->plainText(), "x\t\t\t\r\n");
}

TEST(XlsbRead, RowsColumnsAndMerges) {
    Harness h;
    // The sheet's defaults are an all-ones width field, 8 base characters and 300-twip rows.
    // Column B gets 20 characters, and column C gets 9 characters and is hidden.
    const std::string before =
        wsFmtInfo(0xFFFFFFFF, 8, 300) + colInfo(1, 1, 20 * 256) + colInfo(2, 2, 9 * 256, true);
    // Row 1 is 600 twips high, row 2 is hidden, and row 3 has a value only in column C, so the
    // range's third column comes from that cell.
    const std::string cells = rowHdr(0) + str(0, u"a") + str(1, u"b") + str(2, u"c") + rowHdr(1, 600) +
                              rk(0, rkInt(1)) + rowHdr(2, 300, true) + rk(0, rkInt(2)) + rowHdr(3) +
                              rk(2, rkInt(3));
    // The merge covers rows 0 to 0 and columns 0 to 1, which is A1:B1.
    const auto r = h.copy(oneSheet(sheetPart(cells, before, mergeCell(0, 0, 0, 1))));
    EXPECT_EQ(r->plainText(), "a\tb\tc\r\n1\t\t\r\n2\t\t\r\n\t\t3\r\n");
    EXPECT_EQ(r->hiddenRows, (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(r->hiddenCols, (std::vector<bool>{false, false, true}));
    // Twips divided by 20 give points: 600 gives 30 pt and the default 300 gives 15 pt.
    EXPECT_DOUBLE_EQ(r->rowHeightsPt[1], 30.0);
    EXPECT_DOUBLE_EQ(r->rowHeightsPt[0], 15.0);
    EXPECT_DOUBLE_EQ(r->colWidthsPt[1], 105.0); // 20 digits of 7 px: 140 px
    EXPECT_DOUBLE_EQ(r->colWidthsPt[0], 48.0);  // the base width of 8 characters: 64 px
    EXPECT_EQ(r->merges, (std::vector<Merge>{{0, 0, 0, 1}}));
}

TEST(XlsbRead, CellsAwayFromA1AndTheDimensionRecordIsNotTrusted) {
    Harness h;
    // The dimension claims the whole sheet; two cells exist.
    const std::string part =
        sheetPart(rowHdr(4) + rk(2, rkInt(1)) + rowHdr(6) + rk(3, rkInt(2)), wsDim(0, 1048575, 0, 16383));
    const std::string path = h.write(oneSheet(part));
    const auto r = Workbook::open(path)->copyActiveSheetUsedRange();
    // The range starts at the first real cell, C5 (row 4, column 2, counting from zero), not at
    // the A1 the dimension names.
    EXPECT_EQ(r->sheetRow, 4u);
    EXPECT_EQ(r->sheetCol, 2u);
    EXPECT_EQ(r->plainText(), "1\t\r\n\t\r\n\t2\r\n");
    // This runs only where test::kMemoryCapWorks is true. Under a 64 MiB cap the copy must still
    // succeed, so sizing storage by the dimension's 1,048,576 by 16,384 cells would fail it.
    if (test::kMemoryCapWorks) {
        EXPECT_EQ(
            test::errorUnderMemoryCap([&] { Workbook::open(path)->copyActiveSheetUsedRange(); }, 64 << 20),
            "");
    }
}

TEST(XlsbRead, RecordsAcrossTheReadsOfALargePart) {
    Harness h;
    // The part is read 256 KiB at a time: a record header, then a record body, straddle the first
    // boundary.
    constexpr std::size_t kRead = 256 * 1024;
    // In the two placements, the record after the filler starts 1 byte, then 5 bytes, before the
    // 256 KiB mark.
    for (std::size_t headerAt : {kRead - 1, kRead - 5}) {
        const std::string start = record(kBeginSheet) + record(kBeginSheetData) + rowHdr(0) + str(0, u"x");
        // The 5 is the filler's header: type 999 needs two 7-bit groups, and a size just under 256
        // KiB needs three. The record after the filler therefore begins exactly at headerAt.
        const std::size_t padding = headerAt - start.size() - 5; // a 2-byte type and a 3-byte size
        const std::string part = start + record(999, std::string(padding, '\0')) + record(kEndSheetData) +
                                 mergeCell(0, 0, 0, 1) + record(kEndSheet);
        auto parts = packageParts(oneSheet(part));
        // false stores the parts uncompressed in the archive.
        const auto r = Workbook::open(h.write(parts, false))->copyActiveSheetUsedRange();
        // 999 is not a type the writer names; the expected text shows the reader skips it and
        // still parses every record after it.
        EXPECT_EQ(r->plainText(), "x\t\r\n") << headerAt;
        EXPECT_EQ(r->merges, (std::vector<Merge>{{0, 0, 0, 1}})) << headerAt;
    }
}

TEST(XlsbRead, TheWorkbookPartNamesTheActiveSheetAndDateSystem) {
    Harness h;
    struct Case {
        const char* name;
        std::uint32_t activeTab;
        bool date1904;
        const char* sheet;
        const char* text;
    };
    // The tabs 0 to 3 hold One, Two, Hidden and VeryHidden. Each B1 holds serial 1 in cell format
    // 2, which prints as 1/1/1900, or as 1/2/1904 in the 1904 system. Tab 9, past the four sheets,
    // is expected to fall back to the first.
    const Case cases[] = {
        {"first tab", 0, false, "One", "1\t1/1/1900\r\n"},
        {"second tab", 1, false, "Two", "2\t1/1/1900\r\n"},
        {"hidden active tab, as the workbook says", 2, false, "Hidden", "3\t1/1/1900\r\n"},
        {"very hidden active tab, as the workbook says", 3, false, "VeryHidden", "4\t1/1/1900\r\n"},
        {"tab past the list: the first", 9, false, "One", "1\t1/1/1900\r\n"},
        {"1904 dates", 0, true, "One", "1\t1/2/1904\r\n"},
    };
    for (const Case& c : cases) {
        Book b;
        b.styles = someStyles();
        b.activeTab = c.activeTab;
        b.date1904 = c.date1904;
        const std::u16string names[] = {u"One", u"Two", u"Hidden", u"VeryHidden"};
        // Visible, visible, hidden, very hidden, in the order of names.
        const std::uint32_t states[] = {0, 0, 1, 2};
        for (std::uint32_t i = 0; i < 4; ++i)
            b.sheets.push_back(
                {names[i],
                 sheetPart(rowHdr(0) + rk(0, rkInt(static_cast<std::int32_t>(i + 1))) + rk(1, rkInt(1), 2)),
                 states[i]});
        auto wb = Workbook::open(h.write(b));
        EXPECT_EQ(wb->activeSheetName(), c.sheet) << c.name;
        EXPECT_EQ(wb->copyActiveSheetUsedRange()->plainText(), c.text) << c.name;
    }
}

TEST(XlsbRead, AChartSheetActiveHasNoCells) {
    Harness h;
    // An empty worksheet at tab 0 and a chart sheet at tab 1 with an empty part; the active tab
    // points at the chart.
    Book b = oneSheet(sheetPart(""));
    b.sheets.push_back({u"Chart", "", 0, true});
    b.activeTab = 1;
    EXPECT_THAT(h.error(b),
                HasSubstr("its active sheet 'Chart' is a chart or dialog sheet, which has no cells"));
}

TEST(XlsbRead, StylesFeedTheSameStyleModel) {
    Harness h;
    // B1 holds 2.5 in cell format 1 (number format 0.000), and C1 holds serial 45000 in format 2,
    // which prints as 3/15/2023.
    Book b = Harness::rowOf(real(1, 2.5, 1) + real(2, 45000, 2));
    b.styles = someStyles();
    const auto r = h.copy(b);
    EXPECT_EQ(r->plainText(), "x\t2.500\t3/15/2023\r\n");
    const RangeCell* c = cellAt(*r, 0, 1);
    ASSERT_NE(c, nullptr);
    const CellStyle& s = r->style(*c);
    EXPECT_EQ(s.font.name, "Arial");
    // 240 twips over 20 gives 12 pt.
    EXPECT_DOUBLE_EQ(s.font.sizePt, 12.0);
    EXPECT_TRUE(s.font.bold);
    EXPECT_TRUE(s.font.italic);
    EXPECT_EQ(s.font.underline, Underline::Single);
    EXPECT_EQ(s.font.color, Rgb{0xFF0000});
    EXPECT_EQ(s.fill, Rgb{0x00FF00});
    EXPECT_EQ(s.bottom.style, BorderStyle::Thin);
    EXPECT_EQ(s.bottom.color, Rgb{0x0000FF});
    EXPECT_EQ(s.top.style, BorderStyle::None);
    EXPECT_EQ(s.hAlign, HAlign::Center);
    EXPECT_EQ(s.vAlign, VAlign::Center);
    EXPECT_TRUE(s.wrap);
    EXPECT_EQ(s.indent, 2);
    // The default format stays the default: no fill for gray125, the theme's text colour.
    const CellStyle& a1 = r->style(*cellAt(*r, 0, 0));
    EXPECT_FALSE(a1.fill.has_value());
    EXPECT_EQ(a1.font.name, "Calibri");
}

TEST(XlsbRead, SharedStringsSkipRichAndPhoneticRuns) {
    Harness h;
    // The book starts with no strings; its shared-string part is then replaced by one whose two
    // items carry a formatting run and a phonetic run after the text, and only the texts may reach
    // the cells.
    auto parts = packageParts(Harness::rowOf(isst(1, 0) + isst(2, 1), {}));
    for (auto& [name, data] : parts)
        if (name == "xl/sharedStrings.bin") data = sharedStrings({u"first", u"second"}, true);
    const auto r = Workbook::open(h.write(parts))->copyActiveSheetUsedRange();
    EXPECT_EQ(r->plainText(), "x\tfirst\tsecond\r\n");
}

TEST(XlsbRead, DetectedByContentWhateverItsName) {
    Harness h;
    const std::string path = h.write(Harness::rowOf(""));
    // The copy keeps the bytes but takes an .xlsx name; detection and reading must still go by the
    // content.
    const std::string renamed = h.dir.file("renamed.xlsx");
    test::writeFile(renamed, test::readFile(path));
    EXPECT_EQ(detectFormat(renamed), Format::Xlsb);
    EXPECT_EQ(Workbook::open(renamed)->copyActiveSheetUsedRange()->plainText(), "x\r\n");
}

TEST(XlsbMalformed, DamagedFilesGetAClearError) {
    Harness h;
    // A valid sheet whose B1 refers to shared string 0; several cases append damage after it.
    const std::string good = sheetPart(rowHdr(0) + str(0, u"x") + isst(1, 0));
    struct Case {
        const char* name;
        std::string sheet;
        std::vector<std::u16string> strings;
        bool hasStrings;
        const char* error;
    };
    // The length field claims 16 characters, but only two bytes follow.
    std::string longString = record(kCellSt, cellHead(0, 0) + std::string("\x10\0\0\0", 4) + "ab");
    // An RK cell with its column and style but no value.
    std::string shortCell = record(kCellRk, cellHead(0, 0));
    std::string cut = record(kBeginSheet) + record(kBeginSheetData) + rowHdr(0) + isst(1, 0);
    // Dropping the last three bytes leaves the isst record's header claiming 12 bytes (8 of head,
    // 4 of index) with only 9 left.
    cut.resize(cut.size() - 3);
    // Columns and rows count from zero, so column 16384 and row 1048576 are reported as 16385 and
    // 1048577, one past the last. The merge reaches column 20000.
    const Case cases[] = {
        {"truncated record",
         cut,
         {u"s"},
         true,
         "its part 'xl/worksheets/sheet1.bin' is damaged (a record of type 7 claims 12 bytes, more than the "
         "part has left)"},
        {"record header cut", good + "\x81", {u"s"}, true, "the part ends inside a record's header"},
        {"size past the end",
         good + header(kCellRk, 1000) + "abc",
         {u"s"},
         true,
         "a record of type 2 claims 1000 bytes, more than the part has left"},
        {"size of five groups",
         good + "\x02\xFF\xFF\xFF\xFF\x01",
         {u"s"},
         true,
         "a record's size runs over more than four bytes"},
        {"type of three groups",
         good + "\xFF\xFF\x01\x00",
         {u"s"},
         true,
         "a record's type runs over more than two bytes"},
        {"string length past the record",
         sheetPart(rowHdr(0) + longString),
         {u"s"},
         true,
         "a text in a record of type 6 runs past the end of its record"},
        {"cell record too short",
         sheetPart(rowHdr(0) + shortCell),
         {u"s"},
         true,
         "a record of type 2 is shorter than its content"},
        {"shared-string index out of range",
         sheetPart(rowHdr(0) + isst(1, 5)),
         {u"a", u"b"},
         true,
         "its active sheet's cell B1 refers to shared string 5, but the workbook holds only 2"},
        {"no shared strings",
         good,
         {},
         false,
         "its active sheet's cell B1 refers to shared string 0, but the workbook has no shared strings"},
        {"column beyond XFD",
         sheetPart(rowHdr(0) + rk(16384, 2)),
         {},
         true,
         "its active sheet has a cell in column 16385, beyond the last column of a sheet (16,384, XFD)"},
        {"row beyond the last",
         sheetPart(rowHdr(1048576) + rk(0, 2)),
         {},
         true,
         "its active sheet has a cell in row 1048577, beyond the last row of a sheet (1,048,576)"},
        {"merge beyond the sheet",
         sheetPart(rowHdr(0) + rk(0, 2), "", mergeCell(0, 1, 0, 20000)),
         {},
         true,
         "beyond the last column of a sheet"},
    };
    // The message must name the file's path as well as the specific damage.
    for (const Case& c : cases) {
        Book b = oneSheet(c.sheet, c.strings);
        // With false, the package has no shared-string part at all, which the "no shared strings"
        // case needs.
        b.hasStrings = c.hasStrings;
        const std::string path = h.write(b);
        EXPECT_THAT(Harness::errorOf(path),
                    AllOf(HasSubstr("'" + path + "' cannot be read: "), HasSubstr(c.error)))
            << c.name;
    }
}

TEST(XlsbMalformed, EveryCellRecordOneByteShortIsDamage) {
    Harness h;
    struct Case {
        std::uint16_t type;
        std::string body; // the record's fields in full
    };
    // Each body holds exactly the fields its kind needs, so removing one byte must turn a readable
    // cell into a too-short record.
    const Case cases[] = {
        {kCellBlank, cellHead(0, 0)},
        {kShortBlank, shortHead(0)},
        {kCellRk, cellHead(0, 0) + std::string(4, '\0')},
        {kShortRk, shortHead(0) + std::string(4, '\0')},
        {kCellReal, cellHead(0, 0) + std::string(8, '\0')},
        {kShortReal, shortHead(0) + std::string(8, '\0')},
        {kCellIsst, cellHead(0, 0) + std::string(4, '\0')},
        {kShortIsst, shortHead(0) + std::string(4, '\0')},
        {kCellBool, cellHead(0, 0) + "\x01"},
        {kShortBool, shortHead(0) + "\x01"},
    };
    for (const Case& c : cases) {
        const std::string whole = record(c.type, c.body);
        // The header is rebuilt for the shorter body, so only the content is short, not the
        // framing.
        const std::string cut = record(c.type, c.body.substr(0, c.body.size() - 1));
        // The whole record must read without error, so the failure below comes from the missing
        // byte alone.
        EXPECT_EQ(Harness::errorOf(h.write(oneSheet(sheetPart(rowHdr(0) + whole), {u"s"}))), "") << c.type;
        EXPECT_THAT(Harness::errorOf(h.write(oneSheet(sheetPart(rowHdr(0) + cut), {u"s"}))),
                    HasSubstr("a record of type " + std::to_string(c.type) + " is shorter than its content"))
            << c.type;
    }
}

TEST(XlsbMalformed, ARecordClaimingMoreThanThePartHoldsCostsNoMemory) {
    Harness h;
    // A size of 255 MiB, three bytes behind it.
    const std::string path = h.write(oneSheet(sheetPart(rowHdr(0)) + header(kCellSt, (255u << 20)) + "abc"));
    // 255 << 20 is 255 × 1,048,576 = 267,386,880.
    const char* why = "a record of type 6 claims 267386880 bytes, more than the part has left";
    EXPECT_THAT(Harness::errorOf(path), HasSubstr(why));
    // Under a 32 MiB cap, the same message must come back rather than a failure to allocate.
    if (test::kMemoryCapWorks) {
        EXPECT_THAT(
            test::errorUnderMemoryCap([&] { Workbook::open(path)->copyActiveSheetUsedRange(); }, 32 << 20),
            HasSubstr(why));
    }
}

TEST(XlsbMalformed, DamagedWorkbookAndPackageParts) {
    Harness h;
    struct Case {
        const char* name;
        std::string part, content;
        const char* error;
    };
    // Each case swaps one part of a good package for bad bytes. Cuts at 20, 40 and 12 bytes leave
    // a record unfinished, the workbook case's name length overruns its record, and the font
    // record has only two bytes.
    const Case cases[] = {
        {"workbook part cut", "xl/workbook.bin", workbookPart(oneSheet("")).substr(0, 20),
         "its part 'xl/workbook.bin' is damaged"},
        {"no sheets", "xl/workbook.bin", record(kBeginBook) + record(kEndBook),
         "its workbook part lists no sheets"},
        {"sheet name past its record", "xl/workbook.bin",
         record(kBundleSh, std::string(8, '\0') + wide(u"rId1") + std::string("\x09\0\0\0", 4)),
         "a text in a record of type 156 runs past the end of its record"},
        {"styles cut", "xl/styles.bin", stylesPart(Styles{}).substr(0, 40),
         "its part 'xl/styles.bin' is damaged"},
        {"font too short", "xl/styles.bin", record(kFont, "\xDC\x00"), "a record of type 43 is shorter"},
        {"shared strings cut", "xl/sharedStrings.bin", sharedStrings({u"abc"}).substr(0, 12),
         "its part 'xl/sharedStrings.bin' is damaged"},
    };
    for (const Case& c : cases) {
        // The package is rebuilt for each case, so only c.part differs from a good book.
        auto parts = packageParts(Harness::rowOf(""));
        for (auto& [name, data] : parts)
            if (name == c.part) data = c.content;
        EXPECT_THAT(Harness::errorOf(h.write(parts)), HasSubstr(c.error)) << c.name;
    }
}

TEST(XlsbMalformed, TheZipLayerChecksChecksumsAndSizeCaps) {
    Harness h;
    std::vector<test::ZipEntry> entries;
    // Only the sheet entry gets 0x1234 in the fifth field, and the file is then expected to fail
    // its checksum; the other entries keep -1.
    for (const auto& [name, data] : packageParts(Harness::rowOf(rk(1, rkInt(5)))))
        entries.push_back({name, data, true, -1, name == "xl/worksheets/sheet1.bin" ? 0x1234 : -1});
    const std::string badCrc = h.dir.file("crc.xlsb");
    test::writeZip(badCrc, entries);
    EXPECT_THAT(Harness::errorOf(badCrc), HasSubstr("fails its checksum"));

    const std::string path = h.write(Harness::rowOf(rk(1, rkInt(5))));
    // xlsx::limits() is shared by every later read, so the old value is saved and put back.
    // EXPECT_THAT does not return on failure, so the restore is still reached.
    const xlsx::Limits saved = xlsx::limits();
    // A 16-byte cap on sheet parts is below this sheet part's size; the message rounds 16 bytes
    // down to 0 MB.
    xlsx::limits().sheetPart = 16;
    EXPECT_THAT(
        Harness::errorOf(path),
        HasSubstr(
            "its part 'xl/worksheets/sheet1.bin' unpacks to more than 0 MB, more than a workbook holds"));
    xlsx::limits() = saved;
}

} // namespace
} // namespace tablora::sheet
