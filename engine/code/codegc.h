// The code-zone collector: drops the blocks that no code pointer held outside the zone points
// into and slides the surviving blocks down over the gaps, segment after segment, rewriting
// every pointer into a moved block (the slots recorded in exptrs) and every code address inside
// it.
#pragma once

#include <cstdint>

#include "logicore/machine.h"

struct codegc_request {
    int32_t started_ms;        // processor time when the request began
    size_t pointer_count;      // entries of exptrs, sorted by address
    bool from_lowest_released; // may start at the lowest released block
};

// The collector; returns the number of bytes removed.
int64_t gc_codezone(machine *m, const codegc_request &request);
// Collects the zone with the code pointers of m.
void run_gc_codezone(machine *m);
// Collects when the released code exceeds the free space and the code-GC flag is set.
void maybe_gc_codezone(machine *m);
