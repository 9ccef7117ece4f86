// An input starting with "PK" is read as a whole .ods archive; anything else is taken as the
// content.xml of an otherwise valid archive, so the XML handling is reached directly.
#include "document/html_writer.h"
#include "sheet/ods/ods_reader.h"
#include "sheet/sheet_builder.h"

#include <cstdint>
#include <string>
#include <zip.h>

namespace {

std::string wrapAsContent(const std::uint8_t* data, std::size_t size) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (!out) return {};
    zip_source_keep(out);
    zip_t* z = zip_open_from_source(out, ZIP_TRUNCATE, nullptr);
    std::string bytes;
    if (z) {
        static const char mime[] = "application/vnd.oasis.opendocument.spreadsheet";
        zip_file_add(z, "mimetype", zip_source_buffer(z, mime, sizeof mime - 1, 0), 0);
        zip_int64_t i = zip_file_add(z, "content.xml", zip_source_buffer(z, data, size, 0), 0);
        if (i >= 0) zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
        if (zip_close(z) == 0 && zip_source_open(out) == 0) {
            char buf[65536];
            zip_int64_t n;
            while ((n = zip_source_read(out, buf, sizeof buf)) > 0)
                bytes.append(buf, static_cast<std::size_t>(n));
            zip_source_close(out);
        } else if (zip_close(z) != 0) {
            zip_discard(z);
        }
    }
    zip_source_free(out);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tablora::sheet::OdsLimits limits;
    limits.maxPartBytes = 32u << 20;
    limits.maxTotalBytes = 64u << 20;
    tablora::sheet::maxSheetCells() = 200'000;
    limits.maxBlankCells = 50'000;
    std::string bytes = size >= 2 && data[0] == 'P' && data[1] == 'K'
                            ? std::string(reinterpret_cast<const char*>(data), size)
                            : wrapAsContent(data, size);
    try {
        auto wb = tablora::sheet::openOdsMemory(bytes, "'fuzz.ods'", limits);
        auto range = wb->copyActiveSheetUsedRange();
        // Plain text has a tab for every cell of the rectangle, empty or not: only for modest ones.
        if (std::uint64_t(range->rows) * range->cols <= 1'000'000) (void)range->plainText();
        if (range->rows <= 5000) (void)tablora::doc::rangeHtml(*range);
    } catch (const tablora::sheet::Error&) {}
    return 0;
}
