#include "sheet/xlsx/xlsx_values.h"

#include "sheet/sheet_common.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tablora::sheet::xlsx {

namespace {

// Powers of ten a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Plain decimals of at most 15 digits ("123", "-0.25"), the bulk of any sheet: the digits and the power
// of ten are both exact, so one division rounds correctly.
bool parseSimpleDecimal(std::string_view s, double& out) {
    std::size_t i = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (negative) ++i;
    std::uint64_t digits = 0;
    int count = 0, fraction = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
            if (++count > 15) return false;
            if (point) ++fraction;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (count == 0) return false;
    const double v = static_cast<double>(digits) / kExactPowers[fraction];
    out = negative ? -v : v;
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool escapeAt(std::string_view s, std::size_t i, std::uint32_t& unit) {
    if (i + 7 > s.size() || s[i] != '_' || (s[i + 1] != 'x' && s[i + 1] != 'X') || s[i + 6] != '_')
        return false;
    unit = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
        const int h = hexValue(s[k]);
        if (h < 0) return false;
        unit = unit * 16 + static_cast<std::uint32_t>(h);
    }
    return true;
}

} // namespace

bool isTrue(const char* v) {
    if (!v) return false;
    std::string_view s(v);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    auto is = [&](std::string_view word) {
        return s.size() == word.size() && std::equal(s.begin(), s.end(), word.begin(), [](char a, char b) {
                   return (a >= 'A' && a <= 'Z' ? static_cast<char>(a + 32) : a) == b;
               });
    };
    return is("1") || is("true") || is("on");
}

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool parseDouble(std::string_view s, double& out) {
    if (parseSimpleDecimal(s, out)) return true;
    while (!s.empty() && isXmlSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isXmlSpace(s.back())) s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

double doubleOr(const char* v, double fallback) {
    double out = 0;
    return v && parseDouble(v, out) ? out : fallback;
}

void decodeEscapes(std::string& s, std::size_t from) {
    std::size_t i = s.find('_', from);
    if (i == std::string::npos || i + 7 > s.size()) return;
    const std::string_view in(s);
    std::size_t w = i;
    std::string utf8;
    while (i < in.size()) {
        std::uint32_t unit;
        if (in[i] != '_' || !escapeAt(in, i, unit)) {
            s[w++] = in[i++];
            continue;
        }
        utf8.clear();
        std::uint32_t low;
        if (unit >= 0xD800 && unit < 0xDC00 && escapeAt(in, i + 7, low) && low >= 0xDC00 && low < 0xE000) {
            appendUtf8(utf8, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            i += 14;
        } else {
            i += 7;
            if (unit == 0x0D) {
                // A carriage return is a line break: alone it becomes one, before a line feed it
                // goes, as XML itself treats line ends.
                std::uint32_t next;
                if (i < in.size() && in[i] == '\n') continue;
                if (escapeAt(in, i, next) && next == 0x0A) continue;
                unit = 0x0A;
            }
            appendUtf8(utf8, (unit >= 0xD800 && unit < 0xE000) ? 0xFFFD : unit);
        }
        for (char ch : utf8) s[w++] = ch;
    }
    s.resize(w);
}

} // namespace tablora::sheet::xlsx
