// The .xls reader on a workbook of a million cells against a raw pass over the same file (read
// the compound file's workbook stream and walk its records, counting cell records). Each pass
// runs in a forked child; the parent reports its wall time and peak RSS.
//
// A BIFF8 sheet holds at most 65,536 rows, so the 200,000 x 5 cells of the other formats'
// benchmarks are laid out as 62,500 rows x 16 columns here (the same million cells); a second
// file has the format's full 65,536 rows x 5 columns. A third is an Excel 5.0-95 (BIFF5) workbook of
// 40,000 rows x 5 columns (200,000 cells) whose text is in byte-string LABEL records in code page
// 1252, as that version writes it.
//
// Usage: xls_bench   (the workbooks are written once, by the minimal BIFF8 writer below)
#include "bench_measure.h"
#include "sheet/readers.h"
#include "sheet/xls/cfb.h"
#include "xls_writer.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace tablora::sheet::xlswriter;
using tablora::bench::measure;

// A BIFF8 workbook stream: one sheet whose columns cycle through an integer (RK), a decimal
// (NUMBER), a shared string (LABELSST), a boolean (BOOLERR) and a hundredths number (RK).
std::string workbookStream(std::uint32_t rows, std::uint32_t cols) {
    constexpr std::uint32_t kStrings = 500;
    Book book;
    book.fonts = {Font{}};
    std::string sst;
    put32(sst, rows);
    put32(sst, kStrings);
    for (std::uint32_t i = 0; i < kStrings; ++i) {
        const std::string t = "Label " + std::to_string(i);
        sst += unicodeString(std::u16string(t.begin(), t.end()));
    }
    book.globals = record(0x00FC, sst);
    Sheet sheet{u"Data", {}, 0, 0};
    std::string& g = sheet.records;
    g.reserve(static_cast<std::size_t>(rows) * cols * 16);
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t col = 0; col < cols; ++col) {
            switch (col % 5) {
            case 0: g += rk(r, col, (r << 2) | 2); break; // integer RK
            case 1: g += number(r, col, r * 1.000001 + col); break;
            case 2: g += labelSst(r, col, (r + col) % kStrings); break;
            case 3: g += boolErr(r, col, r & 1, false); break;
            default: g += rk(r, col, ((r % 100000) << 2) | 3); break; // integer RK in hundredths
            }
        }
    }
    book.sheets.push_back(std::move(sheet));
    return tablora::sheet::xlswriter::workbookStream(book);
}

// An Excel 5.0-95 workbook stream: the same columns, the text as LABEL records in code page 1252.
std::string biff5WorkbookStream(std::uint32_t rows) {
    Book book;
    book.version = 0x0500;
    book.codePage = 1252;
    book.fonts = {Font{}};
    Sheet sheet{u"Data", {}, 0, 0};
    std::string& g = sheet.records;
    for (std::uint32_t r = 0; r < rows; ++r) {
        g += rk(r, 0, (r << 2) | 2);
        g += number(r, 1, r * 1.000001 + 1);
        g += label5(r, 2, "Libell\xE9 " + std::to_string(r % 500));
        g += boolErr(r, 3, r & 1, false);
        g += rk(r, 4, ((r % 100000) << 2) | 3);
    }
    book.sheets.push_back(std::move(sheet));
    return tablora::sheet::xlswriter::workbookStream(book);
}

// The raw pass: the container, the stream and a walk over its records.
std::uint64_t rawPass(const std::string& path, const char* streamName) {
    std::string bytes(static_cast<std::size_t>(std::filesystem::file_size(path)), '\0');
    std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const tablora::sheet::xls::CompoundFile cfb(std::move(bytes));
    const std::string s = cfb.readStream(*cfb.findStream(streamName));
    std::uint64_t cells = 0;
    for (std::size_t pos = 0; pos + 4 <= s.size();) {
        const unsigned type = static_cast<unsigned char>(s[pos]) | static_cast<unsigned char>(s[pos + 1])
                                                                       << 8;
        const unsigned len = static_cast<unsigned char>(s[pos + 2]) | static_cast<unsigned char>(s[pos + 3])
                                                                          << 8;
        switch (type) {
        case 0x00FD:
        case 0x0203:
        case 0x0204:
        case 0x0205:
        case 0x027E:
        case 0x0006:
        case 0x0201: ++cells; break;
        case 0x00BD: cells += (len - 6) / 6; break;
        case 0x00BE: cells += (len - 6) / 2; break;
        default: break;
        }
        pos += 4 + len;
    }
    return cells;
}

std::uint64_t readerPass(const std::string& path) {
    auto range = tablora::sheet::openXls(path)->copyActiveSheetUsedRange();
    return range->cells.size();
}

} // namespace

int main() {
    struct File {
        std::string name;
        std::function<std::string()> stream;
        std::u16string_view streamName;
    };
    const File files[] = {
        {"62500x16", [] { return workbookStream(62500, 16); }, u"Workbook"},
        {"65536x5", [] { return workbookStream(65536, 5); }, u"Workbook"},
        {"biff5_40000x5", [] { return biff5WorkbookStream(40000); }, u"Book"},
    };
    for (const File& f : files) {
        const auto path = std::filesystem::temp_directory_path() / ("tablora_xls_bench_" + f.name + ".xls");
        if (!std::filesystem::exists(path))
            std::ofstream(path, std::ios::binary) << compoundFile(f.stream(), 9, 1, f.streamName);
        std::printf("%s, %s: %.1f MB\n", f.name.c_str(), path.c_str(),
                    std::filesystem::file_size(path) / 1048576.0);
        const char* streamName = f.streamName == u"Book" ? "Book" : "Workbook";
        for (int i = 0; i < 3; ++i) {
            measure("raw pass", [&] { return rawPass(path.string(), streamName); });
            measure("xls reader", [&] { return readerPass(path.string()); });
        }
    }
    return 0;
}
