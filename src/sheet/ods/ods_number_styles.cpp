#include "sheet/ods/ods_number_styles.h"

#include "sheet/ods/ods_values.h"

#include <algorithm>

namespace tablora::sheet::ods {
namespace {

// Literal text in a format code: the characters a code shows as they stand go bare, the rest quoted.
void appendLiteral(std::string& code, std::string_view text, bool percentBare) {
    std::string quoted;
    auto flush = [&] {
        if (!quoted.empty()) code += '"' + quoted + '"';
        quoted.clear();
    };
    for (char ch : text) {
        if (ch == '%' && percentBare) {
            flush();
            code += '%';
        } else if (ch == '"') {
            flush();
            code += "\\\"";
        } else if (ch == ' ' || ch == '-' || ch == '/' || ch == ':' || ch == '(' || ch == ')' || ch == ',' ||
                   ch == '.') {
            flush();
            code += ch;
        } else {
            quoted += ch;
        }
    }
    flush();
}

std::string colorNameFor(Rgb c) {
    switch (c) {
    case 0xFF0000: return "[Red]";
    case 0x0000FF: return "[Blue]";
    case 0x00FF00: return "[Green]";
    case 0x000000: return "[Black]";
    case 0xFFFFFF: return "[White]";
    case 0xFFFF00: return "[Yellow]";
    case 0xFF00FF: return "[Magenta]";
    case 0x00FFFF: return "[Cyan]";
    default: return "";
    }
}

std::string integerPart(int minDigits, bool grouping) {
    std::string zeros(std::size_t(minDigits), '0');
    if (!grouping) return zeros.empty() ? "#" : zeros;
    std::string digits = zeros;
    while (digits.size() < 4) digits.insert(digits.begin(), '#');
    digits.insert(digits.end() - 3, ',');
    return digits;
}

} // namespace

bool NumberStyles::begin(N name, const Attrs& a) {
    switch (name) {
    case N::NumberNumberStyle:
    case N::NumberCurrencyStyle:
    case N::NumberPercentageStyle:
    case N::NumberDateStyle:
    case N::NumberTimeStyle:
    case N::NumberBooleanStyle:
    case N::NumberTextStyle:
        if (auto n = a.get(N::StyleName)) {
            current_ = &styles_[n];
            *current_ = Style{};
            current_->kind = name == N::NumberCurrencyStyle     ? DataKind::Currency
                             : name == N::NumberPercentageStyle ? DataKind::Percentage
                             : name == N::NumberDateStyle       ? DataKind::Date
                             : name == N::NumberTimeStyle       ? DataKind::Time
                             : name == N::NumberBooleanStyle    ? DataKind::Boolean
                             : name == N::NumberTextStyle       ? DataKind::Text
                                                                : DataKind::Number;
            elapsedHours_ = a.view(N::NumberTruncateOnOverflow) == "false";
            if (a.get(N::NumberLanguage)) {
                current_->language = std::string(a.view(N::NumberLanguage));
                if (a.get(N::NumberCountry))
                    current_->language += "-" + std::string(a.view(N::NumberCountry));
            }
            // A date style in the display language's order (no language of its own) is shown
            // in the order of the United States.
            date_ = DateOrder{};
            date_.active = name == N::NumberDateStyle && a.view(N::NumberAutomaticOrder) == "true" &&
                           !a.get(N::NumberLanguage);
            date_.languageFormat = a.view(N::NumberFormatSource) == "language";
            if (a.get(N::NumberCalendar) && a.view(N::NumberCalendar) != "gregorian")
                current_->convertible = false;
            if (a.get(N::NumberTransliterationFormat) && a.view(N::NumberTransliterationFormat) != "1")
                current_->convertible = false;
            depth_ = 1;
            return true;
        }
        break;
    default: break;
    }
    return false;
}

void NumberStyles::flushDate() {
    if (!date_.started) return;
    date_.started = false;
    std::string& c = current_->code;
    std::string order;
    auto add = [&](const std::string& part, const char* sep) {
        if (part.empty()) return;
        if (!order.empty()) order += sep;
        order += part;
    };
    if (date_.textualMonth) {
        // "Dec 17, 07"
        add(date_.month, " ");
        add(date_.day, " ");
        add(date_.year, date_.day.empty() ? " " : ", ");
    } else {
        // "11/21/07"; the language's own short date has two-digit months and days: "11/05/13".
        if (date_.languageFormat) {
            if (date_.month == "m") date_.month = "mm";
            if (date_.day == "d") date_.day = "dd";
        }
        add(date_.month, "/");
        add(date_.day, "/");
        add(date_.year, "/");
    }
    // "Mon, Dec 17, 07"
    if (!date_.weekday.empty()) order = order.empty() ? date_.weekday : date_.weekday + ", " + order;
    c += order;
    appendLiteral(c, date_.after, false);
    date_.after.clear();
}

void NumberStyles::start(N name, const Attrs& a) {
    ++depth_;
    Style& d = *current_;
    std::string& c = d.code;
    auto isLong = [&] { return a.view(N::NumberStyleAttr) == "long"; };
    auto decimals = [&](int fallback) {
        int places = parseSmallInt(a.get(N::NumberDecimalPlaces), fallback);
        int minPlaces = std::min(places, parseSmallInt(a.get(N::NumberMinDecimalPlaces), places));
        if (places <= 0) return std::string();
        return '.' + std::string(std::size_t(minPlaces), '0') +
               std::string(std::size_t(places - minPlaces), '#');
    };
    if (a.get(N::NumberCalendar) && a.view(N::NumberCalendar) != "gregorian") d.convertible = false;
    const bool datePart =
        name == N::NumberDay || name == N::NumberMonth || name == N::NumberYear || name == N::NumberDayOfWeek;
    if (date_.active && datePart) {
        date_.started = true;
        date_.after.clear(); // the separators between the parts follow the order too
        std::string* part = name == N::NumberDay     ? &date_.day
                            : name == N::NumberMonth ? &date_.month
                            : name == N::NumberYear  ? &date_.year
                                                     : &date_.weekday;
        if (name == N::NumberMonth) date_.textualMonth = a.view(N::NumberTextual) == "true";
        if (name == N::NumberDay) *part = isLong() ? "dd" : "d";
        if (name == N::NumberYear) *part = isLong() ? "yyyy" : "yy";
        if (name == N::NumberDayOfWeek) *part = isLong() ? "dddd" : "ddd";
        if (name == N::NumberMonth)
            *part = date_.textualMonth ? (isLong() ? "mmmm" : "mmm") : (isLong() ? "mm" : "m");
        return;
    }
    if (date_.started && name != N::NumberText && name != N::StyleTextProperties && name != N::StyleMap)
        flushDate();
    switch (name) {
    case N::NumberNumber: {
        const char* dp = a.get(N::NumberDecimalPlaces);
        bool grouping = a.view(N::NumberGrouping) == "true";
        int minInt = parseSmallInt(a.get(N::NumberMinIntegerDigits), 1);
        if (!dp && !grouping && minInt <= 1 && !a.get(N::NumberDisplayFactor) && d.kind == DataKind::Number) {
            // No fixed decimals: the general format, with whatever text surrounds it.
            d.general = c.empty();
            c += "General";
            break;
        }
        c += integerPart(minInt, grouping);
        c += decimals(0);
        // A display factor of 1000 (or a million) scales the value down: one comma for each 1000.
        if (auto factor = parseDouble(a.view(N::NumberDisplayFactor)))
            for (double f = *factor; f >= 999.5 && c.size() < 512; f /= 1000) c += ',';
        d.general = false;
        break;
    }
    case N::NumberScientificNumber: {
        int minInt = parseSmallInt(a.get(N::NumberMinIntegerDigits), 1);
        std::string integer = integerPart(minInt, false);
        // Engineering notation: the exponent moves in steps of its interval.
        int interval = parseSmallInt(a.get(N::NumberExponentInterval), 1);
        while (int(integer.size()) < interval) integer.insert(integer.begin(), '#');
        c += integer + decimals(2);
        c += "E+" +
             std::string(std::size_t(std::max(1, parseSmallInt(a.get(N::NumberMinExponentDigits), 2))), '0');
        d.general = false;
        break;
    }
    case N::NumberFraction: {
        // No integer part without min-integer-digits; "0" gives "# ?/?".
        if (const char* intDigits = a.get(N::NumberMinIntegerDigits)) {
            int n = parseSmallInt(intDigits, 0);
            c += (n > 0 ? integerPart(n, a.view(N::NumberGrouping) == "true") : std::string("#")) + ' ';
        }
        c +=
            std::string(std::size_t(std::max(1, parseSmallInt(a.get(N::NumberMinNumeratorDigits), 1))), '?') +
            '/';
        if (const char* dv = a.get(N::NumberDenominatorValue))
            c += std::to_string(std::max(1, parseSmallInt(dv, 2)));
        else
            c += std::string(std::size_t(std::max(1, parseSmallInt(a.get(N::NumberMinDenominatorDigits), 1))),
                             '?');
        d.general = false;
        break;
    }
    case N::NumberText:
    case N::NumberCurrencySymbol:
        captureText_ = true;
        text_.clear();
        break;
    case N::NumberTextContent: c += '@'; break;
    case N::NumberDay: c += isLong() ? "dd" : "d"; break;
    case N::NumberMonth:
        if (a.view(N::NumberTextual) == "true")
            c += isLong() ? "mmmm" : "mmm";
        else
            c += isLong() ? "mm" : "m";
        break;
    case N::NumberYear: c += isLong() ? "yyyy" : "yy"; break;
    case N::NumberDayOfWeek: c += isLong() ? "dddd" : "ddd"; break;
    case N::NumberHours:
        c +=
            elapsedHours_ && d.kind == DataKind::Time ? (isLong() ? "[hh]" : "[h]") : (isLong() ? "hh" : "h");
        break;
    case N::NumberMinutes: c += isLong() ? "mm" : "m"; break;
    case N::NumberSeconds: {
        c += isLong() ? "ss" : "s";
        int places = parseSmallInt(a.get(N::NumberDecimalPlaces), 0);
        if (places > 0) c += '.' + std::string(std::size_t(places), '0');
        break;
    }
    case N::NumberAmPm: c += "AM/PM"; break;
    case N::NumberBoolean: d.general = true; break;
    case N::NumberEra:
    case N::NumberQuarter:
    case N::NumberWeekOfYear:
    case N::NumberEmbeddedText: d.convertible = false; break;
    case N::StyleTextProperties:
        if (auto col = parseColor(a.view(N::FoColor))) d.colorName = colorNameFor(*col);
        break;
    case N::StyleMap: {
        std::string_view cond = a.view(N::StyleCondition);
        if (cond != "value()>=0" && cond != "value()>0" && cond != "value()<0") d.convertible = false;
        if (d.maps.size() < 3)
            d.maps.emplace_back(std::string(cond), std::string(a.view(N::StyleApplyStyleName)));
        break;
    }
    default: break;
    }
    if (c.size() > 512) c.resize(512);
}

void NumberStyles::end(N name) {
    if (--depth_ == 0) {
        flushDate();
        current_ = nullptr;
        return;
    }
    if (captureText_ && (name == N::NumberText || name == N::NumberCurrencySymbol)) {
        captureText_ = false;
        if (date_.started && name == N::NumberText) {
            date_.after = text_;
        } else {
            appendLiteral(current_->code, text_, current_->kind == DataKind::Percentage);
        }
        if (!text_.empty() && name == N::NumberText) current_->general = false;
    }
}

void NumberStyles::text(const char* s, int len) {
    if (captureText_) text_.append(s, std::size_t(std::min(len, 1024)));
}

std::string NumberStyles::language(const std::string& name) const {
    auto it = styles_.find(name);
    return it == styles_.end() ? std::string() : it->second.language;
}

std::string NumberStyles::code(const std::string& dataStyleName, int depth) const {
    auto it = styles_.find(dataStyleName);
    if (it == styles_.end() || depth > 4) return "General";
    const Style& d = it->second;
    std::string own = d.general ? std::string("General") : d.code;
    if (own.empty()) own = "General";
    if (!d.colorName.empty()) own = d.colorName + own;
    std::string positive, negative;
    for (const auto& [cond, target] : d.maps) {
        std::string sub = target == dataStyleName ? "General" : code(target, depth + 1);
        if (sub.find(';') != std::string::npos) sub = sub.substr(0, sub.find(';'));
        if (cond == "value()>=0" || cond == "value()>0")
            positive = sub;
        else if (cond == "value()<0")
            negative = sub;
    }
    if (!positive.empty() && !negative.empty()) return positive + ";" + negative + ";" + own;
    if (!positive.empty()) return positive + ";" + own;
    return own;
}

bool NumberStyles::convertible(const std::string& name, int depth) const {
    auto it = styles_.find(name);
    if (it == styles_.end() || depth > 4) return true;
    if (!it->second.convertible) return false;
    for (const auto& map : it->second.maps)
        if (map.second != name && !convertible(map.second, depth + 1)) return false;
    return true;
}

std::optional<DataKind> NumberStyles::kind(const std::string& name) const {
    auto it = styles_.find(name);
    if (it == styles_.end()) return std::nullopt;
    return it->second.kind;
}

} // namespace tablora::sheet::ods
