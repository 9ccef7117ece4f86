// Logical functions: IF and its kin work out only the branch they choose.
#include "sheet/formula/formula_functions.h"

namespace tablora::sheet::formula {

namespace {

using Kind = Value::Kind;

// The condition of argument k; `error` set when it is not one.
bool condition(Args& a, std::uint32_t k, bool& out, Value& error) {
    return toBoolean(a.value(k), out, error);
}

// A branch: left out it is 0 (IF(A1,,2)).
Operand branch(Args& a, std::uint32_t k) {
    if (a.missing(k)) return Value::fromNumber(0);
    return a.operand(k);
}

Operand ifFn(Args& a) {
    bool yes;
    Value error;
    if (!condition(a, 0, yes, error)) return error;
    if (yes) return branch(a, 1);
    if (a.count() < 3) return Value::fromBoolean(false);
    return branch(a, 2);
}

Operand ifErrorFn(Args& a, bool naOnly) {
    const Operand o = a.operand(0);
    const Value v = a.valueOf(o);
    if (a.failed()) return a.fail();
    if (v.isError() && (!naOnly || v.text == kNA)) return branch(a, 1);
    return o;
}
Operand ifError(Args& a) {
    return ifErrorFn(a, false);
}
Operand ifNa(Args& a) {
    return ifErrorFn(a, true);
}

Operand ifs(Args& a) {
    if (a.count() % 2) return a.fail();
    for (std::uint32_t k = 0; k + 1 < a.count(); k += 2) {
        bool yes;
        Value error;
        if (!condition(a, k, yes, error)) return error;
        if (yes) return branch(a, k + 1);
    }
    return Value::fromError(kNA);
}

Operand switchFn(Args& a) {
    const Value v = a.value(0);
    if (v.isError()) return v;
    std::uint32_t k = 1;
    for (; k + 1 < a.count(); k += 2) {
        const Value c = a.value(k);
        if (c.isError()) return c;
        if (c.kind == v.kind && compare(c, v) == 0) return branch(a, k + 1);
    }
    if (k < a.count()) return branch(a, k); // the default
    return Value::fromError(kNA);
}

// AND, OR, XOR: references give their numbers and booleans (text and empty cells are passed
// over); direct arguments are converted. No logical value at all is #VALUE!.
template <int Kind_> Operand logical(Args& a) {
    bool result = Kind_ == 0, any = false;
    int trues = 0;
    std::optional<Value> error;
    a.eachArgument([&](const Value& v, bool inRef) {
        if (inRef && (v.kind == Kind::Text || v.kind == Kind::Empty)) return true;
        bool b;
        Value e;
        if (!toBoolean(v, b, e)) {
            error = e;
            return false;
        }
        any = true;
        trues += b;
        result = Kind_ == 0 ? result && b : result || b;
        return true;
    });
    if (a.failed()) return a.fail();
    if (error) return *error;
    if (!any) return Value::fromError(kValue);
    return Value::fromBoolean(Kind_ == 2 ? trues % 2 == 1 : result);
}

Operand notFn(Args& a) {
    bool b;
    Value error;
    if (!condition(a, 0, b, error)) return error;
    return Value::fromBoolean(!b);
}

const FunctionInfo kFunctions[] = {
    {"AND", 1, 255, logical<0>},  {"FALSE", 0, 0, [](Args&) -> Operand { return Value::fromBoolean(false); }},
    {"IF", 2, 3, ifFn},           {"IFERROR", 2, 2, ifError},
    {"IFNA", 2, 2, ifNa},         {"IFS", 2, 254, ifs},
    {"NOT", 1, 1, notFn},         {"OR", 1, 255, logical<1>},
    {"SWITCH", 3, 254, switchFn}, {"TRUE", 0, 0, [](Args&) -> Operand { return Value::fromBoolean(true); }},
    {"XOR", 1, 254, logical<2>},
};

} // namespace

std::span<const FunctionInfo> logicalFunctions() {
    return kFunctions;
}

} // namespace tablora::sheet::formula
