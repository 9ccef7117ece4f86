// Whatever decodes must encode to the same bytes and be safe to render.
#include "document/html_writer.h"
#include "sheet/range_codec.h"
#include "sheet/workbook.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<tablora::sheet::CopiedRange> range;
    try {
        range = tablora::sheet::decodeRange(bytes);
    } catch (const tablora::sheet::Error&) {
        return 0;
    }
    if (tablora::sheet::encodeRange(*range) != bytes) std::abort();
    // Plain text has a tab for every cell of the rectangle, empty or not: only for modest ones.
    if (std::uint64_t(range->rows) * range->cols <= 1'000'000) (void)range->plainText();
    if (range->rows <= 5000) (void)tablora::doc::rangeHtml(*range);
    return 0;
}
