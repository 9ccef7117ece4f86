// The OOXML reader on arbitrary bytes: opening and copying the used range either works or throws
// sheet::Error; anything else (a crash, a leak, a hang, runaway memory) is a finding.
//
// An input that starts with "PARTS\n" is not a file but the parts of one, separated by "\n--\n":
// worksheet, shared strings, styles, workbook. The harness packs them into a valid archive (stored,
// with correct checksums), so mutations reach the XML readers instead of failing the checksum.
// An input that starts with "PACKAGE\n" names every part itself: parts separated by "\n--\n", each a
// ZIP name on its first line and the content after it, so mutations reach the package relationships,
// content types and detection as well (parts anywhere, names in any case, strict namespaces).
#include "fuzz_package.h"
#include "fuzz_workbook.h"
#include "sheet/formula/formula.h"
#include "sheet/workbook.h"
#include "sheet/xlsx/xlsx_package.h"
#include "sheet/xml_feed.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tablora::fuzz::MemoryFile;
using tablora::fuzz::storedZip;

std::string packParts(std::string_view input) {
    std::vector<std::string_view> parts;
    while (parts.size() < 3) {
        const auto sep = input.find("\n--\n");
        if (sep == std::string_view::npos) break;
        parts.push_back(input.substr(0, sep));
        input.remove_prefix(sep + 4);
    }
    parts.push_back(input);
    parts.resize(4);
    const std::string_view rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string rels = "<Relationships><Relationship Id=\"rId1\" Type=\"" + std::string(rel) +
                             "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    const std::string workbookRels =
        "<Relationships><Relationship Id=\"rId1\" Type=\"" + std::string(rel) +
        "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" +
        std::string(rel) +
        "/sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" Type=\"" +
        std::string(rel) + "/styles\" Target=\"styles.xml\"/></Relationships>";
    const std::string workbook =
        "<workbook xmlns:r=\"" + std::string(rel) +
        "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    return storedZip({{"_rels/.rels", rels},
                      {"xl/workbook.xml", parts[3].empty() ? std::string_view(workbook) : parts[3]},
                      {"xl/_rels/workbook.xml.rels", workbookRels},
                      {"xl/worksheets/sheet1.xml", parts[0]},
                      {"xl/sharedStrings.xml", parts[1]},
                      {"xl/styles.xml", parts[2]}});
}

std::string packNamedParts(std::string_view input) {
    std::vector<std::pair<std::string, std::string_view>> entries;
    while (!input.empty() && entries.size() < 16) {
        const auto sep = input.find("\n--\n");
        std::string_view part = input.substr(0, sep);
        input = sep == std::string_view::npos ? std::string_view() : input.substr(sep + 4);
        const auto line = part.find('\n');
        const std::string_view name = part.substr(0, std::min(line, std::size_t{200}));
        part = line == std::string_view::npos ? std::string_view() : part.substr(line + 1);
        entries.emplace_back(std::string(name), part);
    }
    return storedZip(entries);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryFile file;
    static const bool limited = [] {
        // Small enough for the fuzzer's memory limit; the checks are the same as at full size.
        tablora::sheet::xlsx::limits() = {32u << 20, 16u << 20, 64u << 20};
        tablora::sheet::maxXmlTokenBytes() = 1u << 20;
        tablora::sheet::formula::limits().steps = 200000;
        tablora::sheet::formula::limits().textBytes = 1u << 20;
        return true;
    }();
    (void)limited;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.starts_with("PARTS\n")) {
        const std::string zip = packParts(input.substr(6));
        if (!file.fill(reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size())) return 0;
    } else if (input.starts_with("PACKAGE\n")) {
        const std::string zip = packNamedParts(input.substr(8));
        if (!file.fill(reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size())) return 0;
    } else if (!file.fill(data, size)) {
        return 0;
    }
    tablora::fuzz::copyWorkbook(file.path());
    return 0;
}
