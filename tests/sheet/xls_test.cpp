// The .xls reader on workbooks that LibreOffice Calc saved as Excel 97-2003 (see
// fixtures/xls/make_xls_fixtures.py for how each was made), and on damaged copies of them.
#include "memory_cap.h"
#include "sheet/readers.h"
#include "sheet/xls/xls_memory.h"
#include "xls_writer.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tablora::sheet {
namespace {

using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::HasSubstr;

// Builds the path of a fixture under tests/sheet/fixtures/xls in the source tree rooted at
// TABLORA_SOURCE_DIR, so the tests find their files whatever the working directory is.
std::string fixture(const std::string& name) {
    return std::string(TABLORA_SOURCE_DIR) + "/tests/sheet/fixtures/xls/" + name;
}

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, not an
// error.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Opens a fixture and copies the used range of its active sheet; any Error thrown ends the test.
std::shared_ptr<const CopiedRange> copyOf(const std::string& name) {
    return openXls(fixture(name))->copyActiveSheetUsedRange();
}

// Linear search of the copied cells. row and col count from the range's top-left corner, not from
// A1: in types.xls, cell 0,0 is C3's "Text". Returns nullptr where no cell was stored, so callers
// assert before they dereference.
const RangeCell* cellAt(const CopiedRange& r, std::uint32_t row, std::uint32_t col) {
    for (const RangeCell& c : r.cells) {
        if (c.row == row && c.col == col) return &c;
    }
    return nullptr;
}

TEST(XlsRead, ActiveSecondSheetAwayFromA1AllCellTypes) {
    auto wb = openXls(fixture("types.xls"));
    EXPECT_EQ(wb->activeSheetName(), "Data");
    auto r = wb->copyActiveSheetUsedRange();
    EXPECT_EQ(r->sheetName, "Data");
    // C3:J8; the formatted empty cell J8 extends the range.
    EXPECT_EQ(r->sheetRow, 2u);
    EXPECT_EQ(r->sheetCol, 2u);
    EXPECT_EQ(r->rows, 6u);
    EXPECT_EQ(r->cols, 8u);
    // plainText joins cells with tabs and ends each row with CR LF. Every row carries all eight
    // columns, so a row of one value still has seven tabs, and a text holding a newline is written
    // in double quotes.
    EXPECT_EQ(r->plainText(),
              "Text\tGr\xC3\xBC\xC3\x9F"
              "e \xE2\x80\x93 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\t42\t1234567.891\tTRUE\tFALSE\t\t\r\n"
              "1\t2\t-3\t1.25\t-4.5\t100000\t0.5\t123456789\r\n"
              "5\t84\tTRUE\t#DIV/0!\t#N/A\t\t\t\r\n"
              "3.14\t2024-02-29\t25.6%\t\"two\nlines\"\t\t\t\t\r\n"
              "merged\t\t\t\t\t\t\t\r\n"
              "\t\t\t\t\t\t\t\r\n");
    // Expected kinds at positions relative to the range origin; for example, 2,3 is F5 on the
    // sheet, the #DIV/0! cell.
    const struct {
        std::uint32_t row, col;
        CellKind kind;
    } kinds[] = {{0, 0, CellKind::Text},    {0, 2, CellKind::Number}, {0, 4, CellKind::Boolean},
                 {1, 3, CellKind::Number},  {1, 7, CellKind::Number}, {2, 0, CellKind::Number},
                 {2, 2, CellKind::Boolean}, {2, 3, CellKind::Error},  {2, 4, CellKind::Error}};
    for (const auto& k : kinds) {
        const RangeCell* c = cellAt(*r, k.row, k.col);
        // The ASSERT leaves the test at the first missing cell, so the EXPECT below never
        // dereferences null; the streamed coordinates name the failing cell.
        ASSERT_NE(c, nullptr) << k.row << "," << k.col;
        EXPECT_EQ(c->kind, k.kind) << k.row << "," << k.col;
    }
}

TEST(XlsRead, FormattingSizesAndMerges) {
    auto r = copyOf("types.xls");
    // The title at C3 is bold, italic and 14 pt, with a red font colour.
    const RangeCell* title = cellAt(*r, 0, 0);
    ASSERT_NE(title, nullptr);
    const Font& f = r->style(*title).font;
    EXPECT_TRUE(f.bold);
    EXPECT_TRUE(f.italic);
    EXPECT_DOUBLE_EQ(f.sizePt, 14.0);
    EXPECT_EQ(f.color, std::optional<Rgb>(0xFF0000));

    // Range-relative 3,3 is F6, whose borders differ by side: thin on the left and top, medium at
    // the bottom.
    const RangeCell* boxed = cellAt(*r, 3, 3);
    ASSERT_NE(boxed, nullptr);
    const CellStyle& s = r->style(*boxed);
    EXPECT_EQ(s.left.style, BorderStyle::Thin);
    EXPECT_EQ(s.top.style, BorderStyle::Thin);
    EXPECT_EQ(s.bottom.style, BorderStyle::Medium);
    EXPECT_EQ(s.hAlign, HAlign::Center);
    EXPECT_TRUE(s.wrap);

    // J8 has no value but does have a yellow fill. It is still stored as an Empty cell, because
    // that fill is what extends the range to column J.
    const RangeCell* blank = cellAt(*r, 5, 7);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->kind, CellKind::Empty);
    EXPECT_EQ(r->style(*blank).fill, std::optional<Rgb>(0xFFFF00));

    // The single merge starts on range row 4, column 0, the row whose plain text begins with
    // "merged".
    ASSERT_EQ(r->merges.size(), 1u);
    EXPECT_EQ(r->merges[0], (Merge{4, 0, 4, 1}));
    // Column C is 20 characters wide: 145 pixels.
    ASSERT_EQ(r->colWidthsPt.size(), 8u);
    // 145 pixels at 0.75 points per pixel gives 145 × 0.75 = 108.75 points.
    EXPECT_DOUBLE_EQ(r->colWidthsPt[0], 108.75);
    ASSERT_EQ(r->rowHeightsPt.size(), 6u);
    // Range row 4 is sheet row 7, which is set to 30 points.
    EXPECT_DOUBLE_EQ(r->rowHeightsPt[4], 30.0);
}

TEST(XlsRead, FormulaResultsOfEveryKind) {
    auto r = copyOf("formulas.xls");
    EXPECT_EQ(r->plainText(), "1.5\t6\tabcd\t\xC3\xA9x\xC3\xA9x\xC3\xA9x\tTRUE\tFALSE\t#DIV/0!\t#N/A\t\r\n");
    // The ninth formula shows nothing in the plain text, yet its kind is Text: an empty string
    // result stays a text cell rather than becoming Empty.
    const CellKind kinds[] = {CellKind::Number, CellKind::Number,  CellKind::Text,
                              CellKind::Text,   CellKind::Boolean, CellKind::Boolean,
                              CellKind::Error,  CellKind::Error,   CellKind::Text};
    // col runs over the nine expected kinds; std::size gives the array length.
    for (std::uint32_t col = 0; col < std::size(kinds); ++col) {
        const RangeCell* c = cellAt(*r, 0, col);
        ASSERT_NE(c, nullptr) << col;
        EXPECT_EQ(c->kind, kinds[col]) << col;
    }
}

// The strings the fixture script writes (make_xls_fixtures.py, sst_strings).
std::string repeatCycle(const std::vector<std::string>& cycle, int count) {
    // Concatenates count items, cycling through cycle: {"a","b"} with count 3 gives "aba". cycle
    // must not be empty, because the modulo divides by its size.
    std::string s;
    for (int i = 0; i < count; ++i) s += cycle[static_cast<std::size_t>(i) % cycle.size()];
    return s;
}

TEST(XlsRead, SharedStringsAcrossContinueRecords) {
    // sst_continue.xls holds strings longer than one BIFF8 record body can carry (8224 bytes). The
    // reader must therefore join them across CONTINUE records.
    auto r = copyOf("sst_continue.xls");
    std::vector<std::string> letters;
    for (char c = 'a'; c <= 'z'; ++c) letters.emplace_back(1, c);
    const std::string longLatin = repeatCycle(letters, 9000);
    const std::string longUnicode =
        repeatCycle({"\xE6\x97\xA5", "\xE6\x9C\xAC", "\xE8\xAA\x9E", "\xC3\xA9", "\xCE\xA9"}, 6000);
    const std::string mixed =
        "Start " + repeatCycle({"\xC3\xBC", "\xC3\x9F"}, 4000) + " \xD0\x96\xD0\xB6 end";
    const std::string columnB[] = {longLatin, longUnicode, "rich " + mixed + " tail", "after"};
    std::string expected;
    // Only the first four of the 400 rows have a value in column B. The other 396 rows end with a
    // tab and an empty field.
    for (int i = 0; i < 400; ++i) {
        char item[64];
        std::snprintf(item, sizeof item, "Item %04d of the shared table", i);
        expected += item;
        expected += '\t';
        if (i < 4) expected += columnB[i];
        expected += "\r\n";
    }
    const std::string got = r->plainText();
    // Sizes are compared first, then only a boolean. A mismatch then reports two lengths instead
    // of printing two strings of tens of kilobytes.
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}

TEST(XlsRead, Date1904) {
    // In the 1904 date system, serial 1 is 1904-01-02. Both dates must come out as ISO text, which
    // shows the workbook's date base is honoured.
    EXPECT_EQ(copyOf("date1904.xls")->plainText(), "2024-02-29\r\n1904-01-02\r\n");
}

TEST(XlsRead, ColoursFromTheCustomPalette) {
    // Three cells in stored order: cells[0] has a green fill with white text, cells[1] a custom
    // font colour, and cells[2] a thick left border and a coloured bottom border.
    auto r = copyOf("palette.xls");
    ASSERT_EQ(r->cells.size(), 3u);
    const CellStyle& green = r->style(r->cells[0]);
    EXPECT_EQ(green.fill, std::optional<Rgb>(0x1F7A4D));
    EXPECT_EQ(green.font.color, std::optional<Rgb>(0xFFFFFF));
    // PALETTE comes after the FONT records; the font's colour index 60 is the custom entry.
    EXPECT_EQ(r->style(r->cells[1]).font.color, std::optional<Rgb>(0xB7410E));
    // Border colours go through the same palette as fills and fonts.
    const CellStyle& boxed = r->style(r->cells[2]);
    EXPECT_EQ(boxed.left.style, BorderStyle::Thick);
    EXPECT_EQ(boxed.bottom.color, std::optional<Rgb>(0x5B2C6F));
}

// A compound file opened for surgery: the allocation table, the directory and streams.
class Surgery {
public:
    // Loads a fixture whole and reads its compound-file header. The sector shift at 0x1E gives the
    // sector size (9 gives 512). The count at 0x2C says how many of the header's FAT sector
    // numbers, starting at 0x4C, to take; at most 109 fit in the header.
    explicit Surgery(const std::string& name)
        : b(slurp(fixture(name))) {
        ss = 1u << u16(0x1E);
        const std::uint32_t nfat = u32(0x2C);
        for (std::uint32_t i = 0; i < nfat && i < 109; ++i) fatSectors.push_back(u32(0x4C + 4 * i));
    }
    // Little-endian read. Bytes go through unsigned char so that a byte such as 0xFF is not
    // sign-extended.
    std::uint16_t u16(std::size_t at) const {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                          static_cast<unsigned char>(b[at + 1]) << 8);
    }
    std::uint32_t u32(std::size_t at) const {
        return u16(at) | static_cast<std::uint32_t>(u16(at + 2)) << 16;
    }
    // Writes little-endian in place, low byte first. The bytes in b are changed, never resized.
    void put16(std::size_t at, std::uint16_t v) {
        b[at] = static_cast<char>(v & 0xFF);
        b[at + 1] = static_cast<char>(v >> 8);
    }
    void put32(std::size_t at, std::uint32_t v) {
        put16(at, static_cast<std::uint16_t>(v));
        put16(at + 2, static_cast<std::uint16_t>(v >> 16));
    }
    // File offset of FAT entry i. Each FAT sector holds ss/4 entries, and sector n starts at
    // (n+1)*ss because the header fills the first ss bytes. With 512-byte sectors, i = 200 is
    // entry 72 of the second FAT sector: (fatSectors[1]+1)*512 + 288.
    std::size_t fatAt(std::uint32_t i) const {
        return (fatSectors[i / (ss / 4)] + 1) * ss + (i % (ss / 4)) * 4;
    }
    // Follows a sector chain through the FAT until it reaches a value of 0xFFFFFFF0 or more, the
    // end-of-chain and other markers. The 100000 cap ends the walk if the chain loops.
    std::vector<std::uint32_t> chain(std::uint32_t s) const {
        std::vector<std::uint32_t> out;
        while (s < 0xFFFFFFF0u && out.size() < 100000) {
            out.push_back(s);
            s = u32(fatAt(s));
        }
        return out;
    }
    // The file offset of the directory entry of `name`.
    std::size_t entry(const std::string& name) const {
        // The directory's first sector number is at 0x30. Each directory sector is scanned in
        // 128-byte entries.
        for (const std::uint32_t s : chain(u32(0x30))) {
            for (std::size_t off = (s + 1) * ss; off < (s + 2) * ss; off += 128) {
                std::string n;
                // The name length at 0x40 counts bytes including the terminating null. "Workbook"
                // has 18, so the loop takes i = 0 to 14. Only the low byte of each UTF-16
                // character is kept, which is enough to match ASCII names.
                for (std::size_t i = 0; i + 2 < u16(off + 0x40) && i < 64; i += 2) n += b[off + i];
                if (n == name) return off;
            }
        }
        // After reporting, this returns offset 0, so the caller goes on with an offset into the
        // header.
        ADD_FAILURE() << "no entry " << name;
        return 0;
    }
    // The file offset of byte `pos` of a stream kept in regular sectors.
    std::size_t streamAt(const std::string& name, std::size_t pos) const {
        // The stream's first sector number is at 0x74 of its directory entry. c.at throws
        // std::out_of_range when pos lies past the chain.
        const auto c = chain(u32(entry(name) + 0x74));
        // Example: with 512-byte sectors, pos 1000 is byte 488 of the chain's second sector.
        return (c.at(pos / ss) + 1) * ss + pos % ss;
    }
    // The stream position of the first record of `type` in the workbook stream.
    std::size_t record(std::uint16_t type) const {
        std::size_t pos = 0;
        while (u16(streamAt("Workbook", pos)) != type) pos += 4 + u16(streamAt("Workbook", pos + 2));
        return pos;
    }
    // The whole file, edited in place by the harms and then saved or handed to the reader.
    std::string b;
    // Replaced in the constructor by the size the header gives.
    std::uint32_t ss = 512;
    std::vector<std::uint32_t> fatSectors;
};

// Writes the bytes to a temp file named after name and the process id, so concurrent test
// processes do not collide. The path appears in the reader's messages, which some tests check.
std::string saved(const std::string& bytes, const std::string& name) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("tablora_xls_" + name + "_" + std::to_string(getpid()) + ".xls");
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

// Opens and copies; returns the error's text, or "" when the file read.
std::string failure(const std::string& bytes, const std::string& name) {
    // Only Error is caught. The file is removed after the read whether it succeeded or threw an
    // Error.
    const std::string path = saved(bytes, name);
    std::string why;
    try {
        openXls(path)->copyActiveSheetUsedRange();
    } catch (const Error& e) {
        why = e.what();
    }
    std::filesystem::remove(path);
    return why;
}

// ru_maxrss is the process's peak resident size, in kilobytes on Linux. It never goes down, so the
// difference of two readings shows only how far the code in between raised the peak.
long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

TEST(XlsDamaged, ClearErrorsForBrokenContainersAndRecords) {
    const struct {
        const char* name;
        std::function<void(Surgery&)> harm;
        const char* says;
    } cases[] = {
        {"truncated header", [](Surgery& s) { s.b.resize(300); }, "damaged"},
        {"truncated half", [](Surgery& s) { s.b.resize(s.b.size() / 2); }, "damaged"},
        {"truncated tail", [](Surgery& s) { s.b.resize(s.b.size() - 700); }, "damaged"},
        {"stream chain loops",
         [](Surgery& s) {
             // Takes the Workbook stream's chain. Pointing the FAT entry of its sixth sector back
             // at its second sector turns the chain into a cycle.
             const auto c = s.chain(s.u32(s.entry("Workbook") + 0x74));
             s.put32(s.fatAt(c[5]), c[1]);
         },
         "loops"},
        {"directory chain loops",
         [](Surgery& s) {
             // The FAT entry of the first directory sector names that same sector, a one-sector
             // loop.
             const std::uint32_t d = s.u32(0x30);
             s.put32(s.fatAt(d), d);
         },
         "loops"},
        {"sector index out of range",
         [](Surgery& s) {
             const auto c = s.chain(s.u32(s.entry("Workbook") + 0x74));
             // 0x00FFFFFF is a sector number far past the end of the file, yet below the
             // 0xFFFFFFF0 markers.
             s.put32(s.fatAt(c[2]), 0x00FFFFFF);
         },
         "out of range"},
        {"stream larger than its chain",
         [](Surgery& s) {
             const auto c = s.chain(s.u32(s.entry("Workbook") + 0x74));
             // 0xFFFFFFFE ends the chain after its fourth sector, while the directory entry still
             // claims the full stream size.
             s.put32(s.fatAt(c[3]), 0xFFFFFFFE);
         },
         "longer than its sector chain"},
        {"stream larger than the file", [](Surgery& s) { s.put32(s.entry("Workbook") + 0x78, 0x7FFFFFFF); },
         "larger than the file"},
        {"huge allocation table", [](Surgery& s) { s.put32(0x2C, 0x7FFFFFFF); }, "out of range"},
        {"bad sector size", [](Surgery& s) { s.put16(0x1E, 30); }, "sector size"},
        {"record past the stream end",
         [](Surgery& s) { s.put16(s.streamAt("Workbook", s.record(0x0085) + 2), 0xFFFF); }, "past the end"},
        {"string count lies",
         [](Surgery& s) { s.put32(s.streamAt("Workbook", s.record(0x00FC) + 8), 0x7FFFFFFF); },
         "fewer strings"},
        {"shared string index out of range",
         [](Surgery& s) { s.put32(s.streamAt("Workbook", s.record(0x00FD) + 10), 0x00FFFFFF); },
         "shared string"},
        {"shared string index at the top of the range",
         [](Surgery& s) { s.put32(s.streamAt("Workbook", s.record(0x00FD) + 10), 0xFFFFFFFF); },
         "shared string"},
        {"BIFF4 version", [](Surgery& s) { s.put16(s.streamAt("Workbook", 4), 0x0400); },
         "older Excel format (BIFF2-4/Excel 2.0-4.0)"},
        {"encrypted", [](Surgery& s) { s.put16(s.streamAt("Workbook", s.record(0x0042)), 0x002F); },
         "encrypted or password-protected workbooks are not supported"},
        {"not a compound file", [](Surgery& s) { s.b[0] = 'X'; }, "not an Excel workbook"},
    };
    // Taken once before the loop, so the bound below covers all cases together.
    const long peakBefore = peakRssKb();
    // The record cases edit the workbook stream in place. BOUNDSHEET (0x0085) gets body length
    // 0xFFFF. SST (0x00FC) gets its unique-string count at body offset 4 raised. LABELSST (0x00FD)
    // gets its string index at body offset 6 changed. The BOF version at stream position 4 is
    // altered. CODEPAGE (0x0042) is retyped as FILEPASS (0x002F).
    for (const auto& c : cases) {
        // A fresh copy for each case, so the harms never add up.
        Surgery s("sst_continue.xls");
        c.harm(s);
        // Every case must fail with an Error whose text holds the expected phrase and the
        // temporary file's name.
        const std::string why = failure(s.b, "damaged");
        EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
        EXPECT_NE(why.find("tablora_xls_damaged_"), std::string::npos) << c.name << ": " << why;
    }
    // No case allocates by what the damaged counts and sizes claim (gigabytes).
    EXPECT_LT(peakRssKb() - peakBefore, 64 * 1024);
}

TEST(XlsFile, OnlyTheSectorsOfTheStreamsAreRead) {
    // A workbook of two cells in a file grown to 512 MB by a hole (which takes no disk space):
    // reading it costs what its streams hold, not what the file measures.
    xlswriter::Book book;
    // Two cells: 1.5 in A1 and "x" in A2.
    book.sheets.push_back(
        xlswriter::Sheet{u"S", xlswriter::number(0, 0, 1.5) + xlswriter::label(1, 0, u"x")});
    const std::string path = saved(xlswriter::compoundFile(xlswriter::workbookStream(book)), "sparse");
    // truncate extends the file to 512 MiB (512 << 20 bytes). The added bytes read as zeros and
    // take no disk blocks.
    ASSERT_EQ(::truncate(path.c_str(), 512ll << 20), 0);
    const long peakBefore = peakRssKb();
    EXPECT_EQ(openXls(path)->copyActiveSheetUsedRange()->plainText(), "1.5\r\nx\r\n");
    // A reader that loaded the whole file would raise the peak by about 512 MiB. The bound allows
    // 32 MiB.
    EXPECT_LT(peakRssKb() - peakBefore, 32 * 1024);
    std::filesystem::remove(path);
}

TEST(XlsFile, APipeIsRefusedWithoutWaitingForAWriter) {
    // Saving and then removing an empty file leaves a unique, unused path for mkfifo.
    const std::string path = saved("", "pipe");
    std::filesystem::remove(path);
    // Opening a FIFO for reading blocks until a writer opens the other end. A reader that simply
    // opened the path would hang this test instead of returning the message.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    std::string why;
    try {
        openXls(path);
    } catch (const Error& e) {
        why = e.what();
    }
    std::filesystem::remove(path);
    EXPECT_NE(why.find("cannot be opened: it is a pipe (FIFO), not a regular file."), std::string::npos)
        << why;
}

TEST(XlsFile, RunningOutOfMemoryIsASentence) {
    // Skipped when test::kMemoryCapWorks is false, since the cap cannot then be applied.
    if (!test::kMemoryCapWorks) GTEST_SKIP() << "the sanitizers need the address space";
    // A workbook stream of about 16 MB, read with 4 MB to spare.
    std::string cells;
    // Each NUMBER record is 4 header bytes plus a 14-byte body: 65536 rows × 14 columns × 18 bytes
    // is 16,515,072 bytes. The value row + col/100 keeps the values distinct; row 3, column 5
    // holds 3.05.
    for (std::uint32_t row = 0; row < 65536; ++row) {
        for (std::uint32_t col = 0; col < 14; ++col) cells += xlswriter::number(row, col, row + col / 100.0);
    }
    xlswriter::Book book;
    book.sheets.push_back(xlswriter::Sheet{u"S", std::move(cells)});
    const std::string path = saved(xlswriter::compoundFile(xlswriter::workbookStream(book)), "memory");
    const std::string why =
        test::errorUnderMemoryCap([&] { openXls(path)->copyActiveSheetUsedRange(); }, 4u << 20);
    std::filesystem::remove(path);
    // Whether the stream or the cells ran out, the user reads a sentence.
    EXPECT_THAT(why, AllOf(HasSubstr("tablora_xls_memory_"),
                           HasSubstr(" there is not enough memory to read "), EndsWith(".")));
}

TEST(XlsDamaged, EveryTruncationFailsCleanly) {
    const std::string whole = slurp(fixture("types.xls"));
    // Prefixes in steps of 97 bytes, starting with the empty file. Each one must throw an Error
    // with a non-empty message. n stays below the file's size, so the whole file is never tried.
    for (std::size_t n = 0; n < whole.size(); n += 97) {
        const std::string why = failure(whole.substr(0, n), "cut");
        EXPECT_FALSE(why.empty()) << n;
    }
}

TEST(XlsDamaged, MissingFileAndOtherContainers) {
    EXPECT_THROW(openXls(fixture("no such file.xls")), Error);
    // A compound file without a workbook stream (as a word-processor file would be).
    Surgery s("types.xls");
    // Overwrites the first four UTF-16 characters of "Workbook" with "Word", leaving "Wordbook" at
    // the same length. The directory still parses but has no Workbook stream.
    std::memcpy(&s.b[s.entry("Workbook")], "W\0o\0r\0d\0", 8);
    EXPECT_NE(failure(s.b, "other").find("not an Excel workbook"), std::string::npos);
}

// Workbooks written by the test's own BIFF8 writer: records and layouts LibreOffice never writes.
namespace w = xlswriter;

std::shared_ptr<const CopiedRange> copyBook(const w::Book& book, unsigned sectorShift = 9,
                                            std::uint32_t minFatSectors = 1) {
    // Builds the workbook stream and a compound file around it in memory, named "book.xls" for
    // messages. sectorShift 9 gives 512-byte sectors and 12 gives 4096. minFatSectors asks for at
    // least that many FAT sectors.
    return xls::openFromMemory("book.xls",
                               w::compoundFile(w::workbookStream(book), sectorShift, minFatSectors))
        ->copyActiveSheetUsedRange();
}

std::string failureOf(const w::Book& book) {
    try {
        // Same build with the default layout; returns the Error's text, or "" when the copy
        // succeeded.
        xls::openFromMemory("book.xls", w::compoundFile(w::workbookStream(book)))->copyActiveSheetUsedRange();
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

w::Sheet sheet(std::u16string name, std::string records) {
    return w::Sheet{std::move(name), std::move(records)};
}

std::uint32_t rkInt(std::int32_t v, bool hundredths = false) {
    // RK integer: the value goes in bits 2 to 31, bit 1 marks an integer and bit 0 a division by
    // 100. rkInt(1234, true) is 1234 << 2 | 3 = 4939, read back as 12.34.
    return (static_cast<std::uint32_t>(v) << 2) | 2u | (hundredths ? 1u : 0u);
}
std::uint32_t rkFloat(double v, bool hundredths = false) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    // RK float: keeps the upper 30 bits of the double's high word, and the reader takes the rest
    // of the double as zero. Only doubles whose lower 34 bits are zero survive unchanged; 0.5, 2.5
    // and 0.25 do. With hundredths, 2.5 reads as 0.025.
    return (static_cast<std::uint32_t>(bits >> 32) & 0xFFFFFFFCu) | (hundredths ? 1u : 0u);
}

TEST(XlsRecords, CellRecordsOfEveryKind) {
    std::string r;
    // RK: integers, hundredths, floats; MULRK with the last-column trailer.
    r += w::rk(0, 0, rkInt(-5));
    r += w::rk(0, 1, rkInt(1234, true));
    r += w::rk(0, 2, rkFloat(0.5));
    r += w::rk(0, 3, rkFloat(2.5, true));
    {
        std::string b;
        // MULRK body: row 1 and first column 0, then an XF index and an RK value for each cell,
        // then the last column, 2 for three cells starting at column 0.
        w::put16(b, 1);
        w::put16(b, 0);
        const std::uint32_t values[] = {rkInt(7), rkInt(-250, true), rkFloat(0.25)};
        for (const std::uint32_t v : values) {
            w::put16(b, 15);
            w::put32(b, v);
        }
        w::put16(b, 2);
        r += w::record(0x00BD, b);
    }
    // LABEL, compressed and wide; RSTRING with its runs after the text.
    r += w::label(2, 0, u"plain");
    r += w::label(2, 1, u"\u0416\u0443\u043A");
    {
        // RSTRING: cell head and string, then a run count of 1 and one 4-byte run (character 0,
        // font 0). Only the text may reach the output.
        std::string b = w::cellHead(2, 2, 15) + w::unicodeString(u"rich");
        w::put16(b, 1);
        w::put16(b, 0);
        w::put16(b, 0);
        r += w::record(0x00D6, b);
    }
    // BOOLERR: both booleans and every error code.
    r += w::boolErr(3, 0, 1, false);
    r += w::boolErr(3, 1, 0, false);
    // Seven error codes, which the expected output maps in order to #NULL!, #DIV/0!, #VALUE!,
    // #REF!, #NAME?, #NUM! and #N/A.
    const std::uint8_t errors[] = {0x00, 0x07, 0x0F, 0x17, 0x1D, 0x24, 0x2A};
    for (std::uint8_t i = 0; i < 7; ++i) r += w::boolErr(4, i, errors[i], true);
    // FORMULA with a text result whose STRING record follows a shared-formula record.
    {
        // FORMULA body: cell head, then an 8-byte result. A first byte of 0 and last two bytes of
        // 0xFFFF mark a string result stored in a STRING record. Option flags, a 4-byte field and
        // a token length of 0 follow.
        std::string b = w::cellHead(5, 0, 15);
        w::put8(b, 0);
        b += std::string(5, '\0');
        w::put16(b, 0xFFFF);
        w::put16(b, 0);
        w::put32(b, 0);
        w::put16(b, 0);
        r += w::record(0x0006, b);
        // A shared-formula record sits between the FORMULA and its STRING record. The reader must
        // keep the pending string result past it.
        r += w::record(0x04BC, std::string(10, '\0'));
        r += w::record(0x0207, w::unicodeString(u"from formula"));
    }
    // A wild DIMENSIONS is only a hint.
    {
        // DIMENSIONS: first row 0, row limit 0xFFFFFFF0, columns 0 to 0xFFFF, placed at the front
        // of the sheet. The expected text is six rows by seven columns, so the range comes from
        // the cells instead.
        std::string b;
        w::put32(b, 0);
        w::put32(b, 0xFFFFFFF0);
        w::put16(b, 0);
        w::put16(b, 0xFFFF);
        w::put16(b, 0);
        r = w::record(0x0200, b) + r;
    }
    w::Book book;
    book.sheets.push_back(sheet(u"S", r));
    auto range = copyBook(book);
    // The error row is the widest, with seven columns, so every other row is padded to seven.
    EXPECT_EQ(range->plainText(), "-5\t12.34\t0.5\t0.025\t\t\t\r\n"
                                  "7\t-2.5\t0.25\t\t\t\t\r\n"
                                  "plain\t\xD0\x96\xD1\x83\xD0\xBA\trich\t\t\t\t\r\n"
                                  "TRUE\tFALSE\t\t\t\t\t\r\n"
                                  "#NULL!\t#DIV/0!\t#VALUE!\t#REF!\t#NAME?\t#NUM!\t#N/A\r\n"
                                  "from formula\t\t\t\t\t\t\r\n");
    // Kind checks beyond the text: a boolean, an error, and the formula's string result as Text.
    EXPECT_EQ(cellAt(*range, 3, 0)->kind, CellKind::Boolean);
    EXPECT_EQ(cellAt(*range, 4, 6)->kind, CellKind::Error);
    EXPECT_EQ(cellAt(*range, 5, 0)->kind, CellKind::Text);
}

// An SST laid out over CONTINUE records at chosen places.
std::string sstRecords(std::uint32_t count, const std::vector<std::string>& parts) {
    // Writes the count twice (total and unique, equal here) before parts[0] in the SST record.
    // Each later part becomes a CONTINUE (0x003C) record of its own, so the record boundaries fall
    // exactly at the part boundaries.
    std::string first;
    w::put32(first, count);
    w::put32(first, count);
    std::string out = w::record(0x00FC, first + parts[0]);
    for (std::size_t i = 1; i < parts.size(); ++i) out += w::record(0x003C, parts[i]);
    return out;
}

TEST(XlsRecords, SharedStringsSplitAnywhere) {
    std::vector<std::string> parts(5);
    std::string& p0 = parts[0];
    // 0: fits in the SST record.
    p0 += w::unicodeString(u"abc");
    // 1: header at the record's end; the characters follow, re-flagged as wide.
    w::put16(p0, 4);
    w::put8(p0, 0);
    // A CONTINUE that resumes a string's characters begins with a fresh flag byte. Here 1 switches
    // to two-byte characters for the four that follow.
    w::put8(parts[1], 1);
    for (const char16_t c : std::u16string(u"\u00C4\u20AC\u00D6x")) w::put16(parts[1], c);
    // 2: wide with two rich runs and 10 bytes of phonetic data; three characters here, three
    // compressed ones in the next record, the runs and phonetic data straddling two records.
    w::put16(parts[1], 6);
    w::put8(parts[1], 0x01 | 0x08 | 0x04);
    w::put16(parts[1], 2);
    w::put32(parts[1], 10);
    for (const char16_t c : std::u16string(u"\u03B1\u03B2\u03B3")) w::put16(parts[1], c);
    // The continuation flag 0 makes the last three characters, "def", one byte each. Then come 4
    // of the 8 run bytes. The other 4 run bytes and all 10 extended bytes open parts[3] with no
    // flag byte, because a flag byte comes only before characters.
    w::put8(parts[2], 0);
    parts[2] += "def";
    parts[2] += std::string(4, '\x11');
    parts[3] += std::string(4, '\x22');
    parts[3] += std::string(10, '\x33');
    // 3: a surrogate pair split by a record boundary.
    w::put16(parts[3], 4);
    w::put8(parts[3], 1);
    w::put16(parts[3], u'a');
    w::put16(parts[3], 0xD83D);
    w::put8(parts[4], 1);
    w::put16(parts[4], 0xDE00);
    w::put16(parts[4], u'b');
    // 4: starts a record of its own: no flag byte before it.
    std::vector<std::string> all = parts;
    // "next" becomes a CONTINUE of its own that begins with its string header.
    all.push_back(w::unicodeString(u"next"));

    std::string cells;
    // LABELSST cells: row i, column 0, string index i.
    for (std::uint32_t i = 0; i < 5; ++i) cells += w::labelSst(i, 0, i);
    w::Book book;
    book.globals = sstRecords(5, all);
    book.sheets.push_back(sheet(u"S", cells));
    EXPECT_EQ(copyBook(book)->plainText(), "abc\r\n\xC3\x84\xE2\x82\xAC\xC3\x96x\r\n"
                                           "\xCE\xB1\xCE\xB2\xCE\xB3"
                                           "def\r\na\xF0\x9F\x98\x80"
                                           "b\r\nnext\r\n");
}

TEST(XlsRecords, CellsBeyondColumnIVAreAnError) {
    // Every kind of cell record, one column past the last a BIFF8 sheet has; nothing is left out
    // silently.
    std::string mulRk;
    // MULRK on row 3 starting at column 255: its two values land in columns 255 and 256, and the
    // last column is 256.
    w::put16(mulRk, 3);
    w::put16(mulRk, 255);
    for (int i = 0; i < 2; ++i) {
        w::put16(mulRk, 15);
        w::put32(mulRk, rkInt(i));
    }
    w::put16(mulRk, 256);
    std::string mulBlank;
    // MULBLANK starting at column 254 with three cells of XF 16, reaching column 256.
    w::put16(mulBlank, 3);
    w::put16(mulBlank, 254);
    for (int i = 0; i < 3; ++i) w::put16(mulBlank, 16);
    w::put16(mulBlank, 256);
    const struct {
        const char* name;
        std::string record;
    } cases[] = {
        {"number", w::number(3, 256, 1.0)},        {"label", w::label(3, 256, u"lost")},
        {"shared string", w::labelSst(3, 256, 0)}, {"boolean", w::boolErr(3, 256, 1, false)},
        {"rk", w::rk(3, 256, rkInt(5))},           {"mulrk", w::record(0x00BD, mulRk)},
        {"mulblank", w::record(0x00BE, mulBlank)}, {"far column", w::number(3, 65535, 1.0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w::Book book;
        // cellXfs[0] becomes XF 16, a format with a fill, so the blank cells of MULBLANK are
        // formatted ones that count.
        book.cellXfs = {w::Xf{0, 0, false, 1, 10}};
        // One shared string, so the LABELSST's index 0 is valid and only the column is at fault.
        book.globals = sstRecords(1, {w::unicodeString(u"lost")});
        // A1 holds a valid cell first. The bad record is on row index 3, which the message reports
        // as "row 4".
        book.sheets.push_back(sheet(u"S", w::number(0, 0, 1.0) + c.record));
        const std::string why = failureOf(book);
        EXPECT_NE(why.find("'book.xls' cannot be read: "), std::string::npos) << why;
        EXPECT_NE(why.find("row 4, column "), std::string::npos) << why;
        EXPECT_NE(why.find("beyond column IV (256), the last column of an Excel 97-2003 sheet"),
                  std::string::npos)
            << why;
    }
    // Column IV itself is the last one read.
    w::Book book;
    // Column 255 (IV) is read and becomes the range's left column.
    book.sheets.push_back(sheet(u"S", w::number(0, 255, 1.0)));
    auto r = copyBook(book);
    EXPECT_EQ(r->sheetCol, 255u);
    EXPECT_EQ(r->plainText(), "1\r\n");
}

TEST(XlsRecords, FontIndexFourIsSkipped) {
    w::Book book;
    // Five FONT records, but BIFF has no font index 4. The records take indices 0, 1, 2, 3 and 5,
    // so index 5 means the fifth record, Courier New.
    book.fonts = {w::Font{}, w::Font{u"Two"}, w::Font{u"Three"}, w::Font{u"Four"},
                  w::Font{u"Courier New", 240, true, true, 10}};
    // cellXfs[k] is XF 16 + k. XF 16 uses font 3 ("Four"), XF 17 uses font 5, and XF 18 has a fill
    // of colour index 13.
    book.cellXfs = {w::Xf{3}, w::Xf{5}, w::Xf{0, 0, false, 1, 13}};
    book.sheets.push_back(
        sheet(u"S", w::number(0, 0, 1, 16) + w::number(0, 1, 2, 17) + w::number(0, 2, 3, 18)));
    auto r = copyBook(book);
    EXPECT_EQ(r->style(*cellAt(*r, 0, 0)).font.name, "Four");
    const Font& f = r->style(*cellAt(*r, 0, 1)).font;
    EXPECT_EQ(f.name, "Courier New");
    // A height of 240 twentieths of a point is 12 pt.
    EXPECT_DOUBLE_EQ(f.sizePt, 12.0);
    EXPECT_TRUE(f.bold);
    EXPECT_TRUE(f.italic);
    // Colour index 10 gives red.
    EXPECT_EQ(f.color, std::optional<Rgb>(0xFF0000));
    EXPECT_EQ(r->style(*cellAt(*r, 0, 2)).fill, std::optional<Rgb>(0xFFFF00));
}

TEST(XlsRecords, BlanksCountOnlyWhenFormatted) {
    w::Book book;
    book.cellXfs = {w::Xf{0, 0, false, 1, 10}};
    std::string b;
    // MULBLANK on row 4 starting at column 2, with XFs 15, 16 and 15 and last column 4. Only XF 16
    // (cellXfs[0]) is formatted.
    w::put16(b, 4);
    w::put16(b, 2);
    for (const std::uint16_t x : {15, 16, 15}) w::put16(b, x);
    w::put16(b, 4);
    // C1 has a value; in row 5, D5 is filled (MULBLANK) and C5, E5 are plain; F9 is plain.
    const std::string records =
        w::number(0, 2, 1) + w::record(0x00BE, b) + w::record(0x0201, w::cellHead(8, 5, 15));
    book.sheets.push_back(sheet(u"S", records));
    auto r = copyBook(book);
    // The range is C1:D5. C1's value and D5's fill set its corners; E5 and F9 would widen it if
    // plain blanks counted.
    EXPECT_EQ(r->sheetRow, 0u);
    EXPECT_EQ(r->sheetCol, 2u);
    EXPECT_EQ(r->rows, 5u);
    EXPECT_EQ(r->cols, 2u);
    ASSERT_NE(cellAt(*r, 4, 1), nullptr);
    EXPECT_EQ(r->style(*cellAt(*r, 4, 1)).fill, std::optional<Rgb>(0xFF0000));
}

TEST(XlsRecords, SizesAndHiddenRowsAndColumns) {
    std::string rec;
    std::string b;
    w::put16(b, 8);
    rec += w::record(0x0055, b); // DEFCOLWIDTH: 8 characters, 64 pixels
    b.clear();
    // COLINFO: first and last column, width in 1/256 of a character, XF, options (bit 0 hides the
    // column), reserved.
    for (const std::uint32_t v : {1u, 1u, 5485u, 15u, 0u, 0u}) w::put16(b, v);
    rec += w::record(0x007D, b); // B: 20.71 characters, 150 pixels
    b.clear();
    for (const std::uint32_t v : {2u, 2u, 2000u, 15u, 1u, 0u}) w::put16(b, v);
    rec += w::record(0x007D, b); // C: hidden
    b.clear();
    // ROW: row, first column, last column + 1, height in twentieths of a point (600 is 30 pt), two
    // reserved fields, flags, XF. Flag 0x40 marks a set height and 0x20 hides the row.
    for (const std::uint32_t v : {1u, 0u, 3u, 600u, 0u, 0u, 0x40u, 15u}) w::put16(b, v);
    rec += w::record(0x0208, b); // row 2: 30 points
    b.clear();
    for (const std::uint32_t v : {2u, 0u, 3u, 255u, 0u, 0u, 0x20u, 15u}) w::put16(b, v);
    rec += w::record(0x0208, b); // row 3: hidden
    rec += w::number(0, 0, 1) + w::number(3, 3, 2);
    w::Book book;
    book.sheets.push_back(sheet(u"S", rec));
    // A1 and D4 make the range four rows by four columns.
    auto r = copyBook(book);
    ASSERT_EQ(r->colWidthsPt.size(), 4u);
    // 64 pixels × 0.75 = 48 points, from DEFCOLWIDTH, since column A has no COLINFO.
    EXPECT_DOUBLE_EQ(r->colWidthsPt[0], 48.0);
    // 150 pixels × 0.75 = 112.5 points.
    EXPECT_DOUBLE_EQ(r->colWidthsPt[1], 112.5);
    EXPECT_TRUE(r->hiddenCols[2]);
    EXPECT_FALSE(r->hiddenCols[1]);
    ASSERT_EQ(r->rowHeightsPt.size(), 4u);
    EXPECT_DOUBLE_EQ(r->rowHeightsPt[1], 30.0);
    EXPECT_TRUE(r->hiddenRows[2]);
    EXPECT_FALSE(r->hiddenRows[1]);
}

TEST(XlsRecords, WhichSheetIsActive) {
    auto book = [](std::uint16_t active) {
        // Three one-cell sheets whose text is their position; active becomes the book's chosen
        // tab.
        w::Book b;
        b.activeTab = active;
        b.sheets = {sheet(u"One", w::label(0, 0, u"1")), sheet(u"Two", w::label(0, 0, u"2")),
                    sheet(u"Three", w::label(0, 0, u"3"))};
        return b;
    };
    EXPECT_EQ(copyBook(book(2))->plainText(), "3\r\n");
    EXPECT_EQ(copyBook(book(7))->plainText(), "1\r\n"); // out of range: the first sheet
    w::Book hidden = book(1);
    // Visibility 1 and 2 hide sheets. Sheet 2 is chosen but hidden, so the reader falls back to
    // the first visible sheet, Three.
    hidden.sheets[0].visibility = 1;
    hidden.sheets[1].visibility = 2;
    EXPECT_EQ(copyBook(hidden)->plainText(), "3\r\n"); // the first visible one
    w::Book chart = book(1);
    // Sheet type 2 makes the chosen sheet a chart, which has no cells; the error must name it.
    chart.sheets[1].type = 2;
    EXPECT_NE(failureOf(chart).find("chart"), std::string::npos);
    // A chart embedded in the sheet is a substream of its own; the cells after it still count.
    w::Book embedded = book(0);
    // An embedded chart inside the sheet: a BOF of type 0x0020, a cell inside the chart, and the
    // chart's EOF. The chart's number at F6 is left out, and "after" on row 2 is kept.
    embedded.sheets[0].records +=
        w::bof(0x0020) + w::number(5, 5, 9) + w::record(0x000A, "") + w::label(1, 0, u"after");
    EXPECT_EQ(copyBook(embedded)->plainText(), "1\r\nafter\r\n");
}

TEST(XlsRecords, ContainerLayouts) {
    w::Book book;
    book.sheets.push_back(sheet(u"S", w::label(0, 0, u"x")));
    // 130 FAT sectors exceed the 109 the header can list, so a DIFAT sector is needed. With
    // 4096-byte sectors, 112 does the same.
    EXPECT_EQ(copyBook(book, 12)->plainText(), "x\r\n");      // 4096-byte sectors
    EXPECT_EQ(copyBook(book, 9, 130)->plainText(), "x\r\n");  // a DIFAT sector
    EXPECT_EQ(copyBook(book, 12, 112)->plainText(), "x\r\n"); // both
}

// Excel 5.0-95 workbooks keep their strings as bytes in the code page of the CODEPAGE record.
TEST(XlsBiff5, TextInTheWorkbooksCodePage) {
    struct Case {
        std::uint16_t codePage;
        std::string bytes, text;
    };
    const Case cases[] = {
        {0, "\x80 caf\xe9", "\u20ac caf\u00e9"}, // no record: Windows-1252
        {1252, "\x80 caf\xe9", "\u20ac caf\u00e9"},
        {1250, "\x8a\xe8", "\u0160\u010d"},
        {1251, "\xc6\xf3\xea", "\u0416\u0443\u043a"},
        {1253, "\xc1\xe2", "\u0391\u03b2"},
        {874, "\xa1", "\u0e01"},
        {932, "\x8a\xbf\x8e\x9a", "\u6f22\u5b57"},
        {936, "\xd6\xd0\xce\xc4", "\u4e2d\u6587"},
        {949, "\xc7\xd1", "\ud55c"},
        {950, "\xa4\xa4", "\u4e2d"},
        {10000, "\x8a\xa5", "\u00e4\u2022"}, // Mac Roman
        {32769, "\x80", "\u20ac"},
        {1252, "", ""},
        {932, "\x8a", "\ufffd"},         // a lead byte without its trail byte
        {65000, "abc\xe9", "abc\u00e9"}, // unknown to iconv: Windows-1252
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        w::Book book;
        // 0x0500 writes an Excel 5.0/95 stream, whose strings are bytes.
        book.version = 0x0500;
        book.codePage = c.codePage;
        w::Sheet s = sheet(u"x", w::label5(0, 0, c.bytes) + w::label5(0, 1, "tail"));
        // The sheet name uses the same bytes after an "S", so it is decoded with the code page too
        // and is never empty.
        s.bytesName = "S" + c.bytes;
        book.sheets.push_back(s);
        // The last argument names the stream "Book" instead of "Workbook".
        const std::string file = w::compoundFile(w::workbookStream(book), 9, 1, u"Book");
        auto wb = xls::openFromMemory("old.xls", file);
        EXPECT_EQ(wb->activeSheetName(), "S" + c.text);
        EXPECT_EQ(wb->copyActiveSheetUsedRange()->plainText(), c.text + "\ttail\r\n");
        const std::string stream = w::workbookStream(book);
        // Every third prefix of the stream, inside a valid container. Only Errors may come out;
        // results are not checked.
        for (std::size_t n = 0; n < stream.size(); n += 3) {
            try {
                xls::openFromMemory("cut.xls", w::compoundFile(stream.substr(0, n), 9, 1, u"Book"))
                    ->copyActiveSheetUsedRange();
            } catch (const Error&) {}
        }
    }
}

TEST(XlsBiff5, FormatsFontsAndStrings) {
    w::Book book;
    book.version = 0x0500;
    book.codePage = 1251;
    book.fonts.push_back(w::Font{u"Times", 240, true});
    // XF 16 uses font 5, which the bold check below shows to be Times, and custom format 164. XF
    // 17 uses built-in format 14, a date.
    book.cellXfs = {w::Xf{5, 164}, w::Xf{0, 14}};
    std::string fmt;
    // FORMAT body: the index 164, then the format code as a byte string in code page 1251.
    w::put16(fmt, 164);
    fmt += w::byteString("0.000\" \xf0\xf3\xe1\"", true);
    book.globals = w::record(0x041E, fmt);
    // 2.5 under format 164, and 45000 under the date format, shown as 3/15/2023.
    std::string r = w::number(0, 0, 2.5, 16) + w::number(0, 1, 45000, 17);
    // RSTRING: a label with formatting runs after its text.
    std::string rs = w::cellHead(1, 0, 15) + w::byteString("\xc4\xe0");
    // A run count of 1, then one two-byte run: character 0, font 5.
    w::put8(rs, 1);
    rs += std::string("\x00\x05", 2);
    r += w::record(0x00D6, rs);
    // A formula with a text result, then its STRING record, in column AB.
    std::string f = w::cellHead(1, 27, 15);
    f += std::string("\x00\x00\x00\x00\x00\x00\xff\xff", 8);
    f += std::string(6, '\0');
    r += w::record(0x0006, f) + w::record(0x0207, w::byteString("\xcc\xe8\xf0"));
    book.sheets.push_back(sheet(u"S", r));
    auto range = xls::openFromMemory("old.xls", w::compoundFile(w::workbookStream(book), 9, 1, u"Book"))
                     ->copyActiveSheetUsedRange();
    // Row 0 spans A to AB, 28 columns, so 26 tabs follow its two values.
    EXPECT_EQ(range->plainText(), "2.500 \u0440\u0443\u0431\t3/15/2023" + std::string(26, '\t') + "\r\n" +
                                      "\u0414\u0430" + std::string(27, '\t') + "\u041c\u0438\u0440\r\n");
    ASSERT_FALSE(range->cells.empty());
    const CellStyle& bold = range->style(range->cells[0]);
    EXPECT_TRUE(bold.font.bold);
    EXPECT_EQ(bold.font.name, "Times");
}

TEST(XlsRecords, OlderFormatsAndEncryption) {
    w::Book locked;
    // A FILEPASS record (0x002F) of 54 zero bytes in the globals is enough for the refusal.
    locked.globals = w::record(0x002F, std::string(54, '\0'));
    locked.sheets.push_back(sheet(u"S", ""));
    EXPECT_NE(failureOf(locked).find("encrypted or password-protected workbooks are not supported"),
              std::string::npos);
}

// Rows come from the cell records: DIMENSIONS, INDEX and ROW records that tell of fewer rows,
// or of none, lose nothing.
TEST(XlsRecords, RowsComeFromTheCellRecords) {
    std::string dims;
    // DIMENSIONS claims rows 0 to 0 (last row + 1 = 1) and columns 0 to 0.
    w::put32(dims, 0);
    w::put32(dims, 1); // rows 0-0
    w::put16(dims, 0);
    w::put16(dims, 1);
    w::put16(dims, 0);
    // An INDEX record of zeros and a ROW record for row 0 alone, both telling of fewer rows than
    // the cells use.
    std::string index(16, '\0');
    std::string row;
    w::put16(row, 0);
    w::put16(row, 0);
    w::put16(row, 1);
    w::put16(row, 255);
    row.append(8, '\0');
    // Cells on rows 0, 5 and 9 give ten rows of two columns.
    const std::string r = w::record(0x0200, dims) + w::record(0x020B, index) + w::record(0x0208, row) +
                          w::label(0, 0, u"a") + w::number(5, 0, 6) + w::label(9, 1, u"j");
    w::Book book;
    book.sheets.push_back(sheet(u"S", r));
    EXPECT_EQ(copyBook(book)->plainText(), "a\t\r\n\t\r\n\t\r\n\t\r\n\t\r\n6\t\r\n\t\r\n\t\r\n\t\r\n\tj\r\n");
}

// Formula results in columns past Z keep their column, whatever their kind.
TEST(XlsRecords, FormulasInFarColumns) {
    auto formula = [](std::uint32_t col, std::string result) {
        // A FORMULA on row 0 at col, with an 8-byte cached result and six zero bytes after it.
        std::string f = w::cellHead(0, col, 15) + result;
        f += std::string(6, '\0');
        return w::record(0x0006, f);
    };
    std::string num;
    w::putF64(num, 7.5);
    // A number result in column 26 (AA), a string in 27 taken from the STRING record after it, and
    // in 255 a first byte of 1 marking a boolean whose third byte 1 is TRUE.
    const std::string r = w::label(0, 0, u"a") + formula(26, num) +
                          formula(27, std::string("\x00\x00\x00\x00\x00\x00\xff\xff", 8)) +
                          w::record(0x0207, w::unicodeString(u"ab")) +
                          formula(255, std::string("\x01\x00\x01\x00\x00\x00\xff\xff", 8));
    w::Book book;
    book.sheets.push_back(sheet(u"S", r));
    const auto range = copyBook(book);
    // 26 tabs put 7.5 in column 26; after "ab" in column 27, 228 more tabs reach column 255.
    EXPECT_EQ(range->plainText(),
              "a" + std::string(26, '\t') + "7.5\tab" + std::string(228, '\t') + "TRUE\r\n");
}

// Excel 2.0-4.0 worksheets: a plain record stream, one sheet named after the file.
std::string oldBof(std::uint16_t type) {
    // BOF body: version 0, type 0x0010 (a worksheet), and a zero.
    std::string b;
    w::put16(b, 0);
    w::put16(b, 0x0010);
    w::put16(b, 0);
    return w::record(type, b);
}
std::string cell2(std::uint16_t type, std::uint32_t row, std::uint32_t col, std::uint8_t look,
                  std::string_view value) {
    // BIFF2 cell: row and column, then three attribute bytes whose second holds the format and
    // font indices, then the value.
    std::string b;
    w::put16(b, row);
    w::put16(b, col);
    w::put8(b, 0);
    w::put8(b, look); // format in bits 0-5, font in bits 6-7
    w::put8(b, 0);
    return w::record(type, b + std::string(value));
}
std::string f64(double v) {
    std::string b;
    w::putF64(b, v);
    return b;
}

TEST(XlsOld, Biff2Worksheet) {
    std::string font;
    // BIFF2 FONT: height 200 (10 pt), attributes 1 for bold, then the name.
    w::put16(font, 200);
    w::put16(font, 0x0001); // bold
    font += w::byteString("Arial", true);
    // Two FORMAT records give format 0 "General" and format 1 "0.00".
    std::string r = oldBof(0x0009) + w::record(0x001E, w::byteString("General", true)) +
                    w::record(0x001E, w::byteString("0.00", true)) + w::record(0x0031, font);
    // INTEGER 42 in A1, and NUMBER 2.5 under format 1, shown as 2.50.
    r += cell2(0x0002, 0, 0, 0, std::string("\x2a\x00", 2)) + cell2(0x0003, 0, 1, 1, f64(2.5));
    // A byte-string LABEL in A2, and BOOLERR with value 1 and type 0, shown as TRUE.
    r += cell2(0x0004, 1, 0, 0, w::byteString("caf\xe9", true)) +
         cell2(0x0005, 1, 1, 0, std::string("\x01\x00", 2));
    // A formula in column AE (30) with a string result, then its STRING record, 0x0007.
    r += cell2(0x0006, 1, 30, 0, std::string("\x00\x00\x00\x00\x00\x00\xff\xff\x00", 9)) +
         w::record(0x0007, w::byteString("ab", true));
    r += w::record(0x000A, "");
    // A bare BIFF2 record stream with no container. The sheet takes its name from the path's file
    // stem, "Sales 1989".
    auto wb = xls::openFromMemory("/tmp/Sales 1989.xls", r);
    EXPECT_EQ(wb->activeSheetName(), "Sales 1989");
    const auto range = wb->copyActiveSheetUsedRange();
    EXPECT_EQ(range->plainText(),
              "42\t2.50" + std::string(29, '\t') + "\r\ncaf\u00e9\tTRUE" + std::string(29, '\t') + "ab\r\n");
    ASSERT_FALSE(range->cells.empty());
    EXPECT_TRUE(range->style(range->cells[0]).font.bold);
    // Found by its content, whatever the file is called.
    const std::string path = saved(r, "biff2");
    const std::string renamed = path.substr(0, path.size() - 4) + ".dat";
    // Renamed to .dat and opened through Workbook::open, which must recognise the format from the
    // bytes.
    std::filesystem::rename(path, renamed);
    EXPECT_EQ(Workbook::open(renamed)->copyActiveSheetUsedRange()->plainText(), range->plainText());
    std::filesystem::remove(renamed);
    // Every truncation is a clear error or the cells before the cut.
    for (std::size_t n = 0; n < r.size(); ++n) {
        try {
            xls::openFromMemory("cut.xls", r.substr(0, n))->copyActiveSheetUsedRange();
        } catch (const Error&) {}
    }
}

TEST(XlsOld, Biff3AndBiff4Worksheets) {
    // Run once as BIFF3 (BOF 0x0209) and once as BIFF4 (0x0409).
    for (const std::uint16_t bof : {0x0209, 0x0409}) {
        SCOPED_TRACE(bof);
        const bool four = bof == 0x0409;
        std::string font;
        // FONT: height 240 (12 pt), attributes 2 for italic, colour index 0x7FFF, then the name.
        w::put16(font, 240);
        w::put16(font, 0x0002); // italic
        w::put16(font, 0x7FFF);
        font += w::byteString("Times", true);
        auto format = [&](std::string_view code) {
            // The BIFF3 FORMAT body is the byte string alone; the BIFF4 one (0x041E) puts two
            // bytes before it.
            if (!four) return w::record(0x001E, w::byteString(code, true));
            std::string b;
            w::put16(b, 0);
            return w::record(0x041E, b + w::byteString(code, true));
        };
        auto xf = [&](std::uint8_t fmt) {
            // A 12-byte XF whose second byte is the format index: 0x0243 for BIFF3, 0x0443 for
            // BIFF4.
            std::string b;
            w::put8(b, 0);
            w::put8(b, fmt);
            b.append(10, '\0');
            return w::record(four ? 0x0443 : 0x0243, b);
        };
        std::string r = oldBof(bof) + w::codePage(1251) + format("General") + format("0.000") +
                        w::record(0x0231, font) + xf(0) + xf(1);
        // 2.5 with XF 1 (format "0.000") gives 2.500. The label's bytes are in code page 1251.
        r += w::number(0, 0, 2.5, 1) + w::label5(0, 1, "\xc4\xe0", 0);
        // A formula on row 2, column 26, with 7 as its result. Row 1 is empty yet still appears,
        // as 26 tabs.
        r += w::record(four ? 0x0406 : 0x0206, w::cellHead(2, 26, 0) + f64(7) + std::string(6, '\0'));
        r += w::record(0x000A, "");
        // The sheet is named "four", after "four.xlw".
        auto wb = xls::openFromMemory("four.xlw", r);
        EXPECT_EQ(wb->activeSheetName(), "four");
        const auto range = wb->copyActiveSheetUsedRange();
        EXPECT_EQ(range->plainText(), "2.500\t\u0414\u0430" + std::string(25, '\t') + "\r\n" +
                                          std::string(26, '\t') + "\r\n" + std::string(26, '\t') + "7\r\n");
        ASSERT_FALSE(range->cells.empty());
        EXPECT_TRUE(range->style(range->cells[0]).font.italic);
        for (std::size_t n = 0; n < r.size(); ++n) {
            try {
                xls::openFromMemory("cut.xls", r.substr(0, n))->copyActiveSheetUsedRange();
            } catch (const Error&) {}
        }
    }
}

// An Excel 4.0 workbook: each sheet a worksheet stream of its own behind a header naming it.
TEST(XlsOld, Biff4Workbook) {
    auto bundle = [](std::string_view name, std::string records) {
        // A BUNDLEHEADER (0x008F) with a 4-byte offset, here 0, and the sheet name, then the
        // sheet's own BOF through EOF.
        std::string h;
        w::put32(h, 0);
        return w::record(0x008F, h + w::byteString(name, true)) + oldBof(0x0409) + records +
               w::record(0x000A, "");
    };
    auto window2 = [](std::uint16_t flags) {
        // WINDOW2 with flags as its first field, followed by eight zero bytes.
        std::string b;
        w::put16(b, flags);
        b.append(8, '\0');
        return w::record(0x023E, b);
    };
    std::string xf(12, '\0');
    // XF 1 points at format 1, "0.0", so 3.14159 shows as 3.1.
    xf[1] = 1;
    std::string unused(2, '\0');
    const std::string second = w::record(0x041E, unused + w::byteString("General", true)) +
                               w::record(0x041E, unused + w::byteString("0.0", true)) +
                               w::record(0x0443, std::string(12, '\0')) + w::record(0x0443, xf) +
                               w::number(0, 0, 3.14159, 1) + w::label5(1, 0, "\xc4\xe0", 0);
    // Workbook globals: a BOF whose type field is 0x0100, CODEPAGE 1251, and EOF.
    std::string globals =
        w::record(0x0409, std::string("\0\0\0\x01\0\0", 6)) + w::codePage(1251) + w::record(0x000A, "");
    for (const bool secondActive : {true, false}) {
        SCOPED_TRACE(secondActive);
        // The first sheet's WINDOW2 flags are 0x0200. The second sheet's are 0x0600 or 0, which
        // decides which sheet is active.
        const std::string file = globals + bundle("First", window2(0x0200) + w::label5(0, 0, "one", 0)) +
                                 bundle("\xc4\xe0", second + window2(secondActive ? 0x0600 : 0));
        auto wb = xls::openFromMemory("book.xlw", file);
        EXPECT_EQ(wb->activeSheetName(), secondActive ? "\u0414\u0430" : "First");
        EXPECT_EQ(wb->copyActiveSheetUsedRange()->plainText(),
                  secondActive ? "3.1\r\n\u0414\u0430\r\n" : "one\r\n");
        // Every prefix again, checked only for not crashing.
        for (std::size_t n = 0; n < file.size(); ++n) {
            try {
                xls::openFromMemory("cut.xls", file.substr(0, n))->copyActiveSheetUsedRange();
            } catch (const Error&) {}
        }
    }
}

TEST(XlsRecords, EmptySheetIsOneEmptyCell) {
    w::Book book;
    book.sheets.push_back(sheet(u"Empty", ""));
    auto r = copyBook(book);
    // Even a sheet with no records gives a one-by-one range.
    EXPECT_EQ(r->rows, 1u);
    EXPECT_EQ(r->cols, 1u);
    EXPECT_EQ(r->sheetName, "Empty");
}

} // namespace
} // namespace tablora::sheet

namespace tablora::sheet {
namespace {

TEST(XlsRead, OpenedByContentLikeItsXlsxSource) {
    // LibreOffice saved types.xls from types.xlsx: both readers show the same cells.
    auto xls = Workbook::open(fixture("types.xls"));
    auto xlsx = Workbook::open(fixture("types.xlsx"));
    EXPECT_EQ(xls->activeSheetName(), xlsx->activeSheetName());
    auto a = xls->copyActiveSheetUsedRange();
    auto b = xlsx->copyActiveSheetUsedRange();
    EXPECT_EQ(a->plainText(), b->plainText());
    EXPECT_EQ(a->sheetRow, b->sheetRow);
    EXPECT_EQ(a->sheetCol, b->sheetCol);
    EXPECT_EQ(a->merges, b->merges);
    // EXPECT_EQ on doubles: both readers must compute the first column's width to the same bits.
    EXPECT_EQ(a->colWidthsPt[0], b->colWidthsPt[0]);
    EXPECT_EQ(a->rowHeightsPt, b->rowHeightsPt);
}

} // namespace
} // namespace tablora::sheet

namespace tablora::sheet {
namespace {

TEST(XlsDamaged, HugeSixtyFourBitStreamSizes) {
    // Version 4 files keep 64-bit stream sizes; a size near 2^64 must not wrap around.
    xlswriter::Book book;
    book.sheets.push_back(xlswriter::Sheet{u"S", xlswriter::label(0, 0, u"x")});
    // sectorShift 12 makes a version 4 file with 4096-byte sectors, whose directory entries keep
    // an 8-byte stream size at 0x78.
    const std::string good = xlswriter::compoundFile(xlswriter::workbookStream(book), 12);
    for (const std::string& name :
         {std::string("R\0o\0o\0t\0", 8), std::string("W\0o\0r\0k\0b\0o\0o\0k\0", 16)}) {
        std::string bad = good;
        const std::size_t entry = bad.find(name);
        ASSERT_NE(entry, std::string::npos);
        std::memset(&bad[entry + 0x78], 0xFF, 8);
        try {
            xls::openFromMemory("big.xls", bad)->copyActiveSheetUsedRange();
            // Reaching this line means no Error was thrown.
            ADD_FAILURE() << name;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("larger than"), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace tablora::sheet

namespace tablora::sheet {
namespace {

TEST(XlsRead, PrintTitlesAtTheTopOfTheUsedRangeAreItsHeaderRows) {
    // Report!B2:D6, rows 2 and 3 (and column B) printed on every page; the other sheet's titles
    // do not count.
    auto r = copyOf("titles.xls");
    EXPECT_EQ(r->sheetName, "Report");
    EXPECT_EQ(r->sheetRow, 1u);
    // headerRows counts the title rows at the top of the used range.
    EXPECT_EQ(r->headerRows, 2u);
}

// A NAME record of the built-in name Print_Titles for the `sheet`-th sheet (1-based).
std::string printTitlesName(std::uint16_t sheet, const std::string& formula, bool biff5 = false,
                            std::uint8_t builtIn = 0x07, std::uint16_t flags = 0x0020) {
    // NAME body: flags (0x0020 built in), shortcut key 0, name length 1, formula size, a reserved
    // field, the 1-based sheet index, four zero bytes, then in BIFF8 a string flag byte, and
    // finally the one-byte built-in name code, 0x07 by default.
    std::string b;
    w::put16(b, flags);
    w::put8(b, 0);
    w::put8(b, 1);
    w::put16(b, static_cast<std::uint32_t>(formula.size()));
    w::put16(b, 0);
    w::put16(b, sheet);
    w::put32(b, 0);
    if (!biff5) w::put8(b, 0);
    w::put8(b, builtIn);
    return w::record(0x0018, b + formula);
}

// Formula tokens: an area of a sheet, of this sheet, a cell, the union of what comes before.
std::string area3d(std::uint32_t r1, std::uint32_t r2, std::uint32_t c1, std::uint32_t c2,
                   bool biff5 = false) {
    // ptgArea3d (0x3B). BIFF8: a reference index of 0, then rows and columns as 16-bit pairs.
    // BIFF5: 0xFFFF, eight reserved bytes, two sheet indices, 16-bit rows and 8-bit columns.
    std::string t(1, '\x3B');
    if (biff5) {
        w::put16(t, 0xFFFF);
        t += std::string(8, '\0');
        w::put16(t, 0);
        w::put16(t, 0);
        w::put16(t, r1);
        w::put16(t, r2);
        w::put8(t, c1);
        w::put8(t, c2);
    } else {
        w::put16(t, 0);
        w::put16(t, r1);
        w::put16(t, r2);
        w::put16(t, c1);
        w::put16(t, c2);
    }
    return t;
}
std::string area(std::uint32_t r1, std::uint32_t r2, std::uint32_t c1, std::uint32_t c2, bool biff5 = false) {
    // ptgArea (0x25): the row pair, then the column pair, with columns 16-bit in BIFF8 and 8-bit
    // in BIFF5.
    std::string t(1, '\x25');
    w::put16(t, r1);
    w::put16(t, r2);
    if (biff5) {
        w::put8(t, c1);
        w::put8(t, c2);
    } else {
        w::put16(t, c1);
        w::put16(t, c2);
    }
    return t;
}
std::string memFunc(const std::string& inside) {
    // ptgMemFunc (0x29): the byte length of the tokens inside, then those tokens; the cases end
    // the pair with ptgUnion (0x10).
    std::string t(1, '\x29');
    w::put16(t, static_cast<std::uint32_t>(inside.size()));
    return t + inside;
}

TEST(XlsRecords, PrintTitlesComeFromTheSheetsBuiltInName) {
    struct Case {
        const char* scenario;
        std::string names;
        std::uint32_t headerRows;
        bool biff5 = false;
    };
    // Data in A2:B5 of the second sheet (the active one).
    const std::vector<Case> cases{
        {"none", "", 0},
        {"rows 2 to 3", printTitlesName(2, area3d(1, 2, 0, 255)), 2},
        {"as a value-class area", printTitlesName(2, "\x5B" + area3d(1, 2, 0, 255).substr(1)), 2},
        {"of this sheet", printTitlesName(2, area(1, 1, 0, 255)), 1},
        {"columns and rows",
         printTitlesName(2, memFunc(area3d(0, 65535, 0, 0) + area3d(1, 3, 0, 255) + "\x10")), 3},
        {"columns only", printTitlesName(2, area3d(0, 65535, 0, 1)), 0},
        {"a cell area", printTitlesName(2, area3d(1, 2, 0, 1)), 0},
        {"the other sheet's", printTitlesName(1, area3d(1, 2, 0, 255)), 0},
        {"a workbook-wide name", printTitlesName(0, area3d(1, 2, 0, 255)), 0},
        {"another built-in name", printTitlesName(2, area3d(1, 2, 0, 255), false, 0x06), 0},
        {"not built in", printTitlesName(2, area3d(1, 2, 0, 255), false, 0x07, 0), 0},
        {"a cut formula", printTitlesName(2, area3d(1, 2, 0, 255).substr(0, 6)), 0},
        {"an unknown token", printTitlesName(2, "\x17" + area3d(1, 2, 0, 255)), 0},
        {"a truncated record", w::record(0x0018, "\x20\x00\x00\x01"), 0},
        {"above the used range", printTitlesName(2, area3d(0, 2, 0, 255)), 0},
        {"past the used range", printTitlesName(2, area3d(1, 9, 0, 255)), 4},
        {"Excel 5.0", printTitlesName(2, area3d(1, 2, 0, 255, true), true), 2, true},
        {"Excel 5.0, this sheet", printTitlesName(2, area(1, 1, 0, 255, true), true), 1, true},
        {"Excel 5.0, columns only", printTitlesName(2, area3d(0, 16383, 0, 0, true), true), 0, true},
    };
    // Data fills A2:B5 of "Second", so the used range begins on row index 1. A title area counts
    // only if it starts on that row and spans whole rows. "past the used range" is cut to the
    // range's four rows.
    for (const auto& c : cases) {
        w::Book book;
        if (c.biff5) book.version = 0x0500;
        std::string records;
        for (std::uint32_t row = 1; row < 5; ++row)
            for (std::uint32_t col = 0; col < 2; ++col) records += w::number(row, col, row * 10 + col);
        book.sheets = {sheet(u"First", w::number(0, 0, 1)), sheet(u"Second", records)};
        // The second sheet is active, so names scoped to sheet 1, or to the workbook (0), must be
        // ignored.
        book.activeTab = 1;
        book.globals = c.names;
        auto r = copyBook(book);
        EXPECT_EQ(r->sheetRow, 1u) << c.scenario;
        EXPECT_EQ(r->headerRows, c.headerRows) << c.scenario;
    }
}

} // namespace
} // namespace tablora::sheet
