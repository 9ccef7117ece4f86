#include "sheet/ods/ods_package.h"

namespace tablora::sheet::ods {
namespace {

ZipNaming naming(std::string what) {
    return ZipNaming{std::move(what), "cannot be opened",
                     "it is not an OpenDocument spreadsheet or it is damaged", NameCase::Significant};
}

} // namespace

Archive::Archive(std::string_view bytes, const std::string& what, const OdsLimits& limits)
    : ZipPackage(InMemory{bytes}, naming(what), limits.maxTotalBytes)
    , limits_(limits) {}

Archive::Archive(const std::string& path, const OdsLimits& limits)
    : ZipPackage(path, naming("'" + path + "'"), limits.maxTotalBytes)
    , limits_(limits) {}

void Archive::checkSpreadsheet() {
    std::string mimetype = readSmall("mimetype", 256);
    if (!mimetype.empty() && mimetype.rfind("application/vnd.oasis.opendocument.spreadsheet", 0) != 0)
        fail("it is an OpenDocument file but not a spreadsheet");
    if (!findEntry("content.xml")) fail("it is not an OpenDocument spreadsheet (content.xml is missing)");
    std::string manifest = readSmall("META-INF/manifest.xml", 4u << 20);
    if (manifest.find("encryption-data") != std::string::npos) fail("it is password-protected");
}

std::string Archive::readSmall(const char* name, std::uint64_t cap) {
    std::string out;
    const auto entry = findEntry(name);
    if (!entry) return out;
    const std::unique_ptr<PartStream> stream = openEntry(*entry, name, cap);
    char buffer[4096];
    while (const std::size_t n = stream->read(buffer, sizeof buffer)) out.append(buffer, n);
    return out;
}

void parseXml(Archive& zip, const char* part, XmlHandler& handler) {
    if (const auto entry = zip.findEntry(part))
        zip.parseEntry(*entry, part, zip.limits().maxPartBytes, handler);
}

} // namespace tablora::sheet::ods
