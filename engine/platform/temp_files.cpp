// Temporary files beside their final place, through open(2) with O_EXCL and O_NOFOLLOW.
#include "platform/temp_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>

namespace {

// The temporary files this process has and removes when it ends, however it ends but by a signal.
std::set<std::string> &open_temporaries() {
    static std::set<std::string> *names = new std::set<std::string>;
    return *names;
}

// The process that made them (a child forked without exec would otherwise remove them too).
pid_t temporaries_owner = 0;

void remove_open_temporaries() {
    if (::getpid() != temporaries_owner) return;
    for (const std::string &name : open_temporaries()) ::unlink(name.c_str());
    open_temporaries().clear();
}

std::string unique_suffix() {
    static std::mt19937_64 generator{std::random_device{}() ^ (static_cast<uint64_t>(::getpid()) << 20)};
    char text[48];
    std::snprintf(text, sizeof text, ".%d-%012llx.part", static_cast<int>(::getpid()),
                  static_cast<unsigned long long>(generator() & 0xffffffffffffULL));
    return text;
}

}  // namespace

int create_temporary_file(const std::string &beside, std::string &name) {
    static const bool registered = (temporaries_owner = ::getpid(), std::atexit(remove_open_temporaries) == 0);
    (void)registered;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = beside + unique_suffix();
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            open_temporaries().insert(name);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

bool rename_temporary_file(const std::string &name, const std::string &target) {
    if (::rename(name.c_str(), target.c_str()) != 0) return false;
    open_temporaries().erase(name);
    return true;
}

void remove_temporary_file(const std::string &name) {
    ::unlink(name.c_str());
    open_temporaries().erase(name);
}

bool is_temporary_file(const std::string &name) { return open_temporaries().count(name) != 0; }
