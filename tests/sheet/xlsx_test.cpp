// The OOXML reader against workbooks written by libxlsxwriter and by hand.
#include "sheet/workbook.h"
#include "xlsx_test_support.h"

#include <functional>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

using namespace tablora::sheet;
using namespace tablora::sheet::test;

namespace {

std::shared_ptr<const CopiedRange> usedRange(const std::string& path) {
    auto wb = Workbook::open(path);
    return wb->copyActiveSheetUsedRange();
}

class XlsxReader : public ::testing::Test {
protected:
    TempDir dir;
    lxw_workbook* wb = nullptr;
    std::string path;

    lxw_workbook* create(const std::string& name = "book.xlsx") {
        path = dir.file(name);
        wb = workbook_new(path.c_str());
        return wb;
    }
    void close() { ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR); }
};

} // namespace

// The active sheet is chosen with worksheet_activate, so the reader must follow the saved active
// tab and ignore cells on the other two sheets. The range runs from B3, the first written cell, to
// E7, the formatted blank: that is 5 rows (3 to 7) by 4 columns (B to E).
TEST_F(XlsxReader, ActiveSheetIsTheSecondOfThreeAndItsRangeStartsAtB3) {
    create();
    lxw_worksheet* first = workbook_add_worksheet(wb, "First");
    lxw_worksheet* second = workbook_add_worksheet(wb, "Second");
    lxw_worksheet* third = workbook_add_worksheet(wb, "Third");
    worksheet_write_string(first, 0, 0, "not me", nullptr);
    worksheet_write_string(third, 9, 9, "nor me", nullptr);
    worksheet_write_string(second, 2, 1, "Name", nullptr); // B3
    worksheet_write_string(second, 2, 2, "Qty", nullptr);
    worksheet_write_string(second, 3, 1, "Pears", nullptr);
    worksheet_write_number(second, 3, 2, 12, nullptr);
    lxw_format* yellow = workbook_add_format(wb);
    format_set_bg_color(yellow, 0xFFFF00);
    // A blank cell that carries a non-default format still widens the used range.
    // BadStyleIndexIsTheDefaultStyle shows the other side: blanks in the default format do not
    // count.
    worksheet_write_blank(second, 6, 4, yellow); // E7: formatted, no value
    worksheet_activate(second);
    close();

    auto book = Workbook::open(path);
    EXPECT_EQ(book->activeSheetName(), "Second");
    auto r = book->copyActiveSheetUsedRange();
    EXPECT_EQ(r->sheetName, "Second");
    EXPECT_EQ(r->sheetRow, 2u);
    EXPECT_EQ(r->sheetCol, 1u);
    EXPECT_EQ(r->rows, 5u); // rows 3 to 7
    EXPECT_EQ(r->cols, 4u); // B to E
    // Cells are joined by tabs and every row ends in CRLF, trailing empty rows included. So each
    // of the 5 rows carries cols - 1 = 3 tabs even where no cell was written.
    EXPECT_EQ(r->plainText(), "Name\tQty\t\t\r\nPears\t12\t\t\r\n\t\t\t\r\n\t\t\t\r\n\t\t\t\r\n");
    // cellAt takes coordinates relative to the range origin. Here (4, 3) is sheet row 2 + 4 = row
    // 7 and column B + 3 = E.
    const RangeCell* blank = cellAt(*r, 4, 3);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->kind, CellKind::Empty);
    EXPECT_EQ(r->style(*blank).fill, std::optional<Rgb>(0xFFFF00));
}

// Row 0 holds plain values, row 1 holds formulas and strings that need escaping, and row 2 holds a
// multibyte UTF-8 string that must come back byte for byte.
TEST_F(XlsxReader, EveryCellTypeShowsItsValue) {
    create();
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    worksheet_write_number(ws, 0, 0, 1.5, nullptr);
    worksheet_write_number(ws, 0, 1, -42, nullptr);
    worksheet_write_string(ws, 0, 2, "text", nullptr);
    worksheet_write_boolean(ws, 0, 3, 1, nullptr);
    worksheet_write_boolean(ws, 0, 4, 0, nullptr);
    // The last argument is the cached result that libxlsxwriter stores, and the reader shows that
    // value. The expected text is exactly the cached result, including "#DIV/0!" stored as a
    // string.
    worksheet_write_formula_num(ws, 1, 0, "=1+2", nullptr, 3);
    worksheet_write_formula_str(ws, 1, 1, "=\"a\"&\"b\"", nullptr, "ab");
    worksheet_write_formula_str(ws, 1, 2, "=1/0", nullptr, "#DIV/0!");
    worksheet_write_string(ws, 1, 3, "tab\there \"quoted\"", nullptr);
    worksheet_write_string(ws, 1, 4, "two\nlines", nullptr);
    worksheet_write_string(ws, 2, 0, "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", nullptr);
    close();

    auto r = usedRange(path);
    EXPECT_EQ(textAt(*r, 0, 0), "1.5");
    EXPECT_EQ(textAt(*r, 0, 1), "-42");
    EXPECT_EQ(textAt(*r, 0, 2), "text");
    EXPECT_EQ(textAt(*r, 0, 3), "TRUE");
    EXPECT_EQ(textAt(*r, 0, 4), "FALSE");
    EXPECT_EQ(textAt(*r, 1, 0), "3");
    EXPECT_EQ(textAt(*r, 1, 1), "ab");
    EXPECT_EQ(textAt(*r, 1, 2), "#DIV/0!");
    EXPECT_EQ(textAt(*r, 1, 3), "tab\there \"quoted\"");
    EXPECT_EQ(textAt(*r, 1, 4), "two\nlines");
    EXPECT_EQ(textAt(*r, 2, 0), "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
    EXPECT_EQ(cellAt(*r, 0, 0)->kind, CellKind::Number);
    EXPECT_EQ(cellAt(*r, 0, 2)->kind, CellKind::Text);
    EXPECT_EQ(cellAt(*r, 0, 3)->kind, CellKind::Boolean);
    EXPECT_EQ(cellAt(*r, 1, 0)->kind, CellKind::Number);
    EXPECT_EQ(cellAt(*r, 1, 1)->kind, CellKind::Text);
    // A cell holding a newline is wrapped in double quotes, but tabs and quotes inside "tab\there
    // \"quoted\"" are emitted raw. Row 2 pads its single cell with four tabs to match the five
    // columns of the rows above.
    EXPECT_EQ(r->plainText(), "1.5\t-42\ttext\tTRUE\tFALSE\r\n"
                              "3\tab\t#DIV/0!\ttab\there \"quoted\"\t\"two\nlines\"\r\n"
                              "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\t\t\t\t\r\n");
}

// Each case writes its value to the next row of column A with its own format. Reading back row i
// therefore checks case i; the datetime and the built-in format then take rows 7 and 8.
TEST_F(XlsxReader, NumberFormatsAndDatesAreRendered) {
    create();
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    struct Case {
        const char* code;
        double value;
        const char* shown;
    };
    const Case cases[] = {
        {"0.00", 3.14159, "3.14"},
        {"#,##0", 1234567, "1,234,567"},
        {"0%", 0.25, "25%"},
        {"yyyy-mm-dd", 45366, "2024-03-15"},
        {"m/d/yyyy", 45366, "3/15/2024"},
        {"0.00;[Red]-0.00", -2, "-2.00"},
        {"@", 5, "5"},
    };
    lxw_row_t row = 0;
    for (const Case& c : cases) {
        lxw_format* f = workbook_add_format(wb);
        format_set_num_format(f, c.code);
        worksheet_write_number(ws, row++, 0, c.value, f);
    }
    lxw_format* dateFormat = workbook_add_format(wb);
    format_set_num_format(dateFormat, "d mmm yyyy hh:mm");
    // lxw_datetime is year, month, day, hour, minute, second. The custom code "d mmm yyyy hh:mm"
    // must render this as "31 Dec 2023 18:45".
    lxw_datetime when = {2023, 12, 31, 18, 45, 0};
    worksheet_write_datetime(ws, row++, 0, &when, dateFormat);
    lxw_format* builtin = workbook_add_format(wb);
    // Built-in format 14 is referenced by index only, with no format code in the file. The reader
    // has to supply the code itself, and serial 1 is expected to show as 1/1/1900.
    format_set_num_format_index(builtin, 14);
    worksheet_write_number(ws, row++, 0, 1, builtin);
    close();

    auto r = usedRange(path);
    for (std::uint32_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(textAt(*r, i, 0), cases[i].shown) << cases[i].code;
    EXPECT_EQ(textAt(*r, 7, 0), "31 Dec 2023 18:45");
    EXPECT_EQ(textAt(*r, 8, 0), "1/1/1900");
    // Row 5 is the "0.00;[Red]-0.00" case with value -2. The negative section applies, so its
    // [Red] colour must reach the cell's font colour even though no font colour was set.
    const RangeCell* red = cellAt(*r, 5, 0);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(r->style(*red).font.color, Rgb(0xFF0000));
}

// Only the text of the runs is checked. The bold run's formatting does not split or alter the
// joined value.
TEST_F(XlsxReader, RichStringsJoinTheirRuns) {
    create();
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_rich_string_tuple a = {nullptr, (char*)"plain "};
    lxw_rich_string_tuple b = {bold, (char*)"bold"};
    lxw_rich_string_tuple c = {nullptr, (char*)" end"};
    // libxlsxwriter expects the run array to end in a null pointer.
    lxw_rich_string_tuple* parts[] = {&a, &b, &c, nullptr};
    worksheet_write_rich_string(ws, 0, 0, parts, nullptr);
    close();
    auto r = usedRange(path);
    EXPECT_EQ(textAt(*r, 0, 0), "plain bold end");
}

// The range is A1:D4: the merge covers rows 1 to 2 and columns A to C, and "last" sits in A4. Row
// 3 stays in the range because it lies between them, even though it is empty and hidden.
TEST_F(XlsxReader, MergesHiddenRowsAndColumnsAndSizes) {
    create();
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    worksheet_merge_range(ws, 0, 0, 1, 2, "merged", nullptr); // A1:C2
    worksheet_write_string(ws, 3, 0, "last", nullptr);
    // The fields are hidden, level and collapsed, so this hides a row or column without outline
    // grouping.
    lxw_row_col_options hidden = {1, 0, 0};
    worksheet_set_row_opt(ws, 2, 15, nullptr, &hidden);
    worksheet_set_row(ws, 3, 30, nullptr);
    worksheet_set_column_opt(ws, 1, 1, 8.43, nullptr, &hidden);
    worksheet_set_column(ws, 2, 2, 20, nullptr);
    close();

    auto r = usedRange(path);
    EXPECT_EQ(r->rows, 4u);
    EXPECT_EQ(r->cols, 3u);
    ASSERT_EQ(r->merges.size(), 1u);
    // Merge coordinates are relative to the range origin. Here that is A1, so A1:C2 becomes
    // corners (0, 0) and (1, 2).
    EXPECT_EQ(r->merges[0], (Merge{0, 0, 1, 2}));
    EXPECT_EQ(r->hiddenRows, (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(r->hiddenCols, (std::vector<bool>{false, true, false}));
    EXPECT_DOUBLE_EQ(r->rowHeightsPt[0], 15);
    EXPECT_DOUBLE_EQ(r->rowHeightsPt[3], 30);
    // Widths are converted at 0.75 pt per pixel. The default column is 64 px, which gives 48 pt;
    // the test expects that for column A, which has no width of its own.
    EXPECT_DOUBLE_EQ(r->colWidthsPt[0], 48);     // 64 px
    EXPECT_DOUBLE_EQ(r->colWidthsPt[2], 108.75); // 20 characters: 145 px
    EXPECT_EQ(textAt(*r, 0, 0), "merged");
}

// One format sets every font, fill, border and alignment property at once, so a reader that lets
// one property overwrite another shows up in a single cell.
TEST_F(XlsxReader, FontsFillsBordersAlignmentAndThemeColours) {
    create();
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* f = workbook_add_format(wb);
    format_set_font_name(f, "Arial");
    format_set_font_size(f, 14);
    format_set_bold(f);
    format_set_italic(f);
    format_set_underline(f, LXW_UNDERLINE_DOUBLE);
    format_set_font_strikeout(f);
    format_set_font_color(f, 0x336699);
    format_set_pattern(f, LXW_PATTERN_SOLID);
    format_set_bg_color(f, 0x00FF00);
    format_set_left(f, LXW_BORDER_THIN);
    format_set_left_color(f, 0xFF0000);
    format_set_bottom(f, LXW_BORDER_DOUBLE);
    format_set_align(f, LXW_ALIGN_CENTER);
    // Horizontal and vertical alignment go through the same setter. The second call must not clear
    // the centre set by the first, as the Center and Top expectations below require.
    format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
    format_set_text_wrap(f);
    worksheet_write_string(ws, 0, 0, "styled", f);
    lxw_format* theme = workbook_add_format(wb);
    format_set_theme(theme, 4); // accent1 of the default theme
    worksheet_write_string(ws, 0, 1, "accent", theme);
    lxw_format* indent = workbook_add_format(wb);
    format_set_indent(indent, 2);
    worksheet_write_string(ws, 0, 2, "indented", indent);
    close();

    auto r = usedRange(path);
    const CellStyle& s = r->style(*cellAt(*r, 0, 0));
    EXPECT_EQ(s.font.name, "Arial");
    EXPECT_DOUBLE_EQ(s.font.sizePt, 14);
    EXPECT_TRUE(s.font.bold);
    EXPECT_TRUE(s.font.italic);
    EXPECT_TRUE(s.font.strike);
    EXPECT_EQ(s.font.underline, Underline::Double);
    EXPECT_EQ(s.font.color, std::optional<Rgb>(0x336699));
    EXPECT_EQ(s.fill, std::optional<Rgb>(0x00FF00));
    EXPECT_EQ(s.left.style, BorderStyle::Thin);
    EXPECT_EQ(s.left.color, std::optional<Rgb>(0xFF0000));
    EXPECT_EQ(s.bottom.style, BorderStyle::Double);
    // Only the left and bottom borders were set, so the right border must stay None rather than
    // copying a neighbour.
    EXPECT_EQ(s.right.style, BorderStyle::None);
    EXPECT_EQ(s.hAlign, HAlign::Center);
    EXPECT_EQ(s.vAlign, VAlign::Top);
    EXPECT_TRUE(s.wrap);
    // libxlsxwriter writes the Office 2007 theme, whose accent1 is 4F81BD.
    EXPECT_EQ(r->style(*cellAt(*r, 0, 1)).font.color, std::optional<Rgb>(0x4F81BD));
    EXPECT_EQ(r->style(*cellAt(*r, 0, 2)).indent, 2);
    // The format sets only an indent, and the reader is expected to report left alignment for it.
    EXPECT_EQ(r->style(*cellAt(*r, 0, 2)).hAlign, HAlign::Left);
}

// A sheet with no cells still yields a 1 by 1 range at A1 with an empty cell list, so plainText is
// one empty row.
TEST_F(XlsxReader, EmptyWorkbookIsOneCellAtA1) {
    create();
    workbook_add_worksheet(wb, nullptr);
    close();
    auto r = usedRange(path);
    EXPECT_EQ(r->rows, 1u);
    EXPECT_EQ(r->cols, 1u);
    EXPECT_TRUE(r->cells.empty());
    EXPECT_EQ(r->plainText(), "\r\n");
}

// Constant-memory mode makes libxlsxwriter write rows as it goes and store strings inline instead
// of in the shared string table. The 20000-row sheet therefore also exercises the reader's
// handling of a large inline-string part.
TEST_F(XlsxReader, LargeSheetInConstantMemoryMode) {
    // The fixture's create() is bypassed to pass options, but path and wb must still be set so
    // that close() and usedRange work.
    path = dir.file("big.xlsx");
    // The first member enables constant-memory mode.
    lxw_workbook_options options = {LXW_TRUE, nullptr, LXW_FALSE};
    wb = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    for (lxw_row_t row = 0; row < 20000; ++row) {
        worksheet_write_number(ws, row, 0, row, nullptr);
        worksheet_write_string(ws, row, 1, row % 2 ? "odd" : "even", nullptr);
    }
    close();
    auto r = usedRange(path);
    EXPECT_EQ(r->rows, 20000u);
    EXPECT_EQ(r->cols, 2u);
    // 20000 rows by 2 columns are all written, so every one of the 40000 cells must be stored.
    EXPECT_EQ(r->cells.size(), 40000u);
    EXPECT_EQ(textAt(*r, 19999, 0), "19999");
    EXPECT_EQ(textAt(*r, 19999, 1), "odd");
}

// ------------------------------------------------------------------------------------------------
// Parts written by hand: what other writers produce.

TEST(XlsxHandWritten, InlineStringsCellsWithoutAddressesAndEscapes) {
    // The sheet starts at row 2 and mixes inline strings, errors, booleans, ISO dates, shared
    // strings and unaddressed cells. Cells with no r attribute take the column after the previous
    // cell, and the row with no r takes the row after the previous one.
    TempDir dir;
    const std::string path = dir.file("hand.xlsx");
    writeZip(
        path,
        minimalWorkbook(
            sheetXml(
                "<row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>inline</t></is></c>"
                "<c t=\"inlineStr\"><is><r><t>rich </t></r><r><rPr><b/></rPr><t>run</t></r>"
                "<rPh><t>PHONETIC</t></rPh></is></c>"
                "<c t=\"e\"><v>#N/A</v></c><c t=\"b\"><v>1</v></c><c t=\"d\"><v>2024-03-15T12:00:00</v></c>"
                "<c t=\"s\"><v>0</v></c><c t=\"s\"><v></v></c><c><v>not a number</v></c></row>"
                "<row><c t=\"str\"><v>a_x000D__x000A_b</v></c><c><v> 7 </v></c></row>"),
            "<sst><si><t xml:space=\"preserve\"> lead_x005F_x0041_</t>"
            "<rPh><t>x</t></rPh></si></sst>"));
    auto r = usedRange(path);
    // Only the first row carries r="2", so the range starts at sheet row 1 (0-based). The
    // unaddressed second row becomes sheet row 2.
    EXPECT_EQ(r->sheetRow, 1u);
    EXPECT_EQ(r->sheetCol, 0u); // the second row's cells without addresses start at A
    EXPECT_EQ(textAt(*r, 0, 1), "inline");
    // The phonetic rPh text "PHONETIC" is left out, and the two runs are joined.
    EXPECT_EQ(textAt(*r, 0, 2), "rich run");
    EXPECT_EQ(textAt(*r, 0, 3), "#N/A");
    EXPECT_EQ(cellAt(*r, 0, 3)->kind, CellKind::Error);
    EXPECT_EQ(textAt(*r, 0, 4), "TRUE");
    // A t="d" cell has no date format here, so it shows as its serial: 2024-03-15 is 45366, and
    // noon adds .5.
    EXPECT_EQ(textAt(*r, 0, 5), "45366.5"); // a date value in General
    // _x005F_ escapes an underscore, so "_x005F_x0041_" decodes to the literal "_x0041_" and is
    // not decoded twice. xml:space="preserve" keeps the leading space.
    EXPECT_EQ(textAt(*r, 0, 6), " lead_x0041_");
    EXPECT_EQ(textAt(*r, 0, 7), "<none>"); // a shared-string cell without a number is blank
    EXPECT_EQ(textAt(*r, 0, 8), "not a number");
    // The escaped CR LF pair decodes to one line feed. The " 7 " in a plain cell is read as the
    // number 7, while "not a number" stays text.
    EXPECT_EQ(textAt(*r, 1, 0), "a\nb");
    EXPECT_EQ(textAt(*r, 1, 1), "7");
}

// Only the str formula values lose leading and trailing XML white space, unless
// xml:space="preserve" is present. _x0020_ escapes survive that trimming, and inline and shared
// string text keeps its spaces without the attribute.
TEST(XlsxHandWritten, FormulaTextValuesLoseTheirXmlWhiteSpaceUnlessPreserved) {
    TempDir dir;
    const std::string path = dir.file("spaces.xlsx");
    writeZip(path, minimalWorkbook(sheetXml("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>\xD0\xA1\xD0\x9F "
                                            "- list \t\r\n</v></c>"
                                            "<c r=\"B1\" t=\"str\"><v xml:space=\"preserve\"> kept </v></c>"
                                            "<c r=\"C1\" t=\"str\"><v>_x0020_escaped_x0020_</v></c>"
                                            "<c r=\"D1\" t=\"inlineStr\"><is><t> inline </t></is></c>"
                                            "<c r=\"E1\" t=\"s\"><v>0</v></c></row>"),
                                   "<sst><si><t> shared </t></si></sst>"));
    auto r = usedRange(path);
    EXPECT_EQ(textAt(*r, 0, 0), "\xD0\xA1\xD0\x9F - list");
    EXPECT_EQ(textAt(*r, 0, 1), " kept ");
    EXPECT_EQ(textAt(*r, 0, 2), " escaped ");
    EXPECT_EQ(textAt(*r, 0, 3), " inline ");
    EXPECT_EQ(textAt(*r, 0, 4), " shared ");
}

// The custom palette has 11 entries, 0 to 10. Index 10 resolves to its last entry, while index 12
// is outside it and falls back to the default palette. Style 2 names font 77, which does not
// exist.
TEST(XlsxHandWritten, BadStyleIndexIsTheDefaultStyle) {
    TempDir dir;
    const std::string path = dir.file("styles.xlsx");
    const std::string styles =
        "<styleSheet><fonts><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
        "<font><b/><color indexed=\"10\"/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
        "<fills><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
        "patternType=\"gray125\"/></fill>"
        "<fill><patternFill patternType=\"solid\"><fgColor theme=\"4\" "
        "tint=\"0.39997558519241921\"/></patternFill>"
        "</fill><fill><patternFill patternType=\"solid\"><fgColor "
        "indexed=\"12\"/></patternFill></fill></fills>"
        "<borders><border/></borders>"
        "<cellXfs><xf/><xf fontId=\"1\" fillId=\"2\"/><xf fillId=\"3\" fontId=\"77\"/></cellXfs>"
        "<colors><indexedColors><rgbColor rgb=\"FF000000\"/><rgbColor rgb=\"FF111111\"/><rgbColor "
        "rgb=\"FF222222\"/>"
        "<rgbColor rgb=\"FF333333\"/><rgbColor rgb=\"FF444444\"/><rgbColor rgb=\"FF555555\"/><rgbColor "
        "rgb=\"FF666666\"/>"
        "<rgbColor rgb=\"FF777777\"/><rgbColor rgb=\"FF888888\"/><rgbColor rgb=\"FF999999\"/>"
        "<rgbColor rgb=\"FFAAAAAA\"/></indexedColors></colors></styleSheet>";
    writeZip(path,
             minimalWorkbook(
                 sheetXml("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c><c r=\"B1\" s=\"2\"><v>2</v></c>"
                          "<c r=\"C1\" s=\"900\"><v>3</v></c><c r=\"D1\" s=\"x\"><v>4</v></c>"
                          "<c r=\"E1\" s=\"0\"/><c r=\"F1\" s=\"900\"/></row>"),
                 "", styles));
    auto r = usedRange(path);
    // Columns A to D hold values. E1 is blank in style 0 and F1 is blank with the missing style
    // 900, so neither widens the range past 4 columns.
    EXPECT_EQ(r->cols, 4u); // blanks in the default format or with an unknown style do not count
    const CellStyle& a = r->style(*cellAt(*r, 0, 0));
    EXPECT_TRUE(a.font.bold);
    EXPECT_EQ(a.font.color, std::optional<Rgb>(0xAAAAAA)); // the workbook's own palette
    // Theme accent1 4472C4 lightened by 40 %.
    EXPECT_EQ(a.fill, std::optional<Rgb>(0x8EA9DB));
    const CellStyle& b = r->style(*cellAt(*r, 0, 1));
    EXPECT_EQ(b.fill, std::optional<Rgb>(0x0000FF)); // default palette entry 12
    // The missing font falls back to the default Font, while the same style's valid fill 3 is
    // still applied.
    EXPECT_EQ(b.font, Font{});                       // font 77 does not exist
    // Style 900 beyond cellXfs and the non-numeric "x" both resolve to style 0.
    EXPECT_EQ(cellAt(*r, 0, 2)->style, 0u);
    EXPECT_EQ(cellAt(*r, 0, 3)->style, 0u);
}

// ------------------------------------------------------------------------------------------------
// Committed workbooks from other writers (see fixtures/make_fixtures.py).

namespace {

// A shared string, an inline string, a styled number and an ISO 8601 date cell.
const std::string kLaidOutCells = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                                  "<c r=\"B1\" t=\"inlineStr\"><is><t>inline</t></is></c>"
                                  "<c r=\"C1\" s=\"1\"><v>2.5</v></c>"
                                  "<c r=\"D1\" s=\"2\" t=\"d\"><v>2024-03-15T00:00:00</v></c></row>";

// The lambda adjusts a default layout in place, which lets each case below be written as one
// expression inside the const array.
PackageLayout layout(std::function<void(PackageLayout&)> change) {
    PackageLayout l;
    change(l);
    return l;
}

} // namespace

// The target is the path written in a relationship, and the part is the ZIP entry that really
// holds it. Relative targets resolve against the source part's folder, so "../data/s1.xml" from
// book/main.xml is data/s1.xml. A leading slash starts from the package root, names match
// regardless of case, and percent escapes decode, so %20 becomes a space and %25 becomes %.
TEST(XlsxPackage, PartsAreFoundThroughTheirRelationshipsWhereverTheySit) {
    struct Case {
        const char* name;
        PackageLayout layout;
    };
    const Case cases[] = {
        {"as Excel lays it out", PackageLayout{}},
        {"workbook at the package root", layout([](PackageLayout& l) {
             l.workbookTarget = l.workbookPart = "workbook.xml";
             l.workbookRelsPart = "_rels/workbook.xml.rels";
             l.sheetTarget = l.sheetPart = "sheets/one.xml";
             l.stringsTarget = l.stringsPart = "strings.xml";
             l.stylesTarget = "/looks.xml";
             l.stylesPart = "looks.xml";
         })},
        {"relative and absolute targets", layout([](PackageLayout& l) {
             l.workbookTarget = "/book/main.xml";
             l.workbookPart = "book/main.xml";
             l.workbookRelsPart = "book/_rels/main.xml.rels";
             l.sheetTarget = "../data/s1.xml";
             l.sheetPart = "data/s1.xml";
             l.stringsTarget = "/data/strings.xml";
             l.stringsPart = "data/strings.xml";
             l.stylesTarget = "./../book/./st.xml";
             l.stylesPart = "book/st.xml";
         })},
        {"part names in another case", layout([](PackageLayout& l) {
             l.workbookPart = "XL/Workbook.XML";
             l.workbookRelsPart = "XL/_RELS/WORKBOOK.xml.rels";
             l.sheetPart = "xl/Worksheets/Sheet1.xml";
             l.stringsPart = "Xl/SHAREDSTRINGS.XML";
             l.stylesPart = "xL/Styles.xml";
         })},
        {"strict namespaces", layout([](PackageLayout& l) { l.strict = true; })},
        {"strict, at the root, in another case", layout([](PackageLayout& l) {
             l.strict = true;
             l.workbookTarget = "Book.xml";
             l.workbookPart = "book.XML";
             l.workbookRelsPart = "_RELS/Book.xml.rels";
             l.sheetTarget = "Sheet.xml";
             l.sheetPart = "sheet.xml";
             l.stringsTarget = l.stringsPart = "shared.xml";
             l.stylesTarget = l.stylesPart = "styles.xml";
         })},
        {"targets with escaped characters", layout([](PackageLayout& l) {
             l.sheetTarget = "worksheets/sheet%201.xml";
             l.sheetPart = "xl/worksheets/sheet 1.xml";
             l.stringsTarget = "shared%25strings.xml";
             l.stringsPart = "xl/shared%strings.xml";
         })},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.file(std::string(c.name) + ".xlsx");
        writeZip(path, laidOutWorkbook(c.layout, kLaidOutCells));
        EXPECT_EQ(detectFormat(path), Format::Xlsx) << c.name;
        // Catching Error lets one failing layout be reported by name and the loop go on with the
        // other layouts.
        try {
            auto book = Workbook::open(path);
            EXPECT_EQ(book->activeSheetName(), "Laid out") << c.name;
            // Styles 1 and 2 of the laid-out workbook must render 2.5 as "2.50" and the ISO date
            // as "2024-03-15" in every layout, so styles are found as well as sheets and strings.
            EXPECT_EQ(book->copyActiveSheetUsedRange()->plainText(), "shared\tinline\t2.50\t2024-03-15\r\n")
                << c.name;
        } catch (const Error& e) {
            ADD_FAILURE() << c.name << ": " << e.what();
        }
    }
}

// Serial 41331 in date style 2 shows as 2013-02-26 in the 1900 system and 1462 days later, as
// 2017-02-27, in the 1904 system. date1904 is accepted as "1", "true" or "on". A later x14
// workbookPr in an extension must not replace the main element's setting.
TEST(XlsxPackage, TheDateSystemIsTheWorkbooksOwnNotAnExtensions) {
    struct Case {
        const char* name;
        const char* children;
        const char* tail;
        const char* shown;
    };
    const char* extension = "<x:extLst><x:ext uri=\"{x}\"><x14:workbookPr xmlns:x14=\"urn:x14\" "
                            "defaultImageDpi=\"32767\"/></x:ext></x:extLst>";
    const Case cases[] = {
        {"1900", "", "", "2013-02-26"},
        {"1904 as 1", "<x:workbookPr date1904=\"1\"/>", "", "2017-02-27"},
        {"1904 as true", "<x:workbookPr date1904=\"true\"/>", "", "2017-02-27"},
        {"1904 as on", "<x:workbookPr date1904=\"on\"/>", "", "2017-02-27"},
        {"1904 then an extension's properties", "<x:workbookPr date1904=\"1\"/>", extension, "2017-02-27"},
        {"1904 as 0", "<x:workbookPr date1904=\"0\"/>", extension, "2013-02-26"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        PackageLayout l;
        l.workbookChildren = c.children;
        l.workbookTail = c.tail;
        // Every case writes the same file name, and writeZip replaces the previous package.
        const std::string path = dir.file("dates.xlsx");
        writeZip(path, laidOutWorkbook(l, "<row r=\"1\"><c r=\"A1\" s=\"2\"><v>41331</v></c></row>"));
        EXPECT_EQ(Workbook::open(path)->copyActiveSheetUsedRange()->plainText(),
                  std::string(c.shown) + "\r\n")
            << c.name;
    }
}

// A bare _x000D_, _x000D_ followed by a real newline, _x000D__x000A_, a raw CR LF and lower-case
// _x000a_ each become exactly one line feed.
TEST(XlsxPackage, EscapedCarriageReturnsAreLineBreaks) {
    TempDir dir;
    const std::string path = dir.file("breaks.xlsx");
    writeZip(path, laidOutWorkbook({}, "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>"
                                       "a_x000D_\nb_x000D_c_x000D__x000A_d\r\ne_x000a_</t></is></c></row>"));
    EXPECT_EQ(textAt(*usedRange(path), 0, 0), "a\nb\nc\nd\ne\n");
}

namespace {
// The fixtures are read from the source tree through TABLORA_SOURCE_DIR, so these tests need the
// committed files and not build outputs.
std::string fixture(const char* name) {
    return std::string(TABLORA_SOURCE_DIR) + "/tests/sheet/fixtures/" + name;
}
} // namespace

TEST(XlsxFixtures, HandBuiltPackageWithAbsoluteTargetsPrefixesAndOwnTheme) {
    auto book = Workbook::open(fixture("hand_built.xlsx"));
    EXPECT_EQ(book->activeSheetName(), "Hand");
    auto r = book->copyActiveSheetUsedRange();
    // The range comes from the cells themselves, B2 to the formatted blank E4, and not from the
    // sheet's declared dimension.
    EXPECT_EQ(r->sheetRow, 1u); // B2:E4; E4 is a formatted blank, the dimension A1:Z999 only a hint
    EXPECT_EQ(r->sheetCol, 1u);
    EXPECT_EQ(r->rows, 3u);
    EXPECT_EQ(r->cols, 4u);
    EXPECT_EQ(r->plainText(), "Heading\ttwo runs\t\t\r\n1904-01-01\t#N/A\t2024-03-15\t\r\n\t\t\t\r\n");
    EXPECT_EQ(cellAt(*r, 1, 1)->kind, CellKind::Error);

    const CellStyle& heading = r->style(*cellAt(*r, 0, 0));
    EXPECT_EQ(heading.font.name, "Arial");
    EXPECT_TRUE(heading.font.bold);
    // Tints follow the workbook's own theme. The top border's accent5 and the theme-1 font below
    // come from that theme and not from the default palette.
    EXPECT_EQ(heading.font.color, std::optional<Rgb>(0x8E0000)); // accent2 C00000, darker 25 %
    EXPECT_EQ(heading.fill, std::optional<Rgb>(0xD9E1F2));       // accent1 4472C4, lighter 80 %
    EXPECT_EQ(heading.top.style, BorderStyle::Medium);
    EXPECT_EQ(heading.top.color, std::optional<Rgb>(0x7030A0)); // accent5 of the workbook's theme
    EXPECT_EQ(heading.bottom.style, BorderStyle::DashDot);
    EXPECT_EQ(heading.bottom.color, std::optional<Rgb>(0x00FF00));
    EXPECT_EQ(heading.hAlign, HAlign::Right);
    EXPECT_EQ(heading.vAlign, VAlign::Center);
    const CellStyle& date = r->style(*cellAt(*r, 1, 0));
    EXPECT_EQ(date.font.underline, Underline::SingleAccounting);
    EXPECT_EQ(date.font.color, std::optional<Rgb>(0x008000));                        // indexed 17
    EXPECT_EQ(r->style(*cellAt(*r, 0, 1)).font.color, std::optional<Rgb>(0x101010)); // theme 1: dk1

    // 30 characters correspond to 210 px, and 210 × 0.75 = 157.5 pt.
    EXPECT_DOUBLE_EQ(r->colWidthsPt[0], 157.5); // 30 characters: 210 px
    EXPECT_DOUBLE_EQ(r->colWidthsPt[1], 48);
    EXPECT_DOUBLE_EQ(r->rowHeightsPt[0], 12.75);
}

TEST(XlsxFixtures, Date1904) {
    auto r = Workbook::open(fixture("date1904.xlsx"))->copyActiveSheetUsedRange();
    // The 1904 date system applies to formatted cells, while 1.5 in General stays a plain number.
    EXPECT_EQ(r->plainText(), "2024-03-15\r\n1904-01-01\r\n1.5\r\n");
}

TEST(XlsxFixtures, OpenpyxlSecondSheetActiveWithMergeAndHiddenColumn) {
    auto book = Workbook::open(fixture("openpyxl.xlsx"));
    EXPECT_EQ(book->activeSheetName(), "Two");
    auto r = book->copyActiveSheetUsedRange();
    EXPECT_EQ(r->sheetRow, 3u); // C4:E6
    EXPECT_EQ(r->sheetCol, 2u);
    EXPECT_EQ(r->rows, 3u);
    EXPECT_EQ(r->cols, 3u);
    EXPECT_EQ(r->plainText(), "title\t\t\r\n\t\t\r\n12.5\tTRUE\t\r\n");
    ASSERT_EQ(r->merges.size(), 1u);
    EXPECT_EQ(r->merges[0], (Merge{0, 0, 1, 2}));
    EXPECT_EQ(r->hiddenCols, (std::vector<bool>{false, true, false}));
    // 13 characters correspond to 91 px, and 91 × 0.75 = 68.25 pt. Column C of the sheet keeps the
    // base width of 8 characters.
    EXPECT_DOUBLE_EQ(r->colWidthsPt[1], 68.25); // 13 characters: 91 px
    EXPECT_DOUBLE_EQ(r->colWidthsPt[0], 48);    // base width 8: 64 px
}

// Header rows count only when the print-title rows begin at the used range's first row, and they
// are clipped to the rows the range holds. Titles starting above or below that first row give 0,
// even where they overlap the data. Repeated columns do not change the count.
TEST_F(XlsxReader, PrintTitlesAtTheTopOfTheUsedRangeAreItsHeaderRows) {
    struct Case {
        const char* scenario;
        const char* sheetName;
        int firstDataRow, lastDataRow; // 0-based, columns A to C
        int titleFirst, titleLast;     // -1: none
        bool titleColumns;             // columns to repeat as well
        std::uint32_t headerRows;
    };
    const std::vector<Case> cases{
        {"none", "Data", 0, 4, -1, -1, false, 0},
        {"two rows", "Data", 0, 4, 0, 1, false, 2},
        {"rows and columns", "Data", 0, 4, 0, 0, true, 1},
        {"a quoted sheet name", "It's data, 2024", 0, 4, 0, 2, false, 3},
        {"where the used range starts", "Data", 2, 6, 2, 3, false, 2},
        {"above the used range", "Data", 2, 6, 0, 3, false, 0},
        {"below its first row", "Data", 0, 4, 1, 2, false, 0},
        {"more rows than the range holds", "Data", 0, 1, 0, 4, false, 2},
    };
    // Each case calls create() again, replacing wb and rewriting book.xlsx after the previous
    // case's close().
    for (const auto& c : cases) {
        create();
        lxw_worksheet* ws = workbook_add_worksheet(wb, c.sheetName);
        // Every data row gets its own index in columns A to C, so the used range is exactly
        // firstDataRow to lastDataRow.
        for (int r = c.firstDataRow; r <= c.lastDataRow; ++r)
            for (int col = 0; col < 3; ++col)
                worksheet_write_number(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(col), r,
                                       nullptr);
        if (c.titleFirst >= 0)
            worksheet_repeat_rows(ws, static_cast<lxw_row_t>(c.titleFirst),
                                  static_cast<lxw_row_t>(c.titleLast));
        if (c.titleColumns) worksheet_repeat_columns(ws, 0, 1);
        close();
        EXPECT_EQ(usedRange(path)->headerRows, c.headerRows) << c.scenario;
    }
}

// Titles on the inactive first sheet must be ignored. Only the active second sheet's own titles,
// covering its row 1 of 2, give a header row.
TEST_F(XlsxReader, OnlyTheActiveSheetsPrintTitlesCount) {
    for (bool activeHasTitles : {false, true}) {
        create();
        lxw_worksheet* first = workbook_add_worksheet(wb, "First");
        lxw_worksheet* second = workbook_add_worksheet(wb, "Second");
        worksheet_write_string(first, 0, 0, "a", nullptr);
        worksheet_write_string(second, 0, 0, "b", nullptr);
        worksheet_write_string(second, 1, 0, "c", nullptr);
        worksheet_repeat_rows(first, 0, 1);
        if (activeHasTitles) worksheet_repeat_rows(second, 0, 0);
        worksheet_activate(second);
        close();
        EXPECT_EQ(usedRange(path)->headerRows, activeHasTitles ? 1u : 0u) << activeHasTitles;
    }
}

// The data rows are 1 and 3, so the range is A1:A3 and a valid whole-row span is clipped to at
// most 3. The span is read in either order, with or without a sheet prefix. A different or
// non-numeric localSheetId, cell or column ranges, row 0, an out-of-range row, #REF!, an empty
// formula or a missing end row all give 0. A comma inside a quoted sheet name does not split the
// list.
TEST(XlsxPackage, PrintTitlesThatNameNoWholeRowsGiveNoHeaderRows) {
    struct Case {
        const char* formula;
        const char* sheetId;
        std::uint32_t headerRows;
    };
    const Case cases[] = {
        {"Sheet1!$1:$2", "0", 2},
        {"$1:$1", "0", 1},
        {"Sheet1!$2:$1", "0", 2}, // either order
        {"Sheet1!$1:$2", "1", 0}, // another sheet's
        {"Sheet1!$1:$2", "x", 0},
        {"Sheet1!$A$1:$C$2", "0", 0},
        {"Sheet1!$A:$B", "0", 0},
        {"Sheet1!$0:$2", "0", 0},
        {"Sheet1!$1:$99999999", "0", 0},
        {"#REF!", "0", 0},
        {"", "0", 0},
        {"Sheet1!$1:", "0", 0},
        {"'a,b'!$A:$A,'a,b'!$1:$3", "0", 3},
    };
    TempDir dir;
    for (const Case& c : cases) {
        PackageLayout l;
        l.workbookTail =
            std::string("<x:definedNames><x:definedName name=\"_xlnm.Print_Titles\" localSheetId=\"") +
            c.sheetId + "\">" + c.formula + "</x:definedName></x:definedNames>";
        const std::string path = dir.file("titles.xlsx");
        writeZip(path, laidOutWorkbook(l, "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                          "<row r=\"3\"><c r=\"A3\"><v>3</v></c></row>"));
        // Each case rewrites titles.xlsx with only the definedName changed, so the headerRows
        // difference comes from the formula and sheet id alone.
        EXPECT_EQ(usedRange(path)->headerRows, c.headerRows) << c.formula;
    }
}
