// The binary workbook reader (.xlsb) on arbitrary bytes: opening and copying the used range
// either works or throws sheet::Error; anything else (a crash, a leak, a hang, runaway memory) is
// a finding.
//
// An input that starts with "XLSB\n" is not a file but the record streams of one, separated by
// "\n--\n": worksheet, shared strings, styles, workbook (an empty one keeps the writer's own). The
// harness packs them into a valid package of stored entries, so mutations reach the record
// readers instead of failing the checksum.
#include "fuzz_package.h"
#include "fuzz_workbook.h"
#include "sheet/workbook.h"
#include "sheet/xlsx/xlsx_package.h"
#include "xlsb_writer.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

std::string packRecords(std::string_view input) {
    using namespace tablora::sheet::xlsbwriter;
    std::vector<std::string_view> streams;
    while (streams.size() < 3) {
        const auto sep = input.find("\n--\n");
        if (sep == std::string_view::npos) break;
        streams.push_back(input.substr(0, sep));
        input.remove_prefix(sep + 4);
    }
    streams.push_back(input);
    streams.resize(4);
    const char* names[] = {"xl/worksheets/sheet1.bin", "xl/sharedStrings.bin", "xl/styles.bin",
                           "xl/workbook.bin"};
    std::vector<std::pair<std::string, std::string>> parts = packageParts(oneSheet(""));
    std::vector<std::pair<std::string, std::string_view>> entries;
    for (const auto& [name, data] : parts) {
        std::string_view content = data;
        for (std::size_t i = 0; i < 4; ++i)
            if (name == names[i] && (i == 0 || !streams[i].empty())) content = streams[i];
        entries.emplace_back(name, content);
    }
    return tablora::fuzz::storedZip(entries);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tablora::fuzz::MemoryFile file;
    static const bool limited = [] {
        // Small enough for the fuzzer's memory limit; the checks are the same as at full size.
        tablora::sheet::xlsx::limits() = {32u << 20, 16u << 20, 64u << 20};
        return true;
    }();
    (void)limited;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.starts_with("XLSB\n")) {
        const std::string zip = packRecords(input.substr(5));
        if (!file.fill(reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size())) return 0;
    } else if (!file.fill(data, size)) {
        return 0;
    }
    tablora::fuzz::copyWorkbook(file.path());
    return 0;
}
