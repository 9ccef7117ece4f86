#include "sheet/ods/ods_cell.h"

#include "sheet/ods/ods_values.h"

#include <algorithm>
#include <optional>

namespace tablora::sheet::ods {

CellValue readCellValue(const Attrs& a) {
    CellValue v;
    std::string_view type = a.view(N::OfficeValueType);
    std::string_view calcType = a.view(N::CalcextValueType);
    if (type == "float")
        v.type = ValueType::Float;
    else if (type == "percentage")
        v.type = ValueType::Percentage;
    else if (type == "currency")
        v.type = ValueType::Currency;
    else if (type == "date")
        v.type = ValueType::Date;
    else if (type == "time")
        v.type = ValueType::Time;
    else if (type == "boolean")
        v.type = ValueType::Boolean;
    else if (type == "string")
        v.type = ValueType::String;
    v.error = calcType == "error";
    std::optional<double> number;
    switch (v.type) {
    case ValueType::Float:
    case ValueType::Percentage:
    case ValueType::Currency: number = parseDouble(a.view(N::OfficeValue)); break;
    case ValueType::Date: number = parseDateValue(a.view(N::OfficeDateValue)); break;
    case ValueType::Time: number = parseDuration(a.view(N::OfficeTimeValue)); break;
    case ValueType::Boolean: {
        std::string_view b = a.view(N::OfficeBooleanValue);
        v.boolean = b == "true" || b == "1";
        break;
    }
    case ValueType::String: v.text = a.view(N::OfficeStringValue).substr(0, 32767); break;
    case ValueType::None: break;
    }
    if (calcType == "boolean" && v.type == ValueType::Float) {
        // LibreOffice keeps a boolean as a number with a boolean data style.
        v.type = ValueType::Boolean;
        v.boolean = number && *number != 0;
    }
    if (v.type == ValueType::Float || v.type == ValueType::Percentage || v.type == ValueType::Currency ||
        v.type == ValueType::Date || v.type == ValueType::Time) {
        if (!number)
            v.type = ValueType::None;
        else
            v.number = *number;
    }
    return v;
}

void CellText::begin(bool covered) {
    covered_ = covered;
    skipDepth_ = 0;
    paragraph_ = 0;
    paragraphs_ = 0;
    chars_ = 0;
    buffer_.clear();
}

void CellText::start(N name, const Attrs& a) {
    if (skipDepth_ > 0) {
        ++skipDepth_;
        return;
    }
    if (covered_) {
        skipDepth_ = 1;
        return;
    }
    if (paragraph_ == 0) {
        if (name == N::TextP || name == N::TextH) {
            if (paragraphs_++ > 0) append("\n");
            paragraph_ = 1;
        } else {
            skipDepth_ = 1; // annotations, frames and anything else in a cell
        }
        return;
    }
    switch (name) {
    case N::TextSpan:
    case N::TextA: ++paragraph_; break;
    case N::TextS: {
        std::uint64_t n = parseCount(a.view(N::TextC));
        append(std::string(std::size_t(std::min<std::uint64_t>(n, kMaxChars)), ' '));
        skipDepth_ = 1;
        break;
    }
    case N::TextTab:
        append("\t");
        skipDepth_ = 1;
        break;
    case N::TextLineBreak:
        append("\n");
        skipDepth_ = 1;
        break;
    default: skipDepth_ = 1; break;
    }
}

bool CellText::end(N name) {
    if (skipDepth_ > 0) {
        --skipDepth_;
        return true;
    }
    if (paragraph_ > 0) {
        --paragraph_;
        return true;
    }
    return name != N::TableTableCell && name != N::TableCoveredTableCell;
}

void CellText::text(const char* s, int len) {
    if (skipDepth_ == 0 && paragraph_ > 0) append(std::string_view(s, std::size_t(len)));
}

void CellText::append(std::string_view s) {
    for (char ch : s) {
        bool starts = (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
        if (starts && ++chars_ > kMaxChars) return;
        if (!starts && chars_ > kMaxChars) return;
        buffer_.push_back(ch);
    }
}

} // namespace tablora::sheet::ods
