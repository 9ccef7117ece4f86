#pragma once
// Delimited text as a spreadsheet application opens it, fed in chunks of raw file bytes.
// The reader behind openDelimitedText uses it; it is separate so tests and fuzzers can feed memory.
#include "sheet/locale.h"
#include "sheet/range.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tablora::sheet {

class SheetBuilder;

// Records longer than this (quoted line breaks included) are refused: an unterminated quote in a
// large file must not gather the whole file into one cell.
inline constexpr std::size_t kMaxDelimitedRecordBytes = 16u << 20;
// The longest text a cell keeps, in characters; longer fields are cut, as spreadsheets do.
inline constexpr std::size_t kMaxCellChars = 32767;

class DelimitedParser {
public:
    // what: how errors name the file (e.g. "'/path/x.csv'").
    DelimitedParser(std::string what, std::string sheetName, char delimiter,
                    std::shared_ptr<const Locale> locale = nullptr);
    ~DelimitedParser();
    DelimitedParser(const DelimitedParser&) = delete;
    DelimitedParser& operator=(const DelimitedParser&) = delete;

    // Raw bytes of the file, in order. Throws Error when a limit is exceeded.
    void feed(std::string_view bytes);
    std::shared_ptr<CopiedRange> finish();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The delimiter a file name implies: tab for .txt and .tsv, otherwise comma.
char delimiterForName(std::string_view fileName);

} // namespace tablora::sheet
