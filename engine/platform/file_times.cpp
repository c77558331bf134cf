// File modification times through stat.
#include "platform/file_times.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool file_modification_time(const char *path, int64_t &time) {
    struct stat info {};
    if (stat(path, &info) != 0) return false;
    // Whole seconds only; file_facts_of also keeps the nanoseconds.
    time = static_cast<int64_t>(info.st_mtime);
    return true;
}

bool file_facts_of(const char *path, file_facts &facts) {
    struct stat info {};
    if (stat(path, &info) != 0) return false;
    facts.seconds = static_cast<int64_t>(info.st_mtim.tv_sec);
    facts.nanoseconds = static_cast<int64_t>(info.st_mtim.tv_nsec);
    facts.size = static_cast<int64_t>(info.st_size);
    facts.device = static_cast<uint64_t>(info.st_dev);
    facts.inode = static_cast<uint64_t>(info.st_ino);
    facts.directory = S_ISDIR(info.st_mode);
    facts.regular = S_ISREG(info.st_mode);
    return true;
}

bool file_stamp(const char *path, int64_t &nanoseconds, int64_t &size) {
    file_facts facts;
    if (!file_facts_of(path, facts) || facts.directory) return false;
    // For example, 5 seconds and 250 nanoseconds give 5000000250.
    nanoseconds = facts.seconds * 1000000000 + facts.nanoseconds;
    size = facts.regular ? facts.size : -1;
    return true;
}

int open_regular_file(const char *path) {
    // O_NOCTTY keeps a terminal opened here from becoming the process's controlling terminal.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        // errno is set after close, which could otherwise change it. When fstat failed, info stays
        // zeroed, so the mode reads as no directory and EINVAL is reported.
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    // The non-blocking flag was needed only for the open, so it is cleared and later reads block
    // as usual.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}
