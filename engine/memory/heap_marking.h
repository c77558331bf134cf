// The heap collector's mark map and term marker, for the root sets that other modules own.
#pragma once

#include <cstdint>

#include "logicore/machine.h"

// One byte per heap cell in use; the byte before the first cell is a guard that stays 0.
enum : uint8_t {
    GC_LIVE = 1,       // the cell belongs to a run of live cells
    GC_RAW = 2,        // float cell or attributed-variable header: copied as it is
    GC_HEADER = 4,     // structure header: copied as it is
    GC_FORWARDED = 8,  // the old cell holds its new address
    GC_NO_SCAN = 16,   // the new cell at this position needs no scan
    GC_CF_START = 32,  // first cell of a live block of code compiled in place
    GC_LIST_HEAD = 64, // a list pointer names the pair that starts here
};

// Marks everything reachable from term whose cells lie in [low, high); map is the byte of the
// machine's heap start. Returns the number of cells newly marked. A pointer outside the bounds
// or a malformed word is reported ("scream %d") and that term is not followed further.
int64_t gc_mark_term(term_cell term, uint8_t *map, const term_cell *low, const term_cell *high, machine *m);
// gc_mark_term over [heap start, H).
int64_t gc_mark_root(term_cell term, uint8_t *map, machine *m);
