#include "document/page_setup.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace tablora::doc {

namespace {

struct PaperSize {
    Paper paper;
    const char* name;
    double widthPt, heightPt; // portrait
};

constexpr std::array<PaperSize, 5> kPapers{{
    {Paper::Letter, "letter", 612, 792},
    {Paper::A4, "a4", 595, 842},
    {Paper::Legal, "legal", 612, 1008},
    {Paper::A3, "a3", 842, 1191},
    {Paper::A5, "a5", 420, 595},
}};

// The countries whose locales print on Letter: those of glibc's LC_PAPER data (2.36) with a
// height of 279 mm, directly or by a copy (en_US, en_CA, fr_CA, es_MX, tl_PH...). Every other
// country's locales print on A4.
constexpr std::array<const char*, 14> kLetterCountries{"BO", "CA", "CL", "CO", "CR", "GT", "MX",
                                                       "NI", "PA", "PH", "PR", "SV", "US", "VE"};

bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The territory of a locale name language[_territory][.codeset][@modifier], upper case, or empty.
std::string territory(std::string_view locale) {
    locale = locale.substr(0, locale.find_first_of(".@"));
    const auto underscore = locale.find('_');
    if (underscore == std::string_view::npos) return {};
    std::string country(locale.substr(underscore + 1));
    for (char& c : country) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return country;
}

} // namespace

bool PageSetup::usable() const {
    const auto size = [](double v) { return std::isfinite(v) && v >= 1 && v <= 14400; };
    const auto margin = [](double v) { return std::isfinite(v) && v >= 0; };
    return size(widthPt) && size(heightPt) && margin(marginTopPt) && margin(marginRightPt) &&
           margin(marginBottomPt) && margin(marginLeftPt) && textWidthPt() > 0 && textHeightPt() > 0;
}

std::optional<Paper> paperNamed(std::string_view name) {
    for (const auto& p : kPapers)
        if (equalNoCase(name, p.name)) return p.paper;
    return std::nullopt;
}

PageSetup pageSetupFor(Paper paper, bool landscape) {
    const auto& p =
        *std::find_if(kPapers.begin(), kPapers.end(), [&](const auto& x) { return x.paper == paper; });
    PageSetup page;
    page.widthPt = landscape ? p.heightPt : p.widthPt;
    page.heightPt = landscape ? p.widthPt : p.heightPt;
    return page;
}

Paper localePaper(const char* lcAll, const char* lcPaper, const char* lang) {
    const char* name = nullptr;
    for (const char* v : {lcAll, lcPaper, lang})
        if (v && *v) {
            name = v;
            break;
        }
    if (!name) return Paper::Letter;
    const std::string country = territory(name);
    if (country.empty()) return Paper::Letter; // C, POSIX, C.UTF-8, or a language alone
    const bool letter =
        std::find(kLetterCountries.begin(), kLetterCountries.end(), country) != kLetterCountries.end();
    return letter ? Paper::Letter : Paper::A4;
}

Paper localePaper() {
    return localePaper(std::getenv("LC_ALL"), std::getenv("LC_PAPER"), std::getenv("LANG"));
}

std::string pageSetupText(const PageSetup& page) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << page.widthPt << ' ' << page.heightPt << ' ' << page.marginTopPt << ' ' << page.marginRightPt << ' '
        << page.marginBottomPt << ' ' << page.marginLeftPt;
    return out.str();
}

std::optional<PageSetup> pageSetupFromText(std::string_view text) {
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    PageSetup page;
    in >> page.widthPt >> page.heightPt >> page.marginTopPt >> page.marginRightPt >> page.marginBottomPt >>
        page.marginLeftPt;
    if (in.fail()) return std::nullopt;
    in >> std::ws;
    if (!in.eof() || !page.usable()) return std::nullopt;
    return page;
}

} // namespace tablora::doc
