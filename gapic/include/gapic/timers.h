// Timers: a table of named timers of which one (or none) runs at a time; selecting a timer
// charges the time since the last selection to the timer that ran. A table is a heap object of
// type "ctimers"; one of them can be made the process-wide table, which the example-load
// callback and GapicSelectTimer drive. A separate user-timer table serves user_timer_*.
//
// Clock values are milliseconds as uint32 and every interval is an unsigned difference, so the
// clock may wrap.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "gapic/bridge_predicates.h"  // the foreign predicates
#include "gapic/collectable.h"
#include "gapic/term_access.h"

// Timer numbers are 0 .. GAPIC_MAX_TIMER; selecting -1 stops the running timer.
constexpr int GAPIC_MAX_TIMER = 999999;
constexpr int GAPIC_NO_TIMER = -1;

// The millisecond clock of the timers (CPU time); tests put their own in its place.
using gapic_timer_clock_function = uint32_t (*)();
extern gapic_timer_clock_function gapic_timer_clock;
uint32_t gapic_cpu_clock_ms();

class GapicTimers {
public:
    struct Timer {
        uint32_t elapsed = 0;     // ms
        uint32_t selections = 0;  // completed runs
        uint32_t collector = 0;   // ms of heap collection during its runs
        std::string name;
    };

    int trace = 0;        // 1: selections write trace lines to standard output
    int calibrating = 0;  // set by a calibration start, never cleared
    std::vector<Timer> timers;
    uint32_t start;            // clock when the running timer was selected
    uint32_t collector_start;  // collection ms at that moment
    uint32_t marks[2] = {0, 0};
    float factor = 0.0f;       // seconds per selection, from the last calibration
    int running = GAPIC_NO_TIMER;
    std::vector<int> free_numbers;  // deleted numbers, reused last first

    GapicTimers();
    ~GapicTimers();
    GapicTimers(const GapicTimers &) = default;
    GapicTimers &operator=(const GapicTimers &) = default;

    static bool validNumber(int n) { return n >= 0 && n <= GAPIC_MAX_TIMER; }

    // n is a timer number or GAPIC_NO_TIMER.
    void select(int n);
    void expandTo(int n);
    int newTimer();
    // False when n is free already.
    bool deleteTimer(int n);
    void setName(int n, const std::string &name);
    void reset(int n);
    void resetAll();
    // Phase 0 or 1.
    void startCalibration(int phase);
    // k > 0.
    void endCalibration(int k);

    bool exists(int n) const { return n >= 0 && static_cast<size_t>(n) < timers.size(); }
    double total(int n) const;      // seconds
    double collected(int n) const;  // seconds of heap collection
    uint32_t count(int n) const;
    double net(int n) const;        // total - count * factor
    std::string name(int n) const;  // "unknown" beyond the table

    void Print(std::ostream &os) const;
    void printTimer(std::ostream &os, int n) const;

private:
    static uint32_t collectorNow();
    void growTo(int n);
};

extern gapic_type GapicCTimersType;
using GapicCTimersCollectable = GapicNonExMutCollectable<GapicTimers, &GapicCTimersType>;

// The process-wide table (null until gapic_init_timers/1, and again once its object is gone).
extern GapicTimers *gapic_process_timers;

extern "C" {
void GapicSelectTimer(int n);
}
