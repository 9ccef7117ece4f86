// Recalculation against reading saved values: a sheet of ROWS rows, each with four formulas
// (arithmetic, IF over a SUM of the ten cells above, VLOOKUP and XLOOKUP into a 100,000-row table
// on the same sheet), read once as the spreadsheet saved it (values given) and once without the
// values (as openpyxl saves formulas), which the engine then calculates. Each pass runs in a child
// process (bench_measure.h) so that its peak memory is its own.
//
//   formula_bench [ROWS]      (default 250000 rows: 1,000,000 formula cells)
//
// With TABLORA_BENCH_KEEP set, the two workbooks stay in $TMPDIR/tablora-formula-bench for a
// profiler.
#include "bench_measure.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "xlsx_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace tablora::sheet;

namespace {

constexpr long kTable = 100000;

std::string sheetData(long rows, bool values) {
    std::string out;
    out.reserve(static_cast<std::size_t>(rows) * 300);
    auto cell = [&](const std::string& ref, const std::string& formula, double value) {
        out += "<c r=\"" + ref + "\"><f>" + formula + "</f>";
        if (values) out += "<v>" + std::to_string(value) + "</v>";
        out += "</c>";
    };
    double window = 0;
    for (long r = 1; r <= rows; ++r) {
        const std::string n = std::to_string(r);
        const long key = (r * 7919) % kTable; // spread over the table
        window += static_cast<double>(r) - (r > 10 ? static_cast<double>(r - 10) : 0);
        out += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n +
               "\" t=\"str\"><v>k" + std::to_string(key) + "</v></c>";
        cell("C" + n, "A" + n + "*2+1", 2.0 * static_cast<double>(r) + 1);
        cell("D" + n, "IF(A" + n + "&gt;100,SUM(A" + std::to_string(std::max(1L, r - 9)) + ":A" + n + "),0)",
             r > 100 ? window : 0);
        cell("E" + n, "VLOOKUP(B" + n + ",$G$1:$H$100000,2,FALSE)", 3.0 * static_cast<double>(key + 1));
        cell("F" + n, "XLOOKUP(B" + n + ",$G$1:$G$100000,$H$1:$H$100000)",
             3.0 * static_cast<double>(key + 1));
        if (r <= kTable)
            out += "<c r=\"G" + n + "\" t=\"str\"><v>k" + std::to_string(r - 1) + "</v></c><c r=\"H" + n +
                   "\"><v>" + std::to_string(3 * r) + "</v></c>";
        out += "</row>";
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    const long rows = argc > 1 ? std::atol(argv[1]) : 250000;
    const auto dir = std::filesystem::temp_directory_path() / "tablora-formula-bench";
    std::filesystem::create_directories(dir);
    const std::string saved = (dir / "saved.xlsx").string(), bare = (dir / "bare.xlsx").string();
    test::writeZip(saved, test::laidOutWorkbook({}, sheetData(rows, true)));
    test::writeZip(bare, test::laidOutWorkbook({}, sheetData(rows, false)));
    std::printf("%ld rows, %ld formula cells\n", rows, rows * 4);
    auto pass = [](const std::string& path) {
        return [path]() -> std::uint64_t {
            const auto range = Workbook::open(path)->copyActiveSheetUsedRange();
            for (const std::string& note : range->notes) std::fprintf(stderr, "%s\n", note.c_str());
            return range->cells.size();
        };
    };
    const auto a = tablora::bench::measure("saved", pass(saved));
    const auto b = tablora::bench::measure("calculated", pass(bare));
    std::printf("calculating costs %.2fx the time and %.2fx the memory of reading saved values\n",
                b.wallMs / a.wallMs, b.peakMb / a.peakMb);
    if (!std::getenv("TABLORA_BENCH_KEEP")) std::filesystem::remove_all(dir);
    return 0;
}
