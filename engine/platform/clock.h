// Process CPU time, for the timing messages and statistics.
#pragma once

#include <cstdint>

// CPU time used by the process in milliseconds, wrapping at 32 bits.
int32_t cpu_clock_ms();
// CPU time used by the process in microseconds.
int64_t cpu_clock_us();
// Wall-clock time in seconds since 1970.
int64_t wall_clock_seconds();
