#pragma once
// Opening a workbook of any supported format and copying its active sheet's used range.
#include "sheet/range.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace tablora::sheet {

// A workbook that cannot be read. what() names the file and says why, in a sentence a user reads.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Format { Xlsx, Xlsb, Ods, Xls, DelimitedText, Unknown };

// The format of a file from its content (and, for delimited text, its name).
Format detectFormat(const std::string& path);

class Workbook {
public:
    virtual ~Workbook() = default;
    // Opens the file, chosen by content; throws Error for anything it cannot read. Non-regular
    // files (FIFOs, devices) are refused before they are opened.
    static std::unique_ptr<Workbook> open(const std::string& path);
    // The sheet the workbook opens on.
    virtual std::string activeSheetName() const = 0;
    // Reads the active sheet and returns its used range.
    virtual std::shared_ptr<const CopiedRange> copyActiveSheetUsedRange() = 0;
};

} // namespace tablora::sheet
