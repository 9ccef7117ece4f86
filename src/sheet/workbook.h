#pragma once
// Opening a workbook of any supported format and copying its active sheet's used range.
#include "sheet/locale.h"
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
    // files (FIFOs, devices) are refused before they are opened. Cells are shown with `locale`'s
    // regional settings (nullptr: English, United States).
    static std::unique_ptr<Workbook> open(const std::string& path,
                                          std::shared_ptr<const Locale> locale = nullptr);
    // The sheet the workbook opens on.
    virtual std::string activeSheetName() const = 0;
    // Reads the active sheet and returns its used range.
    virtual std::shared_ptr<const CopiedRange> copyActiveSheetUsedRange() = 0;

    // The regional settings the sheet is shown with when it is read; never nullptr.
    const std::shared_ptr<const Locale>& locale() const { return locale_; }
    void setLocale(std::shared_ptr<const Locale> locale) {
        locale_ = locale ? std::move(locale) : Locale::enUS();
    }

private:
    std::shared_ptr<const Locale> locale_ = Locale::enUS();
};

} // namespace tablora::sheet
