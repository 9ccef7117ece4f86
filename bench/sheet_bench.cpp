// Extraction of a large workbook's used range against the floor any reader has to pay: decompressing
// its sheet and shared-strings parts and running them through expat. Each pass runs in a child
// process so that the peak memory of one does not hide the other. The same rows as a .csv file
// show what the text-file path costs (reading, and fitting the columns to their text).
//
//   sheet_bench [ROWS]      (default 200000 rows of 5 columns)
#include "sheet/workbook.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <expat.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>
#include <zip.h>

namespace {

using Clock = std::chrono::steady_clock;

void generate(const std::string& path, long rows) {
    lxw_workbook_options options = {LXW_TRUE, nullptr, LXW_FALSE};
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Data");
    lxw_format* money = workbook_add_format(wb);
    format_set_num_format(money, "#,##0.00");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format* percent = workbook_add_format(wb);
    format_set_num_format(percent, "0.0%");
    static const char* const kWords[] = {"alpha", "bravo",   "charlie", "delta",
                                         "echo",  "foxtrot", "golf",    "hotel"};
    char text[64];
    for (long r = 0; r < rows; ++r) {
        const auto row = static_cast<lxw_row_t>(r);
        worksheet_write_number(ws, row, 0, static_cast<double>(r + 1), nullptr);
        std::snprintf(text, sizeof text, "%s item %ld", kWords[r % 8], r % 5000);
        worksheet_write_string(ws, row, 1, text, nullptr);
        worksheet_write_number(ws, row, 2, r * 12.345, money);
        worksheet_write_number(ws, row, 3, 40000 + r % 3000, date);
        worksheet_write_number(ws, row, 4, (r % 1000) / 1000.0, percent);
    }
    if (workbook_close(wb) != LXW_NO_ERROR) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// The same rows as comma-separated text, as a spreadsheet saves them.
void generateCsv(const std::string& path, long rows) {
    static const char* const kWords[] = {"alpha", "bravo",   "charlie", "delta",
                                         "echo",  "foxtrot", "golf",    "hotel"};
    std::ofstream out(path, std::ios::binary);
    char line[160];
    for (long r = 0; r < rows; ++r) {
        std::snprintf(line, sizeof line, "%ld,%s item %ld,%.2f,2026-%02ld-%02ld,%.1f%%\r\n", r + 1,
                      kWords[r % 8], r % 5000, r * 12.345, 1 + r % 12, 1 + r % 28, (r % 1000) / 10.0);
        out << line;
    }
    if (!out.flush()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// The raw pass: every part a reader needs, decompressed and parsed, cells counted, nothing kept.
long rawPass(const std::string& path) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z) return -1;
    long cells = 0;
    for (const char* part : {"xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"}) {
        zip_file_t* f = zip_fopen(z, part, 0);
        if (!f) continue;
        XML_Parser p = XML_ParserCreate(nullptr);
        XML_SetUserData(p, &cells);
        XML_SetElementHandler(
            p,
            [](void* data, const XML_Char* name, const XML_Char**) {
                if (name[0] == 'c' && name[1] == '\0') ++*static_cast<long*>(data);
            },
            [](void*, const XML_Char*) {});
        XML_SetCharacterDataHandler(p, [](void*, const XML_Char*, int) {});
        for (;;) {
            void* buffer = XML_GetBuffer(p, 256 * 1024);
            const zip_int64_t n = zip_fread(f, buffer, 256 * 1024);
            if (n < 0 || XML_ParseBuffer(p, static_cast<int>(n), n == 0) == XML_STATUS_ERROR) {
                cells = -1;
                break;
            }
            if (n == 0) break;
        }
        XML_ParserFree(p);
        zip_fclose(f);
    }
    zip_discard(z);
    return cells;
}

long extraction(const std::string& path) {
    try {
        auto book = tablora::sheet::Workbook::open(path);
        auto range = book->copyActiveSheetUsedRange();
        const std::string text = range->plainText();
        return static_cast<long>(range->cells.size()) + (text.empty() ? 1 : 0);
    } catch (const tablora::sheet::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return -1;
    }
}

struct Result {
    double seconds = 0;
    double cpuSeconds = 0;
    double peakMb = 0;
    long cells = 0;
};

// Runs `pass` in a child process; its time and its own peak resident size.
Result inChild(long (*pass)(const std::string&), const std::string& path) {
    int pipeFd[2];
    if (pipe(pipeFd) != 0) std::exit(1);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFd[0]);
        const auto start = Clock::now();
        Result r;
        r.cells = pass(path);
        r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (write(pipeFd[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(1);
        _exit(0);
    }
    close(pipeFd[1]);
    Result r;
    if (read(pipeFd[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) r.cells = -1;
    close(pipeFd[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    r.cpuSeconds = secs(usage.ru_utime) + secs(usage.ru_stime);
    return r;
}

} // namespace

int main(int argc, char** argv) {
    const long rows = argc > 1 ? std::atol(argv[1]) : 200000;
    const std::string dir = (std::filesystem::temp_directory_path() / "tablora-sheet-bench").string();
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/bench.xlsx";
    const auto start = Clock::now();
    generate(path, rows);
    std::printf("workbook: %ld rows x 5 columns, %.1f MB on disk, written in %.2f s\n", rows,
                static_cast<double>(std::filesystem::file_size(path)) / 1e6,
                std::chrono::duration<double>(Clock::now() - start).count());

    // Best of three, to ride out a busy machine.
    Result raw, ours;
    const int runs = std::getenv("SHEET_BENCH_RUNS") ? std::atoi(std::getenv("SHEET_BENCH_RUNS")) : 3;
    for (int i = 0; i < runs; ++i) {
        Result a = inChild(rawPass, path), b = inChild(extraction, path);
        if (i == 0 || a.cpuSeconds < raw.cpuSeconds) raw = a;
        if (i == 0 || b.cpuSeconds < ours.cpuSeconds) ours = b;
    }
    std::printf(
        "raw pass (libzip + expat, count cells): wall %7.3f s  cpu %7.3f s  peak %6.1f MB  (%ld cells)\n",
        raw.seconds, raw.cpuSeconds, raw.peakMb, raw.cells);
    std::printf(
        "extraction (open + used range + text):  wall %7.3f s  cpu %7.3f s  peak %6.1f MB  (%ld cells)\n",
        ours.seconds, ours.cpuSeconds, ours.peakMb, ours.cells);
    std::printf("ratio: %.2fx wall time, %.2fx cpu time\n", ours.seconds / raw.seconds,
                ours.cpuSeconds / raw.cpuSeconds);

    const std::string csvPath = dir + "/bench.csv";
    generateCsv(csvPath, rows);
    Result text;
    for (int i = 0; i < runs; ++i) {
        Result t = inChild(extraction, csvPath);
        if (i == 0 || t.cpuSeconds < text.cpuSeconds) text = t;
    }
    std::printf(
        "text file (.csv, %.1f MB), extraction: wall %7.3f s  cpu %7.3f s  peak %6.1f MB  (%ld cells)\n",
        static_cast<double>(std::filesystem::file_size(csvPath)) / 1e6, text.seconds, text.cpuSeconds,
        text.peakMb, text.cells);
    if (!std::getenv("SHEET_BENCH_KEEP")) std::filesystem::remove_all(dir);
    const bool ok = ours.cells == rows * 5 && ours.cpuSeconds <= 1.5 * raw.cpuSeconds && ours.peakMb < 100;
    std::printf("%s (goal: within 1.5x of the raw pass and under 100 MB)\n", ok ? "GOAL MET" : "GOAL MISSED");
    return 0;
}
