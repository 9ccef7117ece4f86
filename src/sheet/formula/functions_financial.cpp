// Financial functions on the annuity equation
//   pv * (1 + rate)^nper + pmt * (1 + rate * type) * ((1 + rate)^nper - 1) / rate + fv = 0
// (with rate 0: pv + pmt * nper + fv = 0), and cash-flow functions.
#include "sheet/formula/formula_functions.h"

#include <cmath>

namespace tablora::sheet::formula {

namespace {

struct Annuity {
    double rate = 0, nper = 0, pmt = 0, pv = 0, fv = 0, type = 0;
};

// Reads the arguments in the order given (one of the five left out, marked by a null member).
bool read(Args& a, std::initializer_list<double Annuity::*> order, Annuity& out, Value& error) {
    std::uint32_t k = 0;
    for (double Annuity::*member : order) {
        const double fallback = 0;
        if (!a.number(k++, fallback, out.*member, error)) return false;
    }
    out.type = out.type != 0 ? 1 : 0;
    return true;
}

double growth(const Annuity& x) {
    return std::pow(1 + x.rate, x.nper);
}

Operand pmt(Args& a) {
    Annuity x;
    Value e;
    if (!read(a, {&Annuity::rate, &Annuity::nper, &Annuity::pv, &Annuity::fv, &Annuity::type}, x, e))
        return e;
    if (x.rate == 0) return x.nper == 0 ? Value::fromError(kNum) : numberResult(-(x.pv + x.fv) / x.nper);
    const double g = growth(x);
    return numberResult(-(x.pv * g + x.fv) * x.rate / ((1 + x.rate * x.type) * (g - 1)));
}
Operand pv(Args& a) {
    Annuity x;
    Value e;
    if (!read(a, {&Annuity::rate, &Annuity::nper, &Annuity::pmt, &Annuity::fv, &Annuity::type}, x, e))
        return e;
    if (x.rate == 0) return numberResult(-x.fv - x.pmt * x.nper);
    const double g = growth(x);
    return numberResult(-(x.fv + x.pmt * (1 + x.rate * x.type) * (g - 1) / x.rate) / g);
}
Operand fv(Args& a) {
    Annuity x;
    Value e;
    if (!read(a, {&Annuity::rate, &Annuity::nper, &Annuity::pmt, &Annuity::pv, &Annuity::type}, x, e))
        return e;
    if (x.rate == 0) return numberResult(-x.pv - x.pmt * x.nper);
    const double g = growth(x);
    return numberResult(-(x.pv * g + x.pmt * (1 + x.rate * x.type) * (g - 1) / x.rate));
}
Operand nper(Args& a) {
    Annuity x;
    Value e;
    if (!read(a, {&Annuity::rate, &Annuity::pmt, &Annuity::pv, &Annuity::fv, &Annuity::type}, x, e)) return e;
    if (x.rate == 0) return x.pmt == 0 ? Value::fromError(kNum) : numberResult(-(x.pv + x.fv) / x.pmt);
    const double k = x.pmt * (1 + x.rate * x.type) / x.rate;
    const double ratio = (k - x.fv) / (k + x.pv);
    if (ratio <= 0) return Value::fromError(kNum);
    return numberResult(std::log(ratio) / std::log(1 + x.rate));
}
// The rate by Newton's method from the guess (10 % by default), as the spreadsheet finds it.
Operand rate(Args& a) {
    Annuity x;
    Value e;
    double guess;
    if (!read(a, {&Annuity::nper, &Annuity::pmt, &Annuity::pv, &Annuity::fv, &Annuity::type}, x, e) ||
        !a.number(5, 0.1, guess, e))
        return e;
    double r = guess;
    for (int i = 0; i < 100; ++i) {
        if (r <= -1) return Value::fromError(kNum);
        auto f = [&](double rr) {
            if (std::fabs(rr) < 1e-12) return x.pv + x.pmt * x.nper + x.fv;
            const double g = std::pow(1 + rr, x.nper);
            return x.pv * g + x.pmt * (1 + rr * x.type) * (g - 1) / rr + x.fv;
        };
        const double y = f(r), h = 1e-7 * std::max(1.0, std::fabs(r));
        const double d = (f(r + h) - y) / h;
        if (d == 0 || !std::isfinite(d)) return Value::fromError(kNum);
        const double next = r - y / d;
        if (std::fabs(next - r) < 1e-10) return numberResult(next);
        r = next;
    }
    return Value::fromError(kNum);
}

Operand npv(Args& a) {
    double r;
    Value error;
    if (!a.number(0, r, error)) return error;
    if (r == -1) return Value::fromError(kDiv0);
    double total = 0, t = 0;
    if (!forNumbers(
            a, 1, [&](double x) { total += x / std::pow(1 + r, ++t); }, error))
        return a.failed() ? a.fail() : error;
    return numberResult(total);
}

Operand irr(Args& a) {
    std::vector<double> flows;
    Value error;
    const Operand o = a.operand(0);
    if (a.failed()) return a.fail();
    if (!o.isRef) return Value::fromError(kValue);
    a.forEach(o.ref, [&](std::uint32_t, std::uint32_t, const Value& v) {
        if (v.kind == Value::Kind::Number) flows.push_back(v.number);
        return flows.size() < 100000;
    });
    if (a.failed()) return a.fail();
    double r;
    if (!a.number(1, 0.1, r, error)) return error;
    for (int i = 0; i < 50; ++i) {
        double f = 0, d = 0, t = 0;
        for (double c : flows) {
            f += c / std::pow(1 + r, t);
            d -= t * c / std::pow(1 + r, t + 1);
            ++t;
        }
        if (d == 0 || !std::isfinite(d)) return Value::fromError(kNum);
        const double next = r - f / d;
        if (std::fabs(next - r) < 1e-10) return numberResult(next);
        r = next;
        if (r <= -1) return Value::fromError(kNum);
    }
    return Value::fromError(kNum);
}

// IPMT, PPMT: the interest and principal parts of payment `per`.
Operand ipmtPpmt(Args& a, bool principal) {
    Annuity x;
    double per;
    Value e;
    if (!a.number(0, x.rate, e) || !a.number(1, per, e) || !a.number(2, x.nper, e) || !a.number(3, x.pv, e) ||
        !a.number(4, 0, x.fv, e) || !a.number(5, 0, x.type, e))
        return e;
    x.type = x.type != 0;
    if (per < 1 || per > x.nper) return Value::fromError(kNum);
    double payment;
    if (x.rate == 0) {
        payment = -(x.pv + x.fv) / x.nper;
    } else {
        const double g = growth(x);
        payment = -(x.pv * g + x.fv) * x.rate / ((1 + x.rate * x.type) * (g - 1));
    }
    double interest;
    if (per == 1 && x.type == 1) {
        interest = 0;
    } else {
        // The balance before payment `per`, times the rate.
        const double n = x.type == 1 ? per - 2 : per - 1;
        const double g = std::pow(1 + x.rate, n);
        const double balance =
            x.rate == 0 ? x.pv + payment * n : x.pv * g + payment * (1 + x.rate * x.type) * (g - 1) / x.rate;
        interest = -balance * x.rate;
        if (x.type == 1) interest /= 1 + x.rate;
    }
    return numberResult(principal ? payment - interest : interest);
}

Operand sln(Args& a) {
    double cost, salvage, life;
    Value e;
    if (!a.number(0, cost, e) || !a.number(1, salvage, e) || !a.number(2, life, e)) return e;
    if (life == 0) return Value::fromError(kDiv0);
    return numberResult((cost - salvage) / life);
}

Operand effect(Args& a, bool nominal) {
    double r, n;
    Value e;
    if (!a.number(0, r, e) || !a.number(1, n, e)) return e;
    n = std::trunc(n);
    if (r <= 0 || n < 1) return Value::fromError(kNum);
    return numberResult(nominal ? n * (std::pow(1 + r, 1 / n) - 1) : std::pow(1 + r / n, n) - 1);
}

const FunctionInfo kFunctions[] = {
    {"EFFECT", 2, 2, [](Args& a) { return effect(a, false); }},
    {"FV", 3, 5, fv},
    {"IPMT", 4, 6, [](Args& a) { return ipmtPpmt(a, false); }},
    {"IRR", 1, 2, irr},
    {"NOMINAL", 2, 2, [](Args& a) { return effect(a, true); }},
    {"NPER", 3, 5, nper},
    {"NPV", 2, 255, npv},
    {"PMT", 3, 5, pmt},
    {"PPMT", 4, 6, [](Args& a) { return ipmtPpmt(a, true); }},
    {"PV", 3, 5, pv},
    {"RATE", 3, 6, rate},
    {"SLN", 3, 3, sln},
};

} // namespace

std::span<const FunctionInfo> financialFunctions() {
    return kFunctions;
}

} // namespace tablora::sheet::formula
