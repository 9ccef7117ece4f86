#include "sheet/numfmt.h"

#include <gtest/gtest.h>

namespace tablora::sheet {
namespace {

struct GeneralCase {
    double value;
    const char* expected;
};

TEST(FormatGeneral, FitsElevenCharacters) {
    const GeneralCase cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {-1.0, "-1"},
        {12345678901.0, "12345678901"},
        {123456789012.0, "1.23457E+11"},
        {100000000000.0, "1E+11"},
        {1.0 / 3.0, "0.333333333"},
        {2.0 / 3.0, "0.666666667"},
        {-1.0 / 3.0, "-0.33333333"},
        {0.1 + 0.2, "0.3"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {0.0000123, "1.23E-05"},
        {1234567.891234, "1234567.891"},
        {1e100, "1E+100"},
        {1.5e-100, "1.5E-100"},
        {99999999999.5, "1E+11"},
        {9.99999999999, "10"},
        {2.5, "2.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatGeneral(c.value), c.expected) << c.value;
}

} // namespace
} // namespace tablora::sheet
