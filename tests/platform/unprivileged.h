#pragma once
// Runs a piece of a test as an ordinary user, so that folder permissions bind it also when the
// tests run as the superuser: there the piece runs in a child process with the identity of
// "nobody" (65534). The piece returns text; an exception becomes "throws: " and its message.
#include <functional>
#include <grp.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace tablora::testing {

inline std::string runUnprivileged(const std::function<std::string()>& piece) {
    auto guarded = [&]() -> std::string {
        try {
            return piece();
        } catch (const std::exception& e) {
            return std::string("throws: ") + e.what();
        }
    };
    if (geteuid() != 0) return guarded();

    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        close(fds[0]);
        std::string out;
        if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
            setresuid(65534, 65534, 65534) != 0)
            out = "cannot drop privileges";
        else
            out = guarded();
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status)) return "the child did not end normally";
    return out;
}

} // namespace tablora::testing
