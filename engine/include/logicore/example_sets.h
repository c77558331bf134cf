// Example sets: many small compiled programs (examples) that define the same few predicates,
// loaded on demand from an .ew code file through its .kbj index (or given as instruction terms),
// compiled into a code zone of the set's own and cached as snapshots of the predicates' entries,
// one example installed at a time. These are the exports native modules call.
#pragma once

#include <cstdint>

#include "logicore/machine.h"

struct codezone_segment;
struct example_part_files;   // the open part files of a set, by part number
struct example_index_entry;  // where an example's section lies: part number and byte offset

// One example set. Sets are numbered from 1; set n is record n - 1 of the process-wide table.
struct example_set {
    int32_t in_use;               // 1 while the set exists
    int32_t example_count;        // index entries, or the highest example number loaded in core
    int32_t array_capacity;       // capacity of the index (file sets) or of the cache (in core)
    int32_t predicate_count;      // n, the set's predicates
    example_part_files *part_files;
    int32_t part_file_capacity;   // open part files
    char *ew_name;                // the .ew file name as given; null for sets filled in core
    int32_t current_example;      // installed example (from 1), 0 when none
    int32_t *predicates;          // the n functor numbers; the first is normally $$use/0
    uint32_t **cache;             // per example a snapshot of the n entries (arena), or null
    example_index_entry *index;   // per example its part and offset (file sets)
    int64_t released_bytes;       // bytes of cached examples dropped since the zone's collection
    int64_t used_bytes;           // bytes of cached examples now held
    int64_t budget;               // used bytes that start a cleaning of the cache
    int64_t peak;                 // highest used bytes so far
    codezone_segment *zone_segment;  // the private code zone: its current segment
    char *zone_top;               // and its allocation top
    int32_t cache_capacity;       // entries of the cache array
    int32_t index_count;          // entries of the index (0 for sets filled in core)
};

extern "C" {

// Installs example `example` of set `set` (both from 1): 1 when installed or already current and
// installed (another set with the same predicates may have installed its code since), 0 after a
// message on standard error.
int c_use_example_2(machine *m, int set, int example);
// Drops a cached example: 1 when it was cached, 0 otherwise.
int c_delete_example_2(int set, int example);
// Clears the set's predicates where they run the set's code (their entries become 0; code
// another set installed stays); no example of the set is current afterwards.
void c_use_no_example(example_set *set);
// Compacts the private code zones that carry enough dropped code; returns 0.
int c_example_sets_gc(machine *m);
// Bytes held by the caches of all sets (at most 2,147,483,647).
int c_example_sets_size();
// Stores the function called with 1 before and 0 after each example read from an .ew file.
void c_set_example_load_timer(void (*callback)(int));

}  // extern "C"
