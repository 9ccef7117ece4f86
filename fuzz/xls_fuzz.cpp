// The .xls reader on arbitrary bytes: it must read or throw sheet::Error, nothing else.
#include "sheet/xls/xls_memory.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        auto wb = tablora::sheet::xls::openFromMemory("fuzz.xls",
                                                      std::string(reinterpret_cast<const char*>(data), size));
        (void)wb->activeSheetName();
        const auto range = wb->copyActiveSheetUsedRange();
        // The plain text spans the whole rectangle; one far cell makes it 16 million cells wide,
        // which is the range's business, not the reader's.
        if (static_cast<std::uint64_t>(range->rows) * range->cols <= (1u << 20)) (void)range->plainText();
    } catch (const tablora::sheet::Error&) {}
    return 0;
}
