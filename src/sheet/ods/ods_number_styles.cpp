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
            depth_ = 1;
            return true;
        }
        break;
    default: break;
    }
    return false;
}

void NumberStyles::start(N name, const Attrs& a) {
    ++depth_;
    Style& d = *current_;
    std::string& c = d.code;
    auto isLong = [&] { return a.view(N::NumberStyleAttr) == "long"; };
    switch (name) {
    case N::NumberNumber: {
        const char* dp = a.get(N::NumberDecimalPlaces);
        bool grouping = a.view(N::NumberGrouping) == "true";
        if (!dp && !grouping && d.kind == DataKind::Number && c.empty()) {
            d.general = true;
            break;
        }
        c += integerPart(parseSmallInt(a.get(N::NumberMinIntegerDigits), 1), grouping);
        int places = parseSmallInt(dp, 2);
        int minPlaces = parseSmallInt(a.get(N::NumberMinDecimalPlaces), places);
        if (places > 0)
            c += '.' + std::string(std::size_t(std::min(minPlaces, places)), '0') +
                 std::string(std::size_t(places - std::min(minPlaces, places)), '#');
        d.general = false;
        break;
    }
    case N::NumberScientificNumber: {
        c += integerPart(parseSmallInt(a.get(N::NumberMinIntegerDigits), 1), false);
        int places = parseSmallInt(a.get(N::NumberDecimalPlaces), 2);
        if (places > 0) c += '.' + std::string(std::size_t(places), '0');
        c += "E+" +
             std::string(std::size_t(std::max(1, parseSmallInt(a.get(N::NumberMinExponentDigits), 2))), '0');
        break;
    }
    case N::NumberFraction: {
        int intDigits = parseSmallInt(a.get(N::NumberMinIntegerDigits), 0);
        if (intDigits > 0)
            c += integerPart(intDigits, false) + ' ';
        else
            c += "# ";
        c +=
            std::string(std::size_t(std::max(1, parseSmallInt(a.get(N::NumberMinNumeratorDigits), 1))), '?') +
            '/';
        if (const char* dv = a.get(N::NumberDenominatorValue))
            c += std::to_string(parseSmallInt(dv, 2));
        else
            c += std::string(std::size_t(std::max(1, parseSmallInt(a.get(N::NumberMinDenominatorDigits), 1))),
                             '?');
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
    case N::StyleTextProperties:
        if (auto col = parseColor(a.view(N::FoColor))) d.colorName = colorNameFor(*col);
        break;
    case N::StyleMap:
        if (d.maps.size() < 3)
            d.maps.emplace_back(std::string(a.view(N::StyleCondition)),
                                std::string(a.view(N::StyleApplyStyleName)));
        break;
    default: break;
    }
    if (c.size() > 512) c.resize(512);
}

void NumberStyles::end(N name) {
    if (--depth_ == 0) {
        current_ = nullptr;
        return;
    }
    if (captureText_ && (name == N::NumberText || name == N::NumberCurrencySymbol)) {
        captureText_ = false;
        appendLiteral(current_->code, text_, current_->kind == DataKind::Percentage);
        if (!text_.empty() && name == N::NumberText) current_->general = false;
    }
}

void NumberStyles::text(const char* s, int len) {
    if (captureText_) text_.append(s, std::size_t(std::min(len, 1024)));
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

std::optional<DataKind> NumberStyles::kind(const std::string& name) const {
    auto it = styles_.find(name);
    if (it == styles_.end()) return std::nullopt;
    return it->second.kind;
}

} // namespace tablora::sheet::ods
