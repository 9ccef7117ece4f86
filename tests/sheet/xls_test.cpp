// The .xls reader on workbooks that LibreOffice Calc saved as Excel 97-2003 (see
// fixtures/xls/make_xls_fixtures.py for how each was made), and on damaged copies of them.
#include "sheet/readers.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>

namespace tablora::sheet {
namespace {

std::string fixture(const std::string& name) {
    return std::string(TABLORA_SOURCE_DIR) + "/tests/sheet/fixtures/xls/" + name;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::shared_ptr<const CopiedRange> copyOf(const std::string& name) {
    return openXls(fixture(name))->copyActiveSheetUsedRange();
}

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
    EXPECT_EQ(r->plainText(),
              "Text\tGr\xC3\xBC\xC3\x9F"
              "e \xE2\x80\x93 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\t42\t1234567.891\tTRUE\tFALSE\t\t\r\n"
              "1\t2\t-3\t1.25\t-4.5\t100000\t0.5\t123456789\r\n"
              "5\t84\tTRUE\t#DIV/0!\t#N/A\t\t\t\r\n"
              "3.14\t2024-02-29\t25.6%\t\"two\nlines\"\t\t\t\t\r\n"
              "merged\t\t\t\t\t\t\t\r\n"
              "\t\t\t\t\t\t\t\r\n");
    const struct {
        std::uint32_t row, col;
        CellKind kind;
    } kinds[] = {{0, 0, CellKind::Text},    {0, 2, CellKind::Number}, {0, 4, CellKind::Boolean},
                 {1, 3, CellKind::Number},  {1, 7, CellKind::Number}, {2, 0, CellKind::Number},
                 {2, 2, CellKind::Boolean}, {2, 3, CellKind::Error},  {2, 4, CellKind::Error}};
    for (const auto& k : kinds) {
        const RangeCell* c = cellAt(*r, k.row, k.col);
        ASSERT_NE(c, nullptr) << k.row << "," << k.col;
        EXPECT_EQ(c->kind, k.kind) << k.row << "," << k.col;
    }
}

TEST(XlsRead, FormattingSizesAndMerges) {
    auto r = copyOf("types.xls");
    const RangeCell* title = cellAt(*r, 0, 0);
    ASSERT_NE(title, nullptr);
    const Font& f = r->style(*title).font;
    EXPECT_TRUE(f.bold);
    EXPECT_TRUE(f.italic);
    EXPECT_DOUBLE_EQ(f.sizePt, 14.0);
    EXPECT_EQ(f.color, std::optional<Rgb>(0xFF0000));

    const RangeCell* boxed = cellAt(*r, 3, 3);
    ASSERT_NE(boxed, nullptr);
    const CellStyle& s = r->style(*boxed);
    EXPECT_EQ(s.left.style, BorderStyle::Thin);
    EXPECT_EQ(s.top.style, BorderStyle::Thin);
    EXPECT_EQ(s.bottom.style, BorderStyle::Medium);
    EXPECT_EQ(s.hAlign, HAlign::Center);
    EXPECT_TRUE(s.wrap);

    const RangeCell* blank = cellAt(*r, 5, 7);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->kind, CellKind::Empty);
    EXPECT_EQ(r->style(*blank).fill, std::optional<Rgb>(0xFFFF00));

    ASSERT_EQ(r->merges.size(), 1u);
    EXPECT_EQ(r->merges[0], (Merge{4, 0, 4, 1}));
    // Column C is 20 characters wide: 145 pixels.
    ASSERT_EQ(r->colWidthsPt.size(), 8u);
    EXPECT_DOUBLE_EQ(r->colWidthsPt[0], 108.75);
    ASSERT_EQ(r->rowHeightsPt.size(), 6u);
    EXPECT_DOUBLE_EQ(r->rowHeightsPt[4], 30.0);
}

TEST(XlsRead, FormulaResultsOfEveryKind) {
    auto r = copyOf("formulas.xls");
    EXPECT_EQ(r->plainText(), "1.5\t6\tabcd\t\xC3\xA9x\xC3\xA9x\xC3\xA9x\tTRUE\tFALSE\t#DIV/0!\t#N/A\t\r\n");
    const CellKind kinds[] = {CellKind::Number, CellKind::Number,  CellKind::Text,
                              CellKind::Text,   CellKind::Boolean, CellKind::Boolean,
                              CellKind::Error,  CellKind::Error,   CellKind::Text};
    for (std::uint32_t col = 0; col < std::size(kinds); ++col) {
        const RangeCell* c = cellAt(*r, 0, col);
        ASSERT_NE(c, nullptr) << col;
        EXPECT_EQ(c->kind, kinds[col]) << col;
    }
}

// The strings the fixture script writes (make_xls_fixtures.py, sst_strings).
std::string repeatCycle(const std::vector<std::string>& cycle, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += cycle[static_cast<std::size_t>(i) % cycle.size()];
    return s;
}

TEST(XlsRead, SharedStringsAcrossContinueRecords) {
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
    for (int i = 0; i < 400; ++i) {
        char item[64];
        std::snprintf(item, sizeof item, "Item %04d of the shared table", i);
        expected += item;
        expected += '\t';
        if (i < 4) expected += columnB[i];
        expected += "\r\n";
    }
    const std::string got = r->plainText();
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}

TEST(XlsRead, Date1904) {
    EXPECT_EQ(copyOf("date1904.xls")->plainText(), "2024-02-29\r\n1904-01-02\r\n");
}

TEST(XlsRead, ColoursFromTheCustomPalette) {
    auto r = copyOf("palette.xls");
    ASSERT_EQ(r->cells.size(), 3u);
    const CellStyle& green = r->style(r->cells[0]);
    EXPECT_EQ(green.fill, std::optional<Rgb>(0x1F7A4D));
    EXPECT_EQ(green.font.color, std::optional<Rgb>(0xFFFFFF));
    // PALETTE comes after the FONT records; the font's colour index 60 is the custom entry.
    EXPECT_EQ(r->style(r->cells[1]).font.color, std::optional<Rgb>(0xB7410E));
    const CellStyle& boxed = r->style(r->cells[2]);
    EXPECT_EQ(boxed.left.style, BorderStyle::Thick);
    EXPECT_EQ(boxed.bottom.color, std::optional<Rgb>(0x5B2C6F));
}

// A compound file opened for surgery: the allocation table, the directory and streams.
class Surgery {
public:
    explicit Surgery(const std::string& name)
        : b(slurp(fixture(name))) {
        ss = 1u << u16(0x1E);
        const std::uint32_t nfat = u32(0x2C);
        for (std::uint32_t i = 0; i < nfat && i < 109; ++i) fatSectors.push_back(u32(0x4C + 4 * i));
    }
    std::uint16_t u16(std::size_t at) const {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                          static_cast<unsigned char>(b[at + 1]) << 8);
    }
    std::uint32_t u32(std::size_t at) const {
        return u16(at) | static_cast<std::uint32_t>(u16(at + 2)) << 16;
    }
    void put16(std::size_t at, std::uint16_t v) {
        b[at] = static_cast<char>(v & 0xFF);
        b[at + 1] = static_cast<char>(v >> 8);
    }
    void put32(std::size_t at, std::uint32_t v) {
        put16(at, static_cast<std::uint16_t>(v));
        put16(at + 2, static_cast<std::uint16_t>(v >> 16));
    }
    std::size_t fatAt(std::uint32_t i) const {
        return (fatSectors[i / (ss / 4)] + 1) * ss + (i % (ss / 4)) * 4;
    }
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
        for (const std::uint32_t s : chain(u32(0x30))) {
            for (std::size_t off = (s + 1) * ss; off < (s + 2) * ss; off += 128) {
                std::string n;
                for (std::size_t i = 0; i + 2 < u16(off + 0x40) && i < 64; i += 2) n += b[off + i];
                if (n == name) return off;
            }
        }
        ADD_FAILURE() << "no entry " << name;
        return 0;
    }
    // The file offset of byte `pos` of a stream kept in regular sectors.
    std::size_t streamAt(const std::string& name, std::size_t pos) const {
        const auto c = chain(u32(entry(name) + 0x74));
        return (c.at(pos / ss) + 1) * ss + pos % ss;
    }
    // The stream position of the first record of `type` in the workbook stream.
    std::size_t record(std::uint16_t type) const {
        std::size_t pos = 0;
        while (u16(streamAt("Workbook", pos)) != type) pos += 4 + u16(streamAt("Workbook", pos + 2));
        return pos;
    }
    std::string b;
    std::uint32_t ss = 512;
    std::vector<std::uint32_t> fatSectors;
};

std::string saved(const std::string& bytes, const std::string& name) {
    const auto path = std::filesystem::temp_directory_path() / ("tablora_xls_" + name + ".xls");
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

// Opens and copies; returns the error's text, or "" when the file read.
std::string failure(const std::string& bytes, const std::string& name) {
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
             const auto c = s.chain(s.u32(s.entry("Workbook") + 0x74));
             s.put32(s.fatAt(c[5]), c[1]);
         },
         "loops"},
        {"directory chain loops",
         [](Surgery& s) {
             const std::uint32_t d = s.u32(0x30);
             s.put32(s.fatAt(d), d);
         },
         "loops"},
        {"sector index out of range",
         [](Surgery& s) {
             const auto c = s.chain(s.u32(s.entry("Workbook") + 0x74));
             s.put32(s.fatAt(c[2]), 0x00FFFFFF);
         },
         "out of range"},
        {"stream larger than its chain",
         [](Surgery& s) {
             const auto c = s.chain(s.u32(s.entry("Workbook") + 0x74));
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
        {"BIFF5 version", [](Surgery& s) { s.put16(s.streamAt("Workbook", 4), 0x0500); },
         "older Excel format (BIFF5/Excel 5.0-95)"},
        {"BIFF5 stream name",
         [](Surgery& s) {
             const std::size_t e = s.entry("Workbook");
             std::memcpy(&s.b[e], "B\0o\0o\0k\0\0\0", 10);
             s.put16(e + 0x40, 10);
         },
         "older Excel format (BIFF5/Excel 5.0-95)"},
        {"encrypted", [](Surgery& s) { s.put16(s.streamAt("Workbook", s.record(0x0042)), 0x002F); },
         "encrypted or password-protected workbooks are not supported"},
        {"not a compound file", [](Surgery& s) { s.b[0] = 'X'; }, "not an Excel workbook"},
    };
    for (const auto& c : cases) {
        Surgery s("sst_continue.xls");
        c.harm(s);
        const std::string why = failure(s.b, "damaged");
        EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
        EXPECT_NE(why.find("tablora_xls_damaged.xls"), std::string::npos) << c.name << ": " << why;
    }
}

TEST(XlsDamaged, EveryTruncationFailsCleanly) {
    const std::string whole = slurp(fixture("types.xls"));
    for (std::size_t n = 0; n < whole.size(); n += 97) {
        const std::string why = failure(whole.substr(0, n), "cut");
        EXPECT_FALSE(why.empty()) << n;
    }
}

TEST(XlsDamaged, MissingFileAndOtherContainers) {
    EXPECT_THROW(openXls(fixture("no such file.xls")), Error);
    // A compound file without a workbook stream (as a word-processor file would be).
    Surgery s("types.xls");
    std::memcpy(&s.b[s.entry("Workbook")], "W\0o\0r\0d\0", 8);
    EXPECT_NE(failure(s.b, "other").find("not an Excel workbook"), std::string::npos);
}

} // namespace
} // namespace tablora::sheet
