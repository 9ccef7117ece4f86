#include "sheet/number_text.h"

#include <charconv>
#include <string>

namespace tablora::sheet {

std::optional<NumberText> parseNumberText(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    bool percent = false;
    if (!s.empty() && s.back() == '%') {
        percent = true;
        s.remove_suffix(1);
        while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    }
    if (s.empty() || s.size() > 400) return std::nullopt;
    std::string clean;
    clean.reserve(s.size());
    std::size_t i = 0;
    if (s[0] == '+' || s[0] == '-') {
        if (s[0] == '-') clean.push_back('-');
        ++i;
    }
    std::size_t intDigits = 0, groupDigits = 0;
    bool grouped = false;
    for (; i < s.size(); ++i) {
        char ch = s[i];
        if (ch >= '0' && ch <= '9') {
            clean.push_back(ch);
            ++intDigits;
            ++groupDigits;
        } else if (ch == ',') {
            // 1 to 3 digits before the first separator, exactly 3 between separators.
            if (intDigits == 0 || (grouped ? groupDigits != 3 : groupDigits > 3)) return std::nullopt;
            grouped = true;
            groupDigits = 0;
        } else {
            break;
        }
    }
    if (grouped && groupDigits != 3) return std::nullopt;
    std::size_t fracDigits = 0;
    if (i < s.size() && s[i] == '.') {
        clean.push_back('.');
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
            clean.push_back(s[i]);
            ++fracDigits;
        }
    }
    if (intDigits + fracDigits == 0) return std::nullopt;
    bool exponent = false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        clean.push_back('e');
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) clean.push_back(s[i++]);
        std::size_t expDigits = 0;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++expDigits) clean.push_back(s[i]);
        if (expDigits == 0) return std::nullopt;
        exponent = true;
    }
    if (i != s.size()) return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), v);
    if (ec != std::errc() || end != clean.data() + clean.size()) return std::nullopt;
    if (v == 0) v = 0; // no negative zero
    if (percent) return NumberText{v / 100.0, fracDigits > 0 ? "0.00%" : "0%"};
    if (exponent) return NumberText{v, "0.00E+00"};
    if (grouped) return NumberText{v, fracDigits > 0 ? "#,##0.00" : "#,##0"};
    return NumberText{v, ""};
}

} // namespace tablora::sheet
