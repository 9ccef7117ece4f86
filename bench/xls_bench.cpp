// The .xls reader on a workbook of a million cells against a raw pass over the same file (read
// the compound file's workbook stream and walk its records, counting cell records). Each pass
// runs in a forked child; the parent reports its wall time and peak RSS.
//
// A BIFF8 sheet holds at most 65,536 rows, so the 200,000 x 5 cells of the other formats'
// benchmarks are laid out as 62,500 rows x 16 columns here (the same million cells); a second
// file has the format's full 65,536 rows x 5 columns.
//
// Usage: xls_bench   (the workbooks are written once, by the minimal BIFF8 writer below)
#include "sheet/readers.h"
#include "sheet/xls/cfb.h"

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

void put16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
void record(std::string& s, std::uint16_t type, const std::string& body) {
    put16(s, type);
    put16(s, static_cast<std::uint32_t>(body.size()));
    s += body;
}
std::string bof(std::uint16_t dt) {
    std::string b;
    put16(b, 0x0600);
    put16(b, dt);
    put16(b, 0x0DBB);
    put16(b, 0x07CC);
    put32(b, 0);
    put32(b, 0x0206);
    return b;
}

// A BIFF8 workbook stream: one sheet whose columns cycle through an integer (RK), a decimal
// (NUMBER), a shared string (LABELSST), a boolean (BOOLERR) and a hundredths number (RK).
std::string workbookStream(std::uint32_t rows, std::uint32_t cols) {
    constexpr std::uint32_t kStrings = 500;
    std::string g;
    record(g, 0x0809, bof(0x0005));
    {
        std::string w(18, '\0');
        record(g, 0x003D, w); // WINDOW1, first sheet active
    }
    {
        std::string f;
        put16(f, 200); // 10 pt
        put16(f, 0);
        put16(f, 0x7FFF);
        put16(f, 400);
        put16(f, 0);
        f += std::string(4, '\0');
        f += '\x05';
        f += '\0';
        f += "Arial";
        record(g, 0x0031, f);
    }
    for (int i = 0; i < 16; ++i) {
        std::string x;
        put16(x, 0);
        put16(x, 0);
        put16(x, i < 15 ? 0xFFF5 : 0x0001); // style XFs, then the cell XF 15
        x += '\x20';
        x += std::string(11, '\0');
        put16(x, 0x20C0);
        record(g, 0x00E0, x);
    }
    const std::size_t sheetOffsetAt = g.size() + 4;
    {
        std::string b;
        put32(b, 0); // patched below
        b += '\0';
        b += '\0';
        b += '\x04';
        b += '\0';
        b += "Data";
        record(g, 0x0085, b);
    }
    {
        std::string sst;
        put32(sst, rows);
        put32(sst, kStrings);
        for (std::uint32_t i = 0; i < kStrings; ++i) {
            const std::string t = "Label " + std::to_string(i);
            put16(sst, static_cast<std::uint32_t>(t.size()));
            sst += '\0';
            sst += t;
        }
        record(g, 0x00FC, sst);
    }
    record(g, 0x000A, "");
    const std::uint32_t sheetOffset = static_cast<std::uint32_t>(g.size());
    for (int i = 0; i < 4; ++i) g[sheetOffsetAt + i] = static_cast<char>((sheetOffset >> (8 * i)) & 0xFF);

    record(g, 0x0809, bof(0x0010));
    for (std::uint32_t r = 0; r < rows; ++r) {
        std::string c;
        auto head = [&](std::uint16_t col) {
            c.clear();
            put16(c, r);
            put16(c, col);
            put16(c, 15);
        };
        for (std::uint16_t col = 0; col < cols; ++col) {
            head(col);
            switch (col % 5) {
            case 0:
                put32(c, (r << 2) | 2); // integer RK
                record(g, 0x027E, c);
                break;
            case 1: {
                const double d = r * 1.000001 + col;
                char raw[8];
                std::memcpy(raw, &d, 8);
                c.append(raw, 8);
                record(g, 0x0203, c);
                break;
            }
            case 2:
                put32(c, (r + col) % kStrings);
                record(g, 0x00FD, c);
                break;
            case 3:
                c += static_cast<char>(r & 1);
                c += '\0';
                record(g, 0x0205, c);
                break;
            default:
                put32(c, ((r % 100000) << 2) | 3); // integer RK in hundredths
                record(g, 0x027E, c);
                break;
            }
        }
    }
    record(g, 0x000A, "");
    return g;
}

// A version-3 compound file holding one stream named "Workbook" (DIFAT sectors as needed).
std::string compoundFile(const std::string& stream) {
    constexpr std::uint32_t kSs = 512, kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF;
    const std::uint32_t n = static_cast<std::uint32_t>((stream.size() + kSs - 1) / kSs);
    std::uint32_t f = 1, d = 0;
    for (;;) {
        const std::uint32_t total = n + f + d + 1;
        const std::uint32_t nf = (total + 127) / 128;
        const std::uint32_t nd = nf > 109 ? (nf - 109 + 126) / 127 : 0;
        if (nf == f && nd == d) break;
        f = nf;
        d = nd;
    }
    const std::uint32_t fatStart = n, difatStart = n + f, dirStart = n + f + d;
    std::vector<std::uint32_t> fat(static_cast<std::size_t>(f) * 128, kFree);
    for (std::uint32_t i = 0; i < n; ++i) fat[i] = i + 1 < n ? i + 1 : kEnd;
    for (std::uint32_t i = 0; i < f; ++i) fat[fatStart + i] = 0xFFFFFFFD;
    for (std::uint32_t i = 0; i < d; ++i) fat[difatStart + i] = 0xFFFFFFFC;
    fat[dirStart] = kEnd;

    std::string out;
    out.append(reinterpret_cast<const char*>(tablora::sheet::xls::kCfbMagic), 8);
    out.append(16, '\0');
    put16(out, 0x003E);
    put16(out, 3);
    put16(out, 0xFFFE);
    put16(out, 9);
    put16(out, 6);
    out.append(6, '\0');
    put32(out, 0);
    put32(out, f);
    put32(out, dirStart);
    put32(out, 0);
    put32(out, 4096);
    put32(out, kEnd);
    put32(out, 0);
    put32(out, d ? difatStart : kEnd);
    put32(out, d);
    for (std::uint32_t i = 0; i < 109; ++i) put32(out, i < f ? fatStart + i : kFree);
    out += stream;
    out.append(static_cast<std::size_t>(n) * kSs - stream.size(), '\0');
    for (const std::uint32_t e : fat) put32(out, e);
    for (std::uint32_t i = 0; i < d; ++i) {
        for (std::uint32_t j = 0; j < 127; ++j) {
            const std::uint32_t k = 109 + i * 127 + j;
            put32(out, k < f ? fatStart + k : kFree);
        }
        put32(out, i + 1 < d ? difatStart + i + 1 : kEnd);
    }
    auto entry = [&](const std::u16string& name, std::uint8_t type, std::uint32_t child, std::uint32_t start,
                     std::uint32_t size) {
        std::string e(128, '\0');
        for (std::size_t i = 0; i < name.size(); ++i) e[2 * i] = static_cast<char>(name[i]);
        e[0x40] = static_cast<char>(name.empty() ? 0 : 2 * (name.size() + 1));
        e[0x42] = static_cast<char>(type);
        e[0x43] = 1;
        std::string ids;
        put32(ids, kFree);
        put32(ids, kFree);
        put32(ids, child);
        e.replace(0x44, 12, ids);
        std::string tail;
        put32(tail, start);
        put32(tail, size);
        e.replace(0x74, 8, tail);
        out += e;
    };
    entry(u"Root Entry", 5, 1, kEnd, 0);
    entry(u"Workbook", 2, kFree, 0, static_cast<std::uint32_t>(stream.size()));
    entry(u"", 0, kFree, 0, 0);
    entry(u"", 0, kFree, 0, 0);
    return out;
}

// The raw pass: the container, the stream and a walk over its records.
std::uint64_t rawPass(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const tablora::sheet::xls::CompoundFile cfb(std::move(bytes));
    const std::string s = cfb.readStream(*cfb.findStream("Workbook"));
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

// Runs `pass` in a child; prints its time, peak RSS and result.
void measure(const char* name, const std::function<std::uint64_t()>& pass) {
    int fds[2];
    if (pipe(fds) != 0) return;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const auto t0 = std::chrono::steady_clock::now();
        std::uint64_t result = 0;
        try {
            result = pass();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", name, e.what());
        }
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        char line[128];
        const int len =
            std::snprintf(line, sizeof line, "%.1f %llu", ms, static_cast<unsigned long long>(result));
        if (write(fds[1], line, static_cast<std::size_t>(len)) < 0) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    char line[128] = {};
    const ssize_t got = read(fds[0], line, sizeof line - 1);
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    double ms = 0;
    unsigned long long result = 0;
    if (got > 0) std::sscanf(line, "%lf %llu", &ms, &result);
    std::printf("%-12s %9.1f ms  peak RSS %7.1f MB  cells %llu\n", name, ms, usage.ru_maxrss / 1024.0,
                result);
}

} // namespace

int main() {
    for (const auto& [rows, cols] : {std::pair<std::uint32_t, std::uint32_t>{62500, 16}, {65536, 5}}) {
        const auto path = std::filesystem::temp_directory_path() /
                          ("tablora_xls_bench_" + std::to_string(rows) + "x" + std::to_string(cols) + ".xls");
        if (!std::filesystem::exists(path)) {
            std::ofstream(path, std::ios::binary) << compoundFile(workbookStream(rows, cols));
        }
        std::printf("%u rows x %u columns, %s: %.1f MB\n", rows, cols, path.c_str(),
                    std::filesystem::file_size(path) / 1048576.0);
        for (int i = 0; i < 3; ++i) {
            measure("raw pass", [&] { return rawPass(path.string()); });
            measure("xls reader", [&] { return readerPass(path.string()); });
        }
    }
    return 0;
}
