// File modification times.
#pragma once

#include <cstdint>

// The modification time of the file at path in seconds since the epoch; false when the file
// cannot be examined.
bool file_modification_time(const char *path, int64_t &time);
