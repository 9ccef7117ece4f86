// Math and trigonometry functions.
#include "sheet/formula/formula_functions.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace tablora::sheet::formula {

namespace {

using Kind = Value::Kind;

// A function of one number.
template <double (*F)(double)> Operand unary(Args& a) {
    double x;
    Value error;
    if (!a.number(0, x, error)) return error;
    return numberResult(F(x));
}
// A function of two numbers (the second optional with a default).
template <double (*F)(double, double), int Default = 0> Operand binary(Args& a) {
    double x, y;
    Value error;
    if (!a.number(0, x, error) || !a.number(1, Default, y, error)) return error;
    return numberResult(F(x, y));
}

double nan() {
    return std::numeric_limits<double>::quiet_NaN();
}

double sqrtFn(double x) {
    return x < 0 ? nan() : std::sqrt(x);
}
double lnFn(double x) {
    return x <= 0 ? nan() : std::log(x);
}
double log10Fn(double x) {
    return x <= 0 ? nan() : std::log10(x);
}
double logFn(double x, double base) {
    if (x <= 0 || base <= 0 || base == 1) return nan();
    return std::log(x) / std::log(base);
}
double expFn(double x) {
    return std::exp(x);
}
double absFn(double x) {
    return std::fabs(x);
}
double intFn(double x) {
    return std::floor(x);
}
double signFn(double x) {
    return x > 0 ? 1 : x < 0 ? -1 : 0;
}
double degreesFn(double x) {
    return x * 180 / std::numbers::pi;
}
double radiansFn(double x) {
    return x * std::numbers::pi / 180;
}
double asinFn(double x) {
    return std::fabs(x) > 1 ? nan() : std::asin(x);
}
double acosFn(double x) {
    return std::fabs(x) > 1 ? nan() : std::acos(x);
}
double trigFn(double x, double (*f)(double)) {
    return std::fabs(x) >= 134217728 ? nan() : f(x);
}
double sinFn(double x) {
    return trigFn(x, [](double v) { return std::sin(v); });
}
double cosFn(double x) {
    return trigFn(x, [](double v) { return std::cos(v); });
}
double tanFn(double x) {
    return trigFn(x, [](double v) { return std::tan(v); });
}
double atanFn(double x) {
    return std::atan(x);
}
double sinhFn(double x) {
    return std::sinh(x);
}
double coshFn(double x) {
    return std::cosh(x);
}
double tanhFn(double x) {
    return std::tanh(x);
}
double asinhFn(double x) {
    return std::asinh(x);
}
double acoshFn(double x) {
    return x < 1 ? nan() : std::acosh(x);
}
double atanhFn(double x) {
    return std::fabs(x) >= 1 ? nan() : std::atanh(x);
}
// COT, CSC, SEC: 1 over TAN, SIN, COS; over 0 it is #DIV/0!.
template <double (*F)(double)> Operand reciprocal(Args& a) {
    double x;
    Value error;
    if (!a.number(0, x, error)) return error;
    const double d = F(x);
    if (std::isnan(d)) return Value::fromError(kNum);
    if (d == 0) return Value::fromError(kDiv0);
    return numberResult(1 / d);
}
double sqrtPiFn(double x) {
    return x < 0 ? nan() : std::sqrt(x * std::numbers::pi);
}
double factFn(double x) {
    if (x < 0) return nan();
    double r = 1;
    for (double k = 2; k <= std::floor(x) && std::isfinite(r); ++k) r *= k;
    return r;
}
double evenOdd(double x, bool odd) {
    const double m = std::ceil(std::fabs(x));
    double r = odd ? (std::fmod(m, 2) == 1 ? m : m + 1) : (std::fmod(m, 2) == 0 ? m : m + 1);
    if (odd && m == 0) r = 1;
    return x < 0 ? -r : r;
}
double evenFn(double x) {
    return evenOdd(x, false);
}
double oddFn(double x) {
    return evenOdd(x, true);
}
double modFn(double x, double y) {
    if (y == 0) return nan();
    return x - y * std::floor(x / y);
}
double powerFn(double x, double y) {
    if (x == 0 && y <= 0) return nan();
    return std::pow(x, y);
}
double atan2Fn(double x, double y) {
    if (x == 0 && y == 0) return nan();
    return std::atan2(y, x);
}
double roundFn(double x, double d) {
    return roundDecimal(x, d);
}
// Away from zero (up) or towards it (down) at `d` decimals.
double roundAway(double x, double d, bool up) {
    const double scale = std::pow(10.0, std::trunc(d));
    const double scaled = fifteenDigits(std::fabs(x) * scale);
    const double r = (up ? std::ceil(scaled) : std::floor(scaled)) / scale;
    return x < 0 ? -r : r;
}
double roundUpFn(double x, double d) {
    return roundAway(x, d, true);
}
double roundDownFn(double x, double d) {
    return roundAway(x, d, false);
}
double quotientFn(double x, double y) {
    return y == 0 ? nan() : std::trunc(x / y);
}
double combinFn(double n, double k) {
    n = std::trunc(n), k = std::trunc(k);
    if (n < 0 || k < 0 || k > n) return nan();
    double r = 1;
    for (double i = 1; i <= std::min(k, n - k); ++i) r = r * (n - std::min(k, n - k) + i) / i;
    return std::round(r);
}

Operand mround(Args& a) {
    double x, m;
    Value error;
    if (!a.number(0, x, error) || !a.number(1, m, error)) return error;
    if (m == 0) return Value::fromNumber(0);
    if ((x > 0) != (m > 0) && x != 0) return Value::fromError(kNum);
    return numberResult(fifteenDigits(std::round(fifteenDigits(x / m)) * m));
}
Operand ceiling(Args& a) {
    double x, m;
    Value error;
    if (!a.number(0, x, error) || !a.number(1, m, error)) return error;
    if (m == 0) return Value::fromNumber(0);
    if (x > 0 && m < 0) return Value::fromError(kNum);
    const double q = fifteenDigits(x / m);
    // A negative number with a negative significance rounds away from zero, with a positive one
    // towards it: both are the quotient rounded up.
    return numberResult(fifteenDigits(std::ceil(q) * m));
}
Operand floorFn(Args& a) {
    double x, m;
    Value error;
    if (!a.number(0, x, error) || !a.number(1, m, error)) return error;
    if (m == 0) return x == 0 ? Value::fromNumber(0) : Value::fromError(kDiv0);
    if (x > 0 && m < 0) return Value::fromError(kNum);
    return numberResult(fifteenDigits(std::floor(fifteenDigits(x / m)) * m));
}
// CEILING.MATH, FLOOR.MATH: significance 1 by default, its sign ignored; negative numbers round
// towards zero unless `mode` is given and not 0.
template <bool Up> Operand mathRound(Args& a) {
    double x, m, mode;
    Value error;
    if (!a.number(0, x, error) || !a.number(1, 1, m, error) || !a.number(2, 0, mode, error)) return error;
    m = std::fabs(m);
    if (m == 0) return Value::fromNumber(0);
    const double q = fifteenDigits(x / m);
    const bool away = x < 0 && mode != 0;
    const double n = (Up != away) ? std::ceil(q) : std::floor(q);
    return numberResult(fifteenDigits(n * m));
}

Operand sum(Args& a) {
    double total = 0;
    Value error;
    if (!forNumbers(
            a, 0, [&](double x) { total += x; }, error))
        return a.failed() ? a.fail() : error;
    return numberResult(total);
}
Operand product(Args& a) {
    double total = 1;
    bool any = false;
    Value error;
    if (!forNumbers(
            a, 0, [&](double x) { total *= x, any = true; }, error))
        return a.failed() ? a.fail() : error;
    return numberResult(any ? total : 0);
}
Operand sumsq(Args& a) {
    double total = 0;
    Value error;
    if (!forNumbers(
            a, 0, [&](double x) { total += x * x; }, error))
        return a.failed() ? a.fail() : error;
    return numberResult(total);
}

} // namespace

bool denseCells(Args& a, const Ref& r, std::vector<Value>& out) {
    const std::uint64_t n = r.area.cellCount();
    if (r.sheet != r.lastSheet || n > 4'000'000 || !a.step(n)) return false;
    out.assign(n, Value{});
    return a.forEach(r, [&](std::uint32_t row, std::uint32_t col, const Value& v) {
        out[std::uint64_t{row - r.area.firstRow} * r.cols() + (col - r.area.firstCol)] = v;
        return true;
    });
}

namespace {

// SUMPRODUCT: references multiplied cell by cell, and expressions over ranges worked out element
// by element ((A1:A3="x")*B1:B3); what is not a number counts as 0.
Operand sumproduct(Args& a) {
    std::vector<double> total;
    std::uint32_t rows = 0, cols = 0;
    auto fits = [&](std::uint32_t r, std::uint32_t c, std::uint32_t k) {
        if (k == 0) {
            rows = r, cols = c;
            total.assign(std::size_t{r} * c, 1.0);
            return true;
        }
        return r == rows && c == cols;
    };
    for (std::uint32_t k = 0; k < a.count(); ++k) {
        if (const auto shape = a.arrayShape(k)) {
            if (!fits(shape->first, shape->second, k)) return Value::fromError(kValue);
            if (std::uint64_t{rows} * cols > 4'000'000 || !a.step(std::uint64_t{rows} * cols))
                return a.fail();
            for (std::uint32_t i = 0; i < rows; ++i)
                for (std::uint32_t j = 0; j < cols; ++j) {
                    const Value v = a.element(k, i, j);
                    if (a.failed()) return a.fail();
                    if (v.isError()) return v;
                    total[std::size_t{i} * cols + j] *= v.kind == Kind::Number ? v.number : 0;
                }
            continue;
        }
        const Operand o = a.operand(k);
        if (a.failed()) return a.fail();
        if (!o.isRef) {
            if (o.value.isError()) return o.value;
            if (a.count() > 1) return Value::fromError(kValue);
            double x;
            Value error;
            if (!toNumber(o.value, x, error)) return error;
            return numberResult(x);
        }
        std::vector<Value> cells;
        if (!denseCells(a, o.ref, cells)) return a.fail();
        if (!fits(o.ref.rows(), o.ref.cols(), k)) return Value::fromError(kValue);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (cells[i].isError()) return cells[i];
            total[i] *= cells[i].kind == Kind::Number ? cells[i].number : 0;
        }
    }
    double s = 0;
    for (double x : total) s += x;
    return numberResult(s);
}

Operand gcdLcm(Args& a, bool lcm) {
    double r = lcm ? 1 : 0;
    Value error;
    bool bad = false;
    if (!forNumbers(
            a, 0,
            [&](double x) {
                x = std::trunc(x);
                if (x < 0) bad = true;
                if (lcm) {
                    if (x == 0 || r == 0) {
                        r = 0;
                        return;
                    }
                    double g = r, b = x;
                    while (b != 0) g = std::fmod(g, b), std::swap(g, b);
                    r = r / g * x;
                } else {
                    double g = r, b = x;
                    while (b != 0) g = std::fmod(g, b), std::swap(g, b);
                    r = g;
                }
            },
            error))
        return a.failed() ? a.fail() : error;
    if (bad) return Value::fromError(kNum);
    return numberResult(r);
}

Operand randFn(Args&) {
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    return Value::fromNumber(std::uniform_real_distribution<double>(0, 1)(engine));
}
Operand randBetween(Args& a) {
    double lo, hi;
    Value error;
    if (!a.number(0, lo, error) || !a.number(1, hi, error)) return error;
    lo = std::ceil(lo), hi = std::floor(hi);
    if (lo > hi) return Value::fromError(kNum);
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    return Value::fromNumber(std::floor(std::uniform_real_distribution<double>(lo, hi + 1)(engine)));
}

const FunctionInfo kFunctions[] = {
    {"ABS", 1, 1, unary<absFn>},
    {"ACOS", 1, 1, unary<acosFn>},
    {"ACOSH", 1, 1, unary<acoshFn>},
    {"ASIN", 1, 1, unary<asinFn>},
    {"ASINH", 1, 1, unary<asinhFn>},
    {"ATAN", 1, 1, unary<atanFn>},
    {"ATAN2", 2, 2, binary<atan2Fn>},
    {"ATANH", 1, 1, unary<atanhFn>},
    {"CEILING", 2, 2, ceiling},
    {"CEILING.MATH", 1, 3, mathRound<true>},
    {"COMBIN", 2, 2, binary<combinFn>},
    {"COS", 1, 1, unary<cosFn>},
    {"COSH", 1, 1, unary<coshFn>},
    {"COT", 1, 1, reciprocal<tanFn>},
    {"CSC", 1, 1, reciprocal<sinFn>},
    {"DEGREES", 1, 1, unary<degreesFn>},
    {"EVEN", 1, 1, unary<evenFn>},
    {"EXP", 1, 1, unary<expFn>},
    {"FACT", 1, 1, unary<factFn>},
    {"FLOOR", 2, 2, floorFn},
    {"FLOOR.MATH", 1, 3, mathRound<false>},
    {"GCD", 1, 255, [](Args& a) { return gcdLcm(a, false); }},
    {"INT", 1, 1, unary<intFn>},
    {"LCM", 1, 255, [](Args& a) { return gcdLcm(a, true); }},
    {"LN", 1, 1, unary<lnFn>},
    {"LOG", 1, 2, binary<logFn, 10>},
    {"LOG10", 1, 1, unary<log10Fn>},
    {"MOD", 2, 2,
     [](Args& a) -> Operand {
         double x, y;
         Value error;
         if (!a.number(0, x, error) || !a.number(1, y, error)) return error;
         if (y == 0) return Value::fromError(kDiv0);
         return numberResult(modFn(x, y));
     }},
    {"MROUND", 2, 2, mround},
    {"ODD", 1, 1, unary<oddFn>},
    {"PI", 0, 0, [](Args&) -> Operand { return Value::fromNumber(std::numbers::pi); }},
    {"POWER", 2, 2,
     [](Args& a) -> Operand {
         double x, y;
         Value error;
         if (!a.number(0, x, error) || !a.number(1, y, error)) return error;
         if (x == 0 && y < 0) return Value::fromError(kDiv0);
         return numberResult(powerFn(x, y));
     }},
    {"PRODUCT", 1, 255, product},
    {"QUOTIENT", 2, 2,
     [](Args& a) -> Operand {
         double x, y;
         Value error;
         if (!a.number(0, x, error) || !a.number(1, y, error)) return error;
         if (y == 0) return Value::fromError(kDiv0);
         return numberResult(quotientFn(x, y));
     }},
    {"RADIANS", 1, 1, unary<radiansFn>},
    {"RAND", 0, 0, randFn, true},
    {"RANDBETWEEN", 2, 2, randBetween, true},
    {"ROUND", 2, 2, binary<roundFn>},
    {"ROUNDDOWN", 2, 2, binary<roundDownFn>},
    {"ROUNDUP", 2, 2, binary<roundUpFn>},
    {"SEC", 1, 1, reciprocal<cosFn>},
    {"SIGN", 1, 1, unary<signFn>},
    {"SIN", 1, 1, unary<sinFn>},
    {"SINH", 1, 1, unary<sinhFn>},
    {"SQRT", 1, 1, unary<sqrtFn>},
    {"SQRTPI", 1, 1, unary<sqrtPiFn>},
    {"SUM", 1, 255, sum},
    {"SUMPRODUCT", 1, 255, sumproduct},
    {"SUMSQ", 1, 255, sumsq},
    {"TAN", 1, 1, unary<tanFn>},
    {"TANH", 1, 1, unary<tanhFn>},
    {"TRUNC", 1, 2, binary<roundDownFn>},
};

} // namespace

std::span<const FunctionInfo> mathFunctions() {
    return kFunctions;
}

} // namespace tablora::sheet::formula
