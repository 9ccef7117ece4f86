#include "sheet/numfmt.h"
#include "sheet/numfmt_decimal.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>

namespace tablora::sheet {
namespace {

struct Case {
    double value;
    const char* code;
    std::string expected;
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
        {-123456789012.0, "-1.23457E+11"},
        {-12345670000.0, "-12345670000"},
        {-4511987749.6, "-4511987750"},
        {1.0 / 3.0, "0.333333333"},
        {2.0 / 3.0, "0.666666667"},
        {-1.0 / 3.0, "-0.333333333"},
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

TEST(FormatGeneral, ScientificWhenItShowsMoreDigits) {
    const GeneralCase cases[] = {
        {0.001, "0.001"},
        {0.0001, "0.0001"},
        {0.00012, "0.00012"},
        {0.000123456789, "0.000123457"},
        {-0.000123456789, "-0.000123457"},
        {0.00001, "0.00001"},
        {0.000012345, "0.000012345"},
        {0.0000012345, "1.2345E-06"},
        {0.00001234567, "1.23457E-05"},
        {1e-9, "0.000000001"},
        {1.2e-9, "1.2E-09"},
        {1.23e-7, "0.000000123"},
        {1.234e-7, "1.234E-07"},
        {0.0000123, "0.0000123"},
        {1.23456789e-7, "1.23457E-07"},
        {-1.23456789e-7, "-1.23457E-07"},
        {1e-10, "1E-10"},
        {1e100, "1E+100"},
        {1.5e-100, "1.5E-100"},
        {1.23456789e-100, "1.2346E-100"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatGeneral(c.value), c.expected) << c.value;
}

// Values near the edges of the digit arithmetic: sums that are not what they read, powers of ten,
// the ends of the range it takes, exact ties at the fifteenth digit, subnormals.
constexpr double kTrickyValues[] = {0.1 + 0.2,
                                    1e15,
                                    123456789012.0,
                                    -0.0,
                                    1e-10,
                                    0.000123,
                                    99999999999.0,
                                    1e21,
                                    5e-324,
                                    2.2250738585072009e-308,
                                    2.2250738585072014e-308,
                                    0.15,
                                    2.675,
                                    1.0000000000000002,
                                    0.9999999999999999,
                                    999999999999999.9,
                                    99999999999.5,
                                    9999999999.95,
                                    99999999999999.99,
                                    10000000000000.25,
                                    10000000000000.75,
                                    123456789012345.5,
                                    1000000000000005.0,
                                    0.00001,
                                    9.99999999999999e-6,
                                    0.000012345678901234,
                                    1234567.8905,
                                    -1234.5678,
                                    1.5e-5,
                                    4503599627370495.5,
                                    123456.123456,
                                    1.7976931348623157e308,
                                    9.9999999999999995e14};

TEST(FormatGeneral, TrickyValues) {
    const GeneralCase cases[] = {
        {0.1 + 0.2, "0.3"},
        {1e15, "1E+15"},
        {123456789012.0, "1.23457E+11"},
        {-0.0, "0"},
        {1e-10, "1E-10"},
        {0.000123, "0.000123"},
        {99999999999.0, "99999999999"},
        {1e21, "1E+21"},
        {5e-324, "4.9407E-324"},
        {2.2250738585072009e-308, "2.2251E-308"},
        {0.15, "0.15"},
        {2.675, "2.675"},
        {1.0000000000000002, "1"},
        {0.9999999999999999, "1"},
        {999999999999999.9, "1E+15"},
        {99999999999.5, "1E+11"},
        {9999999999.95, "10000000000"},
        {99999999999999.99, "1E+14"},
        {10000000000000.25, "1E+13"},
        {123456789012345.5, "1.23457E+14"},
        {1000000000000005.0, "1E+15"},
        {0.00001, "0.00001"},
        {9.99999999999999e-6, "0.00001"},
        {0.000012345678901234, "1.23457E-05"},
        {1234567.8905, "1234567.891"},
        {-1234.5678, "-1234.5678"},
        {1.5e-5, "0.000015"},
        {4503599627370495.5, "4.5036E+15"},
        {123456.123456, "123456.1235"},
        {1.7976931348623157e308, "1.7977E+308"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatGeneral(c.value), c.expected) << c.value;
}

// The fifteen digits worked out in integers agree with the standard library's correctly rounded
// conversion: on the tricky values, their neighbours, and a spread of values of every magnitude.
TEST(DecimalDigits, ArithmeticAgreesWithTheTextConversion) {
    using numfmt_detail::Decimal;
    const auto same = [](double v) {
        const Decimal a = numfmt_detail::toDecimal(v), b = numfmt_detail::toDecimalByText(v);
        EXPECT_EQ(std::string(a.digits, static_cast<std::size_t>(a.count)),
                  std::string(b.digits, static_cast<std::size_t>(b.count)))
            << v;
        EXPECT_EQ(a.pointPos, b.pointPos) << v;
    };
    for (double v : kTrickyValues) {
        same(v);
        same(std::nextafter(v, 0.0));
        same(std::nextafter(v, 1e300));
    }
    // Ties and near-ties at the fifteenth digit, in each decade the arithmetic takes.
    for (int e = -6; e <= 16; ++e)
        for (std::int64_t m : {100000000000000LL, 123456789012345LL, 999999999999999LL}) {
            const double tie = (static_cast<double>(m) + 0.5) * std::pow(10.0, e - 14);
            same(tie);
            same(std::nextafter(tie, 0.0));
            same(std::nextafter(tie, 1e300));
        }
    // Values as sheets hold them (hundredths, scaled counts) and raw bit patterns.
    for (int i = 0; i < 100000; ++i) {
        same(i / 100.0);
        same(i * 1.000001 + 1);
        same(i * 0.001);
    }
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (int i = 0; i < 100000; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Exponents from about 10^-9 to 10^18, any mantissa.
        const std::uint64_t bits = (std::uint64_t{993 + (state >> 58) % 32 + (state >> 40) % 60} << 52) |
                                   (state & ((std::uint64_t{1} << 52) - 1));
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        same(v);
    }
}

// General's shortcuts for plain decimals (from 10^-9 to 10^10, in doubles; from 1 to 10^10, in exact
// integers) give what the digit-by-digit way gives.
TEST(FormatGeneral, TheShortcutsForPlainDecimalsAgreeWithTheDigitByDigitWay) {
    const auto same = [](double v) {
        for (bool withSign : {true, false}) {
            std::string fast, slow;
            numfmt_detail::appendGeneral(fast, v, withSign);
            numfmt_detail::appendGeneralByDigits(slow, v, withSign);
            EXPECT_EQ(fast, slow) << v;
        }
    };
    const double edges[] = {1.0,          0.99999999999999989, 1.00000000005, 1.00000000004999, 9.999999999,
                            9.9999999995, 9.99999999949999,    9999999999.4,  9999999999.5,     9999999999.95,
                            1e10,         1e10 - 0.001,        123456.78905,  1234567.89049999, -2.5,
                            -9999999999.5};
    for (double v : kTrickyValues) {
        same(v);
        same(std::nextafter(v, 0.0));
        same(std::nextafter(v, 1e300));
    }
    for (double v : edges) {
        same(v);
        same(-v);
        same(std::nextafter(v, 0.0));
        same(std::nextafter(v, 1e300));
    }
    // Halves at the tenth significant digit in each decade, and their neighbours.
    for (int e = 0; e <= 10; ++e)
        for (std::int64_t m : {1000000000LL, 1234567890LL, 9999999999LL}) {
            const double half = (static_cast<double>(m) + 0.5) * std::pow(10.0, e - 9);
            same(half);
            same(std::nextafter(half, 0.0));
            same(std::nextafter(half, 1e300));
        }
    for (int i = 0; i < 100000; ++i) {
        same(i / 100.0);
        same(i * 1.000001 + 1);
        same(-i * 0.37);
    }
    // Short decimals, reached by division and by multiplication (which round differently), with
    // every number of decimals and digits, below 1 too; and sums that blur the last digit (0.1 + 0.2).
    const double tenths[] = {1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9, 1e-10, 1e-11};
    std::uint64_t digits = 0x853C49E6748FEA9BULL;
    for (int i = 0; i < 20000; ++i) {
        digits = digits * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::uint64_t n = (digits >> 20) % (std::uint64_t{1} << (1 + i % 34));
        for (int k = 0; k < 11; ++k) {
            same(static_cast<double>(n) / std::pow(10.0, k + 1));
            same(static_cast<double>(n) * tenths[k]);
        }
        same(0.1 * (i % 97) + 0.2 * (i % 89));
    }
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    for (int i = 0; i < 100000; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Exponents from about 10^-2 to 10^12, any mantissa.
        const std::uint64_t bits =
            (std::uint64_t{1016 + (state >> 58) % 48} << 52) | (state & ((std::uint64_t{1} << 52) - 1));
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        same(v);
    }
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
        {-0.4, "0", "0"},
        {-0.6, "0", "-1"},
        {-0.01, "-0.0", "-0.0"},
        {-0.01, "0.0;-0.0", "-0.0"},
        {-0.01, "# ?/?", "-0    "},
        {-1, "\"x\"", "x"},
        {-2, "\" Excellent\"", " Excellent"},
        {-1, "A\"TODO\"", "ATODO"},
        {-1, "\\r", "r"},
        {-1, "0", "-1"},
        {-1, "\"x\"0", "-x1"},
        {-1, "\"x\";@", "x"},
        {-1, "[Red]\"x\"", "x"},
        {-0.01, "0.0E+00", "-1.0E-02"},
        {-0.001, "0.00", "0.00"},
        {-0.001, "#,##0.00", "0.00"},
        {-499, "0,", "0"},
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
        {0, "#0.#", "0."},
        {12.34, "#0.#", "12.3"},
        {1, "0?", "01"},
        {0, "0??", "0  "},
        {0, "0?0?", "0 0 "},
        {1, "0,???", "0,  1"},
        {0, "0,???", "0,   "},
        {1, "0,????", "0    1"},
        {1, ".?0", "1. 0"},
        {0, ".?0", ". 0"},
        {1, "0##", "01"},
        {0, "#,###", ""},
        {12345.6789, "#,###", "12,346"},
        {-10.29, "#.#0#0#0", "-10.2900"},
        {0.01, "#.##0", ".010"},
        {1, "#.?00", "1. 00"},
        {1234, ".0", "1234.0"},
        {1234, "x.0", "x1234.0"},
        {101, "###\\###\\##0.00", "#1#01.00"},
        {0.00101, "###\\###\\##0.00", "##0.00"},
        {123456789.01, "###\\###\\##0.00", "12345#67#89.01"},
        {941051630, "00000-0000", "94105-1630"},
        {12345.6789, "00000-0000", "00001-2346"},
        {4294967296.5, "0", "4294967297"},
        {1000000000000.01, "0.##", "1000000000000.01"},
        {1.007, "0.##", "1.01"},
        {15, "\\,##.??;\\(#,###.??\\);0", ",15.  "},
        {-12.1, "\\,##.??;\\(#,###.??\\);0", "(12.1 )"},
        {0, "\\,##.??;\\(#,###.??\\);0", "0"},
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
        {1234567.89, "0,,", "1"},
        {1234567.89, "0,,,", "0"},
        {1234567.89, "0,,0", "1,234,568"},
        {1234567.89, "0,x", "1235x"},
        {1234567.89, "0,x,", "1235x,"},
        {1234567.89, "0,x0", "123456x8"},
        {1234567.89, "0, ,0", "123456 ,8"},
        {1234567.89, "0.,", "1235."},
        {1234567.89, "0.0,0", "1234567.89"},
        {1234567.89, "0.0,0,", "1234.57"},
        {1234567.89, "0,0 0/0", "1,234,567 8/9"},
        {1234567.89, "0 0/0,", "1234 4/7"},
        {1234567.89, "x,0", "x,1234568"},
        {1234567.89, "#,##0,.0", "1,234.6"},
        {1234, "\"a,b\"0", "a,b1234"},
        {6000000, "#,,\"M\"", "6M"},
        {2950, "0.0,", "3.0"},
        {12345, "00,000.00,", "00,012.35"},
        {12345, "00,000.00", "12,345.00"},
        {1.2345, "** #,###,#00,000.00,**", " 00,000.00"},
        {1234567.89, "** #,###,#00,000.00,**", " 01,234.57"},
        {1.23456822333333e+21, "** #,###,#00,000.00,**", " 1,234,568,223,333,330,000.00"},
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
        {0.0295, "0.0%", "3.0%"},
        {0, "0%", "0%"},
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
        {123456789, "0x0.00E+0", "0x1.23E+8"},
        {12345.67, "000E+00", "012E+03"},
        {123456789, "0.00E+0x0", "1.23E+0x8"},
        {1, "?x?.?x?E+?x?", " x1. x E+ x0"},
        {123456, "##0.0E+0", "123.5E+3"},
        {2.33e-32, "0.000E+000", "2.330E-032"},
        {2.33e+307, "0.000E+000", "2.330E+307"},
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
        {0.1, "# ?/?", "0    "},
        {0.1, "# ?\?/??", "  1/10"},
        {0.333333, "# ?/?", " 1/3"},
        {1.25, "# ?\?/??", "1  1/4 "},
        {3.14159265358979, "# ?\?/??", "3  1/7 "},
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
        {-1.2, "# ?/2", "-1    "},
        {1, "# ?/10", "1     "},
        {-12.34, "# ?\?/100", "-12 34/100"},
        {12345.6789, "# ?\?/16", "12345 11/16"},
        {12.3, "# ?/?", "12 1/3"},
        {0.3, "# ?/?", " 2/7"},
        {-123.456, "# ?\?/??", "-123 26/57"},
        {-12345.67891, "# ??\?/???", "-12345 573/844"},
        {-1.2, "?\?/??", "- 6/5 "},
        {12345.6789, "?\?/??", "1000000/81"},
        {0.00001, "?\?/??", " 0/1 "},
        {12.3456789, "#0#00?\?/??", "01000/81"},
        {0, "0/0", "0/1"},
        {12.345, "0/0", "37/3"},
        {1, "0 0/0", "1 0/1"},
        {1, "00 00/00", "01 00/01"},
        {12345.67, "00x00/00", "12345x65/97"},
        {12345.67, "00 00/0z0", "12345 02/3z0"},
        {12345.67, "00 ?\?/?z?", "12345  2/3z "},
        {123, "? ?/?", "123    "},
        {1, "# #/#", "1"},
        {0, "# #/#", "0"},
        {12.345, "# #/#", "12 1/3"},
        {1e20, "# ?/?", "100000000000000000000    "},
        {1e20, "?/?", "100000000000000000000/1"},
        {1e300, "0%", std::string("1") + std::string(302, '0') + "%"},
        {0.123251512342345, "# ?\?/?????????", " 480894/3901729  "},
        {0.123251512342345, "# ?? / ?????????", " 480894 / 3901729  "},
        {2, "# ?? / ??", "2        "},
    });
}

TEST(NumberFormat, TextInsideFractionsAndExponents) {
    expectAll({
        {3.75, R"(\|#_#=/=#\|)", "|15 =/=4|"},
        {0.75, R"(\|?\:?=/=?\|)", "|  3=/=4|"},
        {1.75, R"(\|?\:?=/=?\|)", "|1:3=/=4|"},
        {0.75, R"(0\:?=/=?)", "0:3=/=4"},
        {123456.789, R"(\|#.#\|e+\|#\|)", "|1.2|e|+5|"},
        {1.23456789e-05, R"(\|0\|e-\|0\|)", "|1|e|-5|"},
        {0, R"(\|#%e+#\|)", "|0%e+0|"},
        {0.5, R"(0%E+0)", "5%E+1"},
        {123, "0.0e+0", "1.2e+2"},
        {0.0123, "0.0E-x0", "1.2Ex-2"},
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
        {-51968287, "\"Rs.\"#,##0.00", "-Rs.51,968,287.00"},
        {-3.14159, "$#.00", "-$3.14"},
        {-3.14159, "\"-\"0.00", "--3.14"},
        {1, "123", "123"},
        {1, "((;@", "(("},
        {-1, "\"foo\";\"bar\";\"baz\"", "bar"},
        {0, "\"foo\";\"bar\";@", "foo"},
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
        {6.3, "[>=100]\"A\"0;[<=-100]\"B\"0", "########"},
        {-6.3, "[>=0]\"A\"0;[<=-100]\"B\"0", "########"},
        {-6.3, "[>=100]\"A\"0;[<=0]\"B\"0", "-B6"},
        {-6.3, "[>6]\"A\"0;[<-6]\"B\"0", "B6"},
        {-5, "[<>-5]\\A0", "5"},
        {-5, "[=-6]\\A0", "-5"},
        {-5, "[<>-5]\\A0;[<>-6]\\B0;\\C0", "-B5"},
        {-10, "\"A-\"0;[=-11]\"B-\"0;\"C-\"0", "-C-10"},
        {0, "\"A-\"0;[=-11]\"B-\"0;\"C-\"0", "C-0"},
        {-10, "\"A-\"0;[<0.5]\"B-\"0;\"C-\"0", "-B-10"},
        {-10, "\"A-\"0;[<0]\"B-\"0;\"C-\"0", "B-10"},
        {-2, "[>=-1]0;0", "2"},
        {-2, "[>=1]0;0", "-2"},
        {-10, "[<=-100]-0;\"xx\"0", "xx10"},
        {-12.3, "[=0]?;#,##0.00", "-12.30"},
        {-3.96, "[>=100]#,##0;[<=-100]-#,##0;#,##0.00", "-3.96"},
        {-3.96, "[>=100]#,##0;[<=-100]-#,##0;-#,##0.00", "--3.96"},
        {-10, "[>=100]0;[<=-100]-0;\"xx\"0", "-xx10"},
        {-25, "[Red][<=-25]General;[Blue][>=25]General;[Green]General", "25"},
        {-25, "[Red][<-25]General;[Blue][>25]General;[Green]General", "-25"},
        {-26, "[Red][<-25]General;[Blue][>25]General;[Green]General", "26"},
        {0, "[Red][<-25]General;[Blue][>25]General;[Green]General", "0"},
        {50, "[Red][=50]General;[Blue]000", "50"},
        {51, "[Red][=50]General;[Blue]000", "051"},
        {50, "[Red][<>50]General;[Blue]000", "050"},
        {-0.0001, "[<0]\"\";0%", ""},
        {-5, "[<0]\"\";0%", ""},
        {0.5, "[<0]\"\";0%", "50%"},
        {-5, "[<0][Red]", "5"},
        {8675309, "[<=9999999]###-####;(###) ###-####", "867-5309"},
        {2813308004, "[<=9999999]###-####;(###) ###-####", "(281) 330-8004"},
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
        {123.456, "[Black]", "123.456"},
        {-123.456, "[Blue]", "-123.456"},
        {3.14159, "[$INR]\\ #,##0.00", "INR 3.14"},
        {-3.14159, "[$₹-4009]\\ #,##0.00", "-₹ 3.14"},
        {-3.14159, "[$£-809]#,##0.0000;\\-[$£-809]#,##0.0000", "-£3.1416"},
        {123.456, "[$-1234]", ""},
        {12345, "[$-409]mmm\\-yy", "Oct-33"},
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
        {0.7, "e", "1900"},
        {0.7, "hhh:mmm:sss", "16:Jan:00"},
        {1234, "MMMM", "May"},
        {1234, "dDdD", "Monday"},
    });
}

TEST(NumberFormat, BuddhistEraAndLocaleCalendars) {
    expectAll({
        {1, "b", "43"},
        {1, "bb", "43"},
        {1, "bbbb", "2443"},
        {1, "BBBB", "2443"},
        {45000, "d/m/bbbb", "15/3/2566"},
        {45000, "d/m/bb", "15/3/66"},
        {45000, "[$-107041E]d/m/yyyy", "15/3/2566"},
        {45000, "[$-107041E]d mmm e", "15 \u0E21\u0E35.\u0E04. 2566"}, // Thai month names
        {45000, "[$-107041E]d/m/yy", "15/3/66"},
        {45000, "[$-107041E]d/m/bbbb", "15/3/2566"},
        {45000, "[$-D07041E]d/m/yyyy", "\u0E51\u0E55/\u0E53/\u0E52\u0E55\u0E56\u0E56"},
        {1234.5, "[$-D00041E]#,##0.00", "\u0E51,\u0E52\u0E53\u0E54.\u0E55\u0E50"},
        {45000, "[$-10041E]d/m/yyyy", "15/3/2023"},
        {45000, "[$-1010409]d/m/yyyy", "15/3/2023"},
        {45000, "[$-20409]d/m/yyyy", "15/3/2023"},
        {45000, "[$-41E]d/m/yyyy", "15/3/2023"},
        {45000, "[$-zz41E]d/m/yyyy", "15/3/2023"},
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
            {1.5, "[h]:mm", "36:00"},
            {-0.5, "h:mm", "-12:00"},
            {-1.5, "[h]:mm", "-36:00"},
            {-2957004, "m/d/yyyy", "########"},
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
        {0.5, "hh:mm:ss am/pm", "12:00:00 PM"},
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
        {0.7, "hh:mm AM/PM", "04:48 PM"},
        {0.7, "hhh:mm AM/PM", "04:48 PM"},
        {0.7, "hh:mm:sss", "16:48:00"},
        {0.70707, "hh:mm:ss.000", "16:58:10.848"},
        {0.70707, "hh.000", "16.848"},
        {0.70707, "hh .00 .000", "16 .84 .848"},
        {0.7, "A/P", "P"},
        {0.5, "hh:mm:ss AM/P", "12:00:00 A1/P"},
        {2.9999999999999996, "[h]:mm:ss;@", "72:00:00"},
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
        {123.456, "[HH]", "2962"},
        {123.456, "[SS]", "10666598"},
        {123.456, "[MM]", "177776"},
        {1, "[hhh]", "024"},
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
        {"@ mph", "5", "5 mph"},
        {"\"Mr. \"@", "Smith", "Mr. Smith"},
        {"@@", "text", "texttext"},
        {"\"foo\";\"bar\";\"baz\";\"qux\"", "text", "qux"},
        {"\"foo\";\"bar\";\"baz\"", "text", "text"},
        {"[Red]General ;[Blue]General\\ ;[Green]Generalp;[Yellow]General'", "foo", "foo'"},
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

TEST(NumberFormat, UnparseableCodesAndUnmatchedConditionsRenderAsGeneral) {
    expectAll({
        {1234.5, "[Red", "1234.5"},
        {1234.5, "0;0;0;0;0", "1234.5"},
        {1234.5, "[<abc]0", "1234.5"},
        {1234.5, "0\"unterminated", "1235unterminated"},
        {1234.5, "0\\", "1235"},
        {1234.5, std::string(5000, '0').c_str(), "1234.5"},
        // Too large to hold once compiled: four thousand placeholders, each one a token.
        {1234.5, std::string(4095, '0').c_str(), "1234.5"},
        {1234.5, ("\"" + std::string(4000, 'x') + "\"0").c_str(), std::string(4000, 'x') + "1235"},
        {1234.5, "[>100]0", "1235"},
        {50, "[>100]0", "50"},
        {-50, "[>100]0", "-50"},
        {-50, "[>=-5]0", "50"},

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
