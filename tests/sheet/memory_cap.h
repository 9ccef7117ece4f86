#pragma once
// Runs a reader in a child process whose address space is capped a little above what it already
// uses, to see how it reports running out of memory. Not in a sanitizer build, whose shadow
// memory needs far more address space than any cap leaves.
#include "sheet/workbook.h"

#include <cstddef>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <new>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tablora::sheet::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kMemoryCapWorks = false;
#else
inline constexpr bool kMemoryCapWorks = true;
#endif

// What `read` threw in a child allowed `headroom` more bytes of address space than it has: the
// error's text, "std::bad_alloc" when that escaped, or "" when it read.
inline std::string errorUnderMemoryCap(const std::function<void()>& read, std::size_t headroom) {
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string result;
        {
            ::malloc_trim(0); // what earlier tests freed is no room to spare
            long pages = 0;
            std::ifstream("/proc/self/statm") >> pages;
            rlimit cap{};
            cap.rlim_cur = cap.rlim_max =
                static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + headroom;
            ::setrlimit(RLIMIT_AS, &cap);
            try {
                read();
            } catch (const Error& e) {
                result = e.what();
            } catch (const std::bad_alloc&) {
                result = "std::bad_alloc";
            }
        }
        const ssize_t written = ::write(fds[1], result.data(), result.size());
        ::_exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) out += "(the reader crashed)";
    return out;
}

} // namespace tablora::sheet::test
