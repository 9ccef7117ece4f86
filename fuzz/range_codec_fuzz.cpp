// Whatever decodes must encode to the same bytes (once in the current version) and be safe to
// render.
#include "document/html_writer.h"
#include "sheet/range_codec.h"
#include "sheet/workbook.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<tablora::sheet::CopiedRange> range;
    try {
        range = tablora::sheet::decodeRange(bytes);
    } catch (const tablora::sheet::Error&) {
        return 0;
    }
    // Bytes of the current version encode back to the same bytes; those of an older version to
    // bytes of the current one that do.
    const std::string encoded = tablora::sheet::encodeRange(*range);
    std::uint32_t version = 0;
    for (std::size_t i = 0; i < 4; ++i) version |= std::uint32_t(data[8 + i]) << (8 * i); // after the magic
    if (version == tablora::sheet::kRangeCodecVersion
            ? encoded != bytes
            : tablora::sheet::encodeRange(*tablora::sheet::decodeRange(encoded)) != encoded)
        std::abort();
    // Plain text has a tab for every cell of the rectangle, empty or not: only for modest ones.
    if (std::uint64_t(range->rows) * range->cols <= 1'000'000) (void)range->plainText();
    if (range->rows <= 5000) (void)tablora::doc::rangeHtml(*range);
    return 0;
}
