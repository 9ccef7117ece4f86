// The spreadsheet's functions against the worked examples of their documentation, on a small
// sheet: each formula written at A20 and worked out by the engine.
#include "sheet/formula/sheet_formulas.h"

#include <gtest/gtest.h>
#include <span>

using namespace tablora::sheet::formula;

namespace {

// A1:M6 of the sheet: "" is an empty cell, '... a text, #... an error, TRUE a boolean. H1:J5 is a
// database, L1:M2 criteria for it.
const char* const kSheet[6][13] = {
    {"'pen", "5", "1", "#DIV/0!", "", "-70000", "", "'Tree", "'Height", "'Yield", "", "'Tree", "'Height"},
    {"'ink", "10", "2", "", "", "12000", "", "'Apple", "18", "14", "", "'Apple", "'>12"},
    {"'pad", "6", "3", "", "", "15000", "", "'Pear", "12", "10", "", "", ""},
    {"'pen", "4", "TRUE", "", "", "18000", "", "'Cherry", "13", "9", "", "", ""},
    {"", "'x", "", "", "", "21000", "", "'Apple", "14", "8", "", "", ""},
    {"", "", "", "", "", "26000", "", "", "", "", "", "", ""},
};

Value cellValue(std::string_view v) {
    if (v.front() == '\'') return Value::fromText(std::string(v.substr(1)));
    if (v.front() == '#') return Value::fromError(v);
    if (v == "TRUE") return Value::fromBoolean(true);
    return Value::fromNumber(std::stod(std::string(v)));
}

std::string shown(const std::optional<Value>& v) {
    if (!v) return "<none>";
    switch (v->kind) {
    case Value::Kind::Number: return numberText(v->number);
    case Value::Kind::Boolean: return v->number != 0 ? "TRUE" : "FALSE";
    default: return v->text;
    }
}

std::string calculate(std::string_view formula) {
    Context context;
    context.sheets = {"Sheet1"};
    SheetFormulas sheet(context);
    const auto text = sheet.addText(formula, 19, 0);
    if (!text || !sheet.addCell(19, 0, *text, 0)) return "<none>";
    for (std::uint32_t r = 0; r < 6; ++r)
        for (std::uint32_t c = 0; c < 13; ++c)
            if (*kSheet[r][c]) sheet.addValue(r, c, cellValue(kSheet[r][c]));
    std::string out;
    sheet.evaluate(
        [&](std::uint32_t, std::uint32_t, std::uint64_t, const std::optional<Value>& v) { out = shown(v); });
    return out;
}

struct Example {
    const char* formula;
    const char* shown;
};

const Example kMath[] = {
    {"SUM(B1:B4)", "25"},
    {"SUMIF(A1:A4,\"pen\",B1:B4)", "9"},
    {"SUMIF(B1:B4,\">5\")", "16"},
    {"SUMIFS(B1:B4,A1:A4,\"p*\",B1:B4,\">4\")", "11"},
    {"SUMPRODUCT(B1:B3,C1:C3)", "43"},
    {"SUMPRODUCT(B1:B3,C1:C4)", "#VALUE!"},
    {"SUMPRODUCT((A1:A4=\"pen\")*B1:B4)", "9"},
    {"SUMPRODUCT(--(B1:B4>5),C1:C4)", "5"},
    {"SUMPRODUCT((A1:A4=\"pen\")*(C1:C4))", "2"},
    {"PRODUCT(B1:B3,2)", "600"},
    {"ROUND(2.15,1)", "2.2"},
    {"ROUND(-1.475,2)", "-1.48"},
    {"ROUND(21.5,-1)", "20"},
    {"ROUNDUP(3.2,0)", "4"},
    {"ROUNDUP(-3.14159,1)", "-3.2"},
    {"ROUNDUP(31415.92654,-2)", "31500"},
    {"ROUNDDOWN(3.14159,3)", "3.141"},
    {"ROUNDDOWN(-3.14159,1)", "-3.1"},
    {"MROUND(10,3)", "9"},
    {"MROUND(-10,-3)", "-9"},
    {"MROUND(1.3,0.2)", "1.4"},
    {"MROUND(5,-2)", "#NUM!"},
    {"CEILING(2.5,1)", "3"},
    {"CEILING(-2.5,-2)", "-4"},
    {"CEILING(-2.5,2)", "-2"},
    {"CEILING(1.5,0.1)", "1.5"},
    {"CEILING(0.234,0.01)", "0.24"},
    {"FLOOR(3.7,2)", "2"},
    {"FLOOR(-2.5,-2)", "-2"},
    {"FLOOR(2.5,-2)", "#NUM!"},
    {"FLOOR(1.58,0.1)", "1.5"},
    {"FLOOR(0.234,0.01)", "0.23"},
    {"CEILING.MATH(-5.5,2,-1)", "-6"},
    {"FLOOR.MATH(-5.5,2,-1)", "-4"},
    {"POWER(5,2)", "25"},
    {"POWER(4,5/4)", "5.65685424949238"},
    {"SQRT(16)", "4"},
    {"SQRT(-16)", "#NUM!"},
    {"EXP(1)", "2.71828182845905"},
    {"LN(86)", "4.45434729625351"},
    {"LOG(8,2)", "3"},
    {"LOG(10)", "1"},
    {"LOG10(1E+5)", "5"},
    {"PI()", "3.14159265358979"},
    {"SIN(30*PI()/180)", "0.5"},
    {"DEGREES(PI())", "180"},
    {"RADIANS(270)", "4.71238898038469"},
    {"ATAN2(1,1)", "0.785398163397448"},
    {"ACOS(-0.5)", "2.0943951023932"},
    {"ASINH(10)", "2.99822295029797"},
    {"ACOSH(10)", "2.99322284612638"},
    {"ATANH(-0.1)", "-0.100335347731076"},
    {"COT(30)", "-0.156119952161659"},
    {"CSC(15)", "1.53778056154085"},
    {"COT(0)", "#DIV/0!"},
    {"SEC(45)", "1.90359440740442"},
    {"SQRTPI(2)", "2.506628274631"},
    {"MOD(3,2)", "1"},
    {"QUOTIENT(-10,3)", "-3"},
    {"GCD(24,36)", "12"},
    {"LCM(24,36)", "72"},
    {"FACT(5)", "120"},
    {"COMBIN(8,2)", "28"},
    {"EVEN(-1)", "-2"},
    {"ODD(2)", "3"},
    {"TRUNC(-8.9)", "-8"},
    {"SIGN(-0.00001)", "-1"},
};

const Example kStatistical[] = {
    {"AVERAGE(B1:B4)", "6.25"},
    {"AVERAGEIF(B1:B4,\">4\")", "7"},
    {"AVERAGEIFS(B1:B4,A1:A4,\"pen\")", "4.5"},
    {"COUNT(A1:C4)", "7"},
    {"COUNTA(A1:C5)", "13"},
    {"COUNTBLANK(A1:A6)", "2"},
    {"COUNTIF(A1:A4,\"pen\")", "2"},
    {"COUNTIF(A1:A4,\"<>pen\")", "2"},
    {"COUNTIF(B1:B4,\">=6\")", "2"},
    {"COUNTIFS(A1:A4,\"p*\",C1:C4,\">1\")", "1"},
    {"MAXIFS(B1:B4,A1:A4,\"pen\")", "5"},
    {"MINIFS(B1:B4,A1:A4,\"pen\")", "4"},
    {"MEDIAN(1,2,3,4,5)", "3"},
    {"MEDIAN(1,2,3,4,5,6)", "3.5"},
    {"MODE(5.6,4,4,3,2,4)", "4"},
    {"MODE(1,2,3)", "#N/A"},
    {"STDEV(1345,1301,1368,1322,1310,1370,1318,1350,1303,1299)", "27.4639157198435"},
    {"STDEV.P(1345,1301,1368,1322,1310,1370,1318,1350,1303,1299)", "26.0545581424825"},
    {"VAR(1345,1301,1368,1322,1310,1370,1318,1350,1303,1299)", "754.266666666667"},
    {"VAR.P(1345,1301,1368,1322,1310,1370,1318,1350,1303,1299)", "678.84"},
    {"STDEV(1)", "#DIV/0!"},
    {"LARGE(B1:B4,2)", "6"},
    {"SMALL(B1:B4,1)", "4"},
    {"SMALL(B1:B4,5)", "#NUM!"},
    {"LARGE(5,1)", "5"},
    {"SMALL(1/0,1)", "#DIV/0!"},
    {"RANK(6,B1:B4)", "2"},
    {"RANK(6,B1:B4,1)", "3"},
    {"RANK(7,B1:B4)", "#N/A"},
    {"PERCENTILE(B1:B4,0.3)", "4.9"},
    {"QUARTILE(B1:B4,1)", "4.75"},
    {"PERCENTILE(7,0.5)", "7"},
    {"SUBTOTAL(9,B1:B4)", "25"},
    {"SUBTOTAL(101,B1:B4)", "6.25"},
    {"MAX(B1:B4,D1)", "#DIV/0!"},
    {"SLOPE(B1:B3,C1:C3)", "0.5"},
    {"INTERCEPT(B1:B3,C1:C3)", "6"},
    {"FORECAST(4,B1:B3,C1:C3)", "8"},
    {"CORREL(B1:B3,C1:C3)", "0.188982236504614"},
    {"RSQ(B1:B3,C1:C3)", "0.0357142857142857"},
    {"COVARIANCE.S(B1:B3,C1:C3)", "0.5"},
    {"SLOPE(B1:B3,C1:C4)", "#N/A"},
    {"AVERAGEA(A1:C1)", "2"},
    {"MAXA(C1:C4)", "3"},
    {"MINA(A1:B1)", "0"},
};

const Example kLogical[] = {
    {"IFERROR(1/0,\"x\")", "x"},
    {"IFERROR(D1,B1)", "5"},
    {"IFNA(NA(),\"n\")", "n"},
    {"IFNA(1/0,\"n\")", "#DIV/0!"},
    {"IFS(B1>9,\"A\",B1>4,\"B\")", "B"},
    {"IFS(FALSE,1)", "#N/A"},
    {"SWITCH(2,1,\"a\",2,\"b\",\"c\")", "b"},
    {"SWITCH(9,1,\"a\",\"c\")", "c"},
    {"SWITCH(9,1,\"a\")", "#N/A"},
    {"XOR(TRUE,TRUE)", "FALSE"},
    {"XOR(1,0,1,1)", "TRUE"},
    {"AND(B1:B3)", "TRUE"},
    {"NOT(C4)", "FALSE"},
};

const Example kLookup[] = {
    {"VLOOKUP(\"ink\",A1:B4,2,FALSE)", "10"},
    {"VLOOKUP(\"INK\",A1:B4,2,0)", "10"},
    {"VLOOKUP(\"zzz\",A1:B4,2,FALSE)", "#N/A"},
    {"VLOOKUP(\"p*\",A1:C4,3,FALSE)", "1"},
    {"VLOOKUP(2.5,C1:C3,1)", "2"},
    {"VLOOKUP(\"ink\",A1:B4,3,FALSE)", "#REF!"},
    {"HLOOKUP(5,B1:C3,2,FALSE)", "10"},
    {"LOOKUP(2.5,C1:C3,A1:A3)", "ink"},
    {"LOOKUP(9,C1:C3,A1:A3)", "pad"},
    {"LOOKUP(0,C1:C3,A1:A3)", "#N/A"},
    {"INDEX(A1:C4,3,2)", "6"},
    {"INDEX(B1:B4,2)", "10"},
    {"SUM(INDEX(B1:C4,0,2))", "6"},
    {"INDEX(A1:C4,5,1)", "#REF!"},
    {"MATCH(6,B1:B4,0)", "3"},
    {"MATCH(\"p?d\",A1:A4,0)", "3"},
    {"MATCH(2.5,C1:C3)", "2"},
    {"MATCH(0,C1:C3)", "#N/A"},
    {"XLOOKUP(\"pad\",A1:A4,B1:B4)", "6"},
    {"XLOOKUP(\"pen\",A1:A4,B1:B4,,0,-1)", "4"},
    {"XLOOKUP(\"zz\",A1:A4,B1:B4,\"none\")", "none"},
    {"XLOOKUP(7,B1:B4,A1:A4,,1)", "ink"},
    {"XLOOKUP(7,B1:B4,A1:A4,,-1)", "pad"},
    {"XMATCH(\"ink\",A1:A4)", "2"},
    {"XMATCH(\"pen\",A1:A4,0,-1)", "4"},
    {"CHOOSE(2,\"a\",\"b\")", "b"},
    {"SUM(CHOOSE(1,B1:B2,C1))", "15"},
    {"ROW(B3)", "3"},
    {"ROW()", "20"},
    {"ROWS(A1:C4)", "4"},
    {"COLUMN(C2)", "3"},
    {"COLUMNS(A1:C4)", "3"},
    {"SUM(OFFSET(A1,0,1,3,1))", "21"},
    {"INDIRECT(\"B\"&2)", "10"},
    {"SUM(INDIRECT(\"B1:B3\"))", "21"},
    {"INDIRECT(\"nowhere\")", "#REF!"},
    {"ADDRESS(2,3)", "$C$2"},
    {"ADDRESS(2,3,2)", "C$2"},
    {"ADDRESS(2,3,2,FALSE)", "R2C[3]"},
    {"ADDRESS(1,28,1,TRUE,\"My Sheet\")", "'My Sheet'!$AB$1"},
};

const Example kText[] = {
    {"TEXT(1234.567,\"$#,##0.00\")", "$1,234.57"},
    {"TEXT(0.285,\"0.0%\")", "28.5%"},
    {"TEXT(39449,\"yyyy-mm-dd\")", "2008-01-02"},
    {"VALUE(\"12\")+1", "13"},
    {"VALUE(\"x\")", "#VALUE!"},
    {"LEFT(\"Sale Price\",4)", "Sale"},
    {"LEFT(\"Sweden\")", "S"},
    {"RIGHT(\"Sale Price\",5)", "Price"},
    {"MID(\"Fluid Flow\",7,20)", "Flow"},
    {"MID(\"Fluid Flow\",20,5)", ""},
    {"LEFT(\"x\",-1)", "#VALUE!"},
    {"FIND(\"M\",\"Miriam McGovern\")", "1"},
    {"FIND(\"m\",\"Miriam McGovern\")", "6"},
    {"FIND(\"M\",\"Miriam McGovern\",3)", "8"},
    {"FIND(\"z\",\"abc\")", "#VALUE!"},
    {"SEARCH(\"e\",\"Statements\",6)", "7"},
    {"SEARCH(\"P?D\",\"ink pad\")", "5"},
    {"SUBSTITUTE(\"Sales Data\",\"Sales\",\"Cost\")", "Cost Data"},
    {"SUBSTITUTE(\"Quarter 1, 2008\",\"1\",\"2\",1)", "Quarter 2, 2008"},
    {"SUBSTITUTE(\"Quarter 1, 2011\",\"1\",\"2\",3)", "Quarter 1, 2012"},
    {"REPLACE(\"abcdefghijk\",6,5,\"*\")", "abcde*k"},
    {"REPLACE(\"2009\",3,2,\"10\")", "2010"},
    {"REPT(\"*-\",3)", "*-*-*-"},
    {"TEXTJOIN(\", \",TRUE,A1:A6)", "pen, ink, pad, pen"},
    {"TEXTJOIN(\"-\",FALSE,A3:A5)", "pad-pen-"},
    {"CONCAT(A1:A2,\"!\")", "penink!"},
    {"EXACT(\"word\",\"Word\")", "FALSE"},
    {"PROPER(\"this is a TITLE\")", "This Is A Title"},
    {"PROPER(\"2-way street\")", "2-Way Street"},
    {"PROPER(\"76BudGet\")", "76Budget"},
    {"CHAR(65)&CHAR(128)", "A\xE2\x82\xAC"},
    {"CODE(\"A\")", "65"},
    {"CLEAN(CHAR(9)&\"x\")", "x"},
    {"T(B1)&T(A1)", "pen"},
    {"FIXED(1234.567,1)", "1,234.6"},
    {"FIXED(-1234.567,-1,TRUE)", "-1230"},
    {"TEXTBEFORE(\"Red riding hood\",\" \")", "Red"},
    {"TEXTAFTER(\"Red riding hood\",\" \",2)", "hood"},
};

const Example kDate[] = {
    {"DATE(2008,1,2)", "39449"},
    {"DATE(2008,14,2)", "39846"},
    {"DATE(108,1,2)", "39449"},
    {"DATE(1900,2,29)", "60"},
    {"DATE(2008,1,-15)", "39432"},
    {"TIME(12,0,0)", "0.5"},
    {"TIME(16,48,10)", "0.700115740740741"},
    {"YEAR(39449)", "2008"},
    {"MONTH(39846)", "2"},
    {"DAY(60)", "29"},
    {"DAY(61)", "1"},
    {"HOUR(0.75)", "18"},
    {"MINUTE(TIME(12,15,0))", "15"},
    {"SECOND(TIME(16,48,18))", "18"},
    {"WEEKDAY(39492)", "5"},
    {"WEEKDAY(39492,2)", "4"},
    {"WEEKDAY(39492,3)", "3"},
    {"EDATE(DATE(2011,1,15),1)", "40589"},
    {"EDATE(DATE(2011,1,31),1)", "40602"},
    {"EOMONTH(DATE(2011,1,1),1)", "40602"},
    {"EOMONTH(DATE(2011,1,1),-3)", "40482"},
    {"DATEDIF(DATE(2001,1,1),DATE(2003,1,1),\"Y\")", "2"},
    {"DATEDIF(DATE(2001,6,1),DATE(2002,8,15),\"D\")", "440"},
    {"DATEDIF(DATE(2001,6,1),DATE(2002,8,15),\"YD\")", "75"},
    {"DATEDIF(DATE(2001,6,1),DATE(2002,8,15),\"MD\")", "14"},
    {"DATEDIF(DATE(2001,6,1),DATE(2002,8,15),\"M\")", "14"},
    {"DATEDIF(DATE(2001,6,1),DATE(2002,8,15),\"YM\")", "2"},
    {"DATEDIF(DATE(2003,1,1),DATE(2001,1,1),\"Y\")", "#NUM!"},
    {"DAYS(DATE(2021,3,15),DATE(2021,2,1))", "42"},
    {"NETWORKDAYS(DATE(2012,10,1),DATE(2013,3,1))", "110"},
    {"NETWORKDAYS(DATE(2012,10,1),DATE(2013,3,1),DATE(2012,11,22))", "109"},
    {"WORKDAY(DATE(2008,10,1),151)", "39933"},
    {"WORKDAY(DATE(2008,10,1),-1)", "39721"},
    {"WEEKNUM(DATE(2012,3,9))", "10"},
    {"WEEKNUM(DATE(2012,3,9),2)", "11"},
    {"ISOWEEKNUM(DATE(2012,3,9))", "10"},
    {"ISOWEEKNUM(DATE(2021,1,1))", "53"},
    {"DAYS360(DATE(2011,1,30),DATE(2011,12,31))", "330"},
    {"DAYS360(DATE(2011,1,29),DATE(2011,3,31))", "62"},
    {"DAYS360(DATE(2011,1,30),DATE(2011,12,31),TRUE)", "330"},
    {"YEARFRAC(DATE(2012,1,1),DATE(2012,7,30))", "0.580555555555556"},
    {"ROUND(YEARFRAC(DATE(2012,1,1),DATE(2012,7,30),1),8)", "0.57650273"},
    {"ROUND(YEARFRAC(DATE(2012,1,1),DATE(2012,7,30),3),8)", "0.57808219"},
    {"DATEVALUE(\"2008-08-22\")", "39682"},
    {"DATEVALUE(\"22-Aug-2008\")", "39682"},
    {"DATEVALUE(\"8/22/2008\")", "39682"},
    {"DATEVALUE(\"2008-02-30\")", "#VALUE!"},
    {"TIMEVALUE(\"2:24 AM\")", "0.1"},
    {"TIMEVALUE(\"6:35 PM\")", "0.774305555555556"},
};

const Example kInformation[] = {
    {"ISBLANK(A5)", "TRUE"},
    {"ISBLANK(B5)", "FALSE"},
    {"ISNUMBER(B1)", "TRUE"},
    {"ISTEXT(A1)", "TRUE"},
    {"ISERROR(D1)", "TRUE"},
    {"ISNA(NA())", "TRUE"},
    {"ISNA(D1)", "FALSE"},
    {"ISERR(NA())", "FALSE"},
    {"ISLOGICAL(C4)", "TRUE"},
    {"ISEVEN(-1)", "FALSE"},
    {"ISODD(5)", "TRUE"},
    {"N(C4)", "1"},
    {"N(A1)", "0"},
    {"NA()", "#N/A"},
    {"TYPE(A1)", "2"},
    {"TYPE(A1:B2)", "64"},
    {"ERROR.TYPE(D1)", "2"},
    {"ISREF(A1)", "TRUE"},
    {"ISNONTEXT(B1)", "TRUE"},
};

const Example kFinancial[] = {
    {"ROUND(PMT(0.08/12,10,10000),2)", "-1037.03"},
    {"ROUND(PMT(0.06/12,18*12,0,50000),2)", "-129.08"},
    {"PMT(0,10,1000)", "-100"},
    {"ROUND(PV(0.08/12,12*20,500),2)", "-59777.15"},
    {"ROUND(FV(0.06/12,10,-200,-500,1),2)", "2581.4"},
    {"ROUND(FV(0.12/12,12,-1000),2)", "12682.5"},
    {"ROUND(NPV(0.1,-10000,3000,4200,6800),2)", "1188.44"},
    {"ROUND(IRR(F1:F6),4)", "0.0866"},
    {"ROUND(IRR(F1:F5),4)", "-0.0212"},
    {"ROUND(RATE(4*12,-200,8000),4)", "0.0077"},
    {"ROUND(NPER(0.12/12,-100,-1000,10000,1),2)", "59.67"},
    {"ROUND(IPMT(0.1/12,1,3*12,8000),2)", "-66.67"},
    {"ROUND(PPMT(0.1/12,1,2*12,2000),2)", "-75.62"},
    {"SLN(30000,7500,10)", "2250"},
    {"ROUND(EFFECT(0.0525,4),6)", "0.053543"},
};

const Example kEngineering[] = {
    {"DEC2BIN(9)", "1001"},        {"DEC2BIN(9,6)", "001001"}, {"DEC2BIN(-100)", "1110011100"},
    {"DEC2HEX(255)", "FF"},        {"DEC2OCT(58,3)", "072"},   {"BIN2DEC(1100100)", "100"},
    {"BIN2DEC(1111111111)", "-1"}, {"HEX2DEC(\"A5\")", "165"}, {"OCT2DEC(54)", "44"},
    {"BITAND(13,25)", "9"},        {"BITOR(23,10)", "31"},     {"BITXOR(5,3)", "6"},
    {"DELTA(5,4)", "0"},           {"GESTEP(5,4)", "1"},
};

const Example kDatabase[] = {
    {"DSUM(H1:J5,\"Yield\",L1:L2)", "22"},   {"DCOUNT(H1:J5,\"Yield\",L1:M2)", "2"},
    {"DAVERAGE(H1:J5,3,L1:L2)", "11"},       {"DMAX(H1:J5,\"Height\",L1:L2)", "18"},
    {"DMIN(H1:J5,\"Yield\",M1:M2)", "8"},    {"DGET(H1:J5,\"Yield\",L1:L2)", "#NUM!"},
    {"DGET(H1:J5,\"Tree\",M1:M2)", "#NUM!"}, {"DPRODUCT(H1:J5,\"Yield\",L1:M2)", "112"},
};

void check(std::span<const Example> examples) {
    for (const Example& e : examples) EXPECT_EQ(calculate(e.formula), e.shown) << e.formula;
}

} // namespace

TEST(FormulaFunctions, MathAndTrigonometry) {
    check(kMath);
}
TEST(FormulaFunctions, Statistical) {
    check(kStatistical);
}
TEST(FormulaFunctions, Logical) {
    check(kLogical);
}
TEST(FormulaFunctions, LookupAndReference) {
    check(kLookup);
}
TEST(FormulaFunctions, Text) {
    check(kText);
}
TEST(FormulaFunctions, DateAndTime) {
    check(kDate);
}
TEST(FormulaFunctions, Information) {
    check(kInformation);
}
TEST(FormulaFunctions, Financial) {
    check(kFinancial);
}
TEST(FormulaFunctions, Engineering) {
    check(kEngineering);
}
TEST(FormulaFunctions, Database) {
    check(kDatabase);
}
