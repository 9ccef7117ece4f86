// Database functions: DSUM(database, field, criteria) and its kin. The database's first row names
// its fields; each row of the criteria range below its labels is one alternative, its cells all
// to be met (a text without an operator matches the values that begin with it).
#include "sheet/formula/formula_functions.h"

#include <algorithm>
#include <cmath>

namespace tablora::sheet::formula {

namespace {

using Kind = Value::Kind;

enum class Db : std::uint8_t { Sum, Count, CountA, Average, Max, Min, Product, Get };

// The column of the database a label or a 1-based number names; none when none does.
std::optional<std::uint32_t> fieldOf(Args& a, const Ref& db, const Value& field) {
    if (field.kind == Kind::Number) {
        const double n = std::trunc(field.number);
        if (n < 1 || n > db.cols()) return std::nullopt;
        return static_cast<std::uint32_t>(n) - 1;
    }
    const std::string want = upperText(toText(field));
    for (std::uint32_t c = 0; c < db.cols() && !a.failed(); ++c)
        if (upperText(toText(a.cell(db, db.area.firstRow, db.area.firstCol + c))) == want) return c;
    return std::nullopt;
}

Operand database(Args& a, Db kind) {
    const Operand d = a.operand(0), c = a.operand(2);
    const Value field = a.missing(1) ? Value{} : a.value(1);
    if (a.failed()) return a.fail();
    if (!d.isRef || !c.isRef || d.ref.sheet != d.ref.lastSheet || c.ref.rows() < 2)
        return Value::fromError(kValue);
    if (field.isError()) return field;
    const Ref& db = d.ref;
    const Ref& crit = c.ref;
    if (!a.step(db.area.cellCount() + crit.area.cellCount())) return a.fail();
    // The criteria: for each alternative, the database column and criterion of each filled cell.
    std::vector<std::vector<std::pair<std::uint32_t, Criterion>>> alternatives;
    for (std::uint32_t r = crit.area.firstRow + 1; r <= crit.area.lastRow; ++r) {
        std::vector<std::pair<std::uint32_t, Criterion>> all;
        for (std::uint32_t k = crit.area.firstCol; k <= crit.area.lastCol; ++k) {
            Value v = a.cell(crit, r, k);
            if (v.kind == Kind::Empty) continue;
            const auto column = fieldOf(a, db, a.cell(crit, crit.area.firstRow, k));
            if (!column) return Value::fromError(kValue);
            if (v.kind == Kind::Text && !v.text.empty() &&
                std::string_view("<>=").find(v.text[0]) == std::string::npos)
                v.text += '*';
            all.emplace_back(*column, Criterion(v));
        }
        alternatives.push_back(std::move(all));
    }
    std::optional<std::uint32_t> column;
    if (kind != Db::Count || !a.missing(1)) {
        column = fieldOf(a, db, field);
        if (!column) return Value::fromError(kValue);
    }
    double total = kind == Db::Product ? 1 : 0, n = 0, lo = INFINITY, hi = -INFINITY;
    std::optional<Value> got;
    std::uint32_t gets = 0;
    for (std::uint32_t r = db.area.firstRow + 1; r <= db.area.lastRow && !a.failed(); ++r) {
        const bool match = std::any_of(alternatives.begin(), alternatives.end(), [&](const auto& all) {
            return std::all_of(all.begin(), all.end(), [&](const auto& one) {
                return one.second.matches(a.cell(db, r, db.area.firstCol + one.first));
            });
        });
        if (!match) continue;
        if (!column) {
            ++n;
            continue;
        }
        const Value v = a.cell(db, r, db.area.firstCol + *column);
        if (kind == Db::Get) {
            got = v;
            ++gets;
            continue;
        }
        if (kind == Db::CountA) {
            if (v.kind != Kind::Empty) ++n;
            continue;
        }
        if (v.kind != Kind::Number) continue;
        ++n;
        total = kind == Db::Product ? total * v.number : total + v.number;
        lo = std::min(lo, v.number);
        hi = std::max(hi, v.number);
    }
    if (a.failed()) return a.fail();
    switch (kind) {
    case Db::Sum:
    case Db::Product: return numberResult(n == 0 ? 0 : total);
    case Db::Count:
    case Db::CountA: return Value::fromNumber(n);
    case Db::Average: return n == 0 ? Value::fromError(kDiv0) : numberResult(total / n);
    case Db::Max: return Value::fromNumber(n == 0 ? 0 : hi);
    case Db::Min: return Value::fromNumber(n == 0 ? 0 : lo);
    case Db::Get: return gets == 0 ? Value::fromError(kValue) : gets > 1 ? Value::fromError(kNum) : *got;
    }
    return a.fail();
}

template <Db Kind_> Operand fn(Args& a) {
    return database(a, Kind_);
}

const FunctionInfo kFunctions[] = {
    {"DAVERAGE", 3, 3, fn<Db::Average>}, {"DCOUNT", 3, 3, fn<Db::Count>}, {"DCOUNTA", 3, 3, fn<Db::CountA>},
    {"DGET", 3, 3, fn<Db::Get>},         {"DMAX", 3, 3, fn<Db::Max>},     {"DMIN", 3, 3, fn<Db::Min>},
    {"DPRODUCT", 3, 3, fn<Db::Product>}, {"DSUM", 3, 3, fn<Db::Sum>},
};

} // namespace

std::span<const FunctionInfo> databaseFunctions() {
    return kFunctions;
}

} // namespace tablora::sheet::formula
