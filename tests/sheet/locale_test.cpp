// Cells as the spreadsheet shows them with other regional settings: separators, built-in date
// formats, month and day names, AM/PM, and the words for booleans and errors.
#include "sheet/numfmt.h"
#include "sheet/sheet_builder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace tablora::sheet {
namespace {

constexpr double kNewYearsEve = 46387.75; // 2026-12-31 18:00, a Thursday
// U+202F, the narrow no-break space French Windows groups thousands with; U+00A0 a no-break space.
#define NNBSP "\u202F"
#define NBSP "\u00A0"

struct Shown {
    const char* locale;
    double value;
    const char* code; // nullptr: the built-in format `builtin`
    int builtin;
    const char* expected;
};

std::string show(const Shown& s) {
    const auto locale = Locale::named(s.locale);
    if (!locale) return "(no locale)";
    const std::string code = s.code ? std::string(s.code) : NumberFormat::builtinCode(s.builtin, *locale);
    return NumberFormat::compile(code, locale).number(s.value, false).text;
}

TEST(LocaleFormats, SeparatorsFollowTheLocaleAndEverythingElseTheCode) {
    const Shown cases[] = {
        {"en-US", 1234.5, "#,##0.00", 0, "1,234.50"},
        {"en-GB", 1234.5, "#,##0.00", 0, "1,234.50"},
        {"de-DE", 1234.5, "#,##0.00", 0, "1.234,50"},
        {"fr-FR", 1234.5, "#,##0.00", 0, "1" NNBSP "234,50"},
        {"es-ES", 1234.5, "#,##0.00", 0, "1.234,50"},
        {"pt-BR", 1234.5, "#,##0.00", 0, "1.234,50"},
        {"ja-JP", 1234.5, "#,##0.00", 0, "1,234.50"},
        {"zh-CN", 1234.5, "#,##0.00", 0, "1,234.50"},
        {"en-US", 1234.5, "General", 0, "1234.5"},
        {"de-DE", 1234.5, "General", 0, "1234,5"},
        {"de-DE", 1.5e20, "General", 0, "1,5E+20"},
        {"de-DE", -0.25, "0.0%", 0, "-25,0%"},
        {"de-DE", 1234567, "#,##0,\" k\"", 0, "1.235 k"}, // a scaling comma is no separator
        {"de-DE", 12.5, "\"$\"0.00\" per unit\"", 0, "$12,50 per unit"},
        {"de-DE", 1234.5, "[$€-407] #,##0.00", 0, "€ 1.234,50"},
        {"fr-FR", 0.5, "# ?/?", 0, " 1/2"},
        {"fr-FR", 12345.678, "0.00E+00", 0, "1,23E+04"},
    };
    for (const Shown& c : cases) EXPECT_EQ(show(c), c.expected) << c.locale << " " << c.code;
}

TEST(LocaleFormats, BuiltInDateAndTimeFormatsAreTheLocales) {
    const Shown cases[] = {
        {"en-US", kNewYearsEve, nullptr, 14, "12/31/2026"},
        {"en-GB", kNewYearsEve, nullptr, 14, "31/12/2026"},
        {"de-DE", kNewYearsEve, nullptr, 14, "31.12.2026"},
        {"fr-FR", kNewYearsEve, nullptr, 14, "31/12/2026"},
        {"es-ES", kNewYearsEve, nullptr, 14, "31/12/2026"},
        {"pt-BR", kNewYearsEve, nullptr, 14, "31/12/2026"},
        {"ja-JP", kNewYearsEve, nullptr, 14, "2026/12/31"},
        {"zh-CN", kNewYearsEve, nullptr, 14, "2026/12/31"},
        {"en-US", kNewYearsEve, nullptr, 22, "12/31/2026 18:00"},
        {"de-DE", kNewYearsEve, nullptr, 22, "31.12.2026 18:00"},
        {"ja-JP", kNewYearsEve, nullptr, 22, "2026/12/31 18:00"},
        {"en-US", kNewYearsEve, nullptr, 15, "31-Dec-26"},
        {"de-DE", kNewYearsEve, nullptr, 15, "31. Dez 26"},
        {"fr-FR", kNewYearsEve, nullptr, 17, "déc.-26"},
        {"pt-BR", kNewYearsEve, nullptr, 15, "31/dez./26"},
        {"zh-CN", kNewYearsEve, nullptr, 22, "2026/12/31 18:00"},
        {"zh-CN", 0.3, nullptr, 20, "7:12"},
        {"de-DE", 0.3, nullptr, 20, "07:12"},
        {"en-US", 0.3, nullptr, 21, "7:12:00"},
        {"de-DE", 0.3, nullptr, 21, "07:12:00"},
        {"de-DE", 1.5 / 86400, nullptr, 47, "00:01,5"},
        {"en-US", kNewYearsEve, "[$-F800]", 0, "Thursday, December 31, 2026"},
        {"de-DE", kNewYearsEve, "[$-F800]", 0, "Donnerstag, 31. Dezember 2026"},
        {"fr-FR", kNewYearsEve, "[$-F800]", 0, "jeudi 31 décembre 2026"},
        {"es-ES", kNewYearsEve, "[$-F800]", 0, "jueves, 31 de diciembre de 2026"},
        {"en-GB", kNewYearsEve, "[$-F800]", 0, "31 December 2026"},
        {"ja-JP", kNewYearsEve, "[$-F800]", 0, "2026年12月31日"},
        {"en-US", kNewYearsEve, "[$-F400]", 0, "6:00:00 PM"},
        {"zh-CN", kNewYearsEve - 0.5, "[$-F400]", 0, "6:00:00"},
        {"de-DE", kNewYearsEve, "[$-F400]", 0, "18:00:00"},
    };
    for (const Shown& c : cases)
        EXPECT_EQ(show(c), c.expected) << c.locale << " " << (c.code ? c.code : "") << c.builtin;
}

TEST(LocaleFormats, NamesAndAmPmAreTheLocalesUnlessTheCodeNamesAnother) {
    const Shown cases[] = {
        {"en-US", kNewYearsEve, "dddd d mmmm | ddd mmm | h AM/PM", 0,
         "Thursday 31 December | Thu Dec | 6 PM"},
        {"de-DE", kNewYearsEve, "dddd d mmmm | ddd mmm | h AM/PM", 0,
         "Donnerstag 31 Dezember | Do Dez | 6 PM"},
        {"fr-FR", kNewYearsEve, "dddd d mmmm | ddd mmm", 0, "jeudi 31 décembre | jeu. déc."},
        {"es-ES", kNewYearsEve, "dddd d mmmm | h AM/PM", 0, "jueves 31 diciembre | 6 p." NBSP "m."},
        {"pt-BR", kNewYearsEve, "dddd d mmmm", 0, "quinta-feira 31 dezembro"},
        {"ja-JP", kNewYearsEve, "dddd mmmm | h AM/PM", 0, "木曜日 12月 | 6 午後"},
        {"zh-CN", kNewYearsEve, "dddd mmmm | h AM/PM", 0, "星期四 十二月 | 6 下午"},
        {"en-GB", kNewYearsEve - 90, "mmm mmmmm", 0, "Oct O"},
        {"de-DE", kNewYearsEve, "h A/P", 0, "6 P"}, // A/P is written out, in any locale
        {"de-DE", kNewYearsEve, "mmmmm", 0, "D"},
        {"fr-FR", kNewYearsEve - 320, "mmmmm", 0, "f"}, // février: the first character
        // A code's own locale names the months and days; the separators stay the reader's.
        {"en-US", kNewYearsEve, "[$-407]dddd, mmmm", 0, "Donnerstag, Dezember"},
        {"en-US", kNewYearsEve, "[$-40C]dddd", 0, "jeudi"},
        {"de-DE", kNewYearsEve, "[$-409]dddd, mmmm", 0, "Thursday, December"},
        {"en-US", 1234.5, "[$-407]#,##0.00", 0, "1,234.50"},
        {"de-DE", 1234.5, "[$-409]#,##0.00", 0, "1.234,50"},
    };
    for (const Shown& c : cases) EXPECT_EQ(show(c), c.expected) << c.locale << " " << c.code;
}

TEST(LocaleCells, BooleansAndErrorsShowInTheLanguage) {
    struct Words {
        const char* locale;
        const char* yes;
        const char* no;
        const char* divByZero;
        const char* notAvailable;
        const char* value;
        const char* name;
    };
    const Words cases[] = {
        {"en-US", "TRUE", "FALSE", "#DIV/0!", "#N/A", "#VALUE!", "#NAME?"},
        {"de-DE", "WAHR", "FALSCH", "#DIV/0!", "#NV", "#WERT!", "#NAME?"},
        {"fr-FR", "VRAI", "FAUX", "#DIV/0!", "#N/A", "#VALEUR!", "#NOM?"},
        {"es-ES", "VERDADERO", "FALSO", "#¡DIV/0!", "#N/A", "#¡VALOR!", "#¿NOMBRE?"},
        {"pt-BR", "VERDADEIRO", "FALSO", "#DIV/0!", "#N/D", "#VALOR!", "#NOME?"},
        {"ja-JP", "TRUE", "FALSE", "#DIV/0!", "#N/A", "#VALUE!", "#NAME?"},
        {"zh-CN", "TRUE", "FALSE", "#DIV/0!", "#N/A", "#VALUE!", "#NAME?"},
    };
    for (const Words& w : cases) {
        SheetBuilder b("S", Locale::named(w.locale));
        b.booleanCell(0, 0, true, 0);
        b.booleanCell(0, 1, false, 0);
        b.errorCell(0, 2, "#DIV/0!", 0);
        b.displayedCell(0, 3, CellKind::Error, "#N/A", 0); // as an OpenDocument file gives it
        b.errorCell(0, 4, "#VALUE!", 0);
        b.errorCell(0, 5, "#NAME?", 0);
        b.errorCell(0, 6, "Err:508", 0); // not the application's: as it is
        b.numberCell(0, 7, 2.5, 0);
        const auto r = b.finish();
        const std::string decimal = Locale::named(w.locale)->decimal;
        EXPECT_EQ(r->plainText(), std::string(w.yes) + "\t" + w.no + "\t" + w.divByZero + "\t" +
                                      w.notAvailable + "\t" + w.value + "\t" + w.name + "\tErr:508\t2" +
                                      decimal + "5\r\n")
            << w.locale;
    }
}

TEST(LocaleNames, PosixAndTagNamesAndTheEnvironment) {
    const std::pair<const char*, const char*> names[] = {
        {"de-DE", "de-DE"}, {"de_DE.UTF-8", "de-DE"},    {"fr_FR@euro", "fr-FR"}, {"de", "de-DE"},
        {"C", "en-US"},     {"POSIX", "en-US"},          {"C.UTF-8", "en-US"},    {"en_US.UTF-8", "en-US"},
        {"xx-YY", nullptr}, {"no such locale", nullptr},
    };
    for (const auto& [name, tag] : names) {
        const auto locale = Locale::named(name);
        EXPECT_EQ(locale ? std::optional<std::string>(locale->name) : std::nullopt,
                  tag ? std::optional<std::string>(tag) : std::nullopt)
            << name;
    }
    // Tags a file names share the data they stand for: no country ICU lacks makes a locale of its own.
    EXPECT_EQ(Locale::named("de-AA"), Locale::named("de-ZZ"));
    EXPECT_EQ(Locale::named("de-AA")->decimal, ",");
    // The first variable set and non-empty decides: LC_ALL, LC_NUMERIC, LC_TIME, then LANG.
    struct Env {
        const char* all;
        const char* numeric;
        const char* time;
        const char* lang;
        const char* expected;
    };
    const Env envs[] = {
        {nullptr, nullptr, nullptr, nullptr, "en-US"},
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", "de-DE"},
        {"", "", nullptr, "fr_FR.UTF-8", "fr-FR"},
        {"ja_JP.UTF-8", nullptr, nullptr, "de_DE.UTF-8", "ja-JP"},
        {nullptr, "es_ES.UTF-8", "de_DE", "fr_FR", "es-ES"},
        {nullptr, nullptr, "pt_BR", "de_DE", "pt-BR"},
        {"C", nullptr, nullptr, "de_DE.UTF-8", "en-US"},
        {nullptr, nullptr, nullptr, "xx_YY", "en-US"},
    };
    const char* variables[] = {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LANG"};
    std::optional<std::string> saved[4];
    for (int i = 0; i < 4; ++i)
        if (const char* v = std::getenv(variables[i])) saved[i] = v;
    for (const Env& e : envs) {
        const char* values[] = {e.all, e.numeric, e.time, e.lang};
        for (int i = 0; i < 4; ++i) values[i] ? setenv(variables[i], values[i], 1) : unsetenv(variables[i]);
        EXPECT_EQ(Locale::fromEnvironment()->name, e.expected) << (e.lang ? e.lang : "");
    }
    for (int i = 0; i < 4; ++i)
        saved[i] ? setenv(variables[i], saved[i]->c_str(), 1) : unsetenv(variables[i]);
}

} // namespace
} // namespace tablora::sheet
