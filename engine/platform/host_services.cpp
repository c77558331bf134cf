// Host services over the C library and POSIX.
#include "platform/host_services.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

void platform_local_time(int32_t fields[6]) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    fields[0] = local.tm_year + 1900;
    fields[1] = local.tm_mon + 1;
    fields[2] = local.tm_mday;
    fields[3] = local.tm_hour;
    fields[4] = local.tm_min;
    fields[5] = local.tm_sec;
}

long file_mtime(const char *path) {
    struct stat info;
    if (stat(path, &info) != 0) return 0;
    return static_cast<long>(info.st_mtime);
}

int platform_run_command(const char *command) {
    std::fflush(nullptr);  // what was written so far comes before the command's output
    const int status = std::system(command);
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
