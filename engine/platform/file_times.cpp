// File modification times through stat.
#include "platform/file_times.h"

#include <sys/stat.h>

bool file_modification_time(const char *path, int64_t &time) {
    struct stat info {};
    if (stat(path, &info) != 0) return false;
    time = static_cast<int64_t>(info.st_mtime);
    return true;
}
