// Information functions: what kind of value an argument holds.
#include "sheet/formula/formula_functions.h"

#include <cmath>

namespace tablora::sheet::formula {

namespace {

using Kind = Value::Kind;

template <bool (*Test)(const Value&)> Operand is(Args& a) {
    const Value v = a.value(0);
    if (a.failed()) return a.fail();
    return Value::fromBoolean(Test(v));
}
bool blank(const Value& v) {
    return v.kind == Kind::Empty;
}
bool number(const Value& v) {
    return v.kind == Kind::Number;
}
bool text(const Value& v) {
    return v.kind == Kind::Text;
}
bool nonText(const Value& v) {
    return v.kind != Kind::Text;
}
bool logical(const Value& v) {
    return v.kind == Kind::Boolean;
}
bool error(const Value& v) {
    return v.kind == Kind::Error;
}
bool errorButNa(const Value& v) {
    return v.kind == Kind::Error && v.text != kNA;
}
bool na(const Value& v) {
    return v.kind == Kind::Error && v.text == kNA;
}

template <bool Odd> Operand parity(Args& a) {
    double x;
    Value e;
    if (!a.number(0, x, e)) return e;
    const bool odd = std::fmod(std::fabs(std::trunc(x)), 2) == 1;
    return Value::fromBoolean(odd == Odd);
}

// N: numbers stay, booleans are 0 or 1, anything else 0; errors pass.
Operand n(Args& a) {
    const Value v = a.value(0);
    if (a.failed()) return a.fail();
    if (v.isError()) return v;
    return Value::fromNumber(v.kind == Kind::Number || v.kind == Kind::Boolean ? v.number : 0);
}

Operand errorType(Args& a) {
    const Value v = a.value(0);
    if (a.failed()) return a.fail();
    const std::string_view codes[] = {kNull, kDiv0, kValue, kRef, kName, kNum, kNA};
    for (std::size_t i = 0; i < std::size(codes); ++i)
        if (v.isError() && v.text == codes[i]) return Value::fromNumber(static_cast<double>(i + 1));
    return Value::fromError(kNA);
}

Operand type(Args& a) {
    const Operand o = a.operand(0);
    if (a.failed()) return a.fail();
    if (o.isRef && o.ref.area.cellCount() > 1) return Value::fromNumber(64);
    const Value v = a.valueOf(o);
    if (a.failed()) return a.fail();
    switch (v.kind) {
    case Kind::Empty:
    case Kind::Number: return Value::fromNumber(1);
    case Kind::Text: return Value::fromNumber(2);
    case Kind::Boolean: return Value::fromNumber(4);
    case Kind::Error: return Value::fromNumber(16);
    }
    return a.fail();
}

Operand isRef(Args& a) {
    const Operand o = a.operand(0);
    if (a.failed()) return a.fail();
    return Value::fromBoolean(o.isRef);
}

const FunctionInfo kFunctions[] = {
    {"ERROR.TYPE", 1, 1, errorType},
    {"ISBLANK", 1, 1, is<blank>},
    {"ISERR", 1, 1, is<errorButNa>},
    {"ISERROR", 1, 1, is<error>},
    {"ISEVEN", 1, 1, parity<false>},
    {"ISLOGICAL", 1, 1, is<logical>},
    {"ISNA", 1, 1, is<na>},
    {"ISNONTEXT", 1, 1, is<nonText>},
    {"ISNUMBER", 1, 1, is<number>},
    {"ISODD", 1, 1, parity<true>},
    {"ISREF", 1, 1, isRef},
    {"ISTEXT", 1, 1, is<text>},
    {"N", 1, 1, n},
    {"NA", 0, 0, [](Args&) -> Operand { return Value::fromError(kNA); }},
    {"TYPE", 1, 1, type},
};

} // namespace

std::span<const FunctionInfo> informationFunctions() {
    return kFunctions;
}

} // namespace tablora::sheet::formula
