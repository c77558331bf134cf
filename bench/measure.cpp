// Runs one command and writes its wall time in milliseconds, its peak resident size in kilobytes
// and its processor time (user and system) in milliseconds ("MS KB CPU_MS") to a report file;
// the command's output and exit status pass through.
// With --limit S the command (and its process group) is stopped after S seconds and the
// status is 124, as timeout(1) gives. The benchmark scripts compile it on the fly: a small
// native parent, since a child's peak counts the memory of the process it was forked from.
//
// usage: measure --report FILE [--limit S] COMMAND [ARG ...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int usage() {
    std::fputs("usage: measure --report FILE [--limit S] COMMAND [ARG ...]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    const char *report = nullptr;
    unsigned limit = 0;
    int i = 1;
    for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
        if (std::strcmp(argv[i], "--report") == 0) report = argv[i + 1];
        else if (std::strcmp(argv[i], "--limit") == 0) limit = static_cast<unsigned>(std::atoi(argv[i + 1]));
        else return usage();
    }
    if (report == nullptr || i >= argc) return usage();

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("measure: fork");
        return 2;
    }
    if (child == 0) {
        setpgid(0, 0);
        execvp(argv[i], argv + i);
        std::perror("measure: exec");
        _exit(127);
    }
    setpgid(child, child);

    // Polled every millisecond, so that no signal can slip between a check and a wait.
    int status = 0;
    struct rusage usage {};
    bool stopped = false;
    for (;;) {
        const pid_t done = wait4(child, &status, stopped ? 0 : WNOHANG, &usage);
        if (done == child) break;
        if (done < 0 && errno != EINTR) {
            std::perror("measure: wait");
            return 2;
        }
        if (limit > 0 && std::chrono::steady_clock::now() - start >= std::chrono::seconds(limit)) {
            kill(-child, SIGKILL);
            stopped = true;
        } else {
            usleep(1000);
        }
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    FILE *out = std::fopen(report, "w");
    if (out == nullptr) {
        std::perror("measure: report");
        return 2;
    }
    const auto ms = [](const timeval &t) { return static_cast<long long>(t.tv_sec) * 1000 + t.tv_usec / 1000; };
    std::fprintf(out, "%lld %ld %lld\n", static_cast<long long>(elapsed.count()), usage.ru_maxrss,
                 ms(usage.ru_utime) + ms(usage.ru_stime));
    std::fclose(out);
    if (stopped) return 124;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}
