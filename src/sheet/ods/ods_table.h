#pragma once
// One table of content.xml into the sheet builder: columns, rows and cells with their repeats, spans
// and formats. Repeated empty rows and columns cost nothing; a formatted block too large to expand
// keeps only its corners.
#include "sheet/ods/ods_cell.h"
#include "sheet/ods/ods_names.h"
#include "sheet/range.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tablora::sheet {
class SheetBuilder;
}

namespace tablora::sheet::ods {

class Archive;
class Styles;

class TableReader {
public:
    TableReader(std::string name, Styles& styles, SheetBuilder& builder, const Archive& zip);

    // The elements inside table:table.
    void start(N name, const Attrs& a);
    // True when `name` closes the table: the sheet is then complete.
    bool end(N name);
    void text(const char* s, int len);

private:
    struct ColumnGroup {
        std::uint32_t first, last;
        std::string defaultCellStyle;
        double width;
        bool hidden;
    };
    struct RowGroup {
        std::uint32_t first, last;
        double height;
        bool hidden;
    };
    // A cell of the current row, or a run of repeated ones, waiting for the row's repeat count.
    struct PendingCell {
        std::uint32_t col = 0;
        std::uint32_t repeat = 1;
        bool blank = true; // no value: kept only for its format
        bool displayed = false;
        CellKind kind = CellKind::Empty;
        ValueType type = ValueType::None;
        double number = 0;
        bool boolean = false;
        std::string text;
        std::uint32_t format = 0;
        std::uint32_t colSpan = 1, rowSpan = 1;
    };

    void column(const Attrs& a);
    void rowBegin(const Attrs& a);
    void rowEnd();
    void cellBegin(bool covered, const Attrs& a);
    void cellEnd();
    void finish();

    std::string columnDefaultStyle(std::uint32_t col) const;
    std::uint32_t formatFor(const std::string& styleName, const std::string& fallbackCode);
    void put(const PendingCell& c, std::uint32_t row, std::uint32_t col);
    void noteUsed(std::uint64_t row, std::uint64_t col);
    // Refuses a value (or a formatted cell) past the last row or column.
    [[noreturn]] void beyond(bool value, bool row) const;

    std::string name_;
    Styles& styles_;
    SheetBuilder& builder_;
    const Archive& zip_;

    int skipDepth_ = 0;
    int depth_ = 1; // elements open inside the table
    bool inRow_ = false, inCell_ = false;
    std::uint64_t columnCursor_ = 0, rowCursor_ = 0, cellCursor_ = 0;
    std::vector<ColumnGroup> columns_;
    std::vector<RowGroup> rows_;
    // Where the table's header rows (its print titles) start; only the first such group counts.
    std::optional<std::uint64_t> headerRowsFrom_;
    bool headerRowsSet_ = false;

    // The current row.
    std::uint64_t rowRepeat_ = 1;
    bool rowHidden_ = false;
    double rowHeight_ = -1;
    std::string rowDefaultStyle_;
    std::vector<PendingCell> pending_;
    std::uint32_t rowFormat_ = 0; // the format of a whole row, 0 if none

    // The current cell.
    PendingCell cell_;
    std::uint64_t cellRepeat_ = 1;
    bool coveredCell_ = false, isError_ = false, booleanFormula_ = false;
    std::string explicitStyle_;
    CellText cellText_;

    std::uint64_t blankBudget_;
    std::uint64_t maxRow_ = 0, maxCol_ = 0;
    bool anyUsed_ = false;
    std::unordered_map<std::string, std::uint32_t> formatCache_;
};

} // namespace tablora::sheet::ods
