// Text measured in the default font, Calibri 11 pt, without loading a font.
#include "sheet/text_width.h"

#include <gtest/gtest.h>

using namespace tablora::sheet;

TEST(DefaultFontTextWidth, CharactersTakeTheirRoom) {
    struct Case {
        const char* scenario;
        const char* text;
        double widthPt; // font units of 2048 to the em, at 11 pt
    };
    const Case cases[] = {
        {"nothing", "", 0},
        {"a digit", "0", 1038 * 11 / 2048.0},
        {"a word", "Widget", (1822 + 470 + 1076 + 964 + 1019 + 686) * 11 / 2048.0},
        {"a Latin letter beyond ASCII: the average lowercase letter", "\xC3\xA9", 934 * 11 / 2048.0},
        {"CJK ideographs: one em each", "\xE6\x9D\xB1\xE4\xBA\xAC", 22},
        {"fullwidth digit", "\xEF\xBC\x91", 11},
        {"emoji beyond the basic plane", "\xF0\x9F\x98\x80", 11},
        {"control characters take no room", "\t\a0", 1038 * 11 / 2048.0},
        {"the widest line counts", "0\r\n000\n00", 3 * 1038 * 11 / 2048.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(defaultFontTextWidthPt(c.text), c.widthPt) << c.scenario;
}
