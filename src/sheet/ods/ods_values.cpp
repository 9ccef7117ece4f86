#include "sheet/ods/ods_values.h"

#include "sheet/sheet_common.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tablora::sheet::ods {

std::optional<double> parseDouble(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '+')) s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::uint64_t parseCount(std::string_view s, std::uint64_t fallback) {
    std::uint64_t v = 0;
    bool any = false;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return fallback;
        any = true;
        v = std::min<std::uint64_t>(v * 10 + std::uint64_t(ch - '0'), 1ull << 40);
    }
    return any && v > 0 ? v : fallback;
}

int parseSmallInt(const char* s, int fallback) {
    if (!s) return fallback;
    std::uint64_t v = parseCount(s, std::uint64_t(-1));
    return v == std::uint64_t(-1) ? (std::string_view(s) == "0" ? 0 : fallback)
                                  : int(std::min<std::uint64_t>(v, 30));
}

std::optional<double> parseLength(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.' || s[i] == '-' || s[i] == '+')) ++i;
    auto v = parseDouble(s.substr(0, i));
    if (!v) return std::nullopt;
    std::string_view unit = s.substr(i);
    double k;
    if (unit == "pt")
        k = 1;
    else if (unit == "in")
        k = 72;
    else if (unit == "cm")
        k = 72 / 2.54;
    else if (unit == "mm")
        k = 72 / 25.4;
    else if (unit == "pc")
        k = 12;
    else if (unit == "px")
        k = 0.75;
    else
        return std::nullopt;
    double pt = *v * k;
    if (!(pt >= 0 && pt < 1e6)) return std::nullopt;
    return pt;
}

std::optional<Rgb> parseColor(std::string_view s) {
    if (s.size() != 7 || s[0] != '#') return std::nullopt;
    Rgb v = 0;
    for (char ch : s.substr(1)) {
        int d;
        if (ch >= '0' && ch <= '9')
            d = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            d = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            d = ch - 'A' + 10;
        else
            return std::nullopt;
        v = (v << 4) | Rgb(d);
    }
    return v;
}

Border parseBorder(std::string_view s) {
    Border b;
    std::optional<double> width;
    std::string_view style = "solid";
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ') ++i;
        std::size_t j = i;
        while (j < s.size() && s[j] != ' ') ++j;
        std::string_view tok = s.substr(i, j - i);
        i = j;
        if (tok.empty()) continue;
        if (tok[0] == '#')
            b.color = parseColor(tok);
        else if ((tok[0] >= '0' && tok[0] <= '9') || tok[0] == '.')
            width = parseLength(tok);
        else if (tok == "thin")
            width = 0.75;
        else if (tok == "medium")
            width = 1.75;
        else if (tok == "thick")
            width = 2.5;
        else
            style = tok;
    }
    if (style == "none" || style == "hidden" || (width && *width <= 0)) return Border{};
    double w = width.value_or(0.75);
    bool thick = w >= 2.25, medium = !thick && w >= 1.25;
    if (style == "double")
        b.style = BorderStyle::Double;
    else if (style == "dotted")
        b.style = medium || thick ? BorderStyle::MediumDashed : BorderStyle::Dotted;
    else if (style == "dashed" || style == "fine-dashed" || style == "dash")
        b.style = medium || thick ? BorderStyle::MediumDashed : BorderStyle::Dashed;
    else if (style == "dash-dot")
        b.style = medium || thick ? BorderStyle::MediumDashDot : BorderStyle::DashDot;
    else if (style == "dash-dot-dot")
        b.style = medium || thick ? BorderStyle::MediumDashDotDot : BorderStyle::DashDotDot;
    else
        b.style = thick ? BorderStyle::Thick : medium ? BorderStyle::Medium : BorderStyle::Thin;
    return b;
}

bool isHidden(std::string_view visibility) {
    return visibility == "collapse" || visibility == "filter";
}

std::string unquoteFamily(std::string_view s) {
    auto comma = s.find(',');
    if (comma != std::string_view::npos) s = s.substr(0, comma);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    if (s.size() >= 2 && (s.front() == '\'' || s.front() == '"') && s.back() == s.front())
        s = s.substr(1, s.size() - 2);
    return std::string(s.substr(0, 256));
}

std::optional<double> parseDateValue(std::string_view s) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double sec = 0;
    bool negative = !s.empty() && s[0] == '-';
    if (negative) s.remove_prefix(1);
    auto num = [&](std::size_t& pos, std::size_t maxDigits, int& out) {
        std::size_t start = pos;
        out = 0;
        while (pos < s.size() && pos - start < maxDigits && s[pos] >= '0' && s[pos] <= '9')
            out = out * 10 + (s[pos++] - '0');
        return pos > start;
    };
    std::size_t p = 0;
    if (!num(p, 6, y) || p >= s.size() || s[p++] != '-' || !num(p, 2, mo) || p >= s.size() || s[p++] != '-' ||
        !num(p, 2, d))
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31) return std::nullopt;
    if (p < s.size() && s[p] == 'T') {
        ++p;
        if (!num(p, 2, h) || p >= s.size() || s[p++] != ':' || !num(p, 2, mi)) return std::nullopt;
        if (p < s.size() && s[p] == ':') {
            ++p;
            std::size_t start = p;
            while (p < s.size() && ((s[p] >= '0' && s[p] <= '9') || s[p] == '.')) ++p;
            auto v = parseDouble(s.substr(start, p - start));
            if (!v) return std::nullopt;
            sec = *v;
        }
    }
    std::int64_t days =
        daysFromCivil(negative ? -y : y, unsigned(mo), unsigned(d)) - daysFromCivil(1899, 12, 30);
    return double(days) + (h * 3600.0 + mi * 60.0 + sec) / 86400.0;
}

std::optional<double> parseDuration(std::string_view s) {
    bool negative = !s.empty() && s[0] == '-';
    if (negative) s.remove_prefix(1);
    if (s.empty() || s[0] != 'P') return std::nullopt;
    s.remove_prefix(1);
    double seconds = 0;
    bool time = false, any = false;
    while (!s.empty()) {
        if (s[0] == 'T') {
            time = true;
            s.remove_prefix(1);
            continue;
        }
        std::size_t i = 0;
        while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.')) ++i;
        if (i == 0 || i >= s.size()) return std::nullopt;
        auto v = parseDouble(s.substr(0, i));
        if (!v) return std::nullopt;
        char unit = s[i];
        s.remove_prefix(i + 1);
        any = true;
        if (unit == 'D' && !time)
            seconds += *v * 86400;
        else if (unit == 'H' && time)
            seconds += *v * 3600;
        else if (unit == 'M' && time)
            seconds += *v * 60;
        else if (unit == 'S' && time)
            seconds += *v;
        else
            return std::nullopt;
    }
    if (!any) return std::nullopt;
    double days = seconds / 86400.0;
    return negative ? -days : days;
}

} // namespace tablora::sheet::ods
