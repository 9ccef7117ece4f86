#pragma once
// How the XML parts of a workbook spell values: booleans, integers and decimals in attributes and
// cell values, and the _xHHHH_ escapes in their text.
#include <charconv>
#include <string>
#include <string_view>
#include <system_error>

namespace tablora::sheet::xlsx {

// An XML boolean as writers spell it: "1", "true", and the "on" some older writers use.
bool isTrue(const char* v);

template <class T> bool parseInt(std::string_view s, T& out) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '+')) s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

template <class T> T intOr(const char* v, T fallback) {
    T out{};
    return v && parseInt(std::string_view(v), out) ? out : fallback;
}

// XML white space: space, tab, line feed, carriage return.
bool isXmlSpace(char c);

// A decimal number, with XML white space around it allowed; false when malformed or not finite.
bool parseDouble(std::string_view s, double& out);
double doubleOr(const char* v, double fallback);

// Decodes the _xHHHH_ escapes that spreadsheet text uses for characters XML cannot carry, in place
// from `from` on (a decoded character is never longer than its escape).
void decodeEscapes(std::string& s, std::size_t from);

} // namespace tablora::sheet::xlsx
