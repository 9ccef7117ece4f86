#pragma once
// What every reader feeds: the cells of one sheet with their formats, column and row sizes and
// merges. The builder renders each cell's displayed text, finds the used range and produces the
// copied range. Readers stay free of rendering and range logic.
#include "sheet/locale.h"
#include "sheet/range.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tablora::sheet {

// Limits of the largest sheet format: 1,048,576 rows and 16,384 columns.
inline constexpr std::uint32_t kMaxRows = 1048576;
inline constexpr std::uint32_t kMaxCols = 16384;

// The most cells one sheet may store (values and formatted blanks): 10 million, some 200 MB, far
// beyond what a document can take. A sheet holding more is refused. Tests and fuzzers lower it.
std::size_t& maxSheetCells();

class SheetBuilder {
public:
    // Cells are shown with `locale`'s regional settings (nullptr: English, United States).
    explicit SheetBuilder(std::string sheetName, std::shared_ptr<const Locale> locale = nullptr);
    ~SheetBuilder();
    SheetBuilder(const SheetBuilder&) = delete;
    SheetBuilder& operator=(const SheetBuilder&) = delete;

    void setDate1904(bool on);
    const Locale& locale() const;
    // A hint of how many cells are coming (it only saves regrowing; never trusted beyond that).
    void reserveCells(std::size_t count);
    // A cell format (style and number-format code); returns its index for the cell calls.
    // Index 0 is the default format (default style, General) and exists from the start. A code
    // that names its own locale is shown in it; nullptr is the builder's.
    std::uint32_t addFormat(const CellStyle& style, std::string_view numberFormatCode,
                            std::shared_ptr<const Locale> codeLocale = nullptr);

    void setDefaultColumnWidthPt(double pt);
    void setDefaultRowHeightPt(double pt);
    // Columns and rows are 0-based and absolute.
    void setColumns(std::uint32_t firstCol, std::uint32_t lastCol, double widthPt, bool hidden);
    void setRow(std::uint32_t row, double heightPt, bool hidden);

    // Cells, 0-based absolute; any order (row-major is fastest). Out-of-limit addresses throw, as
    // does a cell past maxSheetCells() or past the text a sheet may hold.
    void numberCell(std::uint32_t row, std::uint32_t col, double value, std::uint32_t format);
    void textCell(std::uint32_t row, std::uint32_t col, std::string_view value, std::uint32_t format);
    // A text cell showing the workbook's shared string number `index` (`value`): cells showing the
    // same shared string share its bytes in the range.
    void sharedTextCell(std::uint32_t row, std::uint32_t col, std::uint32_t index, std::string_view value,
                        std::uint32_t format);
    // Booleans and errors (their English codes, "#DIV/0!") show in the format's language.
    void booleanCell(std::uint32_t row, std::uint32_t col, bool value, std::uint32_t format);
    void errorCell(std::uint32_t row, std::uint32_t col, std::string_view code, std::uint32_t format);
    // An empty cell; it extends the used range when its format is not the default.
    void blankCell(std::uint32_t row, std::uint32_t col, std::uint32_t format);
    // A cell whose displayed text the file already gives (no rendering; an error value the
    // application writes, "#N/A", in the format's language).
    void displayedCell(std::uint32_t row, std::uint32_t col, CellKind kind, std::string_view text,
                       std::uint32_t format);
    void merge(const Merge& absolute);
    // The rows the sheet repeats at the top of every printed page (its print titles), 0-based
    // absolute and inclusive. They become the range's header rows when the used range starts
    // with them.
    void setPrintTitleRows(std::uint32_t firstRow, std::uint32_t lastRow);

    // The used range: the smallest rectangle holding every cell with a value or a non-default
    // format. An empty sheet gives a 1 x 1 range at A1 holding nothing.
    std::shared_ptr<CopiedRange> finish();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace tablora::sheet
