#include "document/page_setup.h"

#include <gtest/gtest.h>

namespace tablora::doc {
namespace {

TEST(PageSetup, TheLocaleNamesThePaper) {
    struct Case {
        const char* lcAll;
        const char* lcPaper;
        const char* lang;
        Paper paper;
    };
    const Case cases[] = {
        // Unset, C and POSIX: Letter.
        {nullptr, nullptr, nullptr, Paper::Letter},
        {"", "", "", Paper::Letter},
        {nullptr, nullptr, "C", Paper::Letter},
        {nullptr, nullptr, "C.UTF-8", Paper::Letter},
        {"POSIX", nullptr, "de_DE.UTF-8", Paper::Letter},
        // The United States, Canada (in English and French): Letter.
        {nullptr, nullptr, "en_US.UTF-8", Paper::Letter},
        {nullptr, "en_CA", nullptr, Paper::Letter},
        {"fr_CA.utf8@euro", nullptr, nullptr, Paper::Letter},
        {nullptr, nullptr, "es_MX.UTF-8", Paper::Letter},
        // Most countries: A4.
        {nullptr, nullptr, "de_DE.UTF-8", Paper::A4},
        {nullptr, nullptr, "en_GB.UTF-8", Paper::A4},
        {nullptr, nullptr, "ja_JP.eucJP", Paper::A4},
        {nullptr, nullptr, "fr_FR@euro", Paper::A4},
        {nullptr, nullptr, "es_ES", Paper::A4},
        // LC_ALL beats LC_PAPER beats LANG; an empty one is passed over.
        {"de_DE.UTF-8", "en_US.UTF-8", "en_US.UTF-8", Paper::A4},
        {"en_US.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", Paper::Letter},
        {nullptr, "de_DE.UTF-8", "en_US.UTF-8", Paper::A4},
        {"", "de_DE.UTF-8", "en_US.UTF-8", Paper::A4},
        {"", "", "en_GB.UTF-8", Paper::A4},
        {nullptr, "en_US", "de_DE", Paper::Letter},
    };
    for (const auto& c : cases) {
        const auto shown = [](const char* v) {
            return v ? '"' + std::string(v) + '"' : std::string("unset");
        };
        EXPECT_EQ(localePaper(c.lcAll, c.lcPaper, c.lang), c.paper)
            << "LC_ALL=" << shown(c.lcAll) << " LC_PAPER=" << shown(c.lcPaper) << " LANG=" << shown(c.lang);
    }
}

TEST(PageSetup, PapersByNameInAnyCaseAndTurnedOnTheirSide) {
    struct Case {
        const char* name;
        double width, height;
    };
    const Case cases[] = {
        {"a4", 595, 842}, {"Letter", 612, 792}, {"LEGAL", 612, 1008}, {"a3", 842, 1191}, {"A5", 420, 595}};
    for (const auto& c : cases) {
        const auto paper = paperNamed(c.name);
        ASSERT_TRUE(paper) << c.name;
        const PageSetup upright = pageSetupFor(*paper);
        EXPECT_EQ(upright.widthPt, c.width) << c.name;
        EXPECT_EQ(upright.heightPt, c.height) << c.name;
        EXPECT_FALSE(upright.landscape()) << c.name;
        EXPECT_EQ(upright.marginTopPt + upright.marginRightPt + upright.marginBottomPt + upright.marginLeftPt,
                  4 * 72)
            << "one-inch margins";
        const PageSetup turned = pageSetupFor(*paper, true);
        EXPECT_EQ(turned.widthPt, c.height) << c.name;
        EXPECT_EQ(turned.heightPt, c.width) << c.name;
        EXPECT_TRUE(turned.landscape()) << c.name;
    }
    for (const char* bad : {"", "a6", "a4 ", "tabloid", "letter-size"}) EXPECT_FALSE(paperNamed(bad)) << bad;
}

TEST(PageSetup, KeptAsALineOfTextAndReadBackOnlyWhenUsable) {
    PageSetup page = pageSetupFor(Paper::A4, true);
    page.marginLeftPt = 28.35;
    EXPECT_EQ(pageSetupText(page), "842 595 72 72 72 28.35");
    EXPECT_EQ(pageSetupFromText(pageSetupText(page)), page);
    EXPECT_EQ(pageSetupFromText(" 612 792 72 72 72 72\n"), PageSetup{});
    for (const char* bad :
         {"", "612 792", "612 792 72 72 72 72 9", "a4", "612 792 72 72 72 -1", "612 792 400 72 400 72",
          "0 792 0 0 0 0", "1e9 792 72 72 72 72", "nan 792 72 72 72 72"})
        EXPECT_FALSE(pageSetupFromText(bad)) << bad;
}

} // namespace
} // namespace tablora::doc
