// Locale data from ICU. ICU rather than the C library's locales: ICU carries its own data, while
// the C library knows only the locales generated on the machine (often C.UTF-8 alone), so the same
// workbook would show differently on machines set up differently. Where the spreadsheet
// application's choice differs from ICU's (its short dates, its built-in day-month-year formats)
// and where ICU has nothing (the boolean and error words), small tables below say what the
// application shows.
#include "sheet/locale.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uloc.h>

namespace tablora::sheet {

namespace {

// The application's own date and time formats where they differ from ICU's: the short date
// (built-in 14, and with the short time 22), the day-month-year, day-month and month-year
// formats (built-ins 15 to 17), the short time on the 24-hour clock (built-in 20) and the
// system's long date and long time ([$-F800], [$-F400]). nullptr: ICU's.
struct DateOverride {
    const char* tag;
    const char* shortDate;
    const char* dayMonthYear;
    const char* dayMonth;
    const char* monthYear;
    const char* shortTime = nullptr;
    const char* longDate = nullptr;
    const char* longTime = nullptr;
};
constexpr DateOverride kDateOverrides[] = {
    {"en-GB", "dd/mm/yyyy", "dd-mmm-yy", "dd-mmm", "mmm-yy", nullptr, "dd mmmm yyyy"},
    {"de-DE", "dd.mm.yyyy", "dd. mmm yy", "dd. mmm", "mmm yy"},
    {"fr-FR", "dd/mm/yyyy", "dd-mmm-yy", "dd-mmm", "mmm-yy"},
    {"es-ES", "dd/mm/yyyy", "dd-mmm-yy", "dd-mmm", "mmm-yy"},
    {"pt-BR", "dd/mm/yyyy", "d/mmm/yy", "d/mmm", "mmm/yy"},
    {"ja-JP", "yyyy/m/d", "dd-mmm-yy", "dd-mmm", "mmm-yy", nullptr, "yyyy\"年\"m\"月\"d\"日\""},
    {"zh-CN", "yyyy/m/d", "d-mmm-yy", "d-mmm", "mmm-yy", "h:mm", "yyyy\"年\"m\"月\"d\"日\"", "h:mm:ss"},
};

// What the application shows for TRUE, FALSE and the errors (in Locale::kErrorCodes order) in its
// translated editions; every other language shows the English words.
struct Words {
    const char* language;
    const char* trueWord;
    const char* falseWord;
    std::array<const char*, 7> errors;
};
constexpr Words kWords[] = {
    {"de", "WAHR", "FALSCH", {"#NULL!", "#DIV/0!", "#WERT!", "#BEZUG!", "#NAME?", "#ZAHL!", "#NV"}},
    {"fr", "VRAI", "FAUX", {"#NUL!", "#DIV/0!", "#VALEUR!", "#REF!", "#NOM?", "#NOMBRE!", "#N/A"}},
    {"es",
     "VERDADERO",
     "FALSO",
     {"#¡NULO!", "#¡DIV/0!", "#¡VALOR!", "#¡REF!", "#¿NOMBRE?", "#¡NUM!", "#N/A"}},
    {"pt", "VERDADEIRO", "FALSO", {"#NULO!", "#DIV/0!", "#VALOR!", "#REF!", "#NOME?", "#NÚM!", "#N/D"}},
};

std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// An ICU date pattern ("EEEE, d. MMMM y") as a format code ("dddd, d. mmmm yyyy"). Quoted
// text and characters a code would read as something else are quoted; the calendar's era, zone
// and other fields no code shows are left out with the spaces before them.
std::string patternToCode(const icu::UnicodeString& pattern, bool longYear) {
    std::string code, literal;
    auto flush = [&] {
        if (literal.empty()) return;
        bool plain = true;
        for (char c : literal)
            plain = plain && (c == ' ' || c == '.' || c == '/' || c == ':' || c == '-' || c == ',');
        code += plain ? literal : '"' + literal + '"';
        literal.clear();
    };
    const int n = pattern.length();
    for (int i = 0; i < n;) {
        const char16_t c = pattern.charAt(i);
        if (c == u'\'') {
            const int end = pattern.indexOf(u'\'', i + 1);
            if (end == i + 1) {
                literal += '\'';
                i += 2;
                continue;
            }
            const int stop = end < 0 ? n : end;
            literal += utf8(icu::UnicodeString(pattern, i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) {
            // No-break spaces stand where the application writes a plain space.
            literal += c == u'\u00A0' || c == u'\u202F' ? std::string(" ") : utf8(icu::UnicodeString(c));
            ++i;
            continue;
        }
        int count = 1;
        while (i + count < n && pattern.charAt(i + count) == c) ++count;
        i += count;
        std::string field;
        switch (c) {
        case u'y':
        case u'u': field = count == 2 && !longYear ? "yy" : "yyyy"; break;
        case u'M':
        case u'L': field = count == 1 ? "m" : count == 2 ? "mm" : count == 3 ? "mmm" : "mmmm"; break;
        case u'd': field = count == 1 ? "d" : "dd"; break;
        case u'E':
        case u'c':
        case u'e': field = count == 4 ? "dddd" : "ddd"; break;
        case u'h':
        case u'H':
        case u'k':
        case u'K': field = count == 1 ? "h" : "hh"; break;
        case u'm': field = count == 1 ? "m" : "mm"; break;
        case u's': field = count == 1 ? "s" : "ss"; break;
        case u'a':
        case u'b':
        case u'B': field = "AM/PM"; break;
        default: break;
        }
        if (field.empty()) {
            while (!literal.empty() && literal.back() == ' ') literal.pop_back();
            continue;
        }
        flush();
        code += field;
    }
    while (!literal.empty() && (literal.back() == ' ' || literal.back() == ',')) literal.pop_back();
    flush();
    while (!code.empty() && code.front() == ' ') code.erase(0, 1);
    return code;
}

std::string datePattern(const icu::Locale& loc, icu::DateFormat::EStyle date, icu::DateFormat::EStyle time) {
    std::unique_ptr<icu::DateFormat> f(icu::DateFormat::createDateTimeInstance(date, time, loc));
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(f.get());
    if (!simple) return {};
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    return patternToCode(pattern, true);
}

// Names from one of ICU's lists, from its index `first` on (its weekdays start at 1).
template <std::size_t N>
void copyNames(const icu::UnicodeString* names, int32_t count, int first, std::array<std::string, N>& out) {
    if (!names || count < first + static_cast<int>(N)) return;
    for (std::size_t i = 0; i < N; ++i) out[i] = utf8(names[first + static_cast<int>(i)]);
}

// The locale of ICU's data a language tag stands for: "de_DE", or the language alone ("de") when
// ICU has no data for that country; "" when it has none for the language. There are only as
// many as ICU has data for, whatever tags a file names.
std::string availableLocale(const std::string& tag) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale loc = icu::Locale::forLanguageTag(tag, status);
    if (U_FAILURE(status) || loc.isBogus() || *loc.getLanguage() == '\0') return {};
    const std::string language = loc.getLanguage();
    const std::string withCountry = *loc.getCountry() ? language + "_" + loc.getCountry() : language;
    bool languageKnown = false;
    for (int32_t i = 0, n = uloc_countAvailable(); i < n; ++i) {
        const std::string_view available = uloc_getAvailable(i);
        if (available == withCountry) return withCountry;
        languageKnown = languageKnown || available == language;
    }
    return languageKnown ? language : std::string();
}

// Reads one of the locales availableLocale names.
std::shared_ptr<const Locale> readLocale(const std::string& available) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale loc(available.c_str());
    icu::Locale full = loc;
    full.addLikelySubtags(status);
    status = U_ZERO_ERROR;

    auto out = std::make_shared<Locale>();
    out->name =
        std::string(full.getLanguage()) + (*full.getCountry() ? "-" + std::string(full.getCountry()) : "");
    icu::DecimalFormatSymbols symbols(loc, status);
    if (U_SUCCESS(status)) {
        out->decimal = utf8(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
        out->group = utf8(symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
    }
    status = U_ZERO_ERROR;
    icu::DateFormatSymbols names(loc, status);
    // Every English edition shows the United States names ("Sep", not ICU's British "Sept").
    if (U_SUCCESS(status) && std::string_view(full.getLanguage()) != "en") {
        using S = icu::DateFormatSymbols;
        int32_t count = 0;
        const icu::UnicodeString* list = names.getMonths(count, S::FORMAT, S::WIDE);
        copyNames(list, count, 0, out->months);
        list = names.getMonths(count, S::STANDALONE, S::ABBREVIATED);
        copyNames(list, count, 0, out->monthsShort);
        list = names.getWeekdays(count, S::FORMAT, S::WIDE);
        copyNames(list, count, 1, out->days);
        list = names.getWeekdays(count, S::STANDALONE, S::ABBREVIATED);
        copyNames(list, count, 1, out->daysShort);
        const icu::UnicodeString* ampm = names.getAmPmStrings(count);
        if (ampm && count >= 2) {
            out->am = utf8(ampm[0]);
            out->pm = utf8(ampm[1]);
        }
    }
    using D = icu::DateFormat;
    if (std::string p = datePattern(loc, D::kShort, D::kNone); !p.empty()) out->shortDate = p;
    if (std::string p = datePattern(loc, D::kFull, D::kNone); !p.empty()) out->longDate = p;
    if (std::string p = datePattern(loc, D::kNone, D::kMedium); !p.empty()) out->longTime = p;
    // Built-in 20 is the short time on the 24-hour clock.
    if (std::string p = datePattern(loc, D::kNone, D::kShort); !p.empty()) {
        if (auto at = p.find("AM/PM"); at != std::string::npos) p.erase(at, 5);
        while (!p.empty() && p.back() == ' ') p.pop_back();
        while (!p.empty() && p.front() == ' ') p.erase(0, 1);
        out->shortTime = p;
    }
    for (const DateOverride& o : kDateOverrides) {
        if (out->name != o.tag) continue;
        out->shortDate = o.shortDate;
        out->dayMonthYear = o.dayMonthYear;
        out->dayMonth = o.dayMonth;
        out->monthYear = o.monthYear;
        if (o.shortTime) out->shortTime = o.shortTime;
        if (o.longDate) out->longDate = o.longDate;
        if (o.longTime) out->longTime = o.longTime;
    }
    for (const Words& w : kWords) {
        if (std::string_view(full.getLanguage()) != w.language) continue;
        out->trueWord = w.trueWord;
        out->falseWord = w.falseWord;
        for (std::size_t i = 0; i < w.errors.size(); ++i) out->errors[i] = w.errors[i];
    }
    return out;
}

// "de_DE.UTF-8@euro" as "de-DE"; "" for C and POSIX.
std::string languageTag(std::string_view name) {
    name = name.substr(0, name.find_first_of(".@"));
    if (name == "C" || name == "POSIX") return {};
    std::string tag(name);
    for (char& c : tag)
        if (c == '_') c = '-';
    return tag;
}

std::mutex cacheMutex;

} // namespace

std::string_view Locale::errorWord(std::string_view code) const {
    for (std::size_t i = 0; i < kErrorCodes.size(); ++i)
        if (kErrorCodes[i] == code) return errors[i];
    return code;
}

const std::shared_ptr<const Locale>& Locale::enUS() {
    static const std::shared_ptr<const Locale> english = std::make_shared<const Locale>();
    return english;
}

std::shared_ptr<const Locale> Locale::named(std::string_view name) {
    const std::string tag = languageTag(name);
    if (tag.empty() || tag == "en-US" || tag == "en") return enUS();
    if (tag.size() > 64) return nullptr;
    const std::string available = availableLocale(tag);
    if (available.empty()) return nullptr;
    if (available == "en_US" || available == "en") return enUS();
    // Every locale read is kept, by the data it was read from.
    static std::map<std::string, std::shared_ptr<const Locale>> cache;
    std::lock_guard lock(cacheMutex);
    auto it = cache.find(available);
    if (it == cache.end()) it = cache.emplace(available, readLocale(available)).first;
    return it->second;
}

std::shared_ptr<const Locale> Locale::ofLcid(std::uint32_t lcid) {
    char name[64] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLocaleForLCID(lcid & 0xFFFF, name, sizeof name - 1, &status);
    if (U_FAILURE(status) || name[0] == '\0') return nullptr;
    return named(name);
}

std::shared_ptr<const Locale> Locale::fromEnvironment() {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        auto locale = named(value);
        return locale ? locale : enUS();
    }
    return enUS();
}

} // namespace tablora::sheet
