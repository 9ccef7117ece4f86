// Delimited text read as a spreadsheet application opens it.
#include "memory_cap.h"
#include "range_lookup.h"
#include "sheet/csv/delimited_parser.h"
#include "sheet/readers.h"
#include "sheet/sheet_builder.h"
#include "sheet/sheet_common.h"
#include "sheet/text_width.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace tablora::sheet;

using tablora::sheet::test::cellAt;
using tablora::sheet::test::textAt;
using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::HasSubstr;

namespace {

struct TempFile {
    std::filesystem::path path;
    TempFile(const std::string& name, const std::string& bytes) {
        auto dir = std::filesystem::temp_directory_path() /
                   ("tablora_csv_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(dir);
        path = dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
    }
    ~TempFile() { std::filesystem::remove_all(path.parent_path()); }
};

std::shared_ptr<const CopiedRange> readFile(const std::string& name, const std::string& bytes) {
    TempFile f(name, bytes);
    return openDelimitedText(f.path.string())->copyActiveSheetUsedRange();
}

std::shared_ptr<CopiedRange> parse(const std::string& bytes, char delimiter = ',', std::size_t chunk = 0) {
    DelimitedParser p("'x.csv'", "x", delimiter);
    if (chunk == 0) {
        p.feed(bytes);
    } else {
        for (std::size_t i = 0; i < bytes.size(); i += chunk)
            p.feed(std::string_view(bytes).substr(i, chunk));
    }
    return p.finish();
}

} // namespace

TEST(DelimitedText, FieldsQuotesAndLineEnds) {
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::vector<std::string>> table; // "" = no cell
    };
    const Case cases[] = {
        {"lf", "a,b,c\nd,e,f\n", {{"a", "b", "c"}, {"d", "e", "f"}}},
        {"crlf", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"cr", "a,b\rc,d", {{"a", "b"}, {"c", "d"}}},
        {"no final line end", "a\nb", {{"a"}, {"b"}}},
        {"empty fields", "a,,c\n,,\n,x", {{"a", "", "c"}, {"", "", ""}, {"", "x", ""}}},
        {"empty line", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
        {"quoted delimiter", "\"x,y\",z", {{"x,y", "z"}}},
        {"doubled quotes", "\"he said \"\"hi\"\"\"", {{"he said \"hi\""}}},
        {"line break in quotes", "\"one\r\ntwo\",b\nc", {{"one\r\ntwo", "b"}, {"c", ""}}},
        {"text after closing quote", "\"ab\"cd,e", {{"abcd", "e"}}},
        {"quote inside unquoted", "ab\"c\"d,e", {{"ab\"c\"d", "e"}}},
        {"empty quoted", "a\n\"\",b", {{"a", ""}, {"", "b"}}},
        {"spaces kept", "  a  , b", {{"  a  ", " b"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t chunk : {std::size_t(0), std::size_t(1), std::size_t(3)}) {
            auto r = parse(c.input, ',', chunk);
            ASSERT_EQ(r->rows, c.table.size());
            for (std::uint32_t row = 0; row < c.table.size(); ++row)
                for (std::uint32_t col = 0; col < c.table[row].size(); ++col) {
                    const std::string& want = c.table[row][col];
                    EXPECT_EQ(textAt(*r, row, col), want.empty() ? "<none>" : want) << row << "," << col;
                }
        }
    }
}

TEST(DelimitedText, ValuesAreRecognisedLikeASpreadsheet) {
    struct Case {
        const char* field;
        CellKind kind;
        const char* shown;
    };
    const Case cases[] = {
        {"42", CellKind::Number, "42"},
        {"-3.5", CellKind::Number, "-3.5"},
        {"+7", CellKind::Number, "7"},
        {".5", CellKind::Number, "0.5"},
        {"007", CellKind::Number, "7"},
        {" 12 ", CellKind::Number, "12"},
        {"1.5e3", CellKind::Number, "1.50E+03"},
        {"\"1,234\"", CellKind::Number, "1,234"},
        {"\"1,234,567.891\"", CellKind::Number, "1,234,567.89"},
        {"12%", CellKind::Number, "12%"},
        {"12.5%", CellKind::Number, "12.50%"},
        {"TRUE", CellKind::Boolean, "TRUE"},
        {"false", CellKind::Boolean, "FALSE"},
        {"#N/A", CellKind::Error, "#N/A"},
        {"#div/0!", CellKind::Error, "#DIV/0!"},
        {"\"1,23\"", CellKind::Text, "1,23"},
        {"\"12,3456\"", CellKind::Text, "12,3456"},
        {"1e", CellKind::Text, "1e"},
        {"1e400", CellKind::Text, "1e400"},
        {"2024-01-15", CellKind::Text, "2024-01-15"},
        {"$5", CellKind::Text, "$5"},
        {"abc", CellKind::Text, "abc"},
        {"-", CellKind::Text, "-"},
        {"=1+2", CellKind::Text, "=1+2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        auto r = parse(std::string(c.field) + "\n");
        const RangeCell* cell = cellAt(*r, 0, 0);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->kind, c.kind);
        EXPECT_EQ(r->text(*cell), c.shown);
    }
}

TEST(DelimitedText, Encodings) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* text;
    };
    const Case cases[] = {
        {"utf-8", "caf\xC3\xA9,x", "caf\xC3\xA9"},
        {"utf-8 with bom",
         "\xEF\xBB\xBF"
         "caf\xC3\xA9,x",
         "caf\xC3\xA9"},
        {"windows-1252 fallback", "caf\xE9 \x80,x", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"utf-16le",
         std::string("\xFF\xFE"
                     "c\0a\0f\0\xE9\0,\0x\0",
                     14),
         "caf\xC3\xA9"},
        {"utf-16be", std::string("\xFE\xFF\0c\0a\0f\0\xE9\0,\0x", 14), "caf\xC3\xA9"},
        {"utf-16le surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE,\0x\0", 10), "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t chunk : {std::size_t(0), std::size_t(1)}) {
            auto r = parse(c.bytes, ',', chunk);
            EXPECT_EQ(textAt(*r, 0, 0), c.text);
            EXPECT_EQ(textAt(*r, 0, 1), "x");
        }
    }
}

TEST(DelimitedText, DelimiterAndSheetNameFollowTheFileName) {
    auto csv = readFile("Sales 2024.csv", "a\tb,c\n");
    EXPECT_EQ(csv->sheetName, "Sales 2024");
    EXPECT_EQ(textAt(*csv, 0, 0), "a\tb");
    EXPECT_EQ(textAt(*csv, 0, 1), "c");
    for (const char* name : {"list.txt", "list.TSV"}) {
        auto r = readFile(name, "a\tb,c\n1\t2\n");
        EXPECT_EQ(r->sheetName, "list");
        EXPECT_EQ(textAt(*r, 0, 1), "b,c");
        EXPECT_EQ(textAt(*r, 1, 1), "2");
        EXPECT_EQ(r->cols, 2u);
    }
    TempFile f("a-very-long-file-name-that-goes-on-and-on.csv", "x");
    auto wb = openDelimitedText(f.path.string());
    EXPECT_EQ(wb->activeSheetName(), "a-very-long-file-name-that-goes");
}

TEST(DelimitedText, UsedRangeAndEmptyFile) {
    auto r = parse("\n\n,,x\n");
    EXPECT_EQ(r->sheetRow, 2u);
    EXPECT_EQ(r->sheetCol, 2u);
    EXPECT_EQ(r->rows, 1u);
    EXPECT_EQ(r->cols, 1u);
    auto empty = parse("");
    EXPECT_EQ(empty->rows, 1u);
    EXPECT_TRUE(empty->cells.empty());
}

TEST(DelimitedText, LimitsGiveClearErrors) {
    std::string wide(16384, ',');
    try {
        parse("a" + wide + "\n");
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("16,384"), std::string::npos) << e.what();
    }
    EXPECT_EQ(parse("a" + std::string(16383, ',') + "z\n")->cols, 16384u);

    std::string tall(1048575, '\n');
    EXPECT_EQ(parse(tall + "last")->rows, 1u); // row 1,048,576 is the last one
    // Line ends and empty lines after the last row make no row.
    for (const char* end : {"\n", "\n\n", "\r\n\r\n", "\n\n\n\n", "\n,,\n", "\n\"\"\n"}) {
        SCOPED_TRACE(::testing::PrintToString(end));
        auto r = parse(tall + "last" + end);
        EXPECT_EQ(r->rows, 1u);
        EXPECT_EQ(r->sheetRow, 1048575u);
    }
    for (const char* beyond : {"\nlast", "last\nmore", "last\n\n\nmore\n", "last\n,x"}) {
        SCOPED_TRACE(::testing::PrintToString(beyond));
        try {
            parse(tall + beyond);
            ADD_FAILURE();
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("1,048,576"), std::string::npos) << e.what();
        }
    }

    // An unterminated quote must not gather the whole file into one cell.
    DelimitedParser p("'big.csv'", "big", ',');
    p.feed("\"");
    std::string chunk(1 << 20, 'x');
    EXPECT_THROW(
        {
            for (int i = 0; i < 20; ++i) p.feed(chunk);
        },
        Error);
}

TEST(DelimitedText, LongFieldIsCutAtTheCellLimitAndSaidSoOnce) {
    std::vector<std::string> notices;
    const auto was = readingNotice();
    readingNotice() = [&](const std::string& text) { notices.push_back(text); };
    std::string longText(40000, 'y');
    auto r = parse("a,\"" + longText + "\"\n" + std::string(40000, '\xC3') + "\n");
    EXPECT_EQ(textAt(*r, 0, 1).size(), kMaxCellChars);
    EXPECT_EQ(notices,
              (std::vector<std::string>{"'x.csv': text longer than 32,767 characters, the most a cell "
                                        "holds, was cut to that length (the first such cell is B1)."}));
    notices.clear();
    parse(std::string(kMaxCellChars, 'z'));
    EXPECT_TRUE(notices.empty());
    readingNotice() = was;
}

// A NUL byte is dropped wherever it stands, as the spreadsheet drops it.
TEST(DelimitedText, NulBytesAreDroppedWherever) {
    const std::string before(5000, '\n');
    for (const std::string& lead : {std::string(), before}) {
        auto r = parse(lead + std::string("a\0b,\0\0c\0\n", 9));
        EXPECT_EQ(textAt(*r, r->rows - 1, 0), "ab");
        EXPECT_EQ(textAt(*r, r->rows - 1, 1), "c");
    }
    auto r = parse("\xFF\xFE" + std::string("x\0\0\0y\0,\0z\0", 10));
    EXPECT_EQ(textAt(*r, 0, 0), "xy");
}

TEST(DelimitedText, ColumnsAreAsWideAsTheirWidestText) {
    // AutoFit's width: the text's width in Calibri 11, in whole pixels at 96 dpi, plus 5 pixels.
    struct Case {
        const char* scenario;
        const char* field;
        double widthPt;
    };
    const Case cases[] = {
        {"a date", "2026-01-12", 55.5},                                           // 51.3 pt of text
        {"an amount", "\"1,234,567.89\"", 62.25},                                 // 58.4 pt
        {"a long word", "Internationalisation", 92.25},                           // 88.1 pt
        {"a short word keeps the default width", "Gasket", 48},                   // 30.7 pt
        {"an empty column keeps the default width", "", 48},                      //
        {"CJK ideographs are one em each", "東京都渋谷区", 69.75},                // 66 pt
        {"a multi-line cell: its widest line", "\"Total\nCarried forward\"", 75}, // 70.8 pt
        {"a sentence wraps in a column as wide as the page's text",               // 573 pt
         "The quick brown fox jumps over the lazy dog while the committee reviews every line of the "
         "inventory before the quarterly close.",
         kMaxFittedColumnWidthPt},
    };
    // Under a row of short headers, one column a case.
    std::string headers, fields;
    for (const Case& c : cases) {
        headers += *c.field ? "x," : ",";
        fields += std::string(c.field) + ",";
    }
    auto r = parse(headers + "\n" + fields + "\n");
    ASSERT_EQ(r->colWidthsPt.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_DOUBLE_EQ(r->colWidthsPt[i], cases[i].widthPt) << cases[i].scenario;
}

TEST(DelimitedText, TheBundledInventoryShowsEveryWordOnOneLine) {
    auto r = openDelimitedText(TABLORA_SOURCE_DIR "/resources/Samples/5 Inventory.csv")
                 ->copyActiveSheetUsedRange();
    // A one-word cell fits with AutoFit's 5 pixels to spare.
    for (const RangeCell& c : r->cells) {
        const std::string_view text = r->text(c);
        if (text.find(' ') != std::string_view::npos) continue;
        EXPECT_GE(r->colWidthsPt[c.col], defaultFontTextWidthPt(text) + 3.75) << text;
    }
    EXPECT_GT(r->colWidthsPt[1], defaultFontTextWidthPt("Gasket \"heavy duty\"")) << "the widest description";
}

std::string openError(const std::string& path) {
    try {
        openDelimitedText(path)->copyActiveSheetUsedRange();
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

TEST(DelimitedText, Utf32TextIsNamedForWhatItIs) {
    for (const std::string& bom : {std::string("\xFF\xFE\0\0", 4), std::string("\0\0\xFE\xFF", 4)}) {
        TempFile f("wide.csv", bom + std::string("a\0\0\0", 4));
        EXPECT_EQ(openError(f.path.string()),
                  "'" + f.path.string() +
                      "' cannot be opened: it is UTF-32 text, which cannot be read: save "
                      "it as UTF-8 or UTF-16.");
    }
}

TEST(DelimitedText, WhatIsNoRegularFileIsRefused) {
    EXPECT_NE(openError("/nonexistent/file.csv").find("the file does not exist"), std::string::npos);
    EXPECT_NE(openError(std::filesystem::temp_directory_path().string()).find("it is a folder"),
              std::string::npos);
    TempFile f("pipe.csv", "");
    std::filesystem::remove(f.path);
    ASSERT_EQ(mkfifo(f.path.c_str(), 0600), 0);
    EXPECT_NE(openError(f.path.string()).find("cannot be opened: it is a pipe (FIFO), not a regular file."),
              std::string::npos);
}

TEST(DelimitedText, ReadsTheFileItOpenedWhateverTakesItsPlace) {
    TempFile f("data.csv", "a,1\n");
    auto wb = openDelimitedText(f.path.string());
    // A pipe put in the file's place: opening it for reading would wait for a writer for ever.
    const std::filesystem::path fifo = f.path.parent_path() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::rename(fifo, f.path);
    // Should the reader open the path again, a writer comes and goes so the test ends anyway.
    std::atomic<bool> done{false};
    std::thread unblock([&] {
        while (!done) {
            const int fd = ::open(f.path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    std::shared_ptr<const CopiedRange> r;
    EXPECT_NO_THROW(r = wb->copyActiveSheetUsedRange());
    done = true;
    unblock.join();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->plainText(), "a\t1\r\n");
}

std::string utf16(std::u16string_view text, bool bigEndian) {
    std::string out;
    for (const char16_t c : text) {
        const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

TEST(DelimitedText, OpenedThroughWorkbookOpen) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* sheet;
        std::string text;
    };
    const Case cases[] = {
        {"data.csv", "a,1\nb,2\n", "data", "a\t1\r\nb\t2\r\n"},
        {"bom.csv",
         "\xEF\xBB\xBF"
         "caf\xC3\xA9,1\n",
         "bom", "caf\xC3\xA9\t1\r\n"},
        // The spreadsheet's "Unicode Text": UTF-16LE with its mark, tab-separated, CRLF.
        {"unicode.txt", "\xFF\xFE" + utf16(u"name\tvalue\r\nh\u00E9llo\t1\r\n\U0001F600\t2\r\n", false),
         "unicode", "name\tvalue\r\nh\xC3\xA9llo\t1\r\n\xF0\x9F\x98\x80\t2\r\n"},
        {"le.csv", "\xFF\xFE" + utf16(u"x,y\n", false), "le", "x\ty\r\n"},
        {"be.csv", "\xFE\xFF" + utf16(u"x,\u20AC\n", true), "be", "x\t\xE2\x82\xAC\r\n"},
        {"nul.csv", std::string("a\0b,1\n", 7), "nul", "ab\t1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile f(c.name, c.bytes);
        EXPECT_EQ(detectFormat(f.path.string()), Format::DelimitedText);
        auto r = Workbook::open(f.path.string())->copyActiveSheetUsedRange();
        EXPECT_EQ(r->sheetName, c.sheet);
        EXPECT_EQ(r->plainText(), c.text);
    }
}

TEST(DelimitedText, RunningOutOfMemoryIsASentence) {
    if (!test::kMemoryCapWorks) GTEST_SKIP() << "the sanitizers need the address space";
    // Two million cells from 4 MB of text, read with 4 MB to spare.
    std::string text;
    for (int row = 0; row < 200000; ++row) text += "1,2,3,4,5,6,7,8,9,0\n";
    TempFile f("many.csv", text);
    const std::string why = tablora::sheet::test::errorUnderMemoryCap(
        [&] { openDelimitedText(f.path.string())->copyActiveSheetUsedRange(); }, 4u << 20);
    // Whether the stream or the cells ran out, the user reads a sentence.
    EXPECT_THAT(why, AllOf(HasSubstr("many.csv\'"), HasSubstr(" there is not enough memory to read "),
                           EndsWith(".")));
}
