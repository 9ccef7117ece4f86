#include "sheet/formula/sheet_formulas.h"

#include "sheet/memory_limits.h"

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

// Distinct formulas kept by their relative form, at most.
constexpr std::size_t kMaxForms = 200000;

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isNameChar(char c) {
    return isLetter(c) || isDigit(c) || c == '_' || c == '.' || c == '\\' || c == '?' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// A cell reference ("B$12") in the form relative to (row, col): relative parts as offsets.
bool relativeCell(std::string_view t, std::uint32_t row, std::uint32_t col, std::string& out) {
    std::size_t i = 0;
    const bool absCol = i < t.size() && t[i] == '$';
    if (absCol) ++i;
    std::int64_t c = 0;
    const std::size_t letters = i;
    while (i < t.size() && isLetter(t[i]) && i - letters < 3) c = c * 26 + ((t[i++] | 0x20) - 'a' + 1);
    if (i == letters || i >= t.size()) return false;
    const bool absRow = t[i] == '$';
    if (absRow) ++i;
    const std::size_t digits = i;
    std::int64_t r = 0;
    while (i < t.size() && isDigit(t[i]) && i - digits < 8) r = r * 10 + (t[i++] - '0');
    if (i == digits || i != t.size()) return false;
    out += '\x01';
    out += absCol ? 'C' : 'c';
    out += std::to_string(absCol ? c : c - 1 - std::int64_t{col});
    out += absRow ? 'R' : 'r';
    out += std::to_string(absRow ? r : r - 1 - std::int64_t{row});
    return true;
}

} // namespace

// A formula's text with its cell references relative to where it is written, so that the same
// formula written down a column has one form; none when the text holds what this reading does not
// follow (whole rows or columns, tables, other workbooks).
std::optional<std::string> relativeForm(std::string_view s, std::uint32_t row, std::uint32_t col) {
    std::string out;
    out.reserve(s.size() + 16);
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"' || c == '\'') { // a text or a quoted sheet name, as it stands
            const std::size_t start = i++;
            while (i < s.size()) {
                if (s[i] == c && (i + 1 >= s.size() || s[i + 1] != c)) break;
                i += s[i] == c ? 2 : 1;
            }
            if (i >= s.size()) return std::nullopt;
            out.append(s, start, ++i - start);
            continue;
        }
        if (c == '[' || (c == ':' && (i == 0 || !isNameChar(s[i - 1])))) return std::nullopt;
        if (!isNameChar(c)) {
            out += c;
            ++i;
            continue;
        }
        const std::size_t start = i;
        if (isDigit(c)) { // a number, with its exponent
            while (i < s.size() && (isDigit(s[i]) || s[i] == '.')) ++i;
            if (i + 1 < s.size() && (s[i] == 'e' || s[i] == 'E') &&
                (isDigit(s[i + 1]) ||
                 ((s[i + 1] == '+' || s[i + 1] == '-') && i + 2 < s.size() && isDigit(s[i + 2]))))
                for (i += 2; i < s.size() && isDigit(s[i]);) ++i;
        } else {
            while (i < s.size() && isNameChar(s[i])) ++i;
        }
        const std::string_view token = s.substr(start, i - start);
        const char next = i < s.size() ? s[i] : '\0';
        const char before = start > 0 ? s[start - 1] : '\0';
        if (next != '(' && next != '!' && relativeCell(token, row, col, out)) continue;
        // Whole rows or columns ("A:A", "3:5") move with the formula in a way not followed here.
        const bool lettersOnly =
            std::all_of(token.begin(), token.end(), [](char k) { return isLetter(k) || k == '$'; });
        const bool digitsOnly =
            std::all_of(token.begin(), token.end(), [](char k) { return isDigit(k) || k == '$'; });
        if ((lettersOnly || digitsOnly) && (next == ':' || before == ':')) return std::nullopt;
        out.append(token);
    }
    return out;
}

std::string Run::reasons() const {
    std::string out;
    auto add = [&](std::string_view reason) {
        if (!out.empty()) out += ", ";
        out += reason;
    };
    std::size_t n = 0;
    for (const std::string& f : functions) {
        if (++n > 8) {
            add("other functions");
            break;
        }
        add(f);
    }
    if (cycle) add("a circular reference");
    if (budget) add("the work allowed for them ran out");
    if (other || out.empty()) add("what they use is not worked out here");
    return out;
}

SheetFormulas::SheetFormulas(Context context, Cells* others, Run* run)
    : context_(std::move(context))
    , others_(others)
    , run_(run ? *run : ownRun_) {}
SheetFormulas::~SheetFormulas() = default;

std::optional<std::uint32_t> SheetFormulas::addText(std::string_view text, std::uint32_t row,
                                                    std::uint32_t col) {
    if (text.size() > kMaxFormulaChars) return std::nullopt;
    std::optional<std::string> form = relativeForm(text, row, col);
    if (form) {
        if (auto it = byForm_.find(*form); it != byForm_.end()) return it->second;
    }
    if (pool_.size() + text.size() > limits().textBytes || texts_.size() >= limits().cells)
        return std::nullopt;
    if (form && byForm_.size() < kMaxForms)
        byForm_.emplace(std::move(*form), static_cast<std::uint32_t>(texts_.size()));
    texts_.push_back(
        {static_cast<std::uint32_t>(pool_.size()), static_cast<std::uint32_t>(text.size()), row, col});
    pool_.append(text);
    return static_cast<std::uint32_t>(texts_.size() - 1);
}

bool SheetFormulas::addCell(std::uint32_t row, std::uint32_t col, std::uint32_t text, std::uint64_t tag,
                            const Value* saved) {
    if (pending_.size() >= limits().cells || text >= texts_.size()) return false;
    Pending p{keyOf(row, col), tag, text, State::Waiting, false, false, {}};
    if (saved && saved->kind != Value::Kind::Empty) p.hasSaved = pack(*saved, p.value);
    pending_.push_back(p);
    sorted_ = false;
    return true;
}

void SheetFormulas::wantAll() {
    areas_.assign(1, Area{0, 0, 1048575, 16383});
}

bool SheetFormulas::readsCells() {
    areas_.clear();
    onlyWanted_ = true;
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
        const auto f = parsed(static_cast<std::uint32_t>(i));
        if (run_.stop == Stop::Budget) break;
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

bool SheetFormulas::covers(const Area& area) const {
    return std::any_of(areas_.begin(), areas_.end(), [&](const Area& a) {
        return inside(a, area.firstRow, area.firstCol) && inside(a, area.lastRow, area.lastCol);
    });
}

bool SheetFormulas::pack(const Value& v, Packed& out) {
    out = {v.number, 0, 0, v.kind};
    if (v.kind != Value::Kind::Text && v.kind != Value::Kind::Error) return true;
    out.length = static_cast<std::uint32_t>(v.text.size());
    // A long text (a copy of another cell's) is kept once.
    const bool isLong = v.text.size() >= 64;
    const std::size_t hash = isLong ? std::hash<std::string_view>()(v.text) : 0;
    if (isLong) {
        auto [from, to] = longTexts_.equal_range(hash);
        for (auto it = from; it != to; ++it)
            if (std::string_view(valuePool_).substr(it->second.first, it->second.second) == v.text) {
                out.offset = it->second.first;
                return true;
            }
    }
    // The text of the values formulas read and of their results; past it, none is worked out.
    if (valuePool_.size() + v.text.size() > kMaxFormulaValueBytes) return false;
    out.offset = static_cast<std::uint32_t>(valuePool_.size());
    valuePool_ += v.text;
    if (isLong) longTexts_.emplace(hash, std::make_pair(out.offset, out.length));
    return true;
}

Value SheetFormulas::unpack(const Packed& p) const {
    Value v;
    v.kind = p.kind;
    v.number = p.number;
    if (p.kind == Value::Kind::Text || p.kind == Value::Kind::Error)
        v.text.assign(valuePool_, p.offset, p.length);
    return v;
}

void SheetFormulas::addValue(std::uint32_t row, std::uint32_t col, Value value) {
    if (value.kind == Value::Kind::Empty) return;
    if (values_.size() >= limits().otherCells) {
        full_ = true;
        return;
    }
    Stored s{keyOf(row, col), {}};
    if (!pack(value, s.value)) full_ = true;
    if (!values_.empty() && values_.back().key >= s.key) sorted_ = false;
    values_.push_back(s);
}

void SheetFormulas::sortCells() {
    if (sorted_) return;
    // A cell given twice keeps its last value.
    auto tidy = [](auto& v) {
        const auto less = [](const auto& a, const auto& b) { return a.key < b.key; };
        if (std::is_sorted(v.begin(), v.end(), less) &&
            std::adjacent_find(v.begin(), v.end(),
                               [](const auto& a, const auto& b) { return a.key == b.key; }) == v.end())
            return;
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

std::shared_ptr<const Formula> SheetFormulas::parsed(std::uint32_t text) {
    Parsed& slot = parsed_[text % parsed_.size()];
    if (slot.text == text) return slot.formula;
    const Text& t = texts_[text];
    if (!step(t.length / 2 + 1)) return nullptr; // parsing costs more than a step a character
    std::string why;
    context_.row = t.row;
    context_.col = t.col;
    auto f = Formula::parse(std::string_view(pool_).substr(t.offset, t.length), context_, &why);
    if (!f && !why.empty())
        run_.functions.insert(why);
    else if (!f)
        run_.other = true;
    slot.text = text;
    slot.formula = f ? std::make_shared<const Formula>(std::move(*f)) : nullptr;
    return slot.formula;
}

bool SheetFormulas::resolve(Pending& p) {
    switch (p.state) {
    case State::Done: return true;
    case State::Failed: return false;
    case State::Working: run_.cycle = true; return false;
    case State::Waiting: break;
    }
    if (run_.stop == Stop::Budget) return false;
    if (full_) { // the values read are not all known
        run_.budget = true;
        p.state = p.hasSaved ? State::Done : State::Failed;
        return p.state == State::Done;
    }
    const Text& t = texts_[p.text];
    const std::shared_ptr<const Formula> f = parsed(p.text);
    if (!f) {
        if (run_.stop == Stop::None) p.state = p.hasSaved ? State::Done : State::Failed;
        return p.state == State::Done;
    }
    if (f->isVolatile() && p.hasSaved) { // its saved value stands
        p.state = State::Done;
        return true;
    }
    if (run_.cellDepth >= limits().cellDepth || run_.nodeDepth + f->depth() > limits().nodeDepth) {
        run_.stop = Stop::Depth; // worked out first, then the ones waiting for it
        run_.blockedSheet = this;
        run_.blocked = &p;
        return false;
    }
    const Position at{context_.sheet, rowOf(p.key), colOf(p.key), std::int64_t{rowOf(p.key)} - t.row,
                      std::int64_t{colOf(p.key)} - t.col};
    // A copy that reads the same cells as the one worked out last has its result.
    const std::int64_t rows = f->movesWithRows() ? at.rows : 0, cols = f->movesWithColumns() ? at.cols : 0;
    auto sameText = [&](std::uint32_t a, std::uint32_t b) {
        if (a == b) return true;
        const Text &x = texts_[a], &y = texts_[b];
        return std::string_view(pool_).substr(x.offset, x.length) ==
               std::string_view(pool_).substr(y.offset, y.length);
    };
    if (known_.text < texts_.size() && known_.rows == rows && known_.cols == cols &&
        sameText(known_.text, p.text)) {
        p.value = known_.result;
        p.state = State::Done;
        return step();
    }
    p.state = State::Working;
    ++run_.cellDepth;
    run_.nodeDepth += f->depth();
    bool usedPosition = false;
    std::optional<Value> v = formula::evaluate(*f, at, *this, &usedPosition);
    --run_.cellDepth;
    run_.nodeDepth -= f->depth();
    if (v && pack(*v, p.value)) {
        p.state = State::Done;
        if (!usedPosition && !f->isVolatile()) known_ = {p.text, rows, cols, p.value};
        return true;
    }
    if (run_.stop != Stop::None) {
        p.state = State::Waiting;
        return false;
    }
    // Not worked out: the saved value stands for it.
    p.state = p.hasSaved ? State::Done : State::Failed;
    return p.state == State::Done;
}

std::optional<Value> SheetFormulas::cell(std::uint32_t sheet, std::uint32_t row, std::uint32_t col) {
    if (sheet != context_.sheet) {
        if (others_) return others_->cell(sheet, row, col);
        run_.other = true;
        return std::nullopt;
    }
    const std::uint64_t key = keyOf(row, col);
    auto p = std::lower_bound(pending_.begin(), pending_.end(), key, byKey<Pending>);
    if (onlyWanted_ && !(p != pending_.end() && p->key == key) && !wanted(row, col)) {
        run_.other = true; // a cell found as the formula works, whose value was not read
        return std::nullopt;
    }
    if (p != pending_.end() && p->key == key) {
        if (!resolve(*p) || !step(p->value.length / 16)) return std::nullopt;
        return unpack(p->value);
    }
    auto s = std::lower_bound(values_.begin(), values_.end(), key, byKey<Stored>);
    if (s != values_.end() && s->key == key) {
        if (!step(s->value.length / 16)) return std::nullopt; // text copied costs its length
        return unpack(s->value);
    }
    return Value{};
}

bool SheetFormulas::forEach(std::uint32_t sheet, const Area& area, const Visit& visit) {
    if (sheet != context_.sheet) {
        if (others_) return others_->forEach(sheet, area, visit);
        run_.other = true;
        return false;
    }
    if (onlyWanted_ && !covers(area)) {
        run_.other = true; // cells found as the formula works, whose values were not read
        return false;
    }
    // Only the cells that exist, in row order as the spreadsheet reads them, the values read and
    // the formulas' together: each list is searched for the first cell at or after each row's part
    // of the area.
    const std::uint64_t first = keyOf(area.firstRow, area.firstCol), last = keyOf(area.lastRow, area.lastCol);
    auto start = [&](auto& cells) {
        return std::lower_bound(cells.begin(), cells.end(), first,
                                byKey<typename std::decay_t<decltype(cells)>::value_type>);
    };
    // Moves `it` to the next cell inside the area; false past its end or out of work.
    auto inside = [&](auto& cells, auto& it) {
        while (it != cells.end() && it->key <= last) {
            if (!step()) return false;
            const std::uint32_t row = rowOf(it->key), col = colOf(it->key);
            if (col >= area.firstCol && col <= area.lastCol) return true;
            const std::uint64_t next =
                col < area.firstCol ? keyOf(row, area.firstCol) : keyOf(row + 1, area.firstCol);
            it = std::lower_bound(it, cells.end(), next,
                                  byKey<typename std::decay_t<decltype(cells)>::value_type>);
        }
        return false;
    };
    auto stored = start(values_);
    auto pending = start(pending_);
    bool hasStored = inside(values_, stored), hasPending = inside(pending_, pending);
    while (hasStored || hasPending) {
        Value v;
        std::uint64_t key;
        if (hasStored && (!hasPending || stored->key < pending->key)) {
            if (!step(stored->value.length / 16)) return false;
            v = unpack(stored->value);
            key = stored->key;
            ++stored;
        } else {
            if (!resolve(*pending) || !step(pending->value.length / 16)) return false;
            v = unpack(pending->value);
            key = pending->key;
            ++pending;
        }
        if (!visit(rowOf(key), colOf(key), v)) return false;
        hasStored = inside(values_, stored);
        hasPending = inside(pending_, pending);
    }
    return run_.stop != Stop::Budget;
}

bool SheetFormulas::step(std::uint64_t count) {
    run_.steps += count;
    if (run_.steps <= limits().steps) return true;
    run_.stop = Stop::Budget;
    run_.budget = true;
    return false;
}

std::optional<Cells::Reference> SheetFormulas::reference(std::uint32_t sheet, std::string_view text) {
    if (sheet != context_.sheet || text.size() > 1000 || !step(text.size() + 1)) return std::nullopt;
    const auto f = Formula::parse(text, context_);
    if (!f || f->nodes.size() != 1 || f->nodes[0].op != Formula::Op::Range) return std::nullopt;
    const Formula::Node& n = f->nodes[0];
    Reference out{n.sheet, n.lastSheet, {}};
    out.area = {static_cast<std::uint32_t>(std::min(n.from.row, n.to.row)),
                static_cast<std::uint32_t>(std::min(n.from.col, n.to.col)),
                static_cast<std::uint32_t>(std::max(n.from.row, n.to.row)),
                static_cast<std::uint32_t>(std::max(n.from.col, n.to.col))};
    return out;
}

bool SheetFormulas::isSubtotal(std::uint32_t sheet, std::uint32_t row, std::uint32_t col) {
    if (sheet != context_.sheet) return others_ && others_->isSubtotal(sheet, row, col);
    const std::uint64_t key = keyOf(row, col);
    auto p = std::lower_bound(pending_.begin(), pending_.end(), key, byKey<Pending>);
    if (p == pending_.end() || p->key != key) return false;
    const Text& t = texts_[p->text];
    std::string text = pool_.substr(t.offset, t.length);
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return text.find("SUBTOTAL(") != std::string::npos || text.find("AGGREGATE(") != std::string::npos;
}

const Cells::LookupIndex* SheetFormulas::lookupIndex(std::uint32_t sheet, const Area& area) {
    if (sheet != context_.sheet) return others_ ? others_->lookupIndex(sheet, area) : nullptr;
    if (area.firstRow != area.lastRow && area.firstCol != area.lastCol) return nullptr;
    const auto key = std::make_tuple(area.firstRow, area.firstCol, area.lastRow, area.lastCol);
    if (auto it = indexes_.find(key); it != indexes_.end()) return it->second.get();
    if (indexed_ > std::size_t{8'000'000}) return nullptr;
    auto index = std::make_unique<LookupIndex>();
    const bool isRow = area.firstRow == area.lastRow && area.firstCol != area.lastCol;
    const bool known = forEach(sheet, area, [&](std::uint32_t row, std::uint32_t col, const Value& v) {
        const std::uint32_t at = isRow ? col - area.firstCol : row - area.firstRow;
        auto [it, added] = index->try_emplace(lookupKey(v), Places{at, at});
        if (!added) it->second.last = at;
        return step();
    });
    if (!known) return nullptr;
    indexed_ += index->size();
    return indexes_.emplace(key, std::move(index)).first->second.get();
}

// Works a formula out; one that waits for a chain of others longer than formulas may nest waits
// while the formula it stopped at (on this sheet or another) is worked out first, and so on down
// the chain.
void SheetFormulas::settle(Pending& first) {
    struct Entry {
        SheetFormulas* sheet;
        Pending* p;
    };
    std::vector<Entry> stack{{this, &first}};
    first.stacked = true;
    while (!stack.empty()) {
        auto [sheet, p] = stack.back();
        if (p->state == State::Waiting && run_.stop != Stop::Budget) {
            run_.stop = Stop::None;
            run_.blocked = nullptr;
            sheet->resolve(*p);
        }
        if (p->state != State::Waiting || run_.stop == Stop::Budget) {
            p->stacked = false;
            stack.pop_back();
            continue;
        }
        auto* next = run_.stop == Stop::Depth ? static_cast<Pending*>(run_.blocked) : nullptr;
        if (next && !next->stacked && next->state == State::Waiting) {
            next->stacked = true;
            stack.push_back({run_.blockedSheet, next});
            continue;
        }
        // A chain that comes back to itself: a cycle, and every formula waiting on it.
        run_.cycle = true;
        for (const Entry& e : stack) {
            if (e.p->state == State::Waiting) e.p->state = e.p->hasSaved ? State::Done : State::Failed;
            e.p->stacked = false;
        }
        stack.clear();
    }
    run_.stop = run_.stop == Stop::Budget ? Stop::Budget : Stop::None;
}

void SheetFormulas::evaluate(const Result& result) {
    sortCells();
    for (Pending& p : pending_)
        if (p.state == State::Waiting && run_.stop != Stop::Budget) settle(p);
    for (const Pending& p : pending_)
        result(rowOf(p.key), colOf(p.key), p.tag,
               p.state == State::Done || p.hasSaved ? std::optional<Value>(unpack(p.value)) : std::nullopt);
}

} // namespace tablora::sheet::formula
