// Formula cells saved without their values (as writers that cannot calculate save them), worked
// out by the OOXML reader as the spreadsheet does when it opens the file.
#include "memory_cap.h"
#include "sheet/formula/formula.h"
#include "sheet/workbook.h"
#include "xlsx_test_support.h"

#include <gtest/gtest.h>

using namespace tablora::sheet;
using namespace tablora::sheet::test;

namespace {

std::string escaped(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else
            out.push_back(c);
    }
    return out;
}

// A cell of the sheet, written as its value says: "" none, "'text" a text, TRUE or FALSE a
// boolean, "#..." an error, anything else a number.
std::string valueCell(const std::string& ref, std::string_view v) {
    if (v.empty()) return "";
    const std::string r = "<c r=\"" + ref + "\"";
    if (v.front() == '\'') return r + " t=\"str\"><v>" + escaped(v.substr(1)) + "</v></c>";
    if (v == "TRUE" || v == "FALSE") return r + " t=\"b\"><v>" + (v == "TRUE" ? "1" : "0") + "</v></c>";
    if (v.front() == '#') return r + " t=\"e\"><v>" + escaped(v) + "</v></c>";
    return r + "><v>" + std::string(v) + "</v></c>";
}

std::string formulaCell(const std::string& ref, std::string_view formula,
                        const std::string& attributes = "") {
    return "<c r=\"" + ref + "\"" + attributes + "><f>" + escaped(formula) + "</f></c>";
}

// The text shown at a cell of the sheet (0-based), "<none>" where the range holds no cell.
std::string shownAt(const CopiedRange& r, std::uint32_t row, std::uint32_t col) {
    if (row < r.sheetRow || col < r.sheetCol) return "<none>";
    return textAt(r, row - r.sheetRow, col - r.sheetCol);
}

std::shared_ptr<const CopiedRange> readSheet(const TempDir& dir, const std::string& sheetData,
                                             const PackageLayout& layout = {}) {
    const std::string path = dir.file("formulas.xlsx");
    writeZip(path, laidOutWorkbook(layout, sheetData));
    return Workbook::open(path)->copyActiveSheetUsedRange();
}

// Lowers the formula limits for one test.
class FormulaLimits {
public:
    FormulaLimits()
        : saved_(formula::limits()) {}
    ~FormulaLimits() { formula::limits() = saved_; }

private:
    formula::Limits saved_;
};

struct Case {
    const char* formula;
    std::vector<const char*> neighbours; // A1, B1, C1
    const char* shown;                   // at D1
};

const Case kCases[] = {
    // Precedence: signs first, then %, ^, * /, + -, &, comparisons; left to right within one.
    {"1+2*3", {}, "7"},
    {"(1+2)*3", {}, "9"},
    {"-2^2", {}, "4"},
    {"-A1^2", {"3"}, "9"},
    {"2^3^2", {}, "64"},
    {"2^-1", {}, "0.5"},
    {"10-2-3", {}, "5"},
    {"8/2/2", {}, "2"},
    {"50%", {}, "0.5"},
    {"+\"abc\"", {}, "abc"},
    {"-\"abc\"", {}, "#VALUE!"},
    {"1+2&3", {}, "33"},
    {"1+1=2", {}, "TRUE"},
    {" 1 +\n2 ", {}, "3"},
    // Constants.
    {"\"a\"\"b\"", {}, "a\"b"},
    {"TRUE", {}, "TRUE"},
    {"#N/A", {}, "#N/A"},
    {"1E+20&\"\"", {}, "1E+20"},
    {"1/3&\"\"", {}, "0.333333333333333"},
    {"1/3", {}, "0.333333333"}, // a number result shows as General does
    // References: empty is 0 or "", text is not a number unless it reads as one.
    {"A1+B1", {"1", "2"}, "3"},
    {"$A$1+A$1+$A1", {"1"}, "3"},
    {"Laid out!A1*2", {"4"}, ""},
    {"'Laid out'!A1*2", {"4"}, "8"},
    {"A1+B1", {"", "2"}, "2"},
    {"A1&\"x\"", {""}, "x"},
    {"A1", {""}, "0"},
    {"A1=0", {""}, "TRUE"},
    {"A1=\"\"", {""}, "TRUE"},
    {"A1+1", {"'abc"}, "#VALUE!"},
    {"A1+1", {"'12"}, "13"},
    {"\" 1.5e1 \"+1", {}, "16"},
    {"\"1,000\"+1", {}, "1001"},
    {"\"50%\"*2", {}, "1"},
    {"\"1,00\"+1", {}, "#VALUE!"},
    {"\"\"+1", {}, "#VALUE!"},
    {"TRUE+TRUE", {}, "2"},
    {"\"1\"&2", {}, "12"},
    // Comparisons: case does not matter; numbers before text before booleans.
    {"\"abc\"=\"ABC\"", {}, "TRUE"},
    {"\"a\"<1", {}, "FALSE"},
    {"TRUE>\"z\"", {}, "TRUE"},
    {"A1<>B1", {"'x", "'X"}, "FALSE"},
    // Errors.
    {"1/0", {}, "#DIV/0!"},
    {"A1/B1", {"1", ""}, "#DIV/0!"},
    {"A1+1", {"#N/A"}, "#N/A"},
    {"#REF!+1/0", {}, "#REF!"},
    {"0^0", {}, "#NUM!"},
    {"(-8)^(1/3)", {}, "#NUM!"},
    // Aggregates: in references only numbers count, direct arguments are converted.
    {"SUM(A1:C1)", {"1", "'2", "TRUE"}, "1"},
    {"SUM(A1,B1,C1)", {"1", "'2", "TRUE"}, "1"},
    {"SUM(1,\"2\",TRUE)", {}, "4"},
    {"SUM(\"x\")", {}, "#VALUE!"},
    {"SUM(A1:C1)", {"1", "#DIV/0!", "2"}, "#DIV/0!"},
    {"SUM(A:A)", {"5"}, "5"},
    {"SUM(1,)", {}, "1"},
    {"AVERAGE(A1:C1)", {"1", "", "3"}, "2"},
    {"AVERAGE(A1:C1)", {"'x", "", "TRUE"}, "#DIV/0!"},
    {"MIN(A1:C1)", {"3", "-1", "'-5"}, "-1"},
    {"MAX(A1:C1)", {"'9", "", "FALSE"}, "0"},
    {"COUNT(A1:C1)", {"1", "'2", "TRUE"}, "1"},
    {"COUNT(1,\"2\",TRUE,\"x\",1/0)", {}, "3"},
    {"COUNT(A1:C1)", {"#N/A", "1", ""}, "1"},
    {"COUNTA(A1:C1)", {"1", "", "'x"}, "2"},
    {"COUNTA(A1:C1)", {"#N/A", "", "FALSE"}, "2"},
    // Logic.
    {"IF(A1>1,\"big\",\"small\")", {"2"}, "big"},
    {"IF(A1>1,\"big\",\"small\")", {""}, "small"},
    {"IF(A1,\"yes\")", {"0"}, "FALSE"},
    {"IF(A1,,2)", {"1"}, "0"},
    {"IF(FALSE,1/0,A1)", {"7"}, "7"},
    {"IF(TRUE,1/0,1)", {}, "#DIV/0!"},
    {"IF(\"x\",1,2)", {}, "#VALUE!"},
    {"IF(\"true\",1,2)", {}, "1"},
    {"SUM(IF(TRUE,A1:B1,0))", {"1", "2"}, "3"},
    {"AND(A1:C1)", {"TRUE", "'x", ""}, "TRUE"},
    {"AND(A1:C1)", {"TRUE", "0", ""}, "FALSE"},
    {"AND(A1:B1)", {"'x", ""}, "#VALUE!"},
    {"AND(1,\"x\")", {}, "#VALUE!"},
    {"OR(0,A1)", {"1"}, "TRUE"},
    {"OR(A1:C1)", {"FALSE", "#N/A", "TRUE"}, "#N/A"},
    {"NOT(A1)", {""}, "TRUE"},
    // References found as the formula works read the cells they find.
    {"SUM(OFFSET(A1,0,1,1,2))", {"1", "2", "3"}, "5"},
    {"INDIRECT(\"C\"&1)*2", {"1", "2", "3"}, "6"},
    // Arithmetic functions.
    {"ABS(-2.5)", {}, "2.5"},
    {"INT(-2.5)", {}, "-3"},
    {"ROUND(2.675,2)", {}, "2.68"},
    {"ROUND(-2.5,0)", {}, "-3"},
    {"ROUND(1234.5,-2)", {}, "1200"},
    {"ROUND(5,-400)", {}, "0"},
    {"ROUND(A1,1.9)", {"0.05"}, "0.1"},
    {"MOD(-3,2)", {}, "1"},
    {"MOD(3,-2)", {}, "-1"},
    {"MOD(1,0)", {}, "#DIV/0!"},
    {"ABS(A1)", {"'x"}, "#VALUE!"},
    // Text functions.
    {"LEN(\"h\xC3\xA9llo\")", {}, "5"},
    {"LEN(1/3)", {}, "17"},
    {"LEN(A1)", {""}, "0"},
    {"CONCATENATE(\"a\",1,TRUE,A1)", {"'z"}, "a1TRUEz"},
    {"CONCATENATE(A1:B1)", {"'a", "'b"}, "#VALUE!"}, // not in the range's column
    {"UPPER(\"\xC3\xA9t\xC3\xA9 abc\")", {}, "\xC3\x89T\xC3\x89 ABC"},
    {"LOWER(\"\xD0\x9F\xD0\xA0\xD0\x98 AB\")", {}, "\xD0\xBF\xD1\x80\xD0\xB8 ab"},
    {"TRIM(\"  a   b  \")", {}, "a b"},
    {"TRIM(A1)&\"|\"", {"'x"}, "x|"},
    // Names the spreadsheet does not know are #NAME?; what it knows but is not worked out here,
    // and anything else outside, stays blank. Newer functions come with a prefix.
    {"FOO(1)", {}, "#NAME?"},
    {"foo+1", {}, "#NAME?"},
    {"IF(TRUE,1,FOO())", {}, "1"},
    {"WEBSERVICE(\"x\")", {}, ""},
    {"_xlfn.CONCAT(\"a\",A1)", {"'b"}, "ab"},
    {"_xlfn.STOCKHISTORY(1)", {}, ""},
    {"Sheet2!A1", {}, ""},
    {"[1]Sheet1!A1", {}, ""},
    {"{1,2}", {}, ""},
    {"A1:B1", {"1", "2"}, "#VALUE!"},
    {"A1:B1 B1", {"1", "2"}, ""},
    {"Table1[Col]", {}, ""},
    {"1+", {}, ""},
    {"SUM(1", {}, ""},
    // A formula reading itself.
    {"D1+1", {}, ""},
    {"SUM(1:1)", {"1"}, ""},
};

} // namespace

TEST(XlsxFormulas, EachRuleShowsWhatTheSpreadsheetShows) {
    TempDir dir;
    for (const Case& c : kCases) {
        std::string row = "<row r=\"1\">";
        const char* refs[] = {"A1", "B1", "C1"};
        for (std::size_t i = 0; i < c.neighbours.size(); ++i) row += valueCell(refs[i], c.neighbours[i]);
        row += formulaCell("D1", c.formula) + "</row>";
        const auto r = readSheet(dir, row);
        EXPECT_EQ(shownAt(*r, 0, 3), c.shown) << c.formula;
    }
}

TEST(XlsxFormulas, OpenpyxlStyleSheetShowsItsTotalsInTheirFormats) {
    // What openpyxl writes: formulas with a type and a style but no value, some reading cells
    // further down, next to formulas another writer calculated.
    TempDir dir;
    const auto r = readSheet(dir, "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\">"
                                  "<is><t>Qty</t></is></c></row>"
                                  "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\"><v>2</v></c>"
                                  "<c r=\"C2\" s=\"1\" t=\"str\"><f>A2 + B2</f></c>"
                                  "<c r=\"D2\"><f>SUM(A2:B5)</f></c>"
                                  "<c r=\"E2\"><f>1+1</f><v>5</v></c>"
                                  "<c r=\"F2\"><f>E2*2</f></c>"
                                  "<c r=\"G2\"><f>A1&amp;\"/\"&amp;B1&amp;\"/\"&amp;A5</f></c>"
                                  "<c r=\"H2\" s=\"2\"><f>A5+1</f></c>"
                                  "<c r=\"I2\"><f>C2&gt;2</f><v></v></c></row>"
                                  "<row r=\"5\"><c r=\"A5\" t=\"d\"><v>2024-03-15T00:00:00</v></c>"
                                  "<c r=\"B5\"><f>A2*10</f></c></row>");
    EXPECT_EQ(shownAt(*r, 1, 2), "3.00");  // style 1 is 0.00
    EXPECT_EQ(shownAt(*r, 1, 3), "45379"); // 1 + 2 + the date's serial 45366 + B5's 10
    EXPECT_EQ(shownAt(*r, 1, 4), "5");     // a value the file gives is never recalculated
    EXPECT_EQ(shownAt(*r, 1, 5), "10");
    EXPECT_EQ(shownAt(*r, 1, 6), "shared/Qty/45366");
    EXPECT_EQ(shownAt(*r, 1, 7), "2024-03-16"); // style 2 is yyyy-mm-dd
    EXPECT_EQ(shownAt(*r, 1, 8), "TRUE");
    EXPECT_EQ(shownAt(*r, 4, 1), "10");
    EXPECT_EQ(cellAt(*r, 1, 2)->kind, CellKind::Number);
    EXPECT_EQ(cellAt(*r, 1, 8)->kind, CellKind::Boolean);
}

TEST(XlsxFormulas, SharedFormulasAreMovedToEachCopy) {
    TempDir dir;
    std::string rows;
    for (int i = 1; i <= 4; ++i) {
        const std::string n = std::to_string(i);
        std::string f = i == 2 ? "<f t=\"shared\" ref=\"B2:C5\" si=\"7\">A2*$A$1+A$1</f><v>4</v>"
                               : "<f t=\"shared\" si=\"7\"/>";
        if (i == 1) f = "<f t=\"shared\" si=\"9\"/>"; // no such master
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + std::to_string(i * 10) + "</v></c><c r=\"B" +
                n + "\">" + f + "</c>" + (i > 1 ? "<c r=\"C" + n + "\"><f t=\"shared\" si=\"7\"/></c>" : "") +
                "</row>";
    }
    rows += "<row r=\"5\"><c r=\"B5\"><f t=\"shared\" si=\"7\"/></c></row>";
    const auto r = readSheet(dir, rows);
    EXPECT_EQ(shownAt(*r, 0, 1), "");
    EXPECT_EQ(shownAt(*r, 1, 1), "4");   // the master's own value, as the file gives it
    EXPECT_EQ(shownAt(*r, 2, 1), "310"); // A3*$A$1+A$1
    EXPECT_EQ(shownAt(*r, 3, 1), "410");
    EXPECT_EQ(shownAt(*r, 4, 1), "10"); // A5 is empty
    EXPECT_EQ(shownAt(*r, 1, 2), "40"); // B2*$A$1+B$1: the master's value, and B1 is empty
    EXPECT_EQ(shownAt(*r, 2, 2), "3100");
}

TEST(XlsxFormulas, SharedFormulaMovedOffTheSheetIsARefError) {
    TempDir dir;
    // Rows in any order: the copy in row 1 comes after its master in row 2.
    const auto r = readSheet(dir, "<row r=\"2\"><c r=\"A2\"><v>1</v></c>"
                                  "<c r=\"B2\"><f t=\"shared\" ref=\"B1:B3\" si=\"0\">A1+1</f></c></row>"
                                  "<row r=\"1\"><c r=\"B1\"><f t=\"shared\" si=\"0\"/></c></row>"
                                  "<row r=\"3\"><c r=\"B3\"><f t=\"shared\" si=\"0\"/></c></row>");
    EXPECT_EQ(shownAt(*r, 0, 1), "#REF!"); // A0 + 1
    EXPECT_EQ(shownAt(*r, 1, 1), "1");
    EXPECT_EQ(shownAt(*r, 2, 1), "2");
}

TEST(XlsxFormulas, ChainsAreWorkedOutAndCyclesStayBlank) {
    FormulaLimits keep;
    formula::limits().cellDepth = 8; // chains far longer than formulas may nest
    TempDir dir;
    std::string rows;
    // A1 = A2 + 1, ..., A99 = A100 + 1, A100 = 1: each waits for the one below.
    for (int i = 1; i <= 100; ++i) {
        const std::string n = std::to_string(i);
        rows += "<row r=\"" + n + "\">" +
                formulaCell("A" + n, i < 100 ? "A" + std::to_string(i + 1) + "+1" : "1");
        if (i == 1) rows += formulaCell("B1", "C1+1") + formulaCell("C1", "B1+1") + formulaCell("D1", "B1*2");
        if (i == 2) rows += formulaCell("B2", "B2") + formulaCell("C2", "SUM(A1:A100)");
        // E1 = E2 + 1, ..., E20 = E1 + 1: a cycle longer than formulas may nest.
        if (i <= 20) rows += formulaCell("E" + n, "E" + std::to_string(i % 20 + 1) + "+1");
        rows += "</row>";
    }
    const auto r = readSheet(dir, rows);
    EXPECT_EQ(shownAt(*r, 0, 0), "100");
    EXPECT_EQ(shownAt(*r, 50, 0), "50");
    EXPECT_EQ(shownAt(*r, 1, 2), "5050");
    EXPECT_EQ(shownAt(*r, 0, 1), ""); // B1 and C1 read each other
    EXPECT_EQ(shownAt(*r, 0, 2), "");
    EXPECT_EQ(shownAt(*r, 0, 3), ""); // and D1 reads them
    EXPECT_EQ(shownAt(*r, 1, 1), ""); // B2 reads itself
    for (std::uint32_t row = 0; row < 20; ++row) EXPECT_EQ(shownAt(*r, row, 4), "") << row;
}

TEST(XlsxFormulas, ReferencesNamingTheirOwnSheetAreRead) {
    TempDir dir;
    const std::string path = dir.file("named.xlsx");
    writeZip(path, minimalWorkbook(
                       sheetXml("<row r=\"1\"><c r=\"A1\"><v>4</v></c>" + formulaCell("B1", "Only!A1*2") +
                                formulaCell("C1", "SUM(only!$A$1:A2)") + formulaCell("D1", "Other!A1") +
                                "</row><row r=\"2\"><c r=\"A2\"><v>5</v></c></row>")));
    const auto r = Workbook::open(path)->copyActiveSheetUsedRange();
    EXPECT_EQ(shownAt(*r, 0, 1), "8");
    EXPECT_EQ(shownAt(*r, 0, 2), "9");
    EXPECT_EQ(shownAt(*r, 0, 3), ""); // another sheet
}

TEST(XlsxFormulas, HugeRangesReadOnlyTheCellsThatExist) {
    TempDir dir;
    const auto r = readSheet(dir, "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"XFD1\"><v>2</v></c></row>"
                                  "<row r=\"1048575\"><c r=\"C1048575\"><v>3</v></c></row>"
                                  "<row r=\"1048576\">" +
                                      formulaCell("A1048576", "SUM(A1:XFD1048575)") +
                                      formulaCell("B1048576", "COUNT(A:XFD)") +
                                      formulaCell("C1048576", "COUNTA(1:1048575)+SUM(B:C)") + "</row>");
    EXPECT_EQ(shownAt(*r, 1048575, 0), "6");
    EXPECT_EQ(shownAt(*r, 1048575, 1), ""); // it reads itself
    EXPECT_EQ(shownAt(*r, 1048575, 2), ""); // so does this, through B:C
}

TEST(XlsxFormulas, RunawayWorkStopsAndLeavesTheRestBlank) {
    FormulaLimits keep;
    formula::limits().steps = 2000;
    TempDir dir;
    std::string rows = "<row r=\"1\">" + formulaCell("A1", "1+1") + "</row>";
    for (int i = 2; i <= 200; ++i) {
        const std::string n = std::to_string(i);
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c>" +
                formulaCell("B" + n, "SUM(A:A)") + "</row>";
    }
    const auto r = readSheet(dir, rows);
    EXPECT_EQ(shownAt(*r, 0, 0), "2");
    EXPECT_EQ(shownAt(*r, 1, 1), "20101"); // the first ones are worked out
    EXPECT_EQ(shownAt(*r, 199, 1), "");
    EXPECT_EQ(shownAt(*r, 199, 0), "200");
}

// The text the cells show, the values formulas work out and the text of the copy are each
// limited, and the limits together leave a workbook well under 500 MB.
TEST(XlsxFormulas, CopiesOfALongTextStayWithinTheMemoryOfOneWorkbook) {
    if (!kMemoryCapWorks)
        GTEST_SKIP() << "the address sanitizer needs more address space than the cap leaves";
    TempDir dir;
    std::string longest;
    for (int i = 0; i < 32767; ++i) longest += "\xE4\xB8\x80"; // the longest text a cell holds, 96 KB
    std::string rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + longest + "</t></is></c></row>";
    for (int i = 2; i <= 3001; ++i) {
        const std::string n = std::to_string(i);
        rows += "<row r=\"" + n + "\">" + formulaCell("A" + n, "A1") + "</row>";
    }
    // Every copy is worked out, its text kept once; their copied text is then past what one copy
    // may take, which is said in a sentence, well within the memory.
    const std::string error =
        errorUnderMemoryCap([&] { (void)readSheet(dir, rows)->plainText(); }, std::size_t{450} << 20);
    EXPECT_NE(error.find("is too large to copy as text"), std::string::npos) << error;
}

TEST(XlsxFormulas, OnlyPlainFormulasOfATolerableSizeAreWorkedOut) {
    TempDir dir;
    const std::string text(formula::kMaxFormulaChars - 7, 'a');
    const std::string longest = "LEN(\"" + text + "\")", tooLong = "LEN(\"" + text + "a\")";
    PackageLayout names;
    names.workbookTail = "<x:definedNames><x:definedName name=\"Rate\">'Laid out'!$A$1</x:definedName>"
                         "</x:definedNames>";
    const auto r = readSheet(dir,
                             "<row r=\"1\">" + formulaCell("A1", longest) + formulaCell("B1", tooLong) +
                                 "<c r=\"C1\"><f t=\"array\" ref=\"C1\">1+1</f></c>" +
                                 formulaCell("D1", "rate*2") + formulaCell("E1", "rates*2") + "</row>",
                             names);
    EXPECT_EQ(shownAt(*r, 0, 0), std::to_string(text.size()));
    EXPECT_EQ(shownAt(*r, 0, 1), "");
    EXPECT_EQ(shownAt(*r, 0, 2), "");       // an array formula
    EXPECT_EQ(shownAt(*r, 0, 3), "16370");  // a name the workbook defines, read in its place
    EXPECT_EQ(shownAt(*r, 0, 4), "#NAME?"); // one it does not
}

TEST(XlsxFormulas, DeepFormulasAreWorkedOutWithinTheNestingLimits) {
    TempDir dir;
    auto ones = [](int terms) {
        std::string f = "1";
        for (int i = 1; i < terms; ++i) f += "+1";
        return f;
    };
    const int deepest = static_cast<int>(formula::limits().nodeDepth);
    std::string rows = "<row r=\"1\">" + formulaCell("A1", ones(deepest)) +
                       formulaCell("B1", ones(deepest + 1)) +
                       formulaCell("C1", std::string(100, '(') + "1" + std::string(100, ')')) +
                       formulaCell("D1", std::string(101, '(') + "1" + std::string(101, ')')) +
                       formulaCell("E1", std::string(100, '-') + "1") + "</row>";
    // F2 = F3 + 20, ..., F300 = F301 + 20, each nesting 21 deep: together far deeper than the limit.
    for (int i = 2; i <= 300; ++i)
        rows += "<row r=\"" + std::to_string(i) + "\">" +
                formulaCell("F" + std::to_string(i), "F" + std::to_string(i + 1) + "+" + ones(20)) + "</row>";
    const auto r = readSheet(dir, rows);
    EXPECT_EQ(shownAt(*r, 0, 0), std::to_string(deepest));
    EXPECT_EQ(shownAt(*r, 0, 1), "");
    EXPECT_EQ(shownAt(*r, 0, 2), "1");
    EXPECT_EQ(shownAt(*r, 0, 3), "");
    EXPECT_EQ(shownAt(*r, 0, 4), "1");
    EXPECT_EQ(shownAt(*r, 1, 5), std::to_string(299 * 20));
}

TEST(XlsxFormulas, ARangeIsReadInRowOrderWhateverItsCellsHold) {
    TempDir dir;
    // The first error in the range is the formula's, ahead of a value the file gives.
    const auto r =
        readSheet(dir, "<row r=\"1\">" + formulaCell("A1", "1/0") + valueCell("B1", "#N/A") +
                           formulaCell("C1", "SUM(A1:B2)") + formulaCell("D1", "SUM(B1,A1)") +
                           "</row><row r=\"2\">" + valueCell("A2", "#NUM!") + formulaCell("B2", "#NULL!") +
                           formulaCell("C2", "SUM(A2:B2)") + formulaCell("D2", "COUNTA(A1:B2)") + "</row>");
    EXPECT_EQ(shownAt(*r, 0, 2), "#DIV/0!");
    EXPECT_EQ(shownAt(*r, 0, 3), "#N/A");
    EXPECT_EQ(shownAt(*r, 1, 2), "#NUM!");
    EXPECT_EQ(shownAt(*r, 1, 3), "4");
}

namespace {

std::string fixture(const char* name) {
    return std::string(TABLORA_SOURCE_DIR) + "/tests/sheet/fixtures/" + name;
}

// Report!B1:B9 of the formula fixtures (make_formula_fixtures.py), as the spreadsheet shows them.
const char* const kReport[] = {"21", "10", "5.25", "20", "two", "pad!", "10.5", "25", "21"};

} // namespace

TEST(XlsxFormulas, WorkbooksOfScriptWritersShowWhatTheSpreadsheetCalculates) {
    // XlsxWriter saves 0 for every formula and asks for a full calculation; openpyxl saves no
    // values. Other sheets, defined names (of the workbook and of a sheet), 3-D references and a
    // formula of the other sheet are worked out alike.
    for (const char* name : {"formulas_xlsxwriter.xlsx", "formulas_openpyxl.xlsx"}) {
        const auto r = Workbook::open(fixture(name))->copyActiveSheetUsedRange();
        for (std::uint32_t row = 0; row < std::size(kReport); ++row)
            EXPECT_EQ(shownAt(*r, row, 1), kReport[row]) << name << " B" << row + 1;
        // WEBSERVICE is not worked out: XlsxWriter's saved 0 stands, openpyxl's cell stays empty
        // and the range says so.
        const bool saved = std::string_view(name) == "formulas_xlsxwriter.xlsx";
        EXPECT_EQ(shownAt(*r, 9, 1), saved ? "0" : "") << name;
        // Tables: their columns by name, this row's cell, the totals row (XlsxWriter writes its
        // formula without the table's name, "SUBTOTAL(109,[Qty])").
        EXPECT_EQ(shownAt(*r, 10, 1), "21") << name;
        EXPECT_EQ(shownAt(*r, 11, 1), "2") << name;
        EXPECT_EQ(shownAt(*r, 2, 5), "20") << name;
        EXPECT_EQ(shownAt(*r, 4, 4), "21") << name;
        const std::vector<std::string> notes =
            saved ? std::vector<std::string>{}
                  : std::vector<std::string>{"1 formula on 'Report' could not be calculated: WEBSERVICE"};
        EXPECT_EQ(r->notes, notes) << name;
    }
}

TEST(XlsxFormulas, SavedValuesStandUnlessTheWorkbookAsksForACalculation) {
    TempDir dir;
    const std::string cells = "<row r=\"1\"><c r=\"A1\"><v>2</v></c><c r=\"B1\"><f>A1*10</f><v>7</v></c>"
                              "<c r=\"C1\"><f>NOW()</f><v>45000</v></c><c r=\"D1\"><f>RAND()</f></c>"
                              "<c r=\"E1\"><f>A1+FOO.BAR(1)</f><v>3</v></c>"
                              "<c r=\"F1\"><f>WEBSERVICE(\"x\")</f><v>4</v></c></row>";
    PackageLayout recalculated;
    recalculated.workbookTail = "<x:calcPr fullCalcOnLoad=\"1\"/>";
    const auto kept = readSheet(dir, cells), calculated = readSheet(dir, cells, recalculated);
    EXPECT_EQ(shownAt(*kept, 0, 1), "7");
    EXPECT_EQ(shownAt(*calculated, 0, 1), "20");
    for (const auto* r : {kept.get(), calculated.get()}) {
        EXPECT_EQ(shownAt(*r, 0, 2), "45000"); // a volatile function keeps its saved value
        EXPECT_NE(shownAt(*r, 0, 3), "");      // and is worked out where it has none
        EXPECT_EQ(shownAt(*r, 0, 5), "4");     // what is not worked out keeps its saved value
    }
    EXPECT_EQ(shownAt(*calculated, 0, 4), "#NAME?");
    EXPECT_TRUE(calculated->notes.empty());
}

TEST(XlsxFormulas, CyclesAndMissingFunctionsAreNotedOncePerWorkbook) {
    TempDir dir;
    const auto r = readSheet(dir, "<row r=\"1\">" + formulaCell("A1", "B1+1") + formulaCell("B1", "A1+1") +
                                      formulaCell("C1", "WEBSERVICE(\"x\")") +
                                      formulaCell("D1", "_xlfn.STOCKHISTORY(1)") + formulaCell("E1", "1+1") +
                                      "<c r=\"F1\"><f t=\"array\" ref=\"F1\">1+1</f></c></row>");
    EXPECT_EQ(shownAt(*r, 0, 4), "2");
    EXPECT_EQ(r->cols, 6u); // the cells left empty still count in the used range
    ASSERT_EQ(r->notes.size(), 1u);
    EXPECT_EQ(r->notes[0], "5 formulas on 'Laid out' could not be calculated: STOCKHISTORY, WEBSERVICE, a "
                           "circular reference, what they use is not worked out here");
}
