// Lookup and reference functions. Exact lookups go through an index of the searched cells kept
// for the workbook's run; approximate ones search sorted cells by halves, as the spreadsheet does.
#include "sheet/formula/formula_functions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tablora::sheet::formula {

std::string lookupKey(const Value& v) {
    std::string key(1, static_cast<char>(v.kind));
    if (v.kind == Value::Kind::Text || v.kind == Value::Kind::Error) return key + upperText(v.text);
    double n = v.number == 0 ? 0.0 : v.number;
    char bytes[sizeof n];
    std::memcpy(bytes, &n, sizeof n);
    return key.append(bytes, sizeof n);
}

namespace {

using Kind = Value::Kind;

enum class Match : std::int8_t { Smaller = -1, Exact = 0, Larger = 1, Wildcard = 2 };

// A row or column of cells, by offset.
struct Vector {
    Ref ref;
    bool isRow = false;
    std::uint32_t size() const { return isRow ? ref.cols() : ref.rows(); }
    std::uint32_t offsetOf(std::uint32_t row, std::uint32_t col) const {
        return isRow ? col - ref.area.firstCol : row - ref.area.firstRow;
    }
    Value at(Args& a, std::uint32_t i) const {
        return a.cell(ref, isRow ? ref.area.firstRow : ref.area.firstRow + i,
                      isRow ? ref.area.firstCol + i : ref.area.firstCol);
    }
};

bool sameKind(const Value& a, const Value& b) {
    return a.kind == b.kind;
}

// Exact (or wildcard) search from the first place on (or the last, `reverse`).
std::optional<std::uint32_t> exact(Args& a, const Vector& v, const Value& key, bool wildcards, bool reverse) {
    const bool pattern =
        wildcards && key.kind == Kind::Text && key.text.find_first_of("*?~") != std::string::npos;
    if (!pattern && v.ref.sheet == v.ref.lastSheet) {
        if (const Cells::LookupIndex* index = a.lookupIndex(v.ref)) {
            const auto it = index->find(lookupKey(key));
            if (it == index->end()) return std::nullopt;
            return reverse ? it->second.last : it->second.first;
        }
        if (a.failed()) return std::nullopt;
    }
    const std::string upperPattern = pattern ? upperText(key.text) : std::string();
    std::optional<std::uint32_t> found;
    a.forEach(v.ref, [&](std::uint32_t row, std::uint32_t col, const Value& cell) {
        const bool hit = pattern
                             ? cell.kind == Kind::Text && wildcardMatch(upperPattern, upperText(cell.text))
                             : sameKind(cell, key) && compare(cell, key) == 0;
        if (hit) found = v.offsetOf(row, col);
        return !hit || reverse;
    });
    return found;
}

// Approximate search of sorted cells: the last place of the largest value not above the key
// (ascending) or of the smallest not below it (descending), found by halves.
std::optional<std::uint32_t> sorted(Args& a, const Vector& v, const Value& key, bool descending) {
    std::int64_t lo = 0, hi = static_cast<std::int64_t>(v.size()) - 1;
    std::optional<std::uint32_t> found;
    while (lo <= hi && !a.failed()) {
        if (!a.step()) return std::nullopt;
        std::int64_t mid = lo + (hi - lo) / 2;
        Value cell = v.at(a, static_cast<std::uint32_t>(mid));
        // An empty cell or one of another kind: the nearest fitting one below it stands for it.
        std::int64_t probe = mid;
        while (probe >= lo && !sameKind(cell, key)) {
            if (--probe >= lo) cell = v.at(a, static_cast<std::uint32_t>(probe));
            if (!a.step()) return std::nullopt;
        }
        if (probe < lo) {
            lo = mid + 1;
            continue;
        }
        const int c = compare(cell, key);
        if (descending ? c >= 0 : c <= 0) {
            found = static_cast<std::uint32_t>(probe);
            lo = mid + 1;
        } else {
            hi = probe - 1;
        }
    }
    return found;
}

// Smallest larger / largest smaller over all cells (XLOOKUP's modes, sorted or not).
std::optional<std::uint32_t> nearest(Args& a, const Vector& v, const Value& key, Match mode, bool reverse) {
    if (auto hit = exact(a, v, key, false, reverse)) return hit;
    std::optional<std::uint32_t> found;
    Value best;
    a.forEach(v.ref, [&](std::uint32_t row, std::uint32_t col, const Value& cell) {
        if (!sameKind(cell, key)) return true;
        const int c = compare(cell, key);
        if (mode == Match::Smaller ? c > 0 : c < 0) return true;
        const bool better =
            !found || (mode == Match::Smaller ? compare(cell, best) > 0 : compare(cell, best) < 0);
        if (better || (reverse && compare(cell, best) == 0)) found = v.offsetOf(row, col), best = cell;
        return true;
    });
    return found;
}

// A reference's one row or column; none when it is neither.
std::optional<Vector> vectorOf(const Operand& o) {
    if (!o.isRef || o.ref.sheet != o.ref.lastSheet) return std::nullopt;
    if (o.ref.rows() != 1 && o.ref.cols() != 1) return std::nullopt;
    return Vector{o.ref, o.ref.rows() == 1 && o.ref.cols() != 1};
}

// The key of a lookup: errors stop it.
bool keyOf(Args& a, std::uint32_t k, Value& key) {
    key = a.value(k);
    if (key.kind == Kind::Empty) key = Value::fromNumber(0);
    return !key.isError();
}

// VLOOKUP, HLOOKUP.
Operand tableLookup(Args& a, bool vertical) {
    Value key;
    if (!keyOf(a, 0, key)) return a.failed() ? a.fail() : key;
    const Operand t = a.operand(1);
    if (a.failed()) return a.fail();
    if (!t.isRef || t.ref.sheet != t.ref.lastSheet) return Value::fromError(kValue);
    double index;
    bool approximate = true;
    Value error;
    if (!a.integer(2, index, error)) return error;
    if (a.count() > 3 && !a.missing(3) && !a.boolean(3, approximate, error)) return error;
    if (index < 1) return Value::fromError(kValue);
    if (index > (vertical ? t.ref.cols() : t.ref.rows())) return Value::fromError(kRef);
    Vector v{t.ref, !vertical};
    if (vertical)
        v.ref.area.lastCol = v.ref.area.firstCol;
    else
        v.ref.area.lastRow = v.ref.area.firstRow;
    const auto at = approximate ? sorted(a, v, key, false) : exact(a, v, key, true, false);
    if (a.failed()) return a.fail();
    if (!at) return Value::fromError(kNA);
    const auto i = static_cast<std::uint32_t>(index - 1);
    Ref cell = t.ref;
    cell.area.firstRow = cell.area.lastRow = vertical ? t.ref.area.firstRow + *at : t.ref.area.firstRow + i;
    cell.area.firstCol = cell.area.lastCol = vertical ? t.ref.area.firstCol + i : t.ref.area.firstCol + *at;
    return cell;
}

// A reference's cell, row or column at an offset of a vector.
Ref pick(const Ref& r, bool isRow, std::uint32_t i) {
    Ref out = r;
    if (isRow)
        out.area.firstCol = out.area.lastCol = r.area.firstCol + i;
    else
        out.area.firstRow = out.area.lastRow = r.area.firstRow + i;
    return out;
}

Operand lookup(Args& a) {
    Value key;
    if (!keyOf(a, 0, key)) return a.failed() ? a.fail() : key;
    const Operand o = a.operand(1);
    if (a.failed()) return a.fail();
    if (!o.isRef || o.ref.sheet != o.ref.lastSheet) return Value::fromError(kValue);
    Vector v{o.ref, o.ref.cols() > o.ref.rows()};
    Ref result = o.ref;
    if (a.count() > 2) {
        const Operand r = a.operand(2);
        if (a.failed()) return a.fail();
        const auto rv = vectorOf(r);
        if (!rv) return Value::fromError(kValue);
        if (o.ref.rows() != 1 && o.ref.cols() != 1) return Value::fromError(kValue);
        result = rv->ref;
        const auto at = sorted(a, v, key, false);
        if (a.failed()) return a.fail();
        if (!at) return Value::fromError(kNA);
        return pick(result, rv->isRow, *at);
    }
    // One array: search its first row (wider than tall) or column, give the last one's value.
    if (v.isRow)
        v.ref.area.lastRow = v.ref.area.firstRow;
    else
        v.ref.area.lastCol = v.ref.area.firstCol;
    const auto at = sorted(a, v, key, false);
    if (a.failed()) return a.fail();
    if (!at) return Value::fromError(kNA);
    if (v.isRow) {
        result.area.firstRow = result.area.lastRow;
        return pick(result, true, *at);
    }
    result.area.firstCol = result.area.lastCol;
    return pick(result, false, *at);
}

Operand match(Args& a) {
    Value key;
    if (!keyOf(a, 0, key)) return a.failed() ? a.fail() : key;
    const Operand o = a.operand(1);
    if (a.failed()) return a.fail();
    const auto v = vectorOf(o);
    if (!v) return Value::fromError(kNA);
    double type;
    Value error;
    if (!a.number(2, 1, type, error)) return error;
    const auto at = type == 0 ? exact(a, *v, key, true, false) : sorted(a, *v, key, type < 0);
    if (a.failed()) return a.fail();
    if (!at) return Value::fromError(kNA);
    return Value::fromNumber(*at + 1.0);
}

// XLOOKUP and XMATCH: the place of the key by match mode and search direction.
std::optional<std::uint32_t> xsearch(Args& a, const Vector& v, const Value& key, double mode,
                                     double direction) {
    const bool reverse = direction < 0;
    if (mode == 0) return exact(a, v, key, false, reverse);
    if (mode == 2) return exact(a, v, key, true, reverse);
    return nearest(a, v, key, mode < 0 ? Match::Smaller : Match::Larger, reverse);
}
bool modes(Args& a, std::uint32_t k, double& mode, double& direction, Value& error) {
    if (!a.number(k, 0, mode, error) || !a.number(k + 1, 1, direction, error)) return false;
    if ((mode != 0 && mode != -1 && mode != 1 && mode != 2) ||
        (direction != 1 && direction != -1 && direction != 2 && direction != -2)) {
        error = Value::fromError(kValue);
        return false;
    }
    return true;
}

Operand xlookup(Args& a) {
    const Value key = a.value(0);
    if (key.isError()) return key;
    const Operand l = a.operand(1), r = a.operand(2);
    if (a.failed()) return a.fail();
    const auto v = vectorOf(l);
    if (!v || !r.isRef) return Value::fromError(kValue);
    if ((v->isRow ? r.ref.cols() : r.ref.rows()) != v->size()) return Value::fromError(kValue);
    double mode, direction;
    Value error;
    if (!modes(a, 4, mode, direction, error)) return error;
    const auto at = xsearch(a, *v, key, mode, direction);
    if (a.failed()) return a.fail();
    if (!at) {
        if (a.count() > 3 && !a.missing(3)) return a.operand(3);
        return Value::fromError(kNA);
    }
    return pick(r.ref, v->isRow, *at);
}

Operand xmatch(Args& a) {
    const Value key = a.value(0);
    if (key.isError()) return key;
    const Operand l = a.operand(1);
    if (a.failed()) return a.fail();
    const auto v = vectorOf(l);
    if (!v) return Value::fromError(kValue);
    double mode, direction;
    Value error;
    if (!modes(a, 2, mode, direction, error)) return error;
    const auto at = xsearch(a, *v, key, mode, direction);
    if (a.failed()) return a.fail();
    if (!at) return Value::fromError(kNA);
    return Value::fromNumber(*at + 1.0);
}

// INDEX(reference, row, [column]): a cell, or a whole row or column where one is 0.
Operand index(Args& a) {
    const Operand o = a.operand(0);
    if (a.failed()) return a.fail();
    if (!o.isRef) {
        double r, c;
        Value error;
        if (!a.number(1, 1, r, error) || !a.number(2, 1, c, error)) return error;
        if (r > 1 || c > 1 || r < 0 || c < 0) return Value::fromError(kRef);
        return o;
    }
    double r, c;
    Value error;
    if (!a.integer(1, r, error) || !a.number(2, 0, c, error)) return error;
    c = std::trunc(c);
    if (a.count() < 3 && o.ref.rows() == 1) std::swap(r, c); // one row: the number picks a column
    if (r < 0 || c < 0) return Value::fromError(kValue);
    if (r > o.ref.rows() || c > o.ref.cols()) return Value::fromError(kRef);
    Ref out = o.ref;
    if (r > 0) out.area.firstRow = out.area.lastRow = o.ref.area.firstRow + static_cast<std::uint32_t>(r) - 1;
    if (c > 0) out.area.firstCol = out.area.lastCol = o.ref.area.firstCol + static_cast<std::uint32_t>(c) - 1;
    if (r == 0 && c == 0 && o.ref.rows() == 1 && o.ref.cols() == 1) return out;
    return out;
}

Operand choose(Args& a) {
    double i;
    Value error;
    if (!a.integer(0, i, error)) return error;
    if (i < 1 || i >= a.count()) return Value::fromError(kValue);
    if (a.missing(static_cast<std::uint32_t>(i))) return Value::fromNumber(0);
    return a.operand(static_cast<std::uint32_t>(i));
}

template <bool Row> Operand rowColumn(Args& a) {
    if (a.count() == 0 || a.missing(0))
        return Value::fromNumber((Row ? a.position().row : a.position().col) + 1.0);
    const Operand o = a.operand(0);
    if (a.failed()) return a.fail();
    if (!o.isRef) return Value::fromError(kValue);
    return Value::fromNumber((Row ? o.ref.area.firstRow : o.ref.area.firstCol) + 1.0);
}
template <bool Row> Operand rowsColumns(Args& a) {
    const Operand o = a.operand(0);
    if (a.failed()) return a.fail();
    if (!o.isRef) return o.value.isError() ? o.value : Value::fromNumber(1);
    return Value::fromNumber(Row ? o.ref.rows() : o.ref.cols());
}

// OFFSET(reference, rows, cols, [height], [width]).
Operand offset(Args& a) {
    const Operand o = a.operand(0);
    if (a.failed()) return a.fail();
    if (!o.isRef) return Value::fromError(kValue);
    double r, c, h, w;
    Value error;
    if (!a.integer(1, r, error) || !a.integer(2, c, error) || !a.number(3, o.ref.rows(), h, error) ||
        !a.number(4, o.ref.cols(), w, error))
        return error;
    h = std::trunc(h), w = std::trunc(w);
    const double r1 = o.ref.area.firstRow + r, c1 = o.ref.area.firstCol + c;
    if (h < 1 || w < 1 || r1 < 0 || c1 < 0 || r1 + h - 1 > 1048575 || c1 + w - 1 > 16383)
        return Value::fromError(kRef);
    Ref out = o.ref;
    out.area = {static_cast<std::uint32_t>(r1), static_cast<std::uint32_t>(c1),
                static_cast<std::uint32_t>(r1 + h - 1), static_cast<std::uint32_t>(c1 + w - 1)};
    return out;
}

// INDIRECT(text): the reference the text names (A1 style only).
Operand indirect(Args& a) {
    std::string text;
    bool a1 = true;
    Value error;
    if (!a.text(0, text, error)) return error;
    if (a.count() > 1 && !a.boolean(1, a1, error)) return error;
    if (!a1) return a.fail(); // R1C1 references are not read here
    const auto r = a.reference(text);
    if (a.failed()) return a.fail();
    if (!r) return Value::fromError(kRef);
    return *r;
}

std::string columnName(std::uint32_t col) {
    std::string out;
    for (std::uint32_t c = col + 1; c > 0; c = (c - 1) / 26)
        out.insert(out.begin(), static_cast<char>('A' + (c - 1) % 26));
    return out;
}

// ADDRESS(row, column, [abs], [a1], [sheet]): a reference's text.
Operand address(Args& a) {
    double row, col, abs;
    bool a1 = true;
    std::string sheet;
    Value error;
    if (!a.integer(0, row, error) || !a.integer(1, col, error) || !a.number(2, 1, abs, error)) return error;
    if (a.count() > 3 && !a.missing(3) && !a.boolean(3, a1, error)) return error;
    if (a.count() > 4 && !a.text(4, sheet, error)) return error;
    if (row < 1 || row > 1048576 || col < 1 || col > 16384 || abs < 1 || abs > 4)
        return Value::fromError(kValue);
    const int kind = static_cast<int>(abs);
    const bool absRow = kind == 1 || kind == 2, absCol = kind == 1 || kind == 3;
    std::string out;
    if (a1) {
        out = (absCol ? "$" : "") + columnName(static_cast<std::uint32_t>(col) - 1) + (absRow ? "$" : "") +
              numberText(row);
    } else {
        out = "R" + (absRow ? numberText(row) : "[" + numberText(row) + "]") + "C" +
              (absCol ? numberText(col) : "[" + numberText(col) + "]");
    }
    if (!sheet.empty()) {
        const bool plain = std::all_of(sheet.begin(), sheet.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                   c == '.';
        });
        out = (plain ? sheet : "'" + sheet + "'") + "!" + out;
    }
    return Value::fromText(out);
}

const FunctionInfo kFunctions[] = {
    {"ADDRESS", 2, 5, address},
    {"CHOOSE", 2, 255, choose},
    {"COLUMN", 0, 1, rowColumn<false>},
    {"COLUMNS", 1, 1, rowsColumns<false>},
    {"HLOOKUP", 3, 4, [](Args& a) { return tableLookup(a, false); }},
    {"INDEX", 2, 3, index},
    {"INDIRECT", 1, 2, indirect},
    {"LOOKUP", 2, 3, lookup},
    {"MATCH", 2, 3, match},
    {"OFFSET", 3, 5, offset},
    {"ROW", 0, 1, rowColumn<true>},
    {"ROWS", 1, 1, rowsColumns<true>},
    {"VLOOKUP", 3, 4, [](Args& a) { return tableLookup(a, true); }},
    {"XLOOKUP", 3, 6, xlookup},
    {"XMATCH", 2, 4, xmatch},
};

} // namespace

std::span<const FunctionInfo> lookupFunctions() {
    return kFunctions;
}

} // namespace tablora::sheet::formula
