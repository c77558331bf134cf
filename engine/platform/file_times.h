// File modification times, and what tells a file as read from the same file changed.
#pragma once

#include <cstdint>

// The modification time of the file at path in seconds since the epoch; false when the file
// cannot be examined.
bool file_modification_time(const char *path, int64_t &time);

// What stat tells of a file: its modification time (seconds, and the nanoseconds past them), its
// size, the device and inode that name it, and whether it is a directory or a regular file.
struct file_facts {
    int64_t seconds = 0, nanoseconds = 0, size = 0;
    uint64_t device = 0, inode = 0;
    bool directory = false, regular = false;
};

// The facts of the file at path, following links; false when it cannot be examined.
bool file_facts_of(const char *path, file_facts &facts);

// The stamp of a file as it is now: its modification time in nanoseconds and its size. False
// when the file does not exist or is a directory; a file that is not a regular one (a device, a
// pipe) gets a size of -1, which no stamp taken later matches.
bool file_stamp(const char *path, int64_t &nanoseconds, int64_t &size);

// Opens the file at path for reading, following links, only when it is a regular file: the open
// never blocks (a FIFO or a device is refused, EINVAL, without waiting for a writer). The
// descriptor (close-on-exec, blocking reads) or -1 with errno set.
int open_regular_file(const char *path);
