// Host services for the system built-ins: the local time, file modification times and running a
// shell command.
#pragma once

#include <cstdint>

// The current local time: year (full), month (1 to 12), day, hour, minute, second.
void platform_local_time(int32_t fields[6]);
// Modification time of a file in seconds since 1970, or 0 when it cannot be examined.
long file_mtime(const char *path);
// Runs a command through the system shell and returns its exit status (-1 when the shell could
// not be run or the command did not exit normally).
int platform_run_command(const char *command);
