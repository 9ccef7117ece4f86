// The .xlsb reader on a workbook of a million cells (200,000 rows x 5 columns, made by the tests'
// BIFF12 writer) against a raw pass over the same file: inflate the worksheet part and walk its
// records, counting cell records. Each pass runs in a forked child; the parent reports its wall
// time and peak RSS.
//
// Usage: xlsb_bench [ROUNDS]   (15 rounds of both passes by default; the workbook is written once, to
// the temporary folder). The summary gives the best of the rounds: on a shared machine the slower
// runs measure the neighbours.
#include "bench_measure.h"
#include "sheet/readers.h"
#include "xlsb_writer.h"
#include "xlsx_test_support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <zip.h>

namespace {

using namespace tablora::sheet::xlsbwriter;
using tablora::bench::measure;

// One sheet whose columns cycle through an integer (RK), a decimal (real), a shared string, a
// boolean and a hundredths number (RK).
Book book(std::uint32_t rows) {
    constexpr std::uint32_t kStrings = 500;
    std::vector<std::u16string> strings;
    for (std::uint32_t i = 0; i < kStrings; ++i) {
        const std::string t = "Label " + std::to_string(i);
        strings.emplace_back(t.begin(), t.end());
    }
    std::string cells;
    cells.reserve(static_cast<std::size_t>(rows) * 80);
    for (std::uint32_t r = 0; r < rows; ++r) {
        cells += rowHdr(r);
        cells += rk(0, rkInt(static_cast<std::int32_t>(r)));
        cells += real(1, r * 1.000001 + 1);
        cells += isst(2, (r + 2) % kStrings);
        cells += boolean(3, r & 1);
        cells += rk(4, rkInt(static_cast<std::int32_t>(r % 100000)) | 1);
    }
    return oneSheet(sheetPart(cells, wsDim(0, rows - 1, 0, 4)), std::move(strings));
}

// The raw pass: inflate the worksheet part and walk its records.
std::uint64_t rawPass(const std::string& path) {
    int err = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!zip) return 0;
    zip_stat_t st;
    zip_stat(zip, "xl/worksheets/sheet1.bin", 0, &st);
    std::string s(static_cast<std::size_t>(st.size), '\0');
    zip_file_t* f = zip_fopen(zip, "xl/worksheets/sheet1.bin", 0);
    const zip_int64_t got = zip_fread(f, s.data(), s.size());
    zip_fclose(f);
    zip_close(zip);
    s.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    std::uint64_t cells = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    for (std::size_t pos = 0; pos < s.size();) {
        std::uint32_t type = p[pos] & 0x7F;
        if (p[pos++] & 0x80) type |= (p[pos++] & 0x7F) << 7;
        std::uint32_t size = 0;
        for (int shift = 0; shift < 28; shift += 7) {
            const unsigned char b = p[pos++];
            size |= static_cast<std::uint32_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
        }
        if ((type >= 1 && type <= 18) || type == 62) ++cells;
        pos += size;
    }
    return cells;
}

std::uint64_t readerPass(const std::string& path) {
    return tablora::sheet::openXlsb(path)->copyActiveSheetUsedRange()->cells.size();
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const auto path = std::filesystem::temp_directory_path() / "tablora_xlsb_bench_200000x5.xlsb";
    if (!std::filesystem::exists(path)) {
        std::vector<tablora::sheet::test::ZipEntry> entries;
        for (auto& [name, data] : packageParts(book(200000))) entries.push_back({name, std::move(data)});
        tablora::sheet::test::writeZip(path.string(), entries);
    }
    std::printf("200000x5, %s: %.1f MB\n", path.c_str(), std::filesystem::file_size(path) / 1048576.0);
    tablora::bench::Best raw, reader;
    for (int i = 0; i < rounds; ++i) {
        raw.add(measure("raw pass", [&] { return rawPass(path.string()); }));
        reader.add(measure("xlsb reader", [&] { return readerPass(path.string()); }));
    }
    std::printf("best of %d: raw pass %.1f ms (CPU %.1f ms, %.1f MB), reader %.1f ms (CPU %.1f ms, %.1f MB): "
                "%.2fx the raw pass (CPU %.2fx)\n",
                rounds, raw.best.wallMs, raw.best.cpuMs, raw.best.peakMb, reader.best.wallMs,
                reader.best.cpuMs, reader.best.peakMb, reader.best.wallMs / raw.best.wallMs,
                reader.best.cpuMs / raw.best.cpuMs);
    return 0;
}
