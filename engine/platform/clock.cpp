/*
 * Reads process CPU time through std::clock or clock_gettime, and wall time through std::time,
 * converting each to the unit its declaration names.
 */
#include "platform/clock.h"

#include <ctime>

int32_t cpu_clock_ms() {
    const std::clock_t c = std::clock();
    const auto ms = static_cast<uint64_t>(static_cast<long double>(c) * 1000 / CLOCKS_PER_SEC);
    // Keeping only the low 32 bits makes the count wrap rather than overflow int32_t.
    return static_cast<int32_t>(static_cast<uint32_t>(ms));
}

int64_t cpu_clock_us() {
    timespec t{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0)
        return static_cast<int64_t>(std::clock()) * 1000000 / CLOCKS_PER_SEC;
    return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

int64_t wall_clock_seconds() { return static_cast<int64_t>(std::time(nullptr)); }
