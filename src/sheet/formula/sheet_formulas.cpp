#include "sheet/formula/sheet_formulas.h"

#include <algorithm>

namespace tablora::sheet::formula {

namespace {

// More areas than this are read as the one rectangle around them all.
constexpr std::size_t kMaxAreas = 64;

std::uint64_t keyOf(std::uint32_t row, std::uint32_t col) {
    return (std::uint64_t{row} << 14) | col;
}
std::uint32_t rowOf(std::uint64_t key) {
    return static_cast<std::uint32_t>(key >> 14);
}
std::uint32_t colOf(std::uint64_t key) {
    return static_cast<std::uint32_t>(key & 0x3FFF);
}

bool inside(const Area& a, std::uint32_t row, std::uint32_t col) {
    return row >= a.firstRow && row <= a.lastRow && col >= a.firstCol && col <= a.lastCol;
}

template <class T> bool byKey(const T& a, std::uint64_t key) {
    return a.key < key;
}

} // namespace

SheetFormulas::SheetFormulas(Context context)
    : context_(std::move(context)) {}
SheetFormulas::~SheetFormulas() = default;

std::optional<std::uint32_t> SheetFormulas::addText(std::string_view text, std::uint32_t row,
                                                    std::uint32_t col) {
    if (text.size() > kMaxFormulaChars || pool_.size() + text.size() > limits().textBytes ||
        texts_.size() >= limits().cells)
        return std::nullopt;
    texts_.push_back({pool_.size(), text.size(), row, col});
    pool_.append(text);
    return static_cast<std::uint32_t>(texts_.size() - 1);
}

bool SheetFormulas::addCell(std::uint32_t row, std::uint32_t col, std::uint32_t text, std::uint64_t tag) {
    if (pending_.size() >= limits().cells || text >= texts_.size()) return false;
    pending_.push_back({keyOf(row, col), text, tag, State::Waiting, {}});
    sorted_ = false;
    return true;
}

bool SheetFormulas::readsCells() {
    areas_.clear();
    // Each text once, with the span of the moves of the cells that use it.
    struct Span {
        std::int64_t minRows = INT64_MAX, maxRows = INT64_MIN, minCols = INT64_MAX, maxCols = INT64_MIN;
    };
    std::vector<Span> spans(texts_.size());
    for (const Pending& p : pending_) {
        const Text& t = texts_[p.text];
        Span& s = spans[p.text];
        const std::int64_t dr = std::int64_t{rowOf(p.key)} - t.row, dc = std::int64_t{colOf(p.key)} - t.col;
        s.minRows = std::min(s.minRows, dr);
        s.maxRows = std::max(s.maxRows, dr);
        s.minCols = std::min(s.minCols, dc);
        s.maxCols = std::max(s.maxCols, dc);
    }
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        const Span& s = spans[i];
        if (s.minRows > s.maxRows) continue; // no cell uses it
        const Text& t = texts_[i];
        if (!step(t.length / 16 + 1)) break;
        const auto f = Formula::parse(std::string_view(pool_).substr(t.offset, t.length), context_);
        if (f) f->areasRead(s.minRows, s.maxRows, s.minCols, s.maxCols, areas_);
        if (areas_.size() > kMaxAreas) {
            Area all = areas_.front();
            for (const Area& a : areas_) {
                all.firstRow = std::min(all.firstRow, a.firstRow);
                all.firstCol = std::min(all.firstCol, a.firstCol);
                all.lastRow = std::max(all.lastRow, a.lastRow);
                all.lastCol = std::max(all.lastCol, a.lastCol);
            }
            areas_.assign(1, all);
        }
    }
    return !areas_.empty();
}

bool SheetFormulas::wanted(std::uint32_t row, std::uint32_t col) const {
    return std::any_of(areas_.begin(), areas_.end(), [&](const Area& a) { return inside(a, row, col); });
}

void SheetFormulas::addValue(std::uint32_t row, std::uint32_t col, Value value) {
    if (value.kind == Value::Kind::Empty) return;
    values_.push_back({keyOf(row, col), std::move(value)});
    sorted_ = false;
}

void SheetFormulas::sortCells() {
    if (sorted_) return;
    // A cell given twice keeps its last value.
    auto tidy = [](auto& v) {
        std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
        std::size_t out = 0;
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (out > 0 && v[out - 1].key == v[i].key)
                v[out - 1] = std::move(v[i]);
            else if (out++ != i)
                v[out - 1] = std::move(v[i]);
        }
        v.resize(out);
    };
    tidy(values_);
    tidy(pending_);
    sorted_ = true;
}

const Value* SheetFormulas::resolve(Pending& p) {
    switch (p.state) {
    case State::Done: return &p.value;
    case State::Failed:
    case State::Working: return nullptr; // a cycle
    case State::Waiting: break;
    }
    if (stop_ == Stop::Budget) return nullptr;
    const Text& t = texts_[p.text];
    if (!step(t.length / 16 + 1)) return nullptr;
    const auto f = Formula::parse(std::string_view(pool_).substr(t.offset, t.length), context_);
    if (!f) {
        p.state = State::Failed;
        return nullptr;
    }
    if (cellDepth_ >= limits().cellDepth || nodeDepth_ + f->depth() > limits().nodeDepth) {
        stop_ = Stop::Depth; // tried again later, from closer to the formulas it waits for
        return nullptr;
    }
    p.state = State::Working;
    ++cellDepth_;
    nodeDepth_ += f->depth();
    std::optional<Value> v =
        formula::evaluate(*f, std::int64_t{rowOf(p.key)} - t.row, std::int64_t{colOf(p.key)} - t.col, *this);
    --cellDepth_;
    nodeDepth_ -= f->depth();
    if (v) {
        p.state = State::Done;
        p.value = std::move(*v);
        return &p.value;
    }
    p.state = stop_ == Stop::None ? State::Failed : State::Waiting;
    return nullptr;
}

std::optional<Value> SheetFormulas::cell(std::uint32_t row, std::uint32_t col) {
    const std::uint64_t key = keyOf(row, col);
    auto p = std::lower_bound(pending_.begin(), pending_.end(), key, byKey<Pending>);
    if (p != pending_.end() && p->key == key) {
        const Value* v = resolve(*p);
        if (!v) return std::nullopt;
        return *v;
    }
    auto s = std::lower_bound(values_.begin(), values_.end(), key, byKey<Stored>);
    if (s != values_.end() && s->key == key) return s->value;
    return Value{};
}

bool SheetFormulas::forEach(const Area& area, const std::function<bool(const Value&)>& visit) {
    // Only the cells that exist: the first at or after each row's part of the area, by search.
    auto walk = [&](auto& cells, auto get) {
        const std::uint64_t last = keyOf(area.lastRow, area.lastCol);
        auto it = std::lower_bound(cells.begin(), cells.end(), keyOf(area.firstRow, area.firstCol),
                                   byKey<typename std::decay_t<decltype(cells)>::value_type>);
        while (it != cells.end() && it->key <= last) {
            if (!step()) return false;
            const std::uint32_t row = rowOf(it->key), col = colOf(it->key);
            if (col < area.firstCol || col > area.lastCol) {
                const std::uint64_t next =
                    col < area.firstCol ? keyOf(row, area.firstCol) : keyOf(row + 1, area.firstCol);
                it = std::lower_bound(it, cells.end(), next,
                                      byKey<typename std::decay_t<decltype(cells)>::value_type>);
                continue;
            }
            const Value* v = get(*it);
            if (!v || !visit(*v)) return false;
            ++it;
        }
        return true;
    };
    if (!walk(values_, [](Stored& s) -> const Value* { return &s.value; })) return false;
    return walk(pending_, [&](Pending& p) { return resolve(p); });
}

bool SheetFormulas::step(std::uint64_t count) {
    steps_ += count;
    if (steps_ <= limits().steps) return true;
    stop_ = Stop::Budget;
    return false;
}

void SheetFormulas::evaluate(const Result& result) {
    sortCells();
    // Formulas waiting for a long chain of others are tried again, from the other end, until no
    // pass gets further.
    for (bool forward = true;; forward = !forward) {
        bool again = false, progress = false;
        for (std::size_t k = 0; k < pending_.size() && stop_ != Stop::Budget; ++k) {
            Pending& p = pending_[forward ? k : pending_.size() - 1 - k];
            if (p.state != State::Waiting) continue;
            stop_ = Stop::None;
            resolve(p);
            if (p.state == State::Waiting)
                again = true;
            else
                progress = true;
        }
        if (!again || !progress || stop_ == Stop::Budget) break;
    }
    for (const Pending& p : pending_)
        result(rowOf(p.key), colOf(p.key), p.tag,
               p.state == State::Done ? std::optional<Value>(p.value) : std::nullopt);
}

} // namespace tablora::sheet::formula
