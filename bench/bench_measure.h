#pragma once
// Measuring one pass of a benchmark in a forked child, so that its peak RSS is its own.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tablora::bench {

struct Measured {
    double wallMs = 0, cpuMs = 0, peakMb = 0;
};

// The best of a pass's runs, each figure on its own.
struct Best {
    Measured best{1e300, 1e300, 1e300};
    void add(const Measured& m) {
        best.wallMs = std::min(best.wallMs, m.wallMs);
        best.cpuMs = std::min(best.cpuMs, m.cpuMs);
        best.peakMb = std::min(best.peakMb, m.peakMb);
    }
};

// Runs `pass` in a child; prints its time, peak RSS and result, and returns the figures.
inline Measured measure(const char* name, const std::function<std::uint64_t()>& pass) {
    int fds[2];
    if (pipe(fds) != 0) return {};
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
    const double cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    std::printf("%-12s %9.1f ms  cpu %9.1f ms  peak RSS %7.1f MB  cells %llu\n", name, ms, cpuMs,
                usage.ru_maxrss / 1024.0, result);
    return {ms, cpuMs, usage.ru_maxrss / 1024.0};
}

} // namespace tablora::bench
