// Host facts through gethostname, uname, getcwd and setenv; the title as an xterm escape.
#include "platform/hostinfo.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sys/utsname.h>
#include <unistd.h>

std::string platform_host_name() {
    char name[HOST_NAME_MAX + 1] = {};
    // One byte less than the zeroed buffer is passed, so the name stays NUL-terminated even when
    // cut short.
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::string platform_system_name() {
    utsname info{};
    if (uname(&info) != 0) return {};
    return info.sysname;
}

std::string platform_system_text() {
    utsname info{};
    if (uname(&info) != 0) return {};
    return std::string(info.sysname) + " " + info.release;
}

std::string platform_current_directory() {
    // glibc's getcwd, given a null buffer and size 0, allocates one to fit; the text is copied
    // before that buffer is freed.
    char *path = getcwd(nullptr, 0);
    if (path == nullptr) return {};
    std::string text = path;
    std::free(path);
    return text;
}

void platform_set_console_title(const std::string &title) {
    if (!isatty(STDOUT_FILENO)) return;
    // ESC ] 0 ; text BEL is the xterm sequence for the window and icon title.
    std::printf("\033]0;%s\007", title.c_str());
    std::fflush(stdout);
}

void platform_setenv(const char *name, const std::string &value) { setenv(name, value.c_str(), 1); }

std::string platform_executable_path() {
    char path[PATH_MAX + 1] = {};
    const ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
    if (length <= 0) return {};
    // readlink adds no NUL, so the returned length bounds the text.
    return std::string(path, static_cast<size_t>(length));
}

int platform_process_id() { return static_cast<int>(getpid()); }

int64_t platform_physical_memory_bytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    // The product is taken in 64 bits: 4,194,304 pages of 4096 bytes give 17,179,869,184, beyond a
    // 32-bit long.
    return pages > 0 && page_size > 0 ? int64_t{pages} * page_size : 0;
}
