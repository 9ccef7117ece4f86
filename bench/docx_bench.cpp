// Writes a 200,000-row x 10-column formatted table to .docx and measures it against zlib level 1
// deflating the same XML. Each measurement runs in its own forked child, so peak memory
// (ru_maxrss) is that measurement's alone.
//
//   docx_bench [rows] [output.docx]
#include "document/docx_writer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

using namespace tablora;

namespace {

struct Result {
    double seconds = 0;
    std::uint64_t bytesIn = 0;  // XML bytes handled
    std::uint64_t bytesOut = 0; // bytes written / compressed
    long rssBeforeKb = 0;
    long peakRssKb = 0;
};

long currentRssKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

// Runs `work` in a child and returns what it measured, with the child's peak RSS.
Result inChild(const std::function<Result()>& work) {
    int fds[2];
    if (::pipe(fds) != 0) std::exit(1);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        long before = currentRssKb();
        Result r = work();
        r.rssBeforeKb = before;
        rusage ru{};
        ::getrusage(RUSAGE_SELF, &ru);
        r.peakRssKb = ru.ru_maxrss;
        if (::write(fds[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) std::_Exit(2);
        std::_Exit(0);
    }
    ::close(fds[1]);
    Result r;
    if (::read(fds[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) {
        std::fprintf(stderr, "measurement failed\n");
        std::exit(1);
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return r;
}

std::shared_ptr<sheet::CopiedRange> formattedTable(std::uint32_t rows, std::uint32_t cols) {
    using namespace sheet;
    auto r = std::make_shared<CopiedRange>();
    r->rows = rows;
    r->cols = cols;
    CellStyle head;
    head.font.bold = true;
    head.font.name = "Arial";
    head.fill = 0xD9E1F2;
    head.bottom = {BorderStyle::Medium, 0x203764};
    head.hAlign = HAlign::Center;
    r->styles.push_back(head);
    CellStyle body;
    body.top = body.bottom = body.left = body.right = {BorderStyle::Thin, 0xBFBFBF};
    r->styles.push_back(body);
    CellStyle money = body;
    money.hAlign = HAlign::Right;
    money.font.italic = true;
    r->styles.push_back(money);
    CellStyle band = body;
    band.fill = 0xF2F2F2;
    r->styles.push_back(band);
    r->cells.reserve(static_cast<std::size_t>(rows) * cols);
    char buf[64];
    for (std::uint32_t i = 0; i < rows; ++i) {
        for (std::uint32_t j = 0; j < cols; ++j) {
            if (i == 0) {
                std::snprintf(buf, sizeof buf, "Column %u", j + 1);
                r->addCell(i, j, buf, 1, CellKind::Text);
            } else if (j == 0) {
                std::snprintf(buf, sizeof buf, "Item %u", i);
                r->addCell(i, j, buf, i % 2 ? 2 : 4, CellKind::Text);
            } else if (j % 3 == 0) {
                std::snprintf(buf, sizeof buf, "$%u.%02u", (i * 37 + j) % 100000, (i + j) % 100);
                r->addCell(i, j, buf, 3, CellKind::Number);
            } else {
                std::snprintf(buf, sizeof buf, "%u", i * cols + j);
                r->addCell(i, j, buf, i % 2 ? 2 : 4, CellKind::Number);
            }
        }
    }
    r->colWidthsPt.assign(cols, 64.0);
    r->rowHeightsPt.assign(rows, 15.0);
    return r;
}

double since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void print(const char* what, const Result& r) {
    double mb = static_cast<double>(r.bytesIn) / 1e6;
    std::printf(
        "%-34s %8.3f s  %8.1f MB/s of XML  peak RSS %7.1f MB (at start %6.1f MB, +%6.1f MB)  out %7.1f MB\n",
        what, r.seconds, mb / r.seconds, r.peakRssKb / 1024.0, r.rssBeforeKb / 1024.0,
        (r.peakRssKb - r.rssBeforeKb) / 1024.0, static_cast<double>(r.bytesOut) / 1e6);
}

} // namespace

int main(int argc, char** argv) {
    std::uint32_t rows = argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 200000;
    std::string path = argc > 2 ? argv[2] : "/tmp/tablora_docx_bench.docx";
    const std::uint32_t cols = 10;

    auto t0 = std::chrono::steady_clock::now();
    doc::Document d("Document1");
    d.pasteRange(formattedTable(rows, cols));
    std::printf("table: %u rows x %u columns, built in %.2f s\n", rows, cols, since(t0));

    Result writer = inChild([&] {
        Result r;
        auto t = std::chrono::steady_clock::now();
        auto stats = doc::writeDocx(d, path);
        r.seconds = since(t);
        r.bytesIn = stats.documentXmlBytes;
        r.bytesOut = stats.fileBytes;
        return r;
    });

    Result generateOnly = inChild([&] {
        Result r;
        auto t = std::chrono::steady_clock::now();
        r.bytesIn = doc::generateDocumentXml(d, [](std::string_view) {});
        r.seconds = since(t);
        return r;
    });

    // The reference: the same XML generated once in memory, then deflated at level 1 in one go.
    Result reference = inChild([&] {
        std::string xml;
        xml.reserve(writer.bytesIn);
        doc::generateDocumentXml(d, [&](std::string_view c) { xml.append(c); });
        std::string out(compressBound(static_cast<uLong>(xml.size())), '\0');
        z_stream z{};
        deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        auto t = std::chrono::steady_clock::now();
        z.next_in = reinterpret_cast<Bytef*>(xml.data());
        z.avail_in = static_cast<uInt>(xml.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FINISH);
        Result r;
        r.seconds = since(t);
        r.bytesIn = xml.size();
        r.bytesOut = z.total_out;
        deflateEnd(&z);
        return r;
    });

    std::printf("document.xml: %.1f MB uncompressed; file %s: %.1f MB\n", writer.bytesIn / 1e6, path.c_str(),
                writer.bytesOut / 1e6);
    print("writeDocx (generate+deflate+save)", writer);
    print("generate XML only (no output)", generateOnly);
    print("reference: zlib level 1 deflate", reference);
    std::printf("writer time / zlib level 1 time: %.2f; writer extra memory / XML size: %.3f\n",
                writer.seconds / reference.seconds,
                (writer.peakRssKb - writer.rssBeforeKb) * 1024.0 / static_cast<double>(writer.bytesIn));
    return 0;
}
