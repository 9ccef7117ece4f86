#pragma once
// One table cell's content: the value its attributes give and the text it displays.
#include "sheet/ods/ods_names.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace tablora::sheet::ods {

enum class ValueType { None, Float, Percentage, Currency, Date, Time, Boolean, String };

struct CellValue {
    ValueType type = ValueType::None; // None also for a number type without a usable value
    double number = 0;                // numbers, percentages, currencies, dates and times
    bool boolean = false;
    std::string text;   // office:string-value
    bool error = false; // a formula's error, shown by its text
};

// The value of a table:table-cell from office:value-type and the attribute it names.
CellValue readCellValue(const Attrs& a);

// The text a cell shows: its paragraphs joined by line breaks, with their spaces, tabs and breaks
// spelled out. Annotations, frames and anything else in a cell are left out.
class CellText {
public:
    static constexpr std::size_t kMaxChars = 32767;

    // A new cell; a covered cell's content is ignored.
    void begin(bool covered);
    // Elements inside the cell.
    void start(N name, const Attrs& a);
    // False when `name` closes the cell itself.
    bool end(N name);
    void text(const char* s, int len);

    int paragraphs() const { return paragraphs_; }
    const std::string& value() const { return buffer_; }

private:
    void append(std::string_view s);

    bool covered_ = false;
    int skipDepth_ = 0;
    int paragraph_ = 0, paragraphs_ = 0;
    std::size_t chars_ = 0;
    std::string buffer_;
};

} // namespace tablora::sheet::ods
