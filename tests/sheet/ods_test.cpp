// The OpenDocument spreadsheet reader: files LibreOffice saved (tests/sheet/fixtures/ods, made by
// make_ods_fixtures.sh) and hand-made archives for what LibreOffice never writes or for hostile input.
#include "memory_cap.h"
#include "range_lookup.h"
#include "sheet/ods/ods_reader.h"
#include "sheet/readers.h"
#include "sheet/sheet_builder.h"
#include "sheet/xml_feed.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <vector>
#include <zip.h>

using namespace tablora::sheet;

using tablora::sheet::test::cellAt;
using tablora::sheet::test::textAt;

namespace {

const std::string kFixtures = std::string(TABLORA_SOURCE_DIR) + "/tests/sheet/fixtures/ods/";

struct Parts {
    explicit Parts(std::string c, std::string s = {})
        : content(std::move(c))
        , styles(std::move(s)) {}
    std::string content;
    std::string styles;
    std::string settings;
    std::string mimetype = "application/vnd.oasis.opendocument.spreadsheet";
    bool store = false; // content.xml uncompressed (to damage it on purpose)
    std::vector<std::pair<std::string, std::string>> more; // further parts: name, bytes
};

// Writes an .ods archive with the given parts and returns its bytes.
std::string makeOds(const Parts& p) {
    auto path = std::filesystem::temp_directory_path() /
                ("tablora_ods_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 std::to_string(reinterpret_cast<std::uintptr_t>(&p)) + ".ods");
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(z, nullptr);
    auto add = [&](const char* name, const std::string& data, bool store) {
        if (data.empty()) return;
        zip_source_t* s = zip_source_buffer(z, data.data(), data.size(), 0);
        zip_int64_t i = zip_file_add(z, name, s, ZIP_FL_OVERWRITE);
        EXPECT_GE(i, 0);
        if (store) zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
    };
    add("mimetype", p.mimetype, true);
    add("content.xml", p.content, p.store);
    add("styles.xml", p.styles, false);
    add("settings.xml", p.settings, false);
    for (const auto& [name, data] : p.more) add(name.c_str(), data, false);
    EXPECT_EQ(zip_close(z), 0);
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::filesystem::remove(path);
    return ss.str();
}

const char* kNs = R"( xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
                  R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
                  R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
                  R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
                  R"( xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0")"
                  R"( xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0")"
                  R"( xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0")"
                  R"( xmlns:config="urn:oasis:names:tc:opendocument:xmlns:config:1.0")"
                  R"( xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0")";

std::string content(const std::string& autoStyles, const std::string& tables) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content") + kNs +
           "><office:automatic-styles>" + autoStyles +
           "</office:automatic-styles><office:body><office:spreadsheet>" + tables +
           "</office:spreadsheet></office:body></office:document-content>";
}

std::string settingsActive(const std::string& table) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-settings") + kNs +
           "><office:settings><config:config-item-set config:name=\"ooo:view-settings\">"
           "<config:config-item-map-indexed config:name=\"Views\"><config:config-item-map-entry>"
           "<config:config-item config:name=\"ActiveTable\" config:type=\"string\">" +
           table +
           "</config:config-item></config:config-item-map-entry></config:config-item-map-indexed>"
           "</config:config-item-set></office:settings></office:document-settings>";
}

std::shared_ptr<const CopiedRange> read(const Parts& p, const OdsLimits& limits = {}) {
    return openOdsMemory(makeOds(p), "'test.ods'", limits)->copyActiveSheetUsedRange();
}

} // namespace

// --- files saved by LibreOffice ---------------------------------------------------------------

TEST(OdsLibreOffice, SecondOfThreeSheetsActiveWithDataFromB3) {
    auto wb = openOds(kFixtures + "three_sheets.ods");
    EXPECT_EQ(wb->activeSheetName(), "Beta");
    auto r = wb->copyActiveSheetUsedRange();
    EXPECT_EQ(r->sheetName, "Beta");
    EXPECT_EQ(r->sheetRow, 2u); // row 3
    EXPECT_EQ(r->sheetCol, 1u); // column B
    EXPECT_EQ(r->rows, 8u);     // B3:F10, F10 being an empty cell with a fill
    EXPECT_EQ(r->cols, 5u);
}

TEST(OdsLibreOffice, DisplayedTextAndKinds) {
    auto r = openOds(kFixtures + "three_sheets.ods")->copyActiveSheetUsedRange();
    struct Case {
        std::uint32_t row, col;
        const char* text;
        CellKind kind;
    };
    const Case cases[] = {
        {0, 0, "Name", CellKind::Text},
        {0, 1, "Amount", CellKind::Text},
        {1, 1, "1,234.50", CellKind::Number},
        {1, 2, "2024-01-15", CellKind::Number},
        {2, 1, "-$42.00", CellKind::Number},
        {2, 2, "1:45 PM", CellKind::Number},
        {3, 0, "12.5%", CellKind::Number},
        {3, 1, "TRUE", CellKind::Boolean},
        {3, 2, "two\nlines", CellKind::Text},
        {4, 0, "Merged", CellKind::Text},
        {4, 2, "3/1/2024 6:30", CellKind::Number},
        {6, 0, "hidden row", CellKind::Text},
        {1, 3, "hidden col", CellKind::Text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const RangeCell* cell = cellAt(*r, c.row, c.col);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(r->text(*cell), c.text);
        EXPECT_EQ(cell->kind, c.kind);
    }
}

TEST(OdsLibreOffice, FormattingSizesMergesAndHiddenParts) {
    auto r = openOds(kFixtures + "three_sheets.ods")->copyActiveSheetUsedRange();
    EXPECT_TRUE(r->style(*cellAt(*r, 0, 0)).font.bold);
    EXPECT_TRUE(r->style(*cellAt(*r, 0, 1)).font.italic);
    EXPECT_EQ(r->style(*cellAt(*r, 0, 1)).font.underline, Underline::Single);
    const CellStyle& header = r->style(*cellAt(*r, 0, 2));
    EXPECT_EQ(header.fill, Rgb(0xFFFF00));
    EXPECT_EQ(header.left.style, BorderStyle::Thin);
    EXPECT_EQ(header.bottom.style, BorderStyle::Thin);
    EXPECT_EQ(header.font.name, "Calibri");
    EXPECT_DOUBLE_EQ(header.font.sizePt, 11.0);
    EXPECT_TRUE(r->style(*cellAt(*r, 3, 2)).wrap);
    EXPECT_EQ(r->style(*cellAt(*r, 4, 0)).hAlign, HAlign::Center);
    const RangeCell* green = cellAt(*r, 7, 4);
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(green->kind, CellKind::Empty);
    EXPECT_EQ(r->style(*green).fill, Rgb(0x00FF00));

    ASSERT_EQ(r->merges.size(), 1u);
    EXPECT_EQ(r->merges[0], (Merge{4, 0, 4, 1}));
    ASSERT_EQ(r->hiddenRows.size(), 8u);
    EXPECT_TRUE(r->hiddenRows[6]); // sheet row 9
    EXPECT_FALSE(r->hiddenRows[5]);
    ASSERT_EQ(r->hiddenCols.size(), 5u);
    EXPECT_TRUE(r->hiddenCols[3]);              // column E
    EXPECT_NEAR(r->colWidthsPt[1], 145.0, 0.5); // column C, 20 characters wide
    EXPECT_NEAR(r->rowHeightsPt[1], 30.0, 0.1); // row 4
    EXPECT_NEAR(r->rowHeightsPt[0], 15.0, 0.1);
}

TEST(OdsLibreOffice, WithoutViewSettingsTheFirstSheetIsActive) {
    auto wb = openOds(kFixtures + "formats.ods");
    EXPECT_EQ(wb->activeSheetName(), "Formats");
    auto r = wb->copyActiveSheetUsedRange();
    const std::pair<const char*, const char*> expected[] = {
        {"0.00", "1234.57"},
        {"#,##0", "1,234,568"},
        {"0.00;(0.00)", "(3.50)"},
        {"0%", "25%"},
        {"0.00E+00", "1.23E+04"},
        {"d mmm yyyy", "15 Jan 2024"},
        {"dddd, mmmm d, yyyy", "Monday, January 15, 2024"},
        {"hh:mm:ss", "18:00:00"},
        {"[h]:mm", "36:00"},
        {"# ?/?", "3 1/4"},
        {"General", "42"},
    };
    for (std::uint32_t row = 0; row < std::size(expected); ++row) {
        EXPECT_EQ(textAt(*r, row, 1), expected[row].first);
        EXPECT_EQ(textAt(*r, row, 0), expected[row].second) << expected[row].first;
    }
}

TEST(OdsLibreOffice, GermanFileShowsItsValuesInUnitedStatesEnglish) {
    auto r = openOds(kFixtures + "german.ods")->copyActiveSheetUsedRange();
    const std::pair<const char*, const char*> expected[] = {
        {"0.00", "11.11"},        {"000", "005"},     {"#,##0.00", "1,234,567.50"}, {"0.0%", "12.5%"},
        {"0.00E+00", "1.23E+04"}, {"# ?/?", "3 1/4"}, {"dd/mm/yyyy", "01/15/2024"}, {"hh:mm", "12:30"},
        {"TRUE", "TRUE"},
    };
    for (std::uint32_t row = 0; row < std::size(expected); ++row) {
        EXPECT_EQ(textAt(*r, row, 1), expected[row].first);
        EXPECT_EQ(textAt(*r, row, 0), expected[row].second) << expected[row].first;
    }
    EXPECT_EQ(cellAt(*r, 8, 0)->kind, CellKind::Boolean);
}

// --- repeated rows and columns ------------------------------------------------------------------

TEST(OdsRepeats, MillionRepeatedDefaultRowsAndColumnsCostNothing) {
    std::string rows =
        R"(<table:table table:name="S">)"
        R"(<table:table-column table:number-columns-repeated="16384" table:default-cell-style-name="Default"/>)"
        R"(<table:table-row table:number-rows-repeated="2"><table:table-cell table:number-columns-repeated="16384"/></table:table-row>)"
        R"(<table:table-row><table:table-cell/><table:table-cell office:value-type="float" office:value="5"><text:p>5</text:p></table:table-cell>)"
        R"(<table:table-cell table:number-columns-repeated="16382"/></table:table-row>)"
        R"(<table:table-row table:number-rows-repeated="1048000"><table:table-cell table:style-name="Default" table:number-columns-repeated="16384"/></table:table-row>)"
        R"(<table:table-row table:number-rows-repeated="573"><table:table-cell table:number-columns-repeated="16384"/></table:table-row>)"
        R"(</table:table>)";
    auto r = read(Parts{content("", rows)});
    EXPECT_EQ(r->sheetRow, 2u);
    EXPECT_EQ(r->sheetCol, 1u);
    EXPECT_EQ(r->rows, 1u);
    EXPECT_EQ(r->cols, 1u);
    EXPECT_EQ(textAt(*r, 0, 0), "5");
}

TEST(OdsRepeats, RepeatedValuesAreExpanded) {
    std::string rows =
        R"(<table:table table:name="S"><table:table-row table:number-rows-repeated="3">)"
        R"(<table:table-cell office:value-type="string" table:number-columns-repeated="2"><text:p>x</text:p></table:table-cell>)"
        R"(<table:table-cell table:number-columns-repeated="16000"/></table:table-row></table:table>)";
    auto r = read(Parts{content("", rows)});
    EXPECT_EQ(r->rows, 3u);
    EXPECT_EQ(r->cols, 2u);
    EXPECT_EQ(r->cells.size(), 6u);
}

TEST(OdsRepeats, HugeRepeatedValueBlockIsRefused) {
    std::string rows =
        R"(<table:table table:name="S"><table:table-row table:number-rows-repeated="1048576">)"
        R"(<table:table-cell office:value-type="float" office:value="1" table:number-columns-repeated="16384"/>)"
        R"(</table:table-row></table:table>)";
    EXPECT_THROW(read(Parts{content("", rows)}), Error);
}

TEST(OdsRepeats, HugeFormattedBlankBlockKeepsItsExtentNotItsCells) {
    std::string styles =
        R"(<style:style style:name="ce1" style:family="table-cell" style:parent-style-name="Default">)"
        R"(<style:table-cell-properties fo:background-color="#ff0000"/></style:style>)";
    std::string rows =
        R"(<table:table table:name="S"><table:table-row><table:table-cell office:value-type="float" office:value="1"><text:p>1</text:p></table:table-cell></table:table-row>)"
        R"(<table:table-row table:number-rows-repeated="1000000"><table:table-cell table:style-name="ce1" table:number-columns-repeated="100"/></table:table-row>)"
        R"(</table:table>)";
    auto r = read(Parts{content(styles, rows)});
    EXPECT_EQ(r->rows, 1000001u);
    EXPECT_EQ(r->cols, 100u);
    EXPECT_LE(r->cells.size(), 8u);
}

TEST(OdsRepeats, SmallFormattedBlankBlockIsKept) {
    std::string styles =
        R"(<style:style style:name="ce1" style:family="table-cell" style:parent-style-name="Default">)"
        R"(<style:table-cell-properties fo:background-color="#ff0000"/></style:style>)"
        R"(<style:style style:name="ce2" style:family="table-cell" style:parent-style-name="Default"/>)";
    std::string rows =
        R"(<table:table table:name="S">)"
        R"(<table:table-column table:default-cell-style-name="ce1" table:number-columns-repeated="5"/>)"
        R"(<table:table-row><table:table-cell/><table:table-cell office:value-type="float" office:value="1"><text:p>1</text:p></table:table-cell></table:table-row>)"
        R"(<table:table-row table:number-rows-repeated="2"><table:table-cell table:style-name="ce2"/><table:table-cell table:style-name="ce1" table:number-columns-repeated="3"/></table:table-row>)"
        R"(<table:table-row table:number-rows-repeated="1048000"><table:table-cell table:number-columns-repeated="5"/></table:table-row>)"
        R"(</table:table>)";
    auto r = read(Parts{content(styles, rows)});
    // ce2 looks like the default and column formats do not count: B1:D3.
    EXPECT_EQ(r->sheetRow, 0u);
    EXPECT_EQ(r->sheetCol, 1u);
    EXPECT_EQ(r->rows, 3u);
    EXPECT_EQ(r->cols, 3u);
    EXPECT_EQ(r->cells.size(), 7u);
    // A value in a column whose cells default to ce1 shows ce1.
    EXPECT_EQ(r->style(*cellAt(*r, 0, 0)).fill, Rgb(0xFF0000));
}

// --- the limits of a sheet ------------------------------------------------------------------------

TEST(OdsSheetLimits, AnythingUsedBeyondTheLastRowOrColumnIsRefused) {
    const std::string red =
        R"(<style:style style:name="ce1" style:family="table-cell" style:parent-style-name="Default">)"
        R"(<style:table-cell-properties fo:background-color="#ff0000"/></style:style>)";
    const std::string value = R"(<table:table-cell office:value-type="float" office:value="8"/>)";
    const std::string empty = "<table:table-cell/>";
    auto row = [](const std::string& cells, const char* repeat = nullptr) {
        return std::string("<table:table-row") +
               (repeat ? std::string(" table:number-rows-repeated=\"") + repeat + "\"" : "") + ">" + cells +
               "</table:table-row>";
    };
    auto emptyCells = [](const char* repeat) {
        return std::string(R"(<table:table-cell table:number-columns-repeated=")") + repeat + "\"/>";
    };
    struct Case {
        const char* name;
        std::string rows;
        const char* message; // empty: read without error
    };
    const char* kColumn = "its sheet 'S' holds a value beyond the last column of a sheet (XFD, 16,384).";
    const char* kRow = "its sheet 'S' holds a value beyond the last row of a sheet (1,048,576).";
    const Case cases[] = {
        {"value after 16,384 empty cells", row(emptyCells("16384") + value), kColumn},
        {"value repeated past the last column",
         row(R"(<table:table-cell office:value-type="float" office:value="7" table:number-columns-repeated="1073741824"/>)" +
             value),
         kColumn},
        {"text past the last column",
         row(emptyCells("16384") + "<table:table-cell><text:p>x</text:p></table:table-cell>"), kColumn},
        {"value after 1,048,576 empty rows", row(empty, "1048576") + row(value), kRow},
        {"value repeated past the last row", row(value, "1048577"), kRow},
        {"formatted cell past the last column",
         row(emptyCells("16384") + R"(<table:table-cell table:style-name="ce1"/>)"),
         "its sheet 'S' holds a formatted cell beyond the last column of a sheet (XFD, 16,384)."},
        {"formatted row past the last row",
         row(value) + row(empty, "1048575") + row(R"(<table:table-cell table:style-name="ce1"/>)"),
         "its sheet 'S' holds a formatted cell beyond the last row of a sheet (1,048,576)."},
        {"value in the last cell",
         row(emptyCells("16383") + value, "1048575") + row(emptyCells("16383") + value), ""},
        {"empty rows and cells far past the limits",
         row(value) + row(emptyCells("4000000"), "3000000") + row(empty + emptyCells("70000")), ""},
        {"formatted empty cells to past the last column are a row format",
         row(value + R"(<table:table-cell table:style-name="ce1" table:number-columns-repeated="20000"/>)"),
         ""},
        {"formatted empty rows to past the last row are a column format",
         row(value) + row(R"(<table:table-cell table:style-name="ce1"/>)", "2000000"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes =
            makeOds(Parts{content(red, "<table:table table:name=\"S\">" + c.rows + "</table:table>")});
        try {
            auto r = openOdsMemory(bytes, "'big.ods'")->copyActiveSheetUsedRange();
            EXPECT_EQ(*c.message, '\0') << "no error";
            EXPECT_EQ(textAt(*r, r->rows - 1, r->cols - 1), "8");
        } catch (const Error& e) {
            EXPECT_EQ(e.what(), std::string("'big.ods' cannot be opened: ") + c.message);
        }
    }
}

TEST(OdsSheetLimits, AnErrorQuotesAtMostAHundredCharactersOfASheetName) {
    const std::string name = std::string(150, 'n') + "END";
    const std::string table =
        "<table:table table:name=\"" + name +
        R"("><table:table-row table:number-rows-repeated="1048577"><table:table-cell office:value-type="float" office:value="1"/></table:table-row></table:table>)";
    try {
        openOdsMemory(makeOds(Parts{content("", table)}), "'big.ods'");
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.what(), "'big.ods' cannot be opened: its sheet '" + std::string(100, 'n') +
                                "...' holds a value beyond the last row of a sheet (1,048,576).");
    }
}

// --- values without displayed text ---------------------------------------------------------------

TEST(OdsValues, RenderedFromDataStylesWhenNoTextIsGiven) {
    std::string styles =
        R"(<number:number-style style:name="N1"><number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1" number:grouping="true"/></number:number-style>)"
        R"(<number:percentage-style style:name="N2"><number:number number:decimal-places="1" number:min-decimal-places="1" number:min-integer-digits="1"/><number:text>%</number:text></number:percentage-style>)"
        R"(<number:date-style style:name="N3"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style>)"
        R"(<number:time-style style:name="N4"><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/></number:time-style>)"
        R"(<number:currency-style style:name="N5P0"><number:currency-symbol>$</number:currency-symbol><number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1" number:grouping="true"/></number:currency-style>)"
        R"(<number:currency-style style:name="N5"><style:text-properties fo:color="#ff0000"/><number:text>-</number:text><number:currency-symbol>$</number:currency-symbol><number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1" number:grouping="true"/><style:map style:condition="value()&gt;=0" style:apply-style-name="N5P0"/></number:currency-style>)"
        R"(<number:date-style style:name="N6"><number:month number:textual="true"/><number:text> </number:text><number:day/><number:text>, </number:text><number:year number:style="long"/></number:date-style>)"
        R"(<style:style style:name="c1" style:family="table-cell" style:data-style-name="N1"/>)"
        R"(<style:style style:name="c2" style:family="table-cell" style:data-style-name="N2"/>)"
        R"(<style:style style:name="c3" style:family="table-cell" style:data-style-name="N3"/>)"
        R"(<style:style style:name="c4" style:family="table-cell" style:data-style-name="N4"/>)"
        R"(<style:style style:name="c5" style:family="table-cell" style:data-style-name="N5"/>)"
        R"(<style:style style:name="c6" style:family="table-cell" style:data-style-name="N6"/>)";
    auto cell = [](const char* style, const char* attrs) {
        return std::string("<table:table-row><table:table-cell") +
               (*style ? std::string(" table:style-name=\"") + style + "\"" : "") + " " + attrs +
               "/></table:table-row>";
    };
    std::string rows = std::string(R"(<table:table table:name="S">)") +
                       cell("c1", R"(office:value-type="float" office:value="1234.5")") +
                       cell("c2", R"(office:value-type="percentage" office:value="0.125")") +
                       cell("c3", R"(office:value-type="date" office:date-value="2024-01-15")") +
                       cell("c4", R"(office:value-type="time" office:time-value="PT13H45M00S")") +
                       cell("c5", R"(office:value-type="currency" office:value="-42")") +
                       cell("c5", R"(office:value-type="currency" office:value="42")") +
                       cell("c6", R"(office:value-type="date" office:date-value="2024-03-01T06:30:00")") +
                       cell("", R"(office:value-type="float" office:value="0.1")") +
                       cell("", R"(office:value-type="date" office:date-value="2024-01-15")") +
                       cell("", R"(office:value-type="boolean" office:boolean-value="false")") +
                       cell("", R"(office:value-type="string" office:string-value="plain")") +
                       cell("", R"(office:value-type="float" office:value="not a number")") +
                       "</table:table>";
    auto r = read(Parts{content(styles, rows)});
    const char* expected[] = {"1,234.50",    "12.5%", "2024-01-15", "13:45", "-$42.00", "$42.00",
                              "Mar 1, 2024", "0.1",   "1/15/2024",  "FALSE", "plain"};
    for (std::uint32_t row = 0; row < std::size(expected); ++row)
        EXPECT_EQ(textAt(*r, row, 0), expected[row]);
    EXPECT_EQ(r->rows, 11u); // a float without a usable value is no value
    const RangeCell* negative = cellAt(*r, 4, 0);
    ASSERT_NE(negative, nullptr);
    EXPECT_EQ(r->style(*negative).font.color, Rgb(0xFF0000));
    EXPECT_EQ(cellAt(*r, 9, 0)->kind, CellKind::Boolean);
}

TEST(OdsValues, AStyleNamingALanguageShowsInItWhateverTheReadersLocale) {
    const std::string styles =
        R"(<number:number-style style:name="De" number:language="de" number:country="DE"><number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1" number:grouping="true"/></number:number-style>)"
        R"(<number:number-style style:name="Fr" number:language="fr" number:country="FR"><number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1" number:grouping="true"/></number:number-style>)"
        R"(<number:date-style style:name="DeDate" number:language="de" number:country="DE"><number:day-of-week number:style="long"/><number:text>, </number:text><number:day/><number:text>. </number:text><number:month number:textual="true" number:style="long"/></number:date-style>)"
        R"(<number:time-style style:name="JaTime" number:language="ja" number:country="JP"><number:hours/><number:text>:</number:text><number:minutes number:style="long"/><number:text> </number:text><number:am-pm/></number:time-style>)"
        R"(<number:boolean-style style:name="DeBool" number:language="de" number:country="DE"><number:boolean/></number:boolean-style>)"
        R"(<style:style style:name="de" style:family="table-cell" style:data-style-name="De"/>)"
        R"(<style:style style:name="fr" style:family="table-cell" style:data-style-name="Fr"/>)"
        R"(<style:style style:name="deDate" style:family="table-cell" style:data-style-name="DeDate"/>)"
        R"(<style:style style:name="jaTime" style:family="table-cell" style:data-style-name="JaTime"/>)"
        R"(<style:style style:name="deBool" style:family="table-cell" style:data-style-name="DeBool"/>)";
    auto cell = [](const char* style, const char* attrs) {
        return std::string("<table:table-row><table:table-cell") +
               (*style ? std::string(" table:style-name=\"") + style + "\"" : "") + " " + attrs +
               "/></table:table-row>";
    };
    const std::string rows = std::string(R"(<table:table table:name="S">)") +
                             cell("de", R"(office:value-type="float" office:value="1234.5")") +
                             cell("fr", R"(office:value-type="float" office:value="1234.5")") +
                             cell("deDate", R"(office:value-type="date" office:date-value="2026-12-31")") +
                             cell("jaTime", R"(office:value-type="time" office:time-value="PT18H05M00S")") +
                             cell("deBool", R"(office:value-type="boolean" office:boolean-value="true")") +
                             cell("", R"(office:value-type="float" office:value="1234.5")") +
                             cell("", R"(office:value-type="boolean" office:boolean-value="true")") +
                             "</table:table>";
    const std::string bytes = makeOds(Parts{content(styles, rows)});
    struct Reader {
        const char* locale;
        const char* plainNumber; // the untagged cells follow the reader's locale
        const char* plainBoolean;
    };
    for (const Reader& reader : {Reader{"en-US", "1234.5", "TRUE"}, Reader{"es-ES", "1234,5", "VERDADERO"}}) {
        auto r =
            openOdsMemory(bytes, "'test.ods'", {}, Locale::named(reader.locale))->copyActiveSheetUsedRange();
        const std::string expected[] = {"1.234,50",         "1\u202F234,50", "Donnerstag, 31. Dezember",
                                        "6:05 午後",        "WAHR",          reader.plainNumber,
                                        reader.plainBoolean};
        for (std::uint32_t row = 0; row < std::size(expected); ++row)
            EXPECT_EQ(textAt(*r, row, 0), expected[row]) << reader.locale << " row " << row;
    }
}

namespace {

// What one cell shows: a value (the cell's attributes) in a cell style with the number style
// "N1", and the text the writer cached for it, if any.
struct StyledValue {
    const char* numberStyle; // the body of <number:...-style style:name="N1">, or "" for none
    const char* value;
    const char* cached;
    const char* shown;
};

std::string showStyledValue(const StyledValue& c) {
    std::string styles =
        std::string(c.numberStyle) +
        R"(<style:style style:name="c1" style:family="table-cell" style:data-style-name="N1"/>)";
    std::string cell = std::string(R"(<table:table table:name="S"><table:table-row><table:table-cell )") +
                       (*c.numberStyle ? R"(table:style-name="c1" )" : "") + c.value + ">" +
                       (*c.cached ? std::string("<text:p>") + c.cached + "</text:p>" : std::string()) +
                       "</table:table-cell></table:table-row></table:table>";
    return textAt(*read(Parts{content(styles, cell)}), 0, 0);
}

void expectShown(const std::vector<StyledValue>& cases) {
    for (const StyledValue& c : cases) {
        SCOPED_TRACE(std::string(c.numberStyle) + " | " + c.value);
        EXPECT_EQ(showStyledValue(c), c.shown);
    }
}

} // namespace

#define NUM(body) R"(<number:number-style style:name="N1">)" body "</number:number-style>"
#define PCT(body) R"(<number:percentage-style style:name="N1">)" body "</number:percentage-style>"
#define CUR(body) R"(<number:currency-style style:name="N1">)" body "</number:currency-style>"
#define DATE(attrs, body) R"(<number:date-style style:name="N1")" attrs ">" body "</number:date-style>"
#define TIME(body) R"(<number:time-style style:name="N1">)" body "</number:time-style>"
#define FLOAT(v) R"(office:value-type="float" office:value=")" v "\""

TEST(OdsNumberStyles, DigitsDecimalsAndGroupingBecomeTheFormatCode) {
    expectShown({
        {NUM(R"(<number:number number:decimal-places="0" number:min-integer-digits="3"/>)"), FLOAT("5"), "5",
         "005"},
        {NUM(R"(<number:number number:min-integer-digits="3"/>)"), FLOAT("5"), "", "005"},
        {NUM(R"(<number:number number:decimal-places="2" number:min-integer-digits="1"/>)"), FLOAT("1.5"), "",
         "1.50"},
        {NUM(R"(<number:number number:decimal-places="2" number:min-integer-digits="0"/>)"), FLOAT("0.5"), "",
         ".50"},
        {NUM(R"(<number:number number:decimal-places="3" number:min-decimal-places="1" number:min-integer-digits="1"/>)"),
         FLOAT("1.25"), "", "1.25"},
        {NUM(R"(<number:number number:decimal-places="3" number:min-decimal-places="1" number:min-integer-digits="1"/>)"),
         FLOAT("2"), "", "2.0"},
        {NUM(R"(<number:number number:decimal-places="0" number:min-integer-digits="1" number:grouping="true"/>)"),
         FLOAT("1234567"), "", "1,234,567"},
        {NUM(R"(<number:number number:decimal-places="2" number:min-integer-digits="1" number:grouping="true"/>)"),
         FLOAT("-1234.5"), "", "-1,234.50"},
        {NUM(R"(<number:number number:decimal-places="0" number:min-integer-digits="5" number:grouping="true"/>)"),
         FLOAT("12"), "", "00,012"},
        {NUM(R"(<number:number number:decimal-places="0" number:min-integer-digits="1" number:grouping="true" number:display-factor="1000"/>)"),
         FLOAT("1234567"), "", "1,235"},
        {NUM(R"(<number:number number:min-integer-digits="1"/>)"), FLOAT("0.1"), "", "0.1"},
        {NUM(R"(<number:number number:min-integer-digits="1"/><number:text> kg</number:text>)"), FLOAT("3.5"),
         "", "3.5 kg"},
        {NUM(R"(<number:number number:decimal-places="1" number:min-integer-digits="1"/><number:text> kg</number:text>)"),
         FLOAT("3"), "", "3.0 kg"},
    });
}

TEST(OdsNumberStyles, PercentagesCurrenciesScientificAndFractions) {
    expectShown({
        {PCT(R"(<number:number number:decimal-places="1" number:min-integer-digits="1"/><number:text>%</number:text>)"),
         R"(office:value-type="percentage" office:value="0.125")", "12,5 %", "12.5%"},
        {PCT(R"(<number:number number:decimal-places="0" number:min-integer-digits="2"/><number:text>%</number:text>)"),
         R"(office:value-type="percentage" office:value="0.05")", "", "05%"},
        {CUR(R"(<number:number number:decimal-places="2" number:min-integer-digits="1" number:grouping="true"/><number:text> </number:text><number:currency-symbol number:language="de" number:country="DE">€</number:currency-symbol>)"),
         R"(office:value-type="currency" office:currency="EUR" office:value="1234.5")", "1.234,50 €",
         "1,234.50 €"},
        {CUR(R"(<number:currency-symbol>$</number:currency-symbol><number:number number:decimal-places="0" number:min-integer-digits="1" number:grouping="true"/>)"),
         R"(office:value-type="currency" office:value="1234.5")", "", "$1,235"},
        {NUM(R"(<number:scientific-number number:decimal-places="2" number:min-integer-digits="1" number:min-exponent-digits="2"/>)"),
         FLOAT("12345"), "1,23E+04", "1.23E+04"},
        {NUM(R"(<number:scientific-number number:decimal-places="1" number:min-integer-digits="1" number:min-exponent-digits="3"/>)"),
         FLOAT("0.00012"), "", "1.2E-004"},
        {NUM(R"(<number:fraction number:min-integer-digits="0" number:min-numerator-digits="1" number:min-denominator-digits="1"/>)"),
         FLOAT("3.25"), "", "3 1/4"},
        {NUM(R"(<number:fraction number:min-integer-digits="0" number:min-numerator-digits="1" number:denominator-value="8"/>)"),
         FLOAT("3.25"), "", "3 2/8"},
        {NUM(R"(<number:fraction number:min-numerator-digits="1" number:min-denominator-digits="1"/>)"),
         FLOAT("3.25"), "", "13/4"},
        {NUM(R"(<number:fraction number:min-numerator-digits="2" number:min-denominator-digits="2"/>)"),
         FLOAT("0.75"), "", " 3/4 "},
    });
}

TEST(OdsNumberStyles, ValuesShowInUnitedStatesEnglishNotInTheCachedText) {
    expectShown({
        {"", FLOAT("11.11"), "11,11", "11.11"},
        {"", R"(office:value-type="boolean" office:boolean-value="true")", "WAHR", "TRUE"},
        {"", R"(calcext:value-type="boolean" office:value-type="float" office:value="0")", "FALSCH", "FALSE"},
        {R"(<number:boolean-style style:name="N1"><number:boolean/></number:boolean-style>)", FLOAT("1"),
         "WAHR", "TRUE"},
        {"", R"(office:value-type="date" office:date-value="2024-01-15")", "15.01.2024", "1/15/2024"},
        {"", R"(office:value-type="time" office:time-value="PT12H30M00S")", "12:30:00", "12:30:00"},
        {TIME(
             R"(<number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/>)"),
         R"(office:value-type="time" office:time-value="PT12H30M00S")", "12.30", "12:30"},
        {R"(<number:time-style style:name="N1" number:truncate-on-overflow="false"><number:hours/><number:text>:</number:text><number:minutes number:style="long"/></number:time-style>)",
         R"(office:value-type="time" office:time-value="PT36H05M00S")", "", "36:05"},
        {TIME(
             R"(<number:hours/><number:text>:</number:text><number:minutes number:style="long"/><number:text> </number:text><number:am-pm/>)"),
         R"(office:value-type="time" office:time-value="PT13H45M00S")", "", "1:45 PM"},
        // A date style in the display language's order is shown in the order of the United States.
        {DATE(
             R"( number:automatic-order="true")",
             R"(<number:day number:style="long"/><number:text>.</number:text><number:month number:style="long"/><number:text>.</number:text><number:year/>)"),
         R"(office:value-type="date" office:date-value="2007-11-21")", "21.11.07", "11/21/07"},
        {DATE(
             R"( number:automatic-order="true")",
             R"(<number:day-of-week/><number:text>, </number:text><number:day/><number:text>. </number:text><number:month number:textual="true"/><number:text> </number:text><number:year/>)"),
         R"(office:value-type="date" office:date-value="2007-12-17")", "Mo, 17. Dez 07", "Mon, Dec 17, 07"},
        {DATE(
             R"( number:automatic-order="true")",
             R"(<number:day/><number:text>.</number:text><number:month/><number:text>.</number:text><number:year number:style="long"/><number:text> </number:text><number:hours/><number:text>:</number:text><number:minutes number:style="long"/>)"),
         R"(office:value-type="date" office:date-value="2024-03-01T06:30:00")", "", "3/1/2024 6:30"},
        {DATE(
             R"( number:automatic-order="true" number:format-source="language")",
             R"(<number:month/><number:text>/</number:text><number:day/><number:text>/</number:text><number:year/><number:text> </number:text><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/><number:text> </number:text><number:am-pm/>)"),
         R"(office:value-type="date" office:date-value="2013-11-05T11:45:00")", "05.11.13 11:45",
         "11/05/13 11:45 AM"},
        // ... but one with a language of its own keeps its order.
        {DATE(
             R"( number:automatic-order="true" number:language="de" number:country="DE")",
             R"(<number:day number:style="long"/><number:text>.</number:text><number:month number:style="long"/><number:text>.</number:text><number:year/>)"),
         R"(office:value-type="date" office:date-value="2007-11-21")", "21.11.07", "21.11.07"},
        {DATE(
             "",
             R"(<number:day number:style="long"/><number:text>.</number:text><number:month number:style="long"/><number:text>.</number:text><number:year/>)"),
         R"(office:value-type="date" office:date-value="2007-11-21")", "21.11.07", "21.11.07"},
        {"", R"(office:value-type="string")", "11,11", "11,11"},
        {R"(<number:text-style style:name="N1"><number:text>Nr. </number:text><number:text-content/></number:text-style>)",
         R"(office:value-type="string")", "abc", "Nr. abc"},
        {R"(<number:text-style style:name="N1"><number:text>Nr. </number:text><number:text-content/></number:text-style>)",
         FLOAT("12.5"), "12,5", "12.5"},
        {NUM(R"(<number:number number:decimal-places="2" number:min-integer-digits="1"/>)"),
         R"(office:value-type="string")", "abc", "abc"},
        {"", "", "Text ohne Typ", "Text ohne Typ"},
    });
}

TEST(OdsNumberStyles, StylesNoFormatCodeCanShowKeepTheCachedText) {
    expectShown({
        {DATE("", R"(<number:era/><number:text> </number:text><number:year number:style="long"/>)"),
         R"(office:value-type="date" office:date-value="2024-01-15")", "n. Chr. 2024", "n. Chr. 2024"},
        {DATE("", R"(<number:quarter/><number:text> </number:text><number:year number:style="long"/>)"),
         R"(office:value-type="date" office:date-value="2024-01-15")", "1. Quartal 2024", "1. Quartal 2024"},
        {DATE("", R"(<number:week-of-year/>)"), R"(office:value-type="date" office:date-value="2024-01-15")",
         "3", "3"},
        {DATE(R"( number:calendar="ROC")", R"(<number:year/>)"),
         R"(office:value-type="date" office:date-value="2024-01-15")", "113", "113"},
        {DATE("", R"(<number:year number:calendar="hanja"/>)"),
         R"(office:value-type="date" office:date-value="2024-01-15")", "4357", "4357"},
        {R"(<number:number-style style:name="N0"><number:number number:decimal-places="0" number:min-integer-digits="1"/></number:number-style>)" NUM(
             R"(<number:number number:decimal-places="2" number:min-integer-digits="1"/><style:map style:condition="value()&gt;=100" style:apply-style-name="N0"/>)"),
         FLOAT("150"), "150", "150"},
    });
}

#undef NUM
#undef PCT
#undef CUR
#undef DATE
#undef TIME
#undef FLOAT

TEST(OdsValues, ParagraphsSpacesTabsBreaksSpansLinksAndNoAnnotations) {
    std::string rows =
        R"(<table:table table:name="S"><table:table-row><table:table-cell office:value-type="string">)"
        R"(<office:annotation><text:p>a comment</text:p></office:annotation>)"
        R"(<text:p>one<text:s text:c="3"/>two<text:s/>three</text:p>)"
        R"(<text:p><text:span>sp<text:span>an</text:span></text:span><text:tab/>x<text:line-break/>y</text:p>)"
        R"(<text:p><text:a xlink:href="http://example.com/" xmlns:xlink="http://www.w3.org/1999/xlink">link</text:a> &amp; &lt;more&gt;</text:p>)"
        R"(</table:table-cell><table:table-cell calcext:value-type="error" office:value-type="string" office:string-value=""><text:p>#DIV/0!</text:p></table:table-cell>)"
        R"(</table:table-row></table:table>)";
    auto r = read(Parts{content("", rows)});
    EXPECT_EQ(textAt(*r, 0, 0), "one   two three\nspan\tx\ny\nlink & <more>");
    EXPECT_EQ(cellAt(*r, 0, 1)->kind, CellKind::Error);
    EXPECT_EQ(textAt(*r, 0, 1), "#DIV/0!");
}

TEST(OdsValues, SpannedCellsMergeAndCoveredCellsAreSkipped) {
    std::string rows =
        R"(<table:table table:name="S"><table:table-row>)"
        R"(<table:table-cell table:number-columns-spanned="3" table:number-rows-spanned="2" office:value-type="string"><text:p>big</text:p></table:table-cell>)"
        R"(<table:covered-table-cell table:number-columns-repeated="2" office:value-type="string"><text:p>hidden</text:p></table:covered-table-cell>)"
        R"(<table:table-cell office:value-type="string"><text:p>after</text:p></table:table-cell></table:table-row>)"
        R"(<table:table-row><table:covered-table-cell table:number-columns-repeated="3"/><table:table-cell/></table:table-row>)"
        R"(</table:table>)";
    auto r = read(Parts{content("", rows)});
    EXPECT_EQ(r->rows, 2u);
    EXPECT_EQ(r->cols, 4u);
    ASSERT_EQ(r->merges.size(), 1u);
    EXPECT_EQ(r->merges[0], (Merge{0, 0, 1, 2}));
    EXPECT_EQ(textAt(*r, 0, 3), "after");
    EXPECT_EQ(r->cells.size(), 2u);
}

// --- styles ------------------------------------------------------------------------------------

TEST(OdsStyles, InheritanceFontsBordersAndAlignment) {
    std::string stylesXml =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-styles") + kNs +
        R"(><office:font-face-decls><style:font-face style:name="Liberation Serif" svg:font-family="'Liberation Serif'"/></office:font-face-decls>)"
        R"(<office:styles><style:default-style style:family="table-cell"><style:text-properties style:font-name="Liberation Serif" fo:font-size="12pt"/></style:default-style>)"
        R"(<style:style style:name="Default" style:family="table-cell"/>)"
        R"(<style:style style:name="Loud" style:family="table-cell" style:parent-style-name="Default"><style:text-properties fo:font-weight="bold" fo:color="#0000ff"/></style:style>)"
        R"(</office:styles></office:document-styles>)";
    std::string autoStyles =
        R"(<style:style style:name="ce1" style:family="table-cell" style:parent-style-name="Loud">)"
        R"(<style:table-cell-properties fo:border="0.06pt solid #ff0000" fo:border-left="2.49pt solid #000000" fo:border-top="1.76pt dashed #000000" style:vertical-align="middle" fo:wrap-option="wrap" style:text-align-source="fix"/>)"
        R"(<style:paragraph-properties fo:text-align="end"/>)"
        R"(<style:text-properties fo:font-family="Arial" fo:font-size="9pt" fo:font-style="italic" style:text-underline-style="solid" style:text-underline-type="double" style:text-line-through-style="solid"/></style:style>)"
        R"(<style:style style:name="ce2" style:family="table-cell" style:parent-style-name="Default"><style:table-cell-properties fo:border-bottom="0.74pt double #00ff00"/></style:style>)";
    std::string rows =
        R"(<table:table table:name="S"><table:table-row>)"
        R"(<table:table-cell office:value-type="string"><text:p>plain</text:p></table:table-cell>)"
        R"(<table:table-cell table:style-name="ce1" office:value-type="string"><text:p>styled</text:p></table:table-cell>)"
        R"(<table:table-cell table:style-name="ce2" office:value-type="string"><text:p>double</text:p></table:table-cell>)"
        R"(<table:table-cell table:style-name="Loud" office:value-type="string"><text:p>loud</text:p></table:table-cell>)"
        R"(</table:table-row></table:table>)";
    Parts p{content(autoStyles, rows), stylesXml};
    auto r = read(p);
    const CellStyle& plain = r->style(*cellAt(*r, 0, 0));
    EXPECT_EQ(plain.font.name, "Liberation Serif");
    EXPECT_DOUBLE_EQ(plain.font.sizePt, 12.0);
    EXPECT_FALSE(plain.font.bold);
    EXPECT_EQ(plain.hAlign, HAlign::General);
    EXPECT_EQ(plain.vAlign, VAlign::Bottom);

    const CellStyle& s = r->style(*cellAt(*r, 0, 1));
    EXPECT_EQ(s.font.name, "Arial");
    EXPECT_DOUBLE_EQ(s.font.sizePt, 9.0);
    EXPECT_TRUE(s.font.bold); // from Loud
    EXPECT_EQ(s.font.color, Rgb(0x0000FF));
    EXPECT_TRUE(s.font.italic);
    EXPECT_TRUE(s.font.strike);
    EXPECT_EQ(s.font.underline, Underline::Double);
    EXPECT_EQ(s.right.style, BorderStyle::Thin);
    EXPECT_EQ(s.right.color, Rgb(0xFF0000));
    EXPECT_EQ(s.bottom.style, BorderStyle::Thin);
    EXPECT_EQ(s.left.style, BorderStyle::Thick);
    EXPECT_EQ(s.left.color, Rgb(0x000000));
    EXPECT_EQ(s.top.style, BorderStyle::MediumDashed);
    EXPECT_EQ(s.vAlign, VAlign::Center);
    EXPECT_EQ(s.hAlign, HAlign::Right);
    EXPECT_TRUE(s.wrap);

    const CellStyle& d = r->style(*cellAt(*r, 0, 2));
    EXPECT_EQ(d.bottom.style, BorderStyle::Double);
    EXPECT_EQ(d.bottom.color, Rgb(0x00FF00));
    EXPECT_EQ(d.top.style, BorderStyle::None);
    EXPECT_TRUE(r->style(*cellAt(*r, 0, 3)).font.bold);
}

// --- active table ------------------------------------------------------------------------------

TEST(OdsActiveTable, SettingsChooseTheTableAndAMissingNameFallsBackToTheFirst) {
    std::string tables =
        R"(<table:table table:name="One"><table:table-row><table:table-cell office:value-type="string"><text:p>1</text:p></table:table-cell></table:table-row></table:table>)"
        R"(<table:table table:name="Two"><table:table-row><table:table-cell office:value-type="string"><text:p>2</text:p></table:table-cell></table:table-row></table:table>)"
        R"(<table:table table:name="Three"><table:table-row><table:table-cell office:value-type="string"><text:p>3</text:p></table:table-cell></table:table-row></table:table>)";
    struct Case {
        const char* active;
        const char* name;
        const char* text;
    };
    for (const Case& c : {Case{"Two", "Two", "2"}, Case{"Three", "Three", "3"}, Case{"Nowhere", "One", "1"},
                          Case{"", "One", "1"}}) {
        Parts p{content("", tables)};
        if (*c.active) p.settings = settingsActive(c.active);
        auto wb = openOdsMemory(makeOds(p), "'t.ods'");
        EXPECT_EQ(wb->activeSheetName(), c.name);
        EXPECT_EQ(textAt(*wb->copyActiveSheetUsedRange(), 0, 0), c.text);
    }
}

TEST(OdsActiveTable, EmptyTableGivesOneEmptyCell) {
    auto r = read(Parts{content(
        "",
        R"(<table:table table:name="E"><table:table-row table:number-rows-repeated="1048576"><table:table-cell table:number-columns-repeated="16384"/></table:table-row></table:table>)")});
    EXPECT_EQ(r->rows, 1u);
    EXPECT_EQ(r->cols, 1u);
    EXPECT_TRUE(r->cells.empty());
}

// --- bad input ---------------------------------------------------------------------------------

TEST(OdsBadInput, RefusedWithAClearError) {
    const std::string table =
        R"(<table:table table:name="S"><table:table-row><table:table-cell office:value-type="string"><text:p>MARKER</text:p></table:table-cell></table:table-row></table:table>)";
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    Parts doctype{std::string("<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaa\">]>") +
                  content("", table).substr(38)};
    Parts notSpreadsheet{content("", table)};
    notSpreadsheet.mimetype = "application/vnd.oasis.opendocument.text";
    Parts broken{content("", table).substr(0, 300)};
    Parts noContent{""};
    noContent.settings = settingsActive("S");
    Parts stored{content("", table)};
    stored.store = true;
    std::string damaged = makeOds(stored);
    auto marker = damaged.find("MARKER");
    EXPECT_NE(marker, std::string::npos);
    damaged[marker + 5] = 'Z';
    Case cases[] = {
        {"not a zip", "just some text, not an archive", "not an OpenDocument spreadsheet"},
        {"empty", "", "not an OpenDocument spreadsheet"},
        {"doctype", makeOds(doctype), "document type"},
        {"text document", makeOds(notSpreadsheet), "not a spreadsheet"},
        {"broken xml", makeOds(broken), "not well-formed"},
        {"no content", makeOds(noContent), "content.xml is missing"},
        {"checksum", damaged, "checksum"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            openOdsMemory(c.bytes, "'bad.ods'");
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("'bad.ods' cannot be opened"), std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(OdsBadInput, TwoPartsOfTheSameNameAreRefused) {
    auto table = [](const char* text) {
        return content(
            "",
            std::string(
                R"(<table:table table:name="S"><table:table-row><table:table-cell office:value-type="string"><text:p>)") +
                text + "</text:p></table:table-cell></table:table-row></table:table>");
    };
    // Written under names of the same length, then renamed in the archive's bytes.
    struct Case {
        const char* name;
        const char* written;
        const char* renamed;
    };
    for (const Case& c :
         {Case{"content", "content.xmm", "content.xml"}, Case{"mimetype", "mimetypf", "mimetype"},
          Case{"another part", "Pictures/a.pnf", "Pictures/a.png"}}) {
        SCOPED_TRACE(c.name);
        Parts p{table("FIRST")};
        p.more = {{"Pictures/a.png", "png"},
                  {c.written, std::string(c.written) == "content.xmm" ? table("SECOND") : "x"}};
        std::string bytes = makeOds(p);
        for (std::size_t at = bytes.find(c.written); at != std::string::npos; at = bytes.find(c.written, at))
            bytes.replace(at, std::strlen(c.renamed), c.renamed);
        try {
            openOdsMemory(bytes, "'twice.ods'");
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.what(), std::string("'twice.ods' cannot be opened: its ZIP archive holds two entries "
                                            "named '") +
                                    c.renamed + "', so which one is meant cannot be told.");
        }
    }
}

TEST(OdsBadInput, OneHugeXmlTokenIsRefused) {
    const std::size_t saved = maxXmlTokenBytes();
    maxXmlTokenBytes() = 1 << 20; // lowered to keep the test small; the mechanism is the same at 16 MB
    const std::string table =
        R"(<table:table table:name="S"><table:table-row><table:table-cell office:value-type="float" office:value="1"/></table:table-row></table:table>)";
    const std::string comment = "<!--" + std::string(3 << 20, ' ') + "-->";
    try {
        openOdsMemory(makeOds(Parts{content("", comment + table)}), "'token.ods'");
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.what(), std::string("'token.ods' cannot be opened: its part content.xml holds a "
                                        "single XML token longer than 1 MB, which no workbook holds."));
    }
    // Below the limit it is read as usual.
    const std::string fine = "<!--" + std::string(900000, ' ') + "-->";
    EXPECT_EQ(openOdsMemory(makeOds(Parts{content("", fine + table)}), "'fine.ods'")
                  ->copyActiveSheetUsedRange()
                  ->plainText(),
              "1\r\n");
    maxXmlTokenBytes() = saved;
}

TEST(OdsBadInput, RunningOutOfMemoryIsASentence) {
    if (!test::kMemoryCapWorks) GTEST_SKIP() << "the sanitizers need the address space";
    // 200,000 cells from a few hundred kilobytes, read with 2 MB to spare.
    std::string rows;
    for (int i = 0; i < 20000; ++i)
        rows +=
            R"(<table:table-row><table:table-cell office:value-type="float" office:value="1"/>)"
            R"(<table:table-cell office:value-type="string"><text:p>some text</text:p></table:table-cell>)"
            R"(<table:table-cell table:number-columns-repeated="8" office:value-type="float" office:value="2"/>)"
            "</table:table-row>";
    const std::string bytes =
        makeOds(Parts{content("", "<table:table table:name=\"S\">" + rows + "</table:table>")});
    const std::string why = test::errorUnderMemoryCap(
        [&] { openOdsMemory(bytes, "'big.ods'")->copyActiveSheetUsedRange(); }, 2u << 20);
    EXPECT_EQ(why, "'big.ods' cannot be opened: there is not enough memory to read it.");
}

TEST(OdsBadInput, DecompressedSizeIsCapped) {
    std::string rows;
    for (int i = 0; i < 2000; ++i)
        rows +=
            R"(<table:table-row><table:table-cell office:value-type="float" office:value="1"><text:p>1</text:p></table:table-cell></table:table-row>)";
    Parts p{content("", "<table:table table:name=\"S\">" + rows + "</table:table>")};
    OdsLimits small;
    small.maxPartBytes = 10000;
    EXPECT_THROW(openOdsMemory(makeOds(p), "'big.ods'", small), Error);
    OdsLimits total;
    total.maxTotalBytes = 10000;
    EXPECT_THROW(openOdsMemory(makeOds(p), "'big.ods'", total), Error);
    EXPECT_EQ(openOdsMemory(makeOds(p), "'big.ods'")->copyActiveSheetUsedRange()->rows, 2000u);
}

TEST(OdsBadInput, MissingFileAndDirectory) {
    EXPECT_THROW(openOds("/nonexistent/x.ods"), Error);
    EXPECT_THROW(openOds(std::filesystem::temp_directory_path().string()), Error);
}

TEST(OdsLibreOffice, WholeRowAndColumnFormatsDoNotMakeCellsUsed) {
    auto r = openOds(kFixtures + "row_and_column_formats.ods")->copyActiveSheetUsedRange();
    EXPECT_EQ(r->sheetRow, 1u); // A2:B3
    EXPECT_EQ(r->sheetCol, 0u);
    EXPECT_EQ(r->rows, 2u);
    EXPECT_EQ(r->cols, 2u);
    EXPECT_EQ(textAt(*r, 0, 0), "x");
    EXPECT_EQ(textAt(*r, 1, 1), "5");
}

TEST(OdsLibreOffice, OpenedThroughWorkbookOpen) {
    EXPECT_EQ(detectFormat(kFixtures + "three_sheets.ods"), Format::Ods);
    auto wb = Workbook::open(kFixtures + "three_sheets.ods");
    EXPECT_EQ(wb->activeSheetName(), "Beta");
    EXPECT_EQ(wb->copyActiveSheetUsedRange()->rows, 8u);
}

// --- print titles --------------------------------------------------------------------------------

TEST(OdsLibreOffice, PrintTitlesAtTheTopOfTheUsedRangeAreItsHeaderRows) {
    // Report!B2:D6, rows 2 and 3 (and column B) printed on every page; the other sheet's titles
    // do not count.
    auto r = openOds(kFixtures + "titles.ods")->copyActiveSheetUsedRange();
    EXPECT_EQ(r->sheetName, "Report");
    EXPECT_EQ(r->sheetRow, 1u);
    EXPECT_EQ(r->headerRows, 2u);
}

TEST(OdsPrintTitles, HeaderRowsCountFromTheUsedRangesFirstRow) {
    auto row = [](const char* text, int repeat = 1) {
        return std::string("<table:table-row") +
               (repeat > 1 ? " table:number-rows-repeated=\"" + std::to_string(repeat) + "\"" : "") +
               "><table:table-cell office:value-type=\"string\"><text:p>" + text +
               "</text:p></table:table-cell></table:table-row>";
    };
    const std::string empty = "<table:table-row><table:table-cell/></table:table-row>";
    struct Case {
        const char* scenario;
        std::string rows;
        std::uint32_t headerRows;
    };
    const std::vector<Case> cases{
        {"none", row("a") + row("b"), 0},
        {"one row", "<table:table-header-rows>" + row("a") + "</table:table-header-rows>" + row("b"), 1},
        {"repeated rows", "<table:table-header-rows>" + row("a", 3) + "</table:table-header-rows>" + row("b"),
         3},
        {"after an empty row",
         empty + "<table:table-header-rows>" + row("a") + "</table:table-header-rows>" + row("b"), 1},
        {"an empty row first",
         "<table:table-header-rows>" + empty + row("a") + "</table:table-header-rows>" + row("b"), 0},
        {"below the first row",
         row("a") + "<table:table-header-rows>" + row("b") + "</table:table-header-rows>", 0},
        {"inside a row group",
         "<table:table-row-group><table:table-header-rows>" + row("a") + row("b") +
             "</table:table-header-rows></table:table-row-group>" + row("c"),
         2},
        {"empty", "<table:table-header-rows></table:table-header-rows>" + row("a"), 0},
    };
    for (const auto& c : cases) {
        auto r = read(Parts{content("", "<table:table table:name=\"S\">" + c.rows + "</table:table>")});
        EXPECT_EQ(r->headerRows, c.headerRows) << c.scenario;
    }
}
