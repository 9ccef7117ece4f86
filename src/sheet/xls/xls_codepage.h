#pragma once
// Byte strings of Excel 2.0-95 workbooks, decoded from the code page their CODEPAGE record names.
#include <cstdint>
#include <string>
#include <string_view>

namespace tablora::sheet::xls {

// The iconv name of a Windows or Macintosh code page number, or "" when it has none.
std::string iconvName(std::uint16_t codePage);

// Decodes byte strings of one code page to UTF-8. A code page iconv does not know is read as
// Windows-1252, the one Excel writes when the record is missing; a byte that is not valid in
// the code page becomes U+FFFD.
class CodePage {
public:
    explicit CodePage(std::uint16_t codePage = 1252);
    ~CodePage();
    CodePage(const CodePage&) = delete;
    CodePage& operator=(const CodePage&) = delete;

    void decode(std::string& out, std::string_view bytes) const;
    std::string decode(std::string_view bytes) const {
        std::string out;
        decode(out, bytes);
        return out;
    }

private:
    void* cd_ = nullptr; // iconv_t
};

} // namespace tablora::sheet::xls
