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
        (void)wb->copyActiveSheetUsedRange()->plainText();
    } catch (const tablora::sheet::Error&) {}
    return 0;
}
