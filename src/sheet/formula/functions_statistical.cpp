// Statistical functions, and the conditional aggregates (COUNTIF, SUMIF and their kin).
#include "sheet/formula/formula_functions.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tablora::sheet::formula {

bool numbersOf(Args& a, std::uint32_t first, std::vector<double>& out, Value& error) {
    return forNumbers(
        a, first, [&](double x) { out.push_back(x); }, error);
}

namespace {

using Kind = Value::Kind;

// A function of the list of numbers of arguments `First` on.
template <Value (*F)(std::vector<double>&), std::uint32_t First = 0> Operand overNumbers(Args& a) {
    std::vector<double> xs;
    Value error;
    if (!numbersOf(a, First, xs, error)) return a.failed() ? a.fail() : error;
    return F(xs);
}

Value average(std::vector<double>& xs) {
    if (xs.empty()) return Value::fromError(kDiv0);
    double s = 0;
    for (double x : xs) s += x;
    return numberResult(s / static_cast<double>(xs.size()));
}
Value minFn(std::vector<double>& xs) {
    return Value::fromNumber(xs.empty() ? 0 : *std::min_element(xs.begin(), xs.end()));
}
Value maxFn(std::vector<double>& xs) {
    return Value::fromNumber(xs.empty() ? 0 : *std::max_element(xs.begin(), xs.end()));
}
Value median(std::vector<double>& xs) {
    if (xs.empty()) return Value::fromError(kNum);
    std::sort(xs.begin(), xs.end());
    const std::size_t n = xs.size();
    return numberResult(n % 2 ? xs[n / 2] : (xs[n / 2 - 1] + xs[n / 2]) / 2);
}
// The value met first among those that occur most often.
Value mode(std::vector<double>& xs) {
    std::map<double, std::size_t> counts;
    for (double x : xs) ++counts[x];
    std::size_t best = 1;
    std::optional<double> out;
    for (double x : xs)
        if (counts[x] > best) best = counts[x], out = x;
    if (!out) return Value::fromError(kNA);
    return Value::fromNumber(*out);
}
double sumSquares(const std::vector<double>& xs) {
    double mean = 0;
    for (double x : xs) mean += x;
    mean /= static_cast<double>(xs.size());
    double ss = 0;
    for (double x : xs) ss += (x - mean) * (x - mean);
    return ss;
}
template <bool Sample, bool Root> Value spread(std::vector<double>& xs) {
    if (xs.size() < (Sample ? 2u : 1u)) return Value::fromError(kDiv0);
    const double v = sumSquares(xs) / static_cast<double>(xs.size() - (Sample ? 1 : 0));
    return numberResult(Root ? std::sqrt(v) : v);
}
Value devsq(std::vector<double>& xs) {
    if (xs.empty()) return Value::fromError(kNum);
    return numberResult(sumSquares(xs));
}
Value geomean(std::vector<double>& xs) {
    if (xs.empty()) return Value::fromError(kNum);
    double s = 0;
    for (double x : xs) {
        if (x <= 0) return Value::fromError(kNum);
        s += std::log(x);
    }
    return numberResult(std::exp(s / static_cast<double>(xs.size())));
}
Value avedev(std::vector<double>& xs) {
    if (xs.empty()) return Value::fromError(kNum);
    double mean = 0;
    for (double x : xs) mean += x;
    mean /= static_cast<double>(xs.size());
    double s = 0;
    for (double x : xs) s += std::fabs(x - mean);
    return numberResult(s / static_cast<double>(xs.size()));
}
Value sumOf(std::vector<double>& xs) {
    double s = 0;
    for (double x : xs) s += x;
    return numberResult(s);
}
Value productOf(std::vector<double>& xs) {
    double s = 1;
    for (double x : xs) s *= x;
    return numberResult(xs.empty() ? 0 : s);
}
Value countOf(std::vector<double>& xs) {
    return Value::fromNumber(static_cast<double>(xs.size()));
}

// COUNT: numbers, and direct arguments that read as one; nothing else, errors neither.
Operand count(Args& a) {
    double n = 0;
    a.eachArgument([&](const Value& v, bool inRef) {
        double x;
        Value e;
        if (v.kind == Kind::Number || (!inRef && v.kind != Kind::Empty && toNumber(v, x, e))) ++n;
        return true;
    });
    if (a.failed()) return a.fail();
    return Value::fromNumber(n);
}
Operand counta(Args& a) {
    double n = 0;
    for (std::uint32_t k = 0; k < a.count(); ++k) {
        if (a.missing(k)) {
            ++n;
            continue;
        }
        a.each(k, [&](const Value& v, bool inRef) {
            if (!inRef || v.kind != Kind::Empty) ++n;
            return true;
        });
    }
    if (a.failed()) return a.fail();
    return Value::fromNumber(n);
}
Operand countblank(Args& a) {
    const Operand o = a.operand(0);
    if (a.failed()) return a.fail();
    if (!o.isRef) return Value::fromError(kValue);
    double filled = 0;
    a.forEach(o.ref, [&](std::uint32_t, std::uint32_t, const Value& v) {
        if (v.kind != Kind::Empty && !(v.kind == Kind::Text && v.text.empty())) ++filled;
        return true;
    });
    if (a.failed()) return a.fail();
    return Value::fromNumber(static_cast<double>(o.ref.area.cellCount()) - filled);
}

// The numbers of argument `index` as LARGE, SMALL and PERCENTILE take their array: a reference's
// numbers (text, logical values and empty cells passed over, its first error the result), or one
// value read as a number. False when the result is `error`, or the call failed.
bool arrayNumbers(Args& a, std::uint32_t index, std::vector<double>& xs, Value& error) {
    const Operand o = a.operand(index);
    if (a.failed()) return false;
    if (!o.isRef) {
        double x;
        if (!toNumber(o.value, x, error)) return false;
        xs.push_back(x);
        return true;
    }
    a.forEach(o.ref, [&](std::uint32_t, std::uint32_t, const Value& v) {
        if (v.isError()) error = v;
        if (v.kind == Kind::Number) xs.push_back(v.number);
        return !v.isError();
    });
    return !a.failed() && !error.isError();
}

// k-th largest or smallest.
template <bool Large> Operand nth(Args& a) {
    std::vector<double> xs;
    Value error;
    if (!arrayNumbers(a, 0, xs, error)) return a.failed() ? a.fail() : error;
    double k;
    if (!a.number(1, k, error)) return error;
    k = std::ceil(k);
    if (xs.empty() || k < 1 || k > static_cast<double>(xs.size())) return Value::fromError(kNum);
    const auto at = xs.begin() + static_cast<std::ptrdiff_t>(k - 1);
    if (Large)
        std::nth_element(xs.begin(), at, xs.end(), std::greater<>());
    else
        std::nth_element(xs.begin(), at, xs.end());
    return Value::fromNumber(*at);
}

// RANK(number, ref, [order]): 1 for the largest (or the smallest with order not 0).
template <bool Average> Operand rank(Args& a) {
    double x, order;
    Value error;
    if (!a.number(0, x, error) || !a.number(2, 0, order, error)) return error;
    const Operand o = a.operand(1);
    if (a.failed()) return a.fail();
    if (!o.isRef) return Value::fromError(kValue);
    double before = 0, same = 0;
    a.forEach(o.ref, [&](std::uint32_t, std::uint32_t, const Value& v) {
        if (v.kind != Kind::Number) return true;
        if (v.number == x)
            ++same;
        else if (order == 0 ? v.number > x : v.number < x)
            ++before;
        return true;
    });
    if (a.failed()) return a.fail();
    if (same == 0) return Value::fromError(kNA);
    return Value::fromNumber(Average ? before + (same + 1) / 2 : before + 1);
}

// PERCENTILE.INC and QUARTILE.INC: linear between the closest ranks.
Value percentile(std::vector<double>& xs, double p) {
    if (xs.empty() || p < 0 || p > 1) return Value::fromError(kNum);
    std::sort(xs.begin(), xs.end());
    const double at = p * static_cast<double>(xs.size() - 1);
    const auto lo = static_cast<std::size_t>(std::floor(at));
    const double frac = at - static_cast<double>(lo);
    if (lo + 1 >= xs.size()) return numberResult(xs[lo]);
    return numberResult(xs[lo] + frac * (xs[lo + 1] - xs[lo]));
}
template <bool Quartile> Operand percentileFn(Args& a) {
    std::vector<double> xs;
    Value error;
    double p;
    if (!arrayNumbers(a, 0, xs, error)) return a.failed() ? a.fail() : error;
    if (!a.number(1, p, error)) return error;
    if (Quartile) {
        p = std::trunc(p);
        if (p < 0 || p > 4) return Value::fromError(kNum);
        p /= 4;
    }
    return percentile(xs, p);
}

// AVERAGEA, MAXA, MINA: in references text and FALSE count as 0, TRUE as 1.
template <int Kind_> Operand countingAll(Args& a) {
    double total = 0, n = 0, lo = INFINITY, hi = -INFINITY;
    std::optional<Value> error;
    a.eachArgument([&](const Value& v, bool inRef) {
        double x = 0;
        if (v.isError()) {
            error = v;
            return false;
        }
        if (inRef && v.kind == Kind::Empty) return true;
        if (v.kind == Kind::Number || v.kind == Kind::Boolean) {
            x = v.number;
        } else if (!inRef) {
            Value e;
            if (!toNumber(v, x, e)) {
                error = e;
                return false;
            }
        }
        total += x;
        ++n;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
        return true;
    });
    if (a.failed()) return a.fail();
    if (error) return *error;
    if (Kind_ == 0) return n == 0 ? Value::fromError(kDiv0) : numberResult(total / n);
    return Value::fromNumber(n == 0 ? 0 : Kind_ == 1 ? hi : lo);
}

// The pairs of numbers at the same places of two references of one size, arguments `first` and
// the one after it.
bool pairsOf(Args& a, std::uint32_t first, std::vector<double>& xs, std::vector<double>& ys, Value& error) {
    std::vector<Value> cells[2];
    for (std::uint32_t k = 0; k < 2; ++k) {
        const Operand o = a.operand(first + k);
        if (a.failed()) return false;
        if (!o.isRef || o.ref.sheet != o.ref.lastSheet) {
            error = Value::fromError(kValue);
            return false;
        }
        if (!denseCells(a, o.ref, cells[k])) {
            a.fail();
            return false;
        }
    }
    if (cells[0].size() != cells[1].size()) {
        error = Value::fromError(kNA);
        return false;
    }
    for (std::size_t i = 0; i < cells[0].size(); ++i) {
        for (const auto& c : cells)
            if (c[i].isError()) {
                error = c[i];
                return false;
            }
        if (cells[0][i].kind == Kind::Number && cells[1][i].kind == Kind::Number) {
            ys.push_back(cells[0][i].number); // the first argument is the dependent one
            xs.push_back(cells[1][i].number);
        }
    }
    return true;
}

// CORREL, SLOPE, INTERCEPT, RSQ, COVARIANCE.P and .S over known_y's (first) and known_x's.
enum class Pair : std::uint8_t { Correl, Slope, Intercept, Rsq, CovP, CovS };
Operand paired(Args& a, Pair kind, std::uint32_t first = 0) {
    std::vector<double> xs, ys;
    Value error;
    if (!pairsOf(a, first, xs, ys, error)) return a.failed() ? a.fail() : error;
    const double n = static_cast<double>(xs.size());
    if (n < (kind == Pair::CovS ? 2 : 1)) return Value::fromError(kDiv0);
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) mx += xs[i], my += ys[i];
    mx /= n, my /= n;
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        sxy += (xs[i] - mx) * (ys[i] - my);
        sxx += (xs[i] - mx) * (xs[i] - mx);
        syy += (ys[i] - my) * (ys[i] - my);
    }
    switch (kind) {
    case Pair::CovP: return numberResult(sxy / n);
    case Pair::CovS: return numberResult(sxy / (n - 1));
    case Pair::Slope: return sxx == 0 ? Value::fromError(kDiv0) : numberResult(sxy / sxx);
    case Pair::Intercept: return sxx == 0 ? Value::fromError(kDiv0) : numberResult(my - sxy / sxx * mx);
    case Pair::Correl:
    case Pair::Rsq: {
        if (sxx == 0 || syy == 0) return Value::fromError(kDiv0);
        const double r = sxy / std::sqrt(sxx * syy);
        return numberResult(kind == Pair::Rsq ? r * r : r);
    }
    }
    return a.fail();
}

// FORECAST(x, known_y's, known_x's): the linear trend at x.
Operand forecast(Args& a) {
    double x;
    Value error;
    if (!a.number(0, x, error)) return error;
    const Operand slope = paired(a, Pair::Slope, 1), intercept = paired(a, Pair::Intercept, 1);
    if (a.failed()) return a.fail();
    if (slope.value.isError()) return slope.value;
    if (intercept.value.isError()) return intercept.value;
    return numberResult(intercept.value.number + slope.value.number * x);
}

// COUNTIF, SUMIF, AVERAGEIF and the -IFS forms, MAXIFS, MINIFS: the cells of a target range (or
// of the first criteria range) whose places match every criterion.
enum class Agg : std::uint8_t { Count, Sum, Average, Max, Min };
struct Condition {
    Ref range;
    Criterion criterion;
};

Operand conditional(Args& a, Agg agg, std::optional<std::uint32_t> target, std::uint32_t firstPair) {
    std::vector<Condition> conditions;
    for (std::uint32_t k = firstPair; k + 1 < a.count(); k += 2) {
        const Operand r = a.operand(k);
        if (a.failed()) return a.fail();
        if (!r.isRef || r.ref.sheet != r.ref.lastSheet) return Value::fromError(kValue);
        const Value c = a.value(k + 1);
        if (a.failed()) return a.fail();
        if (!conditions.empty() &&
            (r.ref.rows() != conditions[0].range.rows() || r.ref.cols() != conditions[0].range.cols()))
            return Value::fromError(kValue);
        conditions.push_back({r.ref, Criterion(c)});
    }
    if (conditions.empty()) return a.fail();
    std::optional<Ref> sumRange;
    if (target && !a.missing(*target)) {
        const Operand t = a.operand(*target);
        if (a.failed()) return a.fail();
        if (!t.isRef) return Value::fromError(kValue);
        sumRange = t.ref; // its top-left cell anchors it; its size is the criteria range's
    }
    const Ref& first = conditions[0].range;
    double total = 0, n = 0, lo = INFINITY, hi = -INFINITY;
    auto at = [&](std::uint32_t row, std::uint32_t col) {
        const std::uint32_t dr = row - first.area.firstRow, dc = col - first.area.firstCol;
        for (std::size_t i = 1; i < conditions.size(); ++i) {
            const Ref& r = conditions[i].range;
            if (!conditions[i].criterion.matches(a.cell(r, r.area.firstRow + dr, r.area.firstCol + dc)))
                return;
        }
        if (agg == Agg::Count) {
            ++n;
            return;
        }
        const Value v = sumRange
                            ? a.cell(*sumRange, sumRange->area.firstRow + dr, sumRange->area.firstCol + dc)
                            : a.cell(first, row, col);
        if (v.kind != Kind::Number) return;
        total += v.number;
        ++n;
        lo = std::min(lo, v.number);
        hi = std::max(hi, v.number);
    };
    if (conditions[0].criterion.matches(Value{})) {
        // Empty cells match: every place of the range counts.
        if (!a.step(first.area.cellCount())) return a.fail();
        for (std::uint32_t r = first.area.firstRow; r <= first.area.lastRow && !a.failed(); ++r)
            for (std::uint32_t c = first.area.firstCol; c <= first.area.lastCol && !a.failed(); ++c)
                if (conditions[0].criterion.matches(a.cell(first, r, c))) at(r, c);
    } else {
        a.forEach(first, [&](std::uint32_t row, std::uint32_t col, const Value& v) {
            if (conditions[0].criterion.matches(v)) at(row, col);
            return !a.failed();
        });
    }
    if (a.failed()) return a.fail();
    switch (agg) {
    case Agg::Count: return Value::fromNumber(n);
    case Agg::Sum: return numberResult(total);
    case Agg::Average: return n == 0 ? Value::fromError(kDiv0) : numberResult(total / n);
    case Agg::Max: return Value::fromNumber(n == 0 ? 0 : hi);
    case Agg::Min: return Value::fromNumber(n == 0 ? 0 : lo);
    }
    return a.fail();
}

// SUBTOTAL(function, refs...): the function's numbers over the references, passing over the
// cells that are subtotals themselves.
Operand subtotal(Args& a) {
    double which;
    Value error;
    if (!a.number(0, which, error)) return error;
    const int f = static_cast<int>(which) % 100;
    if (which < 1 || (which > 11 && which < 101) || which > 111) return Value::fromError(kValue);
    std::vector<double> xs;
    double filled = 0;
    for (std::uint32_t k = 1; k < a.count() && error.kind == Kind::Empty; ++k) {
        const Operand o = a.operand(k);
        if (a.failed()) return a.fail();
        if (!o.isRef) {
            double x;
            if (!toNumber(o.value, x, error)) break;
            xs.push_back(x);
            ++filled;
            continue;
        }
        a.forEach(o.ref, [&](std::uint32_t row, std::uint32_t col, const Value& v) {
            if (a.isSubtotal(o.ref, row, col)) return true;
            if (v.kind != Kind::Empty) ++filled;
            if (v.isError() && f != 3) {
                error = v;
                return false;
            }
            if (v.kind == Kind::Number) xs.push_back(v.number);
            return true;
        });
        if (a.failed()) return a.fail();
    }
    if (error.kind != Kind::Empty) return error;
    if (f == 3) return Value::fromNumber(filled);
    static constexpr Value (*kBy[])(std::vector<double>&) = {average,
                                                             countOf,
                                                             nullptr,
                                                             maxFn,
                                                             minFn,
                                                             productOf,
                                                             spread<true, true>,
                                                             spread<false, true>,
                                                             sumOf,
                                                             spread<true, false>,
                                                             spread<false, false>};
    return kBy[f - 1](xs);
}

const FunctionInfo kFunctions[] = {
    {"AVEDEV", 1, 255, overNumbers<avedev>},
    {"AVERAGE", 1, 255, overNumbers<average>},
    {"AVERAGEA", 1, 255, countingAll<0>},
    {"AVERAGEIF", 2, 3, [](Args& a) { return conditional(a, Agg::Average, 2, 0); }},
    {"AVERAGEIFS", 3, 255, [](Args& a) { return conditional(a, Agg::Average, 0, 1); }},
    {"CORREL", 2, 2, [](Args& a) { return paired(a, Pair::Correl); }},
    {"COUNT", 1, 255, count},
    {"COUNTA", 1, 255, counta},
    {"COUNTBLANK", 1, 1, countblank},
    {"COUNTIF", 2, 2, [](Args& a) { return conditional(a, Agg::Count, std::nullopt, 0); }},
    {"COUNTIFS", 2, 254, [](Args& a) { return conditional(a, Agg::Count, std::nullopt, 0); }},
    {"COVARIANCE.P", 2, 2, [](Args& a) { return paired(a, Pair::CovP); }},
    {"COVARIANCE.S", 2, 2, [](Args& a) { return paired(a, Pair::CovS); }},
    {"DEVSQ", 1, 255, overNumbers<devsq>},
    {"FORECAST", 3, 3, forecast},
    {"FORECAST.LINEAR", 3, 3, forecast},
    {"GEOMEAN", 1, 255, overNumbers<geomean>},
    {"INTERCEPT", 2, 2, [](Args& a) { return paired(a, Pair::Intercept); }},
    {"LARGE", 2, 2, nth<true>},
    {"MAX", 1, 255, overNumbers<maxFn>},
    {"MAXA", 1, 255, countingAll<1>},
    {"MAXIFS", 3, 255, [](Args& a) { return conditional(a, Agg::Max, 0, 1); }},
    {"MEDIAN", 1, 255, overNumbers<median>},
    {"MIN", 1, 255, overNumbers<minFn>},
    {"MINA", 1, 255, countingAll<2>},
    {"MINIFS", 3, 255, [](Args& a) { return conditional(a, Agg::Min, 0, 1); }},
    {"MODE", 1, 255, overNumbers<mode>},
    {"MODE.SNGL", 1, 255, overNumbers<mode>},
    {"PEARSON", 2, 2, [](Args& a) { return paired(a, Pair::Correl); }},
    {"PERCENTILE", 2, 2, percentileFn<false>},
    {"PERCENTILE.INC", 2, 2, percentileFn<false>},
    {"QUARTILE", 2, 2, percentileFn<true>},
    {"QUARTILE.INC", 2, 2, percentileFn<true>},
    {"RANK", 2, 3, rank<false>},
    {"RANK.AVG", 2, 3, rank<true>},
    {"RANK.EQ", 2, 3, rank<false>},
    {"RSQ", 2, 2, [](Args& a) { return paired(a, Pair::Rsq); }},
    {"SLOPE", 2, 2, [](Args& a) { return paired(a, Pair::Slope); }},
    {"SMALL", 2, 2, nth<false>},
    {"STDEV", 1, 255, overNumbers<spread<true, true>>},
    {"STDEV.P", 1, 255, overNumbers<spread<false, true>>},
    {"STDEV.S", 1, 255, overNumbers<spread<true, true>>},
    {"STDEVP", 1, 255, overNumbers<spread<false, true>>},
    {"SUBTOTAL", 2, 255, subtotal},
    {"SUMIF", 2, 3, [](Args& a) { return conditional(a, Agg::Sum, 2, 0); }},
    {"SUMIFS", 3, 255, [](Args& a) { return conditional(a, Agg::Sum, 0, 1); }},
    {"VAR", 1, 255, overNumbers<spread<true, false>>},
    {"VAR.P", 1, 255, overNumbers<spread<false, false>>},
    {"VAR.S", 1, 255, overNumbers<spread<true, false>>},
    {"VARP", 1, 255, overNumbers<spread<false, false>>},
};

} // namespace

std::span<const FunctionInfo> statisticalFunctions() {
    return kFunctions;
}

} // namespace tablora::sheet::formula
