// Engineering functions: numbers in other bases, bits, and the comparison helpers.
#include "sheet/formula/formula_functions.h"

#include <cmath>

namespace tablora::sheet::formula {

namespace {

constexpr const char* kDigits = "0123456789ABCDEF";

// DEC2BIN, DEC2OCT, DEC2HEX: negative numbers in ten digits' two's complement; `places` pads.
template <int Base> Operand fromDecimal(Args& a) {
    double x, places;
    Value error;
    if (!a.number(0, x, error) || !a.number(1, 0, places, error)) return error;
    x = std::trunc(x);
    const int bits = Base == 2 ? 10 : Base == 8 ? 30 : 40;
    const double limit = std::ldexp(1.0, bits - 1);
    if (x < -limit || x >= limit) return Value::fromError(kNum);
    auto n = static_cast<std::uint64_t>(x < 0 ? x + 2 * limit : x);
    std::string out;
    do {
        out.insert(out.begin(), kDigits[n % Base]);
        n /= Base;
    } while (n > 0);
    if (a.count() > 1 && !a.missing(1) && x >= 0) {
        places = std::trunc(places);
        if (places < static_cast<double>(out.size()) || places > 10) return Value::fromError(kNum);
        out.insert(0, static_cast<std::size_t>(places) - out.size(), '0');
    }
    return Value::fromText(out);
}

// BIN2DEC, OCT2DEC, HEX2DEC: at most ten digits, the tenth a sign in two's complement.
template <int Base> Operand toDecimal(Args& a) {
    std::string s;
    Value error;
    if (!a.text(0, s, error)) return error;
    if (s.size() > 10) return Value::fromError(kNum);
    double n = 0;
    for (char c : s) {
        const char u = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
        const char* d = std::char_traits<char>::find(kDigits, Base, u);
        if (!d) return Value::fromError(kNum);
        n = n * Base + static_cast<double>(d - kDigits);
    }
    const double full = std::pow(static_cast<double>(Base), 10.0);
    if (s.size() == 10 && n >= full / 2) n -= full;
    return Value::fromNumber(n);
}

template <int Op> Operand bitwise(Args& a) {
    double x, y;
    Value error;
    if (!a.number(0, x, error) || !a.number(1, y, error)) return error;
    const double limit = std::ldexp(1.0, 48);
    if (x < 0 || y < 0 || x >= limit || y >= limit || x != std::trunc(x) || y != std::trunc(y))
        return Value::fromError(kNum);
    const auto p = static_cast<std::uint64_t>(x), q = static_cast<std::uint64_t>(y);
    return Value::fromNumber(static_cast<double>(Op == 0 ? (p & q) : Op == 1 ? (p | q) : (p ^ q)));
}

Operand delta(Args& a) {
    double x, y;
    Value error;
    if (!a.number(0, x, error) || !a.number(1, 0, y, error)) return error;
    return Value::fromNumber(x == y ? 1 : 0);
}
Operand gestep(Args& a) {
    double x, y;
    Value error;
    if (!a.number(0, x, error) || !a.number(1, 0, y, error)) return error;
    return Value::fromNumber(x >= y ? 1 : 0);
}

const FunctionInfo kFunctions[] = {
    {"BIN2DEC", 1, 1, toDecimal<2>},   {"BITAND", 2, 2, bitwise<0>},
    {"BITOR", 2, 2, bitwise<1>},       {"BITXOR", 2, 2, bitwise<2>},
    {"DEC2BIN", 1, 2, fromDecimal<2>}, {"DEC2HEX", 1, 2, fromDecimal<16>},
    {"DEC2OCT", 1, 2, fromDecimal<8>}, {"DELTA", 1, 2, delta},
    {"GESTEP", 1, 2, gestep},          {"HEX2DEC", 1, 1, toDecimal<16>},
    {"OCT2DEC", 1, 1, toDecimal<8>},
};

} // namespace

std::span<const FunctionInfo> engineeringFunctions() {
    return kFunctions;
}

} // namespace tablora::sheet::formula
