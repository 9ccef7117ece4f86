#include "sheet/sheet_builder.h"

#include "sheet/memory_limits.h"
#include "sheet/numfmt.h"
#include "sheet/numfmt_decimal.h"
#include "sheet/workbook.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <unordered_map>

namespace tablora::sheet {

namespace {

// Excel's default column: 8.43 characters of Calibri 11, 64 pixels.
constexpr double kDefaultColumnWidthPt = 48.0;
constexpr double kDefaultRowHeightPt = 15.0;
// The number-format codes of one sheet and their compiled forms: a workbook holds a few hundred
// codes of a few kilobytes at most. Codes beyond this show in General.
constexpr std::size_t kMaxFormatBytes = std::size_t{64} << 20;
// Cells, rows and merges that arrive out of order are put in order (and one address kept once)
// whenever their number doubles, or the text pool does, past these.
constexpr std::size_t kMinTidyEntries = 4096;
constexpr std::size_t kMinTidyTextBytes = std::size_t{64} << 20;
// Text that cells written again left behind is dropped once there is this much of it (and more,
// in proportion, in a large range).
constexpr std::size_t kMinDeadTextBytes = std::size_t{1} << 20;
// A cell, row, column or merged area declared again replaces the earlier declaration. No writer does this
// on purpose; a sheet that does it this often is damaged, and reading it on would only cost time.
constexpr std::uint64_t kMaxDeclaredAgain = 1048576;

struct CellFormat {
    NumberFormat numberFormat;
    bool general = true;
    bool localDecimal = false; // the locale's decimal separator is not "."
    // Rendering memo statistics: a format whose values rarely repeat stops using the memo.
    std::uint32_t lookups = 0, hits = 0;
    bool memo = true;
};

// The last texts rendered, by format and value: sheets repeat values (dates, codes, zeros) a lot.
class RenderMemo {
public:
    struct Entry {
        std::uint64_t bits = 0;
        std::uint32_t format = 0xFFFFFFFFu;
        bool hasColor = false;
        Rgb color = 0;
        std::string text;
    };
    Entry& slot(std::uint32_t format, double value, std::uint64_t& bits) {
        std::memcpy(&bits, &value, sizeof bits);
        std::uint64_t h = (bits ^ (std::uint64_t{format} * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
        if (entries_.empty()) entries_.resize(kSize);
        return entries_[h >> (64 - kBits)];
    }

private:
    static constexpr int kBits = 12;
    static constexpr std::size_t kSize = std::size_t{1} << kBits;
    std::vector<Entry> entries_;
};

struct ColumnSpan {
    std::uint32_t first, last;
    double widthPt;
    bool hidden;
};

struct RowInfo {
    std::uint32_t row;
    float heightPt;
    bool hidden;
};

// A large buffer about to be filled from its start is better backed by huge pages where the
// system gives them on request: that spares a page fault every 4 KB.
void preferHugePages(const void* data, std::size_t bytes) {
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    const auto from = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (from + kHuge - 1) & ~(kHuge - 1), end = (from + bytes) & ~(kHuge - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

std::string addressText(std::uint32_t row, std::uint32_t col) {
    return "row " + std::to_string(std::uint64_t{row} + 1) + ", column " +
           std::to_string(std::uint64_t{col} + 1);
}

[[noreturn, gnu::cold, gnu::noinline]] void beyondSheet(std::uint32_t row, std::uint32_t col) {
    throw Error("A cell lies beyond the last row (1,048,576) or column (16,384) of a sheet (" +
                addressText(row, col) + ").");
}

inline void checkAddress(std::uint32_t row, std::uint32_t col) {
    if (row >= kMaxRows || col >= kMaxCols) [[unlikely]]
        beyondSheet(row, col);
}

} // namespace

std::size_t& maxSheetCells() {
    static std::size_t limit = 10'000'000;
    return limit;
}

struct SheetBuilder::Impl {
    std::string sheetName;
    std::shared_ptr<const Locale> locale;
    bool date1904 = false;
    std::vector<CellStyle> styles;
    std::vector<CellFormat> formats;
    double defaultColumnWidthPt = kDefaultColumnWidthPt;
    double defaultRowHeightPt = kDefaultRowHeightPt;
    // Each distinct number-format code compiled once, and the memory they take.
    std::unordered_map<std::string, NumberFormat> codes;
    std::size_t codeBytes = 0;
    // Column spans by their first column, never overlapping: a later declaration cuts the earlier.
    std::map<std::uint32_t, ColumnSpan> columns;
    std::vector<RowInfo> rows;
    bool rowsSorted = true;
    std::size_t tidyRowsAt = kMinTidyEntries;
    std::vector<Merge> merges;
    std::size_t tidyMergesAt = kMinTidyEntries;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> titleRows; // first, last

    // Cells with absolute coordinates, until finish().
    std::shared_ptr<CopiedRange> range = std::make_shared<CopiedRange>();
    // The range's style of each format, and of a format whose number format colours the text,
    // made as cells first use them (each distinct style once).
    static constexpr std::uint32_t kNoStyle = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> styleOfFormat;
    std::map<std::pair<std::uint32_t, Rgb>, std::uint32_t> colouredStyles;
    struct LastColoured {
        std::uint32_t format = kNoStyle;
        Rgb color = 0;
        std::uint32_t style = 0;
    } lastColoured; // columns of red negatives ask for the same one again and again
    bool cellsSorted = true;
    std::size_t tidyCellsAt = kMinTidyEntries, tidyTextAt = kMinTidyTextBytes;
    std::size_t deadText = 0; // pool bytes no cell refers to any more
    std::uint64_t declaredAgain = 0;
    RenderMemo memo;
    // Where each shared string the cells show is in the pool, plus one (0: not there yet).
    std::vector<std::uint32_t> sharedAt;
    // The columns of every cell so far (first > last while there is none); the rows are those of
    // the first and last cell once they are in order.
    std::uint32_t firstCol = std::numeric_limits<std::uint32_t>::max(), lastCol = 0;

    void again(std::uint64_t count = 1) {
        declaredAgain += count;
        if (declaredAgain > kMaxDeclaredAgain)
            throw Error("The sheet declares the same cells, rows, columns or merged areas again more than " +
                        std::to_string(kMaxDeclaredAgain) + " times, so it is damaged.");
    }

    std::uint32_t checkFormat(std::uint32_t format) const { return format < formats.size() ? format : 0; }

    std::uint32_t styleOf(std::uint32_t format) {
        std::uint32_t& s = styleOfFormat[format];
        if (s == kNoStyle) s = rangeStyle(styles[format]);
        return s;
    }

    // A number format's colour is the colour the cell's text shows in.
    std::uint32_t styleOf(std::uint32_t format, const std::optional<Rgb>& color) {
        if (!color) return styleOf(format);
        if (lastColoured.format == format && lastColoured.color == *color) return lastColoured.style;
        auto [it, added] = colouredStyles.try_emplace({format, *color}, 0);
        if (added) {
            CellStyle coloured = styles[format];
            coloured.font.color = *color;
            it->second = rangeStyle(coloured);
        }
        lastColoured = {format, *color, it->second};
        return it->second;
    }

    // The range's index of `wanted`; the usual few styles are each kept once.
    std::uint32_t rangeStyle(const CellStyle& wanted) {
        auto& list = range->styles;
        if (list.size() <= 256)
            for (std::size_t i = 0; i < list.size(); ++i)
                if (list[i] == wanted) return static_cast<std::uint32_t>(i);
        list.push_back(wanted);
        return static_cast<std::uint32_t>(list.size() - 1);
    }

    // Adds a cell in the range's style `style`; `shared`, when given, is where the text is in the
    // pool if it is already there.
    void put(std::uint32_t row, std::uint32_t col, CellKind kind, std::string_view text, std::uint32_t style,
             std::uint32_t* shared = nullptr) {
        checkAddress(row, col);
        auto& cells = range->cells;
        bool inOrder = follows(row, col);
        if (!inOrder) [[unlikely]] {
            RangeCell& last = cells.back();
            if (last.row == row && last.col == col) {
                // The same cell again: the later one wins, its text in place of the earlier.
                again();
                deadText += range->dropText(last);
                if (range->textPool.size() + text.size() <= kMaxSheetTextBytes) {
                    fill(last, kind, text, style, shared);
                    if (deadTextDue()) repackText();
                    return;
                }
            }
        }
        if (cells.size() >= maxSheetCells() || range->textPool.size() + text.size() > kMaxSheetTextBytes)
            [[unlikely]] {
            if (RangeCell* earlier = makeRoom(row, col, text.size())) {
                fill(*earlier, kind, text, style, shared);
                return;
            }
            inOrder = follows(row, col);
        }
        if (!inOrder) cellsSorted = false;
        firstCol = std::min(firstCol, col);
        lastCol = std::max(lastCol, col);
        RangeCell& c = cells.emplace_back();
        c.row = row;
        c.col = static_cast<std::uint16_t>(col);
        fill(c, kind, text, style, shared);
        if (!cellsSorted && (cells.size() >= tidyCellsAt || range->textPool.size() >= tidyTextAt))
            [[unlikely]]
            tidyCells();
    }

    // Room for a cell with `bytes` of text, once the cells written again are dropped: the cell
    // already at that address when the sheet holds all the cells it may (its text dropped), or
    // nullptr for a new one. Throws when the sheet holds more cells or text than a sheet may.
    [[gnu::cold, gnu::noinline]] RangeCell* makeRoom(std::uint32_t row, std::uint32_t col,
                                                     std::size_t bytes) {
        tidyCells();
        auto& cells = range->cells;
        RangeCell* earlier = nullptr;
        if (cells.size() >= maxSheetCells()) {
            const auto at =
                std::lower_bound(cells.begin(), cells.end(), std::pair{row, col},
                                 [](const RangeCell& c, const std::pair<std::uint32_t, std::uint32_t>& a) {
                                     return c.row != a.first ? c.row < a.first : c.col < a.second;
                                 });
            if (at == cells.end() || at->row != row || at->col != col)
                throw Error("The sheet holds more cells than can be read (over " +
                            std::to_string(maxSheetCells()) + ").");
            again();
            deadText += range->dropText(*at);
            earlier = &*at;
        }
        if (range->textPool.size() + bytes > kMaxSheetTextBytes) {
            if (deadText > 0) repackText();
            if (range->textPool.size() + bytes > kMaxSheetTextBytes)
                throw Error("The sheet holds more text than can be copied (over " +
                            std::to_string(kMaxSheetTextBytes >> 20) + " MB).");
        }
        return earlier;
    }

    // Whether the text no cell shows any more has passed a quarter of what the range holds. Dropping
    // it then costs no more than the dead bytes written since the last time, so a cell written again
    // and again holds the pool to the size its last text needs.
    bool deadTextDue() const {
        return deadText >= kMinDeadTextBytes &&
               deadText >= (range->textPool.size() + range->cells.size() * sizeof(RangeCell)) / 4;
    }

    void repackText() {
        range->repackText();
        std::fill(sharedAt.begin(), sharedAt.end(), 0);
        deadText = 0;
    }

    // Whether a cell at `row`, `col` comes after every cell so far.
    bool follows(std::uint32_t row, std::uint32_t col) const {
        const auto& cells = range->cells;
        return cells.empty() || row > cells.back().row || (row == cells.back().row && col > cells.back().col);
    }

    // Puts the cells in order, keeps the last one written at each address, and drops the text no
    // cell refers to any more once it is due.
    void tidyCells() {
        auto& cells = range->cells;
        std::string& pool = range->textPool;
        if (!cellsSorted) {
            // Stable, so among cells at one address the one added last stays last.
            std::stable_sort(cells.begin(), cells.end(), [](const RangeCell& a, const RangeCell& b) {
                return a.row != b.row ? a.row < b.row : a.col < b.col;
            });
            std::size_t out = 0;
            for (std::size_t i = 0; i < cells.size(); ++i) {
                if (out > 0 && cells[out - 1].row == cells[i].row && cells[out - 1].col == cells[i].col) {
                    again();
                    deadText += range->dropText(cells[out - 1]);
                    cells[out - 1] = cells[i];
                } else {
                    cells[out++] = cells[i];
                }
            }
            cells.resize(out);
            cellsSorted = true;
        }
        if (deadTextDue()) repackText();
        tidyCellsAt = std::max(kMinTidyEntries, 2 * cells.size());
        tidyTextAt = std::max(kMinTidyTextBytes, 2 * pool.size());
    }

    // Rows in order, the last declaration of each row kept.
    void tidyRows() {
        if (!rowsSorted)
            std::stable_sort(rows.begin(), rows.end(),
                             [](const RowInfo& a, const RowInfo& b) { return a.row < b.row; });
        std::size_t out = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (out > 0 && rows[out - 1].row == rows[i].row) {
                again();
                rows[out - 1] = rows[i];
            } else
                rows[out++] = rows[i];
        }
        rows.resize(out);
        rowsSorted = true;
        tidyRowsAt = std::max(kMinTidyEntries, 2 * rows.size());
    }

    // Each merged area once, in the order first declared.
    void tidyMerges() {
        const auto key = [](const Merge& m) {
            return std::tie(m.firstRow, m.firstCol, m.lastRow, m.lastCol);
        };
        std::vector<std::uint32_t> order(merges.size());
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return key(merges[a]) < key(merges[b]); });
        std::vector<bool> repeated(merges.size(), false);
        for (std::size_t i = 1; i < order.size(); ++i)
            if (key(merges[order[i]]) == key(merges[order[i - 1]])) {
                repeated[order[i]] = true;
                again();
            }
        std::size_t out = 0;
        for (std::size_t i = 0; i < merges.size(); ++i)
            if (!repeated[i]) merges[out++] = merges[i];
        merges.resize(out);
        tidyMergesAt = std::max(kMinTidyEntries, 2 * merges.size());
    }

    void fill(RangeCell& c, CellKind kind, std::string_view text, std::uint32_t style,
              std::uint32_t* shared) {
        if (!shared || *shared == 0 ||
            !range->setPoolText(c, *shared - 1, static_cast<std::uint32_t>(text.size()))) {
            range->setText(c, text);
            if (shared && c.textRef.inPool())
                *shared = static_cast<std::uint32_t>(range->text(c).data() - range->textPool.data()) + 1;
        }
        c.style = style;
        c.kind = kind;
    }
};

SheetBuilder::SheetBuilder(std::string sheetName, std::shared_ptr<const Locale> locale)
    : impl_(std::make_unique<Impl>()) {
    impl_->sheetName = std::move(sheetName);
    impl_->locale = locale ? std::move(locale) : Locale::enUS();
    impl_->styles.emplace_back();
    impl_->formats.emplace_back();
    impl_->formats.back().numberFormat = NumberFormat::compile("General", impl_->locale);
    impl_->formats.back().localDecimal = impl_->locale->decimal != ".";
    impl_->styleOfFormat.push_back(0); // the range's default style
}

SheetBuilder::~SheetBuilder() = default;

void SheetBuilder::setDate1904(bool on) {
    impl_->date1904 = on;
}

const Locale& SheetBuilder::locale() const {
    return *impl_->locale;
}

std::uint32_t SheetBuilder::addFormat(const CellStyle& style, std::string_view numberFormatCode,
                                      std::shared_ptr<const Locale> codeLocale) {
    Impl& d = *impl_;
    if (!codeLocale) codeLocale = d.locale;
    CellFormat f;
    // Codes are compiled once for each locale they are shown in.
    std::string key(numberFormatCode);
    if (codeLocale != d.locale) key += '\0' + codeLocale->name;
    if (auto it = d.codes.find(key); it != d.codes.end()) {
        f.numberFormat = it->second;
    } else if (d.codeBytes < kMaxFormatBytes) {
        f.numberFormat = NumberFormat::compile(numberFormatCode, codeLocale);
        d.codeBytes += key.size() + f.numberFormat.compiledBytes();
        d.codes.emplace(std::move(key), f.numberFormat);
    } else {
        f.numberFormat = NumberFormat::compile("General", codeLocale);
    }
    f.general = f.numberFormat.isGeneral();
    f.localDecimal = codeLocale->decimal != ".";
    impl_->styles.push_back(style);
    impl_->formats.push_back(std::move(f));
    impl_->styleOfFormat.push_back(Impl::kNoStyle);
    return static_cast<std::uint32_t>(impl_->formats.size() - 1);
}

void SheetBuilder::setDefaultColumnWidthPt(double pt) {
    if (pt >= 0 && pt < 1e6) impl_->defaultColumnWidthPt = pt;
}

void SheetBuilder::setDefaultRowHeightPt(double pt) {
    if (pt >= 0 && pt < 1e6) impl_->defaultRowHeightPt = pt;
}

void SheetBuilder::setColumns(std::uint32_t firstCol, std::uint32_t lastCol, double widthPt, bool hidden) {
    if (firstCol > lastCol) std::swap(firstCol, lastCol);
    if (firstCol >= kMaxCols) return;
    lastCol = std::min(lastCol, kMaxCols - 1);
    if (!(widthPt >= 0 && widthPt < 1e6)) widthPt = impl_->defaultColumnWidthPt;
    auto& spans = impl_->columns;
    auto it = spans.lower_bound(firstCol);
    if (it != spans.end() && it->first == firstCol && it->second.last == lastCol) {
        impl_->again();
        it->second = {firstCol, lastCol, widthPt, hidden}; // the same columns again
        return;
    }
    // Columns declared before, in part or whole, count as declared again.
    if ((it != spans.begin() && std::prev(it)->second.last >= firstCol) ||
        (it != spans.end() && it->first <= lastCol))
        impl_->again();
    if (it != spans.begin()) {
        // A span from before reaching into the new one keeps the part before it (and after it).
        ColumnSpan& before = std::prev(it)->second;
        if (before.last >= firstCol) {
            if (before.last > lastCol)
                spans.emplace(lastCol + 1,
                              ColumnSpan{lastCol + 1, before.last, before.widthPt, before.hidden});
            before.last = firstCol - 1;
        }
    }
    while (it != spans.end() && it->first <= lastCol) {
        const ColumnSpan old = it->second;
        it = spans.erase(it);
        if (old.last > lastCol) {
            spans.emplace(lastCol + 1, ColumnSpan{lastCol + 1, old.last, old.widthPt, old.hidden});
            break;
        }
    }
    spans.emplace(firstCol, ColumnSpan{firstCol, lastCol, widthPt, hidden});
}

void SheetBuilder::setRow(std::uint32_t row, double heightPt, bool hidden) {
    if (row >= kMaxRows) return;
    if (!(heightPt >= 0 && heightPt < 1e6)) heightPt = impl_->defaultRowHeightPt;
    auto& rows = impl_->rows;
    if (!rows.empty()) {
        if (rows.back().row == row) {
            rows.back() = {row, static_cast<float>(heightPt), hidden};
            return;
        }
        if (row < rows.back().row) impl_->rowsSorted = false;
    }
    rows.push_back({row, static_cast<float>(heightPt), hidden});
    if (!impl_->rowsSorted && rows.size() >= impl_->tidyRowsAt) impl_->tidyRows();
}

void SheetBuilder::reserveCells(std::size_t count) {
    count = std::min<std::size_t>(count, maxSheetCells());
    auto& cells = impl_->range->cells;
    auto& pool = impl_->range->textPool;
    if (count > cells.capacity()) {
        cells.reserve(count);
        preferHugePages(cells.data(), cells.capacity() * sizeof(RangeCell));
    }
    if (count * 8 > pool.capacity()) {
        pool.reserve(count * 8);
        preferHugePages(pool.data(), pool.capacity());
    }
}

void SheetBuilder::numberCell(std::uint32_t row, std::uint32_t col, double value, std::uint32_t format) {
    format = impl_->checkFormat(format);
    CellFormat& f = impl_->formats[format];
    if (f.general) {
        // Whole numbers of up to ten digits show as their digits; other values take General's
        // own shortcuts, quicker than the memo.
        if (value > -1e10 && value < 1e10 && value == static_cast<double>(static_cast<std::int64_t>(value))) {
            char digits[16];
            const auto end =
                std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(value)).ptr;
            impl_->put(row, col, CellKind::Number,
                       std::string_view(digits, static_cast<std::size_t>(end - digits)),
                       impl_->styleOf(format));
            return;
        }
        if (f.localDecimal) {
            impl_->put(row, col, CellKind::Number, f.numberFormat.number(value, impl_->date1904).text,
                       impl_->styleOf(format));
            return;
        }
        char text[numfmt_detail::kGeneralMax];
        const std::size_t size = numfmt_detail::writeGeneral(text, value, true);
        impl_->put(row, col, CellKind::Number, std::string_view(text, size), impl_->styleOf(format));
        return;
    }
    if (f.memo) {
        std::uint64_t bits;
        RenderMemo::Entry& e = impl_->memo.slot(format, value, bits);
        ++f.lookups;
        if (e.format == format && e.bits == bits) {
            ++f.hits;
            impl_->put(row, col, CellKind::Number, e.text,
                       impl_->styleOf(format, e.hasColor ? std::optional<Rgb>(e.color) : std::nullopt));
            return;
        }
        if (f.lookups == 4096 && f.hits < 256) f.memo = false; // values that hardly repeat
        Rendered r = f.numberFormat.number(value, impl_->date1904);
        e.format = format;
        e.bits = bits;
        e.text = r.text;
        e.hasColor = r.color.has_value();
        e.color = r.color.value_or(0);
        impl_->put(row, col, CellKind::Number, r.text, impl_->styleOf(format, r.color));
        return;
    }
    Rendered r = f.numberFormat.number(value, impl_->date1904);
    impl_->put(row, col, CellKind::Number, r.text, impl_->styleOf(format, r.color));
}

void SheetBuilder::textCell(std::uint32_t row, std::uint32_t col, std::string_view value,
                            std::uint32_t format) {
    format = impl_->checkFormat(format);
    const CellFormat& f = impl_->formats[format];
    if (f.general) {
        impl_->put(row, col, CellKind::Text, value, impl_->styleOf(format));
        return;
    }
    Rendered r = f.numberFormat.text(value);
    impl_->put(row, col, CellKind::Text, r.text, impl_->styleOf(format, r.color));
}

void SheetBuilder::sharedTextCell(std::uint32_t row, std::uint32_t col, std::uint32_t index,
                                  std::string_view value, std::uint32_t format) {
    Impl& d = *impl_;
    format = d.checkFormat(format);
    if (!d.formats[format].general || value.size() <= CellText::kInPlace) {
        textCell(row, col, value, format);
        return;
    }
    if (index >= d.sharedAt.size()) d.sharedAt.resize(std::size_t{index} + 1, 0);
    d.put(row, col, CellKind::Text, value, d.styleOf(format), &d.sharedAt[index]);
}

void SheetBuilder::booleanCell(std::uint32_t row, std::uint32_t col, bool value, std::uint32_t format) {
    format = impl_->checkFormat(format);
    const Locale& locale = impl_->formats[format].numberFormat.locale();
    impl_->put(row, col, CellKind::Boolean, value ? locale.trueWord : locale.falseWord,
               impl_->styleOf(format));
}

void SheetBuilder::errorCell(std::uint32_t row, std::uint32_t col, std::string_view code,
                             std::uint32_t format) {
    format = impl_->checkFormat(format);
    impl_->put(row, col, CellKind::Error, impl_->formats[format].numberFormat.locale().errorWord(code),
               impl_->styleOf(format));
}

void SheetBuilder::blankCell(std::uint32_t row, std::uint32_t col, std::uint32_t format) {
    checkAddress(row, col);
    format = impl_->checkFormat(format);
    if (format == 0) return; // a blank in the default format is no cell at all
    impl_->put(row, col, CellKind::Empty, {}, impl_->styleOf(format));
}

void SheetBuilder::displayedCell(std::uint32_t row, std::uint32_t col, CellKind kind, std::string_view text,
                                 std::uint32_t format) {
    format = impl_->checkFormat(format);
    if (kind == CellKind::Empty && text.empty()) {
        blankCell(row, col, format);
        return;
    }
    // The errors the application writes show in the format's language too.
    if (kind == CellKind::Error) text = impl_->formats[format].numberFormat.locale().errorWord(text);
    impl_->put(row, col, kind, text, impl_->styleOf(format));
}

void SheetBuilder::merge(const Merge& absolute) {
    Merge m = absolute;
    if (m.firstRow > m.lastRow) std::swap(m.firstRow, m.lastRow);
    if (m.firstCol > m.lastCol) std::swap(m.firstCol, m.lastCol);
    checkAddress(m.lastRow, m.lastCol);
    if (m.firstRow == m.lastRow && m.firstCol == m.lastCol) return; // one cell is no merge
    impl_->merges.push_back(m);
    if (impl_->merges.size() >= impl_->tidyMergesAt) impl_->tidyMerges();
}

void SheetBuilder::setPrintTitleRows(std::uint32_t firstRow, std::uint32_t lastRow) {
    if (firstRow > lastRow) std::swap(firstRow, lastRow);
    impl_->titleRows = {firstRow, lastRow};
}

std::shared_ptr<CopiedRange> SheetBuilder::finish() {
    Impl& d = *impl_;
    if (!d.cellsSorted) d.tidyCells();
    if (d.deadText > 0) d.repackText();
    d.tidyMerges();
    std::shared_ptr<CopiedRange> range = std::move(d.range);
    d.range = std::make_shared<CopiedRange>();
    d.deadText = 0;
    d.sharedAt.clear();
    auto& cells = range->cells;

    // The used range: every cell and every merged area.
    std::uint32_t firstRow = std::numeric_limits<std::uint32_t>::max(), lastRow = 0;
    if (!cells.empty()) {
        firstRow = cells.front().row;
        lastRow = cells.back().row;
    }
    std::uint32_t firstCol = d.firstCol, lastCol = d.lastCol;
    d.firstCol = std::numeric_limits<std::uint32_t>::max();
    d.lastCol = 0;
    for (const Merge& m : d.merges) {
        firstRow = std::min(firstRow, m.firstRow);
        lastRow = std::max(lastRow, m.lastRow);
        firstCol = std::min(firstCol, m.firstCol);
        lastCol = std::max(lastCol, m.lastCol);
    }
    if (firstRow > lastRow) firstRow = lastRow = firstCol = lastCol = 0; // empty sheet: A1

    range->sheetName = d.sheetName;
    range->sheetRow = firstRow;
    range->sheetCol = firstCol;
    range->rows = lastRow - firstRow + 1;
    range->cols = lastCol - firstCol + 1;

    if (firstRow > 0 || firstCol > 0)
        for (RangeCell& c : cells) {
            c.row -= firstRow;
            c.col = static_cast<std::uint16_t>(c.col - firstCol);
        }
    std::fill(d.styleOfFormat.begin() + 1, d.styleOfFormat.end(), Impl::kNoStyle);
    d.colouredStyles.clear();
    d.lastColoured = {};

    // Column widths and hidden columns; later declarations win.
    range->colWidthsPt.assign(range->cols, d.defaultColumnWidthPt);
    range->hiddenCols.assign(range->cols, false);
    for (const auto& [first, span] : d.columns) {
        if (span.last < firstCol || span.first > lastCol) continue;
        std::uint32_t from = std::max(span.first, firstCol), to = std::min(span.last, lastCol);
        for (std::uint32_t c = from; c <= to; ++c) {
            range->colWidthsPt[c - firstCol] = span.widthPt;
            range->hiddenCols[c - firstCol] = span.hidden;
        }
    }

    range->rowHeightsPt.assign(range->rows, d.defaultRowHeightPt);
    range->hiddenRows.assign(range->rows, false);
    if (!d.rowsSorted) d.tidyRows();
    for (const RowInfo& r : d.rows) {
        if (r.row < firstRow || r.row > lastRow) continue;
        range->rowHeightsPt[r.row - firstRow] = r.heightPt;
        range->hiddenRows[r.row - firstRow] = r.hidden;
    }

    for (const Merge& m : d.merges) {
        range->merges.push_back(
            {m.firstRow - firstRow, m.firstCol - firstCol, m.lastRow - firstRow, m.lastCol - firstCol});
    }
    if (d.titleRows && d.titleRows->first == firstRow)
        range->headerRows = std::min(d.titleRows->second, lastRow) - firstRow + 1;
    return range;
}

} // namespace tablora::sheet
