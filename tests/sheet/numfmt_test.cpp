#include "sheet/numfmt.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>

namespace tablora::sheet {
namespace {

struct Case {
    double value;
    const char* code;
    const char* expected;
};

void expectAll(std::initializer_list<Case> cases, bool date1904 = false) {
    for (const auto& c : cases) {
        auto f = NumberFormat::compile(c.code);
        EXPECT_EQ(f.number(c.value, date1904).text, c.expected)
            << "value " << c.value << " with \"" << c.code << "\"";
    }
}

struct GeneralCase {
    double value;
    const char* expected;
};

TEST(FormatGeneral, ShowsAtMostElevenCharacters) {
    const GeneralCase cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {-1.0, "-1"},
        {100.0, "100"},
        {0.1, "0.1"},
        {2.5, "2.5"},
        {123456789.0, "123456789"},
        {12345678901.0, "12345678901"},
        {123456789012.0, "1.23457E+11"},
        {100000000000.0, "1E+11"},
        {1e15, "1E+15"},
        {123456789012345678.0, "1.23457E+17"},
        {-123456789012.0, "-1.2346E+11"},
        {1.0 / 3.0, "0.333333333"},
        {2.0 / 3.0, "0.666666667"},
        {-1.0 / 3.0, "-0.33333333"},
        {10.0 / 3.0, "3.333333333"},
        {0.1 + 0.2, "0.3"},
        {1234567.891234, "1234567.891"},
        {123.456789012, "123.456789"},
        {1234567890.5, "1234567891"},
        {12345678901.2, "12345678901"},
        {99999999999.5, "1E+11"},
        {9.99999999999, "10"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatGeneral(c.value), c.expected) << c.value;
}

TEST(FormatGeneral, SmallNumbersSwitchToScientificBelowOneTenThousandth) {
    const GeneralCase cases[] = {
        {0.001, "0.001"},
        {0.0001, "0.0001"},
        {0.00012, "0.00012"},
        {0.000123456789, "0.000123457"},
        {-0.000123456789, "-0.00012346"},
        {0.00001, "1E-05"},
        {0.0000123, "1.23E-05"},
        {1.23456789e-7, "1.23457E-07"},
        {-1.23456789e-7, "-1.2346E-07"},
        {1e-10, "1E-10"},
        {1e100, "1E+100"},
        {1.5e-100, "1.5E-100"},
        {1.23456789e-100, "1.2346E-100"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatGeneral(c.value), c.expected) << c.value;
}

TEST(NumberFormat, GeneralCodeAndGeneralSections) {
    expectAll({
        {1.0 / 3.0, "General", "0.333333333"},
        {-5, "General", "-5"},
        {5, "general", "5"},
        {5, "", "5"},
        {-5, "[Red]General", "-5"},
        {-1.5, "0.00;[Red]-General", "-1.5"},
        {1.5, "0.00;[Red]-General", "1.50"},
        {5, "\"Total \"General", "Total 5"},
        {123456789012.0, "General\" m\"", "1.23457E+11 m"},
    });
    EXPECT_TRUE(NumberFormat::compile("General").isGeneral());
    EXPECT_TRUE(NumberFormat::compile("").isGeneral());
    EXPECT_FALSE(NumberFormat::compile("0.00").isGeneral());
    EXPECT_TRUE(NumberFormat().isGeneral());
    EXPECT_EQ(NumberFormat().number(0.5, false).text, "0.5");
}

TEST(NumberFormat, DecimalsRoundHalfAwayFromZeroOnFifteenDigits) {
    expectAll({
        {1234.567, "0", "1235"},
        {1234.567, "0.00", "1234.57"},
        {2.675, "0.00", "2.68"},
        {1.005, "0.00", "1.01"},
        {-2.675, "0.00", "-2.68"},
        {0.5, "0", "1"},
        {1.5, "0", "2"},
        {2.5, "0", "3"},
        {-2.5, "0", "-3"},
        {0.045, "0.0%", "4.5%"},
        {1.0 / 3.0, "0.000000000000000000", "0.333333333333333000"},
        {0.1 + 0.2, "0.00000000000000000", "0.30000000000000000"},
        {12345678901234567890.0, "0", "12345678901234600000"},
        {999.999, "#,##0.00", "1,000.00"},
        {9.995, "0.00", "10.00"},
    });
}

TEST(NumberFormat, NegativeZeroAndSignsOfRoundedValues) {
    expectAll({
        {-0.0, "0.00", "0.00"},
        {0, "0.00", "0.00"},
        {-0.4, "0", "-0"},
        {-0.001, "0.00", "-0.00"},
        {-0.0, "0;(0)", "0"},
        {-0.4, "0;(0)", "(0)"},
    });
}

TEST(NumberFormat, DigitPlaceholders) {
    expectAll({
        {123, "#", "123"},
        {0, "#", ""},
        {0, "#.##", "."},
        {0.5, "#.##", ".5"},
        {5, "#.##", "5."},
        {0.5, "0.##", "0.5"},
        {0.5, ".00", ".50"},
        {12.5, ".00", "12.50"},
        {1.5, "0.0?", "1.5 "},
        {1.5, "??.??", " 1.5 "},
        {12.25, "??.??", "12.25"},
        {12, "00000", "00012"},
        {123456, "000", "123456"},
        {123456789, "000-00-0000", "123-45-6789"},
        {1234567890, "000-00-0000", "1234-56-7890"},
        {5551234, "###-####", "555-1234"},
        {1.25, "0.0#", "1.25"},
        {1.2, "0.0#", "1.2"},
        {1.205, "0.0#", "1.21"},
    });
}

TEST(NumberFormat, ThousandsSeparatorsAndScaling) {
    expectAll({
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {-1234567.891, "#,##0.00", "-1,234,567.89"},
        {0, "#,##0", "0"},
        {999, "#,##0", "999"},
        {1000, "#,##0", "1,000"},
        {5, "0,000", "0,005"},
        {123456789, "#,#", "123,456,789"},
        {1234567, "#,##0,", "1,235"},
        {1234567, "0.0,,", "1.2"},
        {1234567890, "#,##0,,\" M\"", "1,235 M"},
        {1500, "0.0,\"K\"", "1.5K"},
        {499, "0,", "0"},
        {1234, "0,0", "1,234"},
        {1234, "\"a,b\"0", "a,b1234"},
    });
}

TEST(NumberFormat, Percent) {
    expectAll({
        {0.125, "0%", "13%"},
        {0.125, "0.0%", "12.5%"},
        {-0.125, "0.00%", "-12.50%"},
        {1, "0%", "100%"},
        {0.5, "0%%", "5000%%"},
        {0.00005, "0.00%", "0.01%"},
        {0.25, "# ?/?%", "25    %"},
    });
}

TEST(NumberFormat, Scientific) {
    expectAll({
        {12345.678, "0.00E+00", "1.23E+04"},
        {-12345.678, "0.00E+00", "-1.23E+04"},
        {0.00012345, "0.00E+00", "1.23E-04"},
        {0, "0.00E+00", "0.00E+00"},
        {9.999, "0.00E+00", "1.00E+01"},
        {1, "0.00E+00", "1.00E+00"},
        {1e100, "0.00E+00", "1.00E+100"},
        {100, "0E+0", "1E+2"},
        {123, "0.0E-0", "1.2E2"},
        {0.0123, "0.0E-0", "1.2E-2"},
        {12345, "##0.0E+0", "12.3E+3"},
        {1234567, "##0.0E+0", "1.2E+6"},
        {123, "##0.0E+0", "123.0E+0"},
        {0.001234, "##0.0E+0", "1.2E-3"},
        {0.0001234, "##0.0E+0", "123.4E-6"},
        {999.96, "##0.0E+0", "1.0E+3"},
        {1.23457e-13, "#0.0E+0", "12.3E-14"},
        {1.23457e-12, "#0.0E+0", "1.2E-12"},
        {0.123456789, "#0.0E+0", "12.3E-2"},
        {123456789, "0.000E+00", "1.235E+08"},
    });
}

TEST(NumberFormat, Fractions) {
    expectAll({
        {1.5, "# ?/?", "1 1/2"},
        {-1.5, "# ?/?", "-1 1/2"},
        {0.5, "# ?/?", " 1/2"},
        {3, "# ?/?", "3    "},
        {0, "# ?/?", "0    "},
        {0.99, "# ?/?", "1    "},
        {0.1, "# ?/?", " 1/9"},
        {0.333333, "# ?/?", " 1/3"},
        {1.25, "# ?\?/??", "1  1/4 "},
        {3.14159265358979, "# ?\?/??", "3 14/99"},
        {3.14159265358979, "# ??\?/???", "3  16/113"},
        {0.75, "?/?", "3/4"},
        {1.75, "?/?", "7/4"},
        {5, "?/?", "5/1"},
        {0.5, "?/8", "4/8"},
        {2.5, "# ?/8", "2 4/8"},
        {2.3, "# ?/8", "2 2/8"},
        {2.99, "# ?/8", "3    "},
        {0.74, "# ?/100", " 74/100"},
        {0.5, "# ?\?/16", "  8/16"},
        {12.125, "0 ?/?", "12 1/8"},
        {0.05, "0 ?/?", "0    "},
        {1.5, "# ?/? \"in\"", "1 1/2 in"},
    });
}

TEST(NumberFormat, LiteralsEscapesSpacingAndFill) {
    expectAll({
        {5, "0\" kg\"", "5 kg"},
        {5, "0\\k", "5k"},
        {5, "(0)", "(5)"},
        {5, "0_)", "5 "},
        {5, "_(0_)", " 5 "},
        {5, "* 0", "5"},
        {5, "0*-", "5"},
        {-5, "\"Total: \"0", "-Total: 5"},
        {5, "\\€0", "€5"},
        {5, "0 \"m²\"", "5 m²"},
        {5, "+0;-0;0", "+5"},
        {-5, "+0;-0;0", "-5"},
        {5, "\"a;b\"0", "a;b5"},
        {3, "0 \"apples\";;\"none\"", "3 apples"},
    });
}

TEST(NumberFormat, SectionsPickByValue) {
    expectAll({
        {5, "0;(0)", "5"},
        {-5, "0;(0)", "(5)"},
        {0, "0;(0)", "0"},
        {0, "0;(0);\"zero\"", "zero"},
        {-5, "0;;", ""},
        {0, "0;-0;", ""},
        {5, ";;;", ""},
        {5, "#,##0_);(#,##0)", "5 "},
        {-5, "#,##0_);(#,##0)", "(5)"},
        {-5, "0;-0", "-5"},
        {-5, "0;0", "5"},
        {-5, "0;\"minus \"0;\"nil\"", "minus 5"},
    });
}

TEST(NumberFormat, ConditionsAndColours) {
    expectAll({
        {150, "[>100]\"big\";[<=-5]\"neg\";0", "big"},
        {-10, "[>100]\"big\";[<=-5]\"neg\";0", "neg"},
        {50, "[>100]\"big\";[<=-5]\"neg\";0", "50"},
        {-3, "[>100]\"big\";[<=-5]\"neg\";0", "-3"},
        {50, "[<=100][Red]0;[>100][Blue]0", "50"},
        {150, "[<=100][Red]0;[>100][Blue]0", "150"},
        {-10, "[<=100][Red]0;[>100][Blue]0", "-10"},
        {-5, "[<0]\"neg \"0;0", "neg 5"},
        {1500000, "[>=1000000]0.0,,\"M\";[>=1000]0.0,\"K\";0", "1.5M"},
        {1500, "[>=1000000]0.0,,\"M\";[>=1000]0.0,\"K\";0", "1.5K"},
        {15, "[>=1000000]0.0,,\"M\";[>=1000]0.0,\"K\";0", "15"},
        {-15, "[>=1000000]0.0,,\"M\";[>=1000]0.0,\"K\";0", "-15"},
        {150, "[>100]0.0;0", "150.0"},
        {50, "[>100]0.0;0", "50"},
        {5, "[=5]\"five\";0", "five"},
    });

    struct ColourCase {
        double value;
        const char* code;
        std::optional<Rgb> colour;
    };
    const ColourCase colours[] = {
        {5, "0", std::nullopt},
        {5, "[Red]0", 0xFF0000},
        {5, "[red]0", 0xFF0000},
        {5, "[Blue]#,##0.00", 0x0000FF},
        {5, "[Green]0", 0x00FF00},
        {5, "[Black]0", 0x000000},
        {5, "[White]0", 0xFFFFFF},
        {5, "[Cyan]0", 0x00FFFF},
        {5, "[Magenta]0", 0xFF00FF},
        {5, "[Yellow]0", 0xFFFF00},
        {5, "[Color10]0", 0x008000},
        {5, "[Color1]0", 0x000000},
        {5, "[Color56]0", 0x333333},
        {5, "[COLOR46]0", 0xFF6600},
        {5, "0;[Red]0", std::nullopt},
        {-5, "0;[Red]0", 0xFF0000},
        {-5, "$#,##0_);[Red]($#,##0)", 0xFF0000},
        {50, "[<=100][Red]0;[>100][Blue]0", 0xFF0000},
        {150, "[<=100][Red]0;[>100][Blue]0", 0x0000FF},
        {0, "0;0;[Color3]0", 0xFF0000},
        {5, "[Red][>1]0;0", 0xFF0000},
    };
    for (const auto& c : colours)
        EXPECT_EQ(NumberFormat::compile(c.code).number(c.value, false).color, c.colour) << c.code;
    EXPECT_EQ(NumberFormat::compile("0;[Red]0").number(-5, false).text, "5");
}

TEST(NumberFormat, CurrencyAndLocaleBlocks) {
    expectAll({
        {1234.5, "$#,##0.00", "$1,234.50"},
        {-1234.5, "$#,##0.00", "-$1,234.50"},
        {1234.5, "[$€-407]#,##0.00", "€1,234.50"},
        {1234.5, "#,##0.00 [$€-407]", "1,234.50 €"},
        {1234.5, "[$$-409]#,##0.00", "$1,234.50"},
        {1234.5, "[$£-809]#,##0", "£1,235"},
        {1234.5, "[$USD] #,##0", "USD 1,235"},
        {1234.5, "[$-409]#,##0.0", "1,234.5"},
        {45000, "[$-409]m/d/yyyy", "3/15/2023"},
        {45000, "[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy", "Wednesday, March 15, 2023"},
        {45000.75, "[$-F400]h:mm:ss\\ AM/PM", "6:00:00 PM"},
        {45000, "[$-x-sysdate]dddd, mmmm dd, yyyy", "Wednesday, March 15, 2023"},
        {5, "[DBNum1]0", "5"},
    });
}

TEST(NumberFormat, BuiltinFormats) {
    struct BuiltinCase {
        int id;
        double value;
        const char* expected;
    };
    const BuiltinCase cases[] = {
        {0, 1234.5, "1234.5"},
        {1, 1234.5, "1235"},
        {2, 1234.5, "1234.50"},
        {3, 1234.5, "1,235"},
        {4, 1234.5, "1,234.50"},
        {5, 1234.5, "$1,235 "},
        {5, -1234.5, "($1,235)"},
        {6, -1234.5, "($1,235)"},
        {7, 1234.5, "$1,234.50 "},
        {8, -1234.5, "($1,234.50)"},
        {9, 0.5, "50%"},
        {10, 0.5, "50.00%"},
        {11, 1234.5, "1.23E+03"},
        {12, 1.5, "1 1/2"},
        {13, 1.5, "1  1/2 "},
        {14, 45000, "3/15/2023"},
        {15, 45000, "15-Mar-23"},
        {16, 45000, "15-Mar"},
        {17, 45000, "Mar-23"},
        {18, 45000.75, "6:00 PM"},
        {19, 45000.75, "6:00:00 PM"},
        {20, 45000.75, "18:00"},
        {21, 45000.75, "18:00:00"},
        {22, 45000.75, "3/15/2023 18:00"},
        {37, 1234, "1,234 "},
        {37, -1234, "(1,234)"},
        {38, -1234, "(1,234)"},
        {39, 1234, "1,234.00 "},
        {40, -1234, "(1,234.00)"},
        {41, 1234, " 1,234 "},
        {41, -1234, " (1,234)"},
        {41, 0, " - "},
        {42, 1234, " $1,234 "},
        {42, -1234, " $(1,234)"},
        {42, 0, " $- "},
        {43, 1234.5, " 1,234.50 "},
        {43, 0, " -   "},
        {44, 1234.5, " $1,234.50 "},
        {44, -1234.5, " $(1,234.50)"},
        {44, 0, " $-   "},
        {45, 90.0 / 86400, "01:30"},
        {46, 1.5, "36:00:00"},
        {47, 90.5 / 86400, "01:30.5"},
        {48, 12345, "12.3E+3"},
        {49, 12345, "12345"},
        {27, 45000, "3/15/2023"},
        {36, 45000, "3/15/2023"},
        {57, 45000, "3/15/2023"},
        {59, 1234.5, "1235"},
        {80, 1.5, "36:00:00"},
    };
    for (const auto& c : cases) {
        auto f = NumberFormat::compile(NumberFormat::builtinCode(c.id));
        EXPECT_EQ(f.number(c.value, false).text, c.expected) << "id " << c.id;
    }
    EXPECT_EQ(NumberFormat::builtinCode(14), "m/d/yyyy");
    EXPECT_EQ(NumberFormat::builtinCode(22), "m/d/yyyy h:mm");
    EXPECT_EQ(NumberFormat::builtinCode(49), "@");
    EXPECT_EQ(NumberFormat::builtinCode(164), "");
    EXPECT_EQ(NumberFormat::builtinCode(-1), "");
    EXPECT_EQ(NumberFormat::compile(NumberFormat::builtinCode(44)).text("abc").text, " abc ");
    EXPECT_EQ(NumberFormat::compile(NumberFormat::builtinCode(49)).text("abc").text, "abc");
}

TEST(NumberFormat, DateTokens) {
    expectAll({
        {45000, "m/d/yyyy", "3/15/2023"},
        {45000, "mm/dd/yy", "03/15/23"},
        {45000, "yyyy-mm-dd", "2023-03-15"},
        {45000, "dddd, mmmm d, yyyy", "Wednesday, March 15, 2023"},
        {45000, "ddd mmm dd yy", "Wed Mar 15 23"},
        {45000, "mmmmm", "M"},
        {45000, "mmmmmm", "March"},
        {45000, "d", "15"},
        {45000, "y", "23"},
        {45000, "yyy", "2023"},
        {45000, "d/m/e", "15/3/2023"},
        {44927, "dddd d mmmm yyyy", "Sunday 1 January 2023"},
        {45000.75, "yyyy-mm-dd hh:mm:ss", "2023-03-15 18:00:00"},
        {45000.5, "m/d/yyyy h:mm", "3/15/2023 12:00"},
        {45000 + (9 * 3600 + 5 * 60 + 7) / 86400.0, "h:m:s", "9:5:7"},
        {45000 + (9 * 3600 + 5 * 60 + 7) / 86400.0, "hh:mm:ss", "09:05:07"},
        {45000 + (9 * 3600 + 5 * 60) / 86400.0, "m", "3"},
        {45000 + (9 * 3600 + 5 * 60) / 86400.0, "h m", "9 5"},
        {45000 + (9 * 3600 + 5 * 60 + 7) / 86400.0, "mm:ss", "05:07"},
        {45000, "\"Date: \"m/d/yyyy", "Date: 3/15/2023"},
        {45000, "d\\-mmm\\-yyyy", "15-Mar-2023"},
        {45000, "[Red]m/d/yyyy", "3/15/2023"},
        {45000, "mmm d, yyyy;@", "Mar 15, 2023"},
    });
}

TEST(NumberFormat, LeapYearQuirkOf1900AndDateRange) {
    expectAll({
        {0, "m/d/yyyy", "1/0/1900"},
        {0, "dddd", "Saturday"},
        {1, "m/d/yyyy", "1/1/1900"},
        {1, "dddd", "Sunday"},
        {59, "m/d/yyyy", "2/28/1900"},
        {60, "m/d/yyyy", "2/29/1900"},
        {60, "dddd", "Wednesday"},
        {61, "m/d/yyyy", "3/1/1900"},
        {61, "dddd", "Thursday"},
        {366, "m/d/yyyy", "12/31/1900"},
        {367, "m/d/yyyy", "1/1/1901"},
        {36526, "m/d/yyyy", "1/1/2000"},
        {36585, "m/d/yyyy", "2/29/2000"},
        {2958465, "m/d/yyyy", "12/31/9999"},
        {2958465.99, "m/d/yyyy h:mm", "12/31/9999 23:45"},
        {2958466, "m/d/yyyy", "########"},
        {-1, "m/d/yyyy", "########"},
        {-0.5, "h:mm", "########"},
        {-0.5, "[h]:mm", "########"},
        {1e300, "m/d/yyyy", "########"},
    });
}

TEST(NumberFormat, Date1904System) {
    expectAll(
        {
            {0, "m/d/yyyy", "1/1/1904"},
            {0, "dddd", "Friday"},
            {1, "m/d/yyyy", "1/2/1904"},
            {59, "m/d/yyyy", "2/29/1904"},
            {43538, "m/d/yyyy", "3/15/2023"},
            {43538, "dddd", "Wednesday"},
            {2957003, "m/d/yyyy", "12/31/9999"},
            {2957004, "m/d/yyyy", "########"},
            {-1, "m/d/yyyy", "########"},
            {1.5, "[h]:mm", "36:00"},
        },
        true);
}

TEST(NumberFormat, TimesAmPmAndRounding) {
    expectAll({
        {0, "h:mm AM/PM", "12:00 AM"},
        {0.5, "h:mm AM/PM", "12:00 PM"},
        {0.75, "h:mm AM/PM", "6:00 PM"},
        {0.25, "h:mm:ss AM/PM", "6:00:00 AM"},
        {(11 * 60 + 59) / 1440.0, "h:mm AM/PM", "11:59 AM"},
        {(12 * 60 + 1) / 1440.0, "hh:mm AM/PM", "12:01 PM"},
        {0.5, "h:mm am/pm", "12:00 pm"},
        {0.5, "h:mm A/P", "12:00 P"},
        {0.25, "h:mm a/p", "6:00 a"},
        {0.99999999, "h:mm", "0:00"},
        {0.99999999, "h:mm:ss", "0:00:00"},
        {0.99999999, "[h]:mm", "24:00"},
        {0.99999999, "m/d/yyyy h:mm", "1/1/1900 0:00"},
        {(10 * 3600 + 30 * 60 + 59) / 86400.0, "h:mm", "10:30"},
        {(10 * 3600 + 30 * 60 + 59.6) / 86400.0, "h:mm:ss", "10:31:00"},
        {(10 * 3600 + 30 * 60 + 59.4) / 86400.0, "h:mm:ss", "10:30:59"},
        {(10 * 3600 + 30 * 60 + 59.6) / 86400.0, "h:mm:ss.0", "10:30:59.6"},
        {(10 * 3600 + 30 * 60 + 59.96) / 86400.0, "h:mm:ss.0", "10:31:00.0"},
        {1.234 / 86400, "ss.00", "01.23"},
        {1.2345 / 86400, "ss.000", "01.235"},
        {1.5 / 86400, "mm:ss.0", "00:01.5"},
    });
}

TEST(NumberFormat, ElapsedTime) {
    expectAll({
        {1.5, "[h]:mm:ss", "36:00:00"},
        {2.75, "[h]:mm", "66:00"},
        {0.0625, "[hh]:mm", "01:30"},
        {0.5, "[mm]:ss", "720:00"},
        {0.5, "[m]", "720"},
        {0.5, "[s]", "43200"},
        {1.0 / 86400, "[ss]", "01"},
        {100, "[h]", "2400"},
        {(25 * 3600 + 61) / 86400.0, "[h]:mm:ss", "25:01:01"},
        {45000.5, "[h]", "1080012"},
    });
}

TEST(NumberFormat, TextValues) {
    struct TextCase {
        const char* code;
        const char* value;
        const char* expected;
    };
    const TextCase cases[] = {
        {"General", "abc", "abc"},
        {"0.00", "abc", "abc"},
        {"m/d/yyyy", "abc", "abc"},
        {"@", "abc", "abc"},
        {"\"Name: \"@", "Bob", "Name: Bob"},
        {"@\" kg\"", "5", "5 kg"},
        {"0;0;0;\"Text: \"@", "abc", "Text: abc"},
        {"0;0;0;\"fixed\"", "abc", "fixed"},
        {"0;0;0;@@", "ab", "abab"},
        {";;;", "abc", ""},
        {"0.00;@\"!\"", "hi", "hi!"},
        {"_(@_)", "x", " x "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberFormat::compile(c.code).text(c.value).text, c.expected) << c.code;
    EXPECT_EQ(NumberFormat::compile("0;0;0;[Red]@").text("x").color, std::optional<Rgb>(0xFF0000));
    EXPECT_EQ(NumberFormat::compile("[Red]0").text("x").color, std::nullopt);
    // Numbers with a format that has only a text section show as General.
    expectAll({{5.25, "@", "5.25"}, {5.25, "\"Name: \"@", "5.25"}, {5.25, "0.0;@", "5.3"}});
}

TEST(NumberFormat, BooleansIgnoreTheFormat) {
    for (const char* code : {"General", "0.00", "m/d/yyyy", "\"x\"@", "[Red]0"}) {
        auto f = NumberFormat::compile(code);
        EXPECT_EQ(f.boolean(true).text, "TRUE");
        EXPECT_EQ(f.boolean(false).text, "FALSE");
        EXPECT_EQ(f.boolean(true).color, std::nullopt);
    }
}

TEST(NumberFormat, IsDate) {
    for (const char* code : {"m/d/yyyy", "h:mm", "[h]:mm:ss", "mm:ss.0", "yyyy", "d-mmm", "[$-F800]dddd",
                             "[Red]m/d/yy;@", "\"on \"d mmm", "h AM/PM"})
        EXPECT_TRUE(NumberFormat::compile(code).isDate()) << code;
    for (const char* code : {"General", "0.00", "#,##0", "@", "0%", "\"d\"0", "\\m0", "# ?/?", "0.00E+00",
                             "[Red]0", "[$-409]0.00", ""})
        EXPECT_FALSE(NumberFormat::compile(code).isDate()) << code;
}

TEST(NumberFormat, UnparseableCodesRenderAsGeneral) {
    expectAll({
        {1234.5, "[Red", "1234.5"},
        {1234.5, "0;0;0;0;0", "1234.5"},
        {1234.5, "[<abc]0", "1234.5"},
        {1234.5, "0\"unterminated", "1235unterminated"},
        {1234.5, "0\\", "1235"},
        {1234.5, std::string(5000, '0').c_str(), "1234.5"},
        {1234.5, "[>100]0", "1235"},
        {50, "[>100]0", "50"},
        {50, "[>100]0;[<-100]0", "50"},
    });
    auto f = NumberFormat::compile("0.00");
    EXPECT_EQ(f.number(std::numeric_limits<double>::quiet_NaN(), false).text, "#NUM!");
    EXPECT_EQ(f.number(std::numeric_limits<double>::infinity(), false).text, "#NUM!");
    EXPECT_EQ(formatGeneral(std::numeric_limits<double>::infinity()), "#NUM!");
}

TEST(NumberFormat, CopiesShareTheCompiledCode) {
    auto f = NumberFormat::compile("#,##0.00");
    NumberFormat g = f;
    NumberFormat h;
    h = std::move(f);
    EXPECT_EQ(g.number(1234.5, false).text, "1,234.50");
    EXPECT_EQ(h.number(1234.5, false).text, "1,234.50");
}

} // namespace
} // namespace tablora::sheet
