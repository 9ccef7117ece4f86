#pragma once
// The compiled form of a number-format code, shared by the parser and the renderers.
#include "sheet/numfmt.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tablora::sheet::numfmt_detail {

enum class Tok : std::uint8_t {
    Literal,
    // Number sections
    Digit,     // 0 # ? placeholder; `ch` holds which
    Point,     // decimal point
    Exponent,  // E+ / E-; `ch` the letter as written, `flag` true when the plus sign is shown
    FracBar,   // the slash of a fraction
    FixedDen,  // a fixed fraction denominator (digits in `text`)
    General,   // the General keyword inside a section
    TextValue, // @
    // Date and time sections
    Year2, // index = years added to the Gregorian year (543 for the Buddhist era)
    Year4,
    Month,     // count 1..5: m mm mmm mmmm mmmmm
    Day,       // count 1..4: d dd ddd dddd
    Hour,      // count 1..2
    Minute,    // count 1..2
    Second,    // count 1..2
    SubSecond, // count = digits after the point
    AmPm,      // AM/PM (`flag` set: the locale's words) or A/P (as written, both in text)
    ElapsedH,  // [h] count = minimum width
    ElapsedM,  // [m]
    ElapsedS,  // [s]
};

enum class Role : std::uint8_t { None, Int, Dec, Exp, Num, Den };

struct Token {
    Tok kind = Tok::Literal;
    Role role = Role::None;
    char ch = 0;       // placeholder character
    bool flag = false; // Exponent: '+' shown; Digit(Int/Num): leftmost placeholder
    std::uint16_t count = 0;
    std::int32_t index = 0; // Int/Num/Exp: place (0 = units); Dec/Den: 1-based position
    std::string text;       // Literal text; AmPm: the two spellings joined as "AM\0PM"
};

enum class SectionKind : std::uint8_t { Number, Date, Text, General };

enum class CondOp : std::uint8_t { None, Lt, Le, Gt, Ge, Eq, Ne };

struct Section {
    SectionKind kind = SectionKind::Number;
    std::vector<Token> tokens;
    bool hasColor = false;
    Rgb color = 0;
    CondOp op = CondOp::None;
    double condValue = 0;

    // Number sections
    int intDigits = 0;         // integer placeholders
    int decDigits = 0;         // decimal placeholders
    int denDigits = 0;         // denominator placeholders
    int fixedDen = 0;          // fixed fraction denominator, 0 if none
    int scale10 = 0;           // power of ten applied to the value (2 per %, -3 per scaling comma)
    bool grouping = false;     // thousands separators
    bool placeholders = false; // any digit placeholder: without one, no automatic minus sign
    bool hasExp = false;
    bool expPlus = false; // E+: the exponent's plus sign is shown
    int expDigits = 0;    // exponent placeholders
    bool hasFraction = false;
    // A fraction whose numerator rounds to zero: the tokens from after the whole number to the
    // denominator turn into spaces ('?'), disappear ('#') or show as usual ('0').
    int zeroFractionBegin = 0;
    int zeroFractionEnd = 0;
    char zeroFraction = '0';
    // The tokens between the whole number and the numerator, blanked when the whole number shows
    // no digit; and whether it always shows one (a '0' placeholder).
    int numeratorBegin = 0;
    bool wholeZeroShown = false;

    // From a [$-xxxx] locale code: years the calendar adds to the Gregorian year, and whether
    // digits show as Thai digits.
    int calendarYears = 0;
    bool thaiDigits = false;

    // Date sections
    bool hour12 = false;
    int subSecondDigits = 0;

    // The locale's separators, and the locale whose month and day names and AM/PM show (the
    // section's own [$-xxxx] locale, or the format's); kept alive by Compiled.
    std::string_view decimal = ".";
    std::string_view group = ",";
    const Locale* names = nullptr;
};

struct Compiled {
    bool general = true; // the whole code is General
    std::vector<Section> sections;
    std::vector<int> numeric; // indexes of the sections that format numbers, in order
    int textSection = -1;
    bool anyCondition = false;
    bool date = false;
    std::shared_ptr<const Locale> locale;                      // the format's
    std::vector<std::shared_ptr<const Locale>> sectionLocales; // named by [$-xxxx] codes
};

// Parses a code for a locale; never throws. Leaves `general` set when the code cannot be parsed.
void parseCode(std::string_view code, std::shared_ptr<const Locale> locale, Compiled& out);

// Appends the rendering of a non-negative value (or a negative one when the section shows the
// sign itself) with a number section.
void renderNumber(const Section& s, double value, bool showMinus, std::string& out);
// Appends a date/time rendering; returns false when the serial is not a valid date.
bool renderDate(const Section& s, double serial, bool date1904, std::string& out);

} // namespace tablora::sheet::numfmt_detail
