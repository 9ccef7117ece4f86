#include "sheet/ods/ods_table.h"

#include "sheet/ods/ods_package.h"
#include "sheet/ods/ods_styles.h"
#include "sheet/ods/ods_values.h"
#include "sheet/sheet_builder.h"
#include "sheet/sheet_common.h"

#include <algorithm>
#include <cmath>

namespace tablora::sheet::ods {
namespace {

// The format a value shows without a number style of its own.
std::string defaultCodeFor(ValueType t, double v) {
    switch (t) {
    case ValueType::Percentage: return "0%";
    case ValueType::Currency: return "#,##0.00";
    case ValueType::Date: return v == std::floor(v) ? "m/d/yyyy" : "m/d/yyyy h:mm";
    case ValueType::Time: return std::fabs(v) >= 1.0 ? "[h]:mm:ss" : "h:mm:ss";
    default: return "";
    }
}

} // namespace

TableReader::TableReader(std::string name, Styles& styles, SheetBuilder& builder, const Archive& zip)
    : name_(std::move(name))
    , styles_(styles)
    , builder_(builder)
    , zip_(zip)
    , blankBudget_(zip.limits().maxBlankCells) {
    builder_.setDefaultColumnWidthPt(64.0);
    builder_.setDefaultRowHeightPt(12.8);
}

void TableReader::start(N name, const Attrs& a) {
    if (skipDepth_ > 0) {
        ++skipDepth_;
        return;
    }
    if (inCell_) return cellText_.start(name, a);
    switch (name) {
    case N::TableTableColumn:
        column(a);
        skipDepth_ = 1; // nothing inside a column matters
        break;
    case N::TableTableRow:
        ++depth_;
        rowBegin(a);
        break;
    case N::TableTableCell:
    case N::TableCoveredTableCell:
        if (!inRow_) {
            skipDepth_ = 1;
            break;
        }
        ++depth_;
        cellBegin(name == N::TableCoveredTableCell, a);
        break;
    case N::TableTable: // a table inside a table (not in spreadsheets): skip it
        skipDepth_ = 1;
        break;
    case N::TableTableHeaderRows: // the rows printed at the top of every page: rows as usual
        ++depth_;
        if (!headerRowsFrom_) headerRowsFrom_ = rowCursor_;
        break;
    default: ++depth_; break; // row and column groups, header columns: their content counts as usual
    }
}

bool TableReader::end(N name) {
    if (skipDepth_ > 0) {
        --skipDepth_;
        return false;
    }
    if (inCell_) {
        if (cellText_.end(name)) return false;
        inCell_ = false;
        --depth_;
        cellEnd();
        return false;
    }
    if (name == N::TableTableRow && inRow_) rowEnd();
    if (name == N::TableTableHeaderRows && headerRowsFrom_ && !headerRowsSet_) {
        headerRowsSet_ = true;
        const std::uint64_t end = std::min<std::uint64_t>(rowCursor_, kMaxRows);
        if (end > *headerRowsFrom_)
            builder_.setPrintTitleRows(std::uint32_t(*headerRowsFrom_), std::uint32_t(end - 1));
    }
    if (--depth_ > 0) return false;
    finish();
    return true;
}

void TableReader::text(const char* s, int len) {
    if (skipDepth_ == 0 && inCell_) cellText_.text(s, len);
}

void TableReader::column(const Attrs& a) {
    std::uint64_t repeat = parseCount(a.view(N::TableNumberColumnsRepeated));
    if (columnCursor_ < kMaxCols) {
        std::uint32_t first = std::uint32_t(columnCursor_);
        std::uint32_t last = std::uint32_t(std::min<std::uint64_t>(columnCursor_ + repeat, kMaxCols) - 1);
        ColumnGroup g{first, last, std::string(a.view(N::TableDefaultCellStyleName)), -1.0,
                      isHidden(a.view(N::TableVisibility))};
        if (auto w = styles_.columnWidth(std::string(a.view(N::TableStyleName)))) g.width = *w;
        if (g.defaultCellStyle == "Default") g.defaultCellStyle.clear();
        columns_.push_back(std::move(g));
    }
    columnCursor_ += repeat;
}

void TableReader::rowBegin(const Attrs& a) {
    inRow_ = true;
    rowRepeat_ = parseCount(a.view(N::TableNumberRowsRepeated));
    rowHidden_ = isHidden(a.view(N::TableVisibility));
    rowDefaultStyle_ = a.view(N::TableDefaultCellStyleName);
    rowHeight_ = styles_.rowHeight(std::string(a.view(N::TableStyleName))).value_or(-1.0);
    cellCursor_ = 0;
    rowFormat_ = 0;
    pending_.clear();
}

void TableReader::cellBegin(bool covered, const Attrs& a) {
    cell_ = PendingCell{};
    cellRepeat_ = parseCount(a.view(N::TableNumberColumnsRepeated));
    inCell_ = true;
    cellText_.begin(covered);
    coveredCell_ = covered;
    if (covered) return;
    explicitStyle_ = a.view(N::TableStyleName);
    cell_.colSpan =
        std::uint32_t(std::min<std::uint64_t>(parseCount(a.view(N::TableNumberColumnsSpanned)), kMaxCols));
    cell_.rowSpan =
        std::uint32_t(std::min<std::uint64_t>(parseCount(a.view(N::TableNumberRowsSpanned)), kMaxRows));
    CellValue v = readCellValue(a);
    cell_.type = v.type;
    cell_.number = v.number;
    cell_.boolean = v.boolean;
    cell_.text = std::move(v.text);
    isError_ = v.error;
    std::string_view formula = a.view(N::TableFormula);
    if (auto colon = formula.find(':'); colon != std::string_view::npos)
        formula.remove_prefix(colon + 1); // "of:"
    booleanFormula_ = formula == "=TRUE()" || formula == "=FALSE()";
}

void TableReader::cellEnd() {
    std::uint64_t col = cellCursor_;
    cellCursor_ += cellRepeat_;
    if (coveredCell_) return;
    PendingCell& c = cell_;
    const int paragraphs = cellText_.paragraphs();
    const std::string& shown = cellText_.value();
    bool hasValue = c.type != ValueType::None || (paragraphs > 0 && !shown.empty());
    // Empty cells past the last column cost nothing; anything that would be used there is refused.
    const bool pastLastColumn = col + cellRepeat_ > kMaxCols;
    if (hasValue && pastLastColumn) beyond(true, false);
    if (!pastLastColumn) {
        c.col = std::uint32_t(col);
        c.repeat = std::uint32_t(cellRepeat_);
    }
    if (hasValue) {
        c.blank = false;
        std::string styleName = !explicitStyle_.empty()     ? explicitStyle_
                                : !rowDefaultStyle_.empty() ? rowDefaultStyle_
                                                            : columnDefaultStyle(c.col);
        if (c.type == ValueType::Float && styles_.dataKindOf(styleName) == DataKind::Boolean) {
            c.type = ValueType::Boolean;
            c.boolean = c.number != 0;
        }
        // A formula's boolean result (=TRUE()) is kept as 1 or 0 and shown as TRUE or FALSE.
        if (c.type == ValueType::Float && (c.number == 0 || c.number == 1) &&
            (booleanFormula_ || (paragraphs > 0 && shown == (c.number == 1 ? "TRUE" : "FALSE")))) {
            c.type = ValueType::Boolean;
            c.boolean = c.number != 0;
        }
        // Values are shown from the value and its number style, as the spreadsheet application
        // shows them, whatever language the writer's cached text is in. A string's text is its
        // value, shown through the text section of its style ("Nr. "@). The cached text stays as
        // it is for errors and values whose number style no format code can show.
        const bool convertible = !isError_ && styles_.numberConvertible(styleName);
        const bool isString = c.type == ValueType::String || c.type == ValueType::None;
        if (paragraphs > 0 && isString && convertible) {
            c.type = ValueType::String;
            c.text = shown;
        }
        if (paragraphs > 0 && !convertible) {
            c.displayed = true;
            c.text = shown;
            c.kind = isError_                                                   ? CellKind::Error
                     : c.type == ValueType::Boolean                             ? CellKind::Boolean
                     : c.type == ValueType::String || c.type == ValueType::None ? CellKind::Text
                                                                                : CellKind::Number;
            c.format = formatFor(styleName, "");
        } else {
            c.format = formatFor(styleName, defaultCodeFor(c.type, c.number));
        }
    } else {
        // An empty cell counts only through a format of its own that differs from the default.
        if (explicitStyle_.empty() || explicitStyle_ == "Default" || styles_.looksDefault(explicitStyle_)) {
            if (c.colSpan == 1 && c.rowSpan == 1) return;
            c.format = 0;
        } else if (c.colSpan == 1 && c.rowSpan == 1 && cellRepeat_ > 1 &&
                   col + cellRepeat_ >= (columnCursor_ >= 1024 ? columnCursor_ : kMaxCols)) {
            // Empty formatted cells up to the sheet's last column are how a whole row's
            // format is written: a row format, which does not make cells used. The same
            // format earlier in the row (broken by column formats) is the row format too.
            rowFormat_ = formatFor(explicitStyle_, "");
            return;
        } else {
            c.format = formatFor(explicitStyle_, "");
        }
    }
    if (pastLastColumn) beyond(false, false);
    pending_.push_back(std::move(c));
}

std::string TableReader::columnDefaultStyle(std::uint32_t col) const {
    auto it = std::upper_bound(columns_.begin(), columns_.end(), col,
                               [](std::uint32_t c, const ColumnGroup& g) { return c < g.first; });
    if (it == columns_.begin()) return "Default";
    --it;
    if (col > it->last || it->defaultCellStyle.empty()) return "Default";
    return it->defaultCellStyle;
}

std::uint32_t TableReader::formatFor(const std::string& styleName, const std::string& fallbackCode) {
    std::string key = styleName + '\x01' + fallbackCode;
    auto it = formatCache_.find(key);
    if (it != formatCache_.end()) return it->second;
    StyleProps p = styles_.resolve(styleName);
    std::string code = styles_.numberCode(p);
    if (code == "General" && !fallbackCode.empty()) code = fallbackCode;
    // A style naming a language shows in it, whatever the reader's own regional settings.
    const std::string language = styles_.numberLanguage(p);
    std::uint32_t index =
        builder_.addFormat(Styles::toCellStyle(p), code == "General" ? std::string_view() : code,
                           language.empty() ? nullptr : Locale::named(language));
    formatCache_.emplace(std::move(key), index);
    return index;
}

void TableReader::noteUsed(std::uint64_t row, std::uint64_t col) {
    maxRow_ = std::max(maxRow_, row);
    maxCol_ = std::max(maxCol_, col);
    anyUsed_ = true;
}

void TableReader::put(const PendingCell& c, std::uint32_t row, std::uint32_t col) {
    if (c.blank) {
        if (c.format != 0) builder_.blankCell(row, col, c.format);
    } else if (c.displayed) {
        builder_.displayedCell(row, col, c.kind, c.text, c.format);
    } else {
        switch (c.type) {
        case ValueType::Boolean: builder_.booleanCell(row, col, c.boolean, c.format); break;
        case ValueType::String: builder_.textCell(row, col, c.text, c.format); break;
        case ValueType::None: break;
        default: builder_.numberCell(row, col, c.number, c.format); break;
        }
    }
    if (c.colSpan > 1 || c.rowSpan > 1) {
        Merge m{row, col,
                std::uint32_t(std::min<std::uint64_t>(std::uint64_t(row) + c.rowSpan, kMaxRows) - 1),
                std::uint32_t(std::min<std::uint64_t>(std::uint64_t(col) + c.colSpan, kMaxCols) - 1)};
        builder_.merge(m);
        noteUsed(m.lastRow, m.lastCol);
    }
    noteUsed(row, col);
}

void TableReader::rowEnd() {
    inRow_ = false;
    std::uint64_t first = rowCursor_;
    rowCursor_ += rowRepeat_;
    if (rowFormat_ != 0)
        std::erase_if(pending_, [this](const PendingCell& c) {
            return c.blank && c.format == rowFormat_ && c.colSpan == 1 && c.rowSpan == 1;
        });
    // Empty rows past the last row cost nothing, and formatted empty ones repeated down past it
    // are a column's format; anything else that would be used there is refused.
    if (rowCursor_ > kMaxRows)
        for (const PendingCell& c : pending_)
            if (!c.blank || c.colSpan > 1 || c.rowSpan > 1 || rowRepeat_ == 1) beyond(!c.blank, true);
    if (first >= kMaxRows) return;
    std::uint32_t r0 = std::uint32_t(first);
    std::uint32_t r1 = std::uint32_t(std::min<std::uint64_t>(rowCursor_, kMaxRows) - 1);
    std::uint64_t rows = std::uint64_t(r1) - r0 + 1;
    if (rowHeight_ >= 0 || rowHidden_) rows_.push_back({r0, r1, rowHeight_, rowHidden_});
    // Empty formatted rows repeated down to the sheet's last row are a column's format.
    bool toLastRow = rows > 1 && rowCursor_ >= kMaxRows;
    for (const PendingCell& c : pending_) {
        if (toLastRow && c.blank && c.colSpan == 1 && c.rowSpan == 1) continue;
        std::uint64_t count = rows * c.repeat;
        std::uint32_t c0 = c.col, c1 = c.col + c.repeat - 1;
        if (c.blank && count > blankBudget_) {
            // A large formatted block: its corners keep the used range, the inside stays unformatted.
            put(c, r0, c0);
            put(c, r0, c1);
            put(c, r1, c0);
            put(c, r1, c1);
            continue;
        }
        if (c.blank) blankBudget_ -= count; // the builder refuses values past the cells a sheet may hold
        for (std::uint32_t r = r0;; ++r) {
            for (std::uint32_t col = c0;; ++col) {
                put(c, r, col);
                if (col == c1) break;
            }
            if (r == r1) break;
        }
    }
    pending_.clear();
}

void TableReader::beyond(bool value, bool row) const {
    zip_.fail("its sheet " + quotedInput(name_) + " holds " + (value ? "a value" : "a formatted cell") +
              (row ? " beyond the last row of a sheet (1,048,576)"
                   : " beyond the last column of a sheet (XFD, 16,384)"));
}

void TableReader::finish() {
    if (!anyUsed_) return;
    for (const ColumnGroup& g : columns_) {
        if (g.first > maxCol_) break;
        if (g.width < 0 && !g.hidden) continue;
        builder_.setColumns(g.first, std::uint32_t(std::min<std::uint64_t>(g.last, maxCol_)),
                            g.width < 0 ? 64.0 : g.width, g.hidden);
    }
    for (const RowGroup& g : rows_) {
        if (g.first > maxRow_) break;
        std::uint32_t last = std::uint32_t(std::min<std::uint64_t>(g.last, maxRow_));
        for (std::uint32_t r = g.first;; ++r) {
            builder_.setRow(r, g.height < 0 ? 12.8 : g.height, g.hidden);
            if (r == last) break;
        }
    }
}

} // namespace tablora::sheet::ods
