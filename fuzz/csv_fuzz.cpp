// The first byte picks the delimiter and the chunk size the bytes are fed in.
#include "sheet/csv/delimited_parser.h"
#include "sheet/workbook.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    char delimiter = (data[0] & 1) ? '\t' : ',';
    std::size_t chunk = 1 + (data[0] >> 1) * 97u;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        tablora::sheet::DelimitedParser parser("'fuzz.csv'", "fuzz", delimiter);
        for (std::size_t i = 0; i < bytes.size(); i += chunk) parser.feed(bytes.substr(i, chunk));
        auto range = parser.finish();
        // Plain text has a tab for every cell of the rectangle, empty or not: only for modest ones.
        if (std::uint64_t(range->rows) * range->cols <= 1'000'000) (void)range->plainText();
    } catch (const tablora::sheet::Error&) {}
    return 0;
}
