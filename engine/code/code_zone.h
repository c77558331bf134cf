// The code zone: a chain of large arena segments filled bottom-up by a bump pointer, holding
// every predicate's threaded code as one block behind a four-word header; the label index that
// maps handler words back to opcodes; and the table of code pointers held outside the zone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "logicore/logicore.h"

struct codezone_segment {
    char *start;               // first byte
    char *last;                // last usable byte; 64 more bytes lie behind it
    codezone_segment *older;   // the segment current before this one, or null
    codezone_segment *newer;   // the next newer (spare) segment, or null
};

constexpr size_t CODEZONE_SEGMENT_BYTES = 10240000;
constexpr size_t CODEZONE_MARGIN_BYTES = 64;
constexpr int BLOCK_HEADER_BYTES = 16;

// Block header: word 0 the handler of predicatehead, byte 4 the kind, word 2 the address just
// past the block (all bits set while it is being built), word 3 the owner's functor number.
enum : uint8_t { BLOCK_PREDICATE = 1, BLOCK_END_OF_SEGMENT = 2 };
enum : int { BLOCK_KIND_BYTE = 4, BLOCK_NEXT_WORD = 2, BLOCK_FUNCTOR_WORD = 3 };
constexpr uint32_t BLOCK_OPEN = 0xFFFFFFFFu;

// One code address held outside the zone and where it is held: a 32-bit word, or a native
// pointer field of the machine record.
struct code_pointer {
    uint32_t address;
    void *slot;
    bool native_slot;
};

// One handler word of the label index and its opcode.
struct label_index_entry {
    uint32_t handler;
    uint16_t opcode;
};

// The zone's state: its segments, the bump pointer, what the collector has to reclaim, the
// table of external code pointers the collector fills, and the label index.
struct codezone_state {
    codezone_segment *current_segment = nullptr;
    char *top = nullptr;                    // next free byte of the current segment
    int32_t released_bytes = 0;             // bytes of blocks released since the last collection
    char *lowest_released_block = nullptr;  // lowest released header, or null
    int segments_increasing = 1;            // 0 once a segment lies below an older one
    code_pointer *exptrs = nullptr;         // filled by collect_code_pointers, sorted by address
    size_t exptrs_capacity = 0;
    size_t exptrs_count = 0;
    // Every segment record ever made, kept for the process: example sets and stale code
    // addresses still name older ones.
    std::vector<std::unique_ptr<codezone_segment>> segment_records;
    // Handler words sorted, built once the emulator has published them; resets keep it.
    std::vector<label_index_entry> label_index;
};
extern codezone_state codezone;

// Creates the zone with one segment of the given usable size (the normal size by default).
// Calling it again starts a new, empty zone (earlier segments stay allocated).
void init_codezone(size_t first_segment_bytes = CODEZONE_SEGMENT_BYTES);

// Empties the zone for a fresh start: a new first segment of the given size, nothing released,
// no external code pointers, no predicate with code (every entry 0) and no compiled-in-place
// blocks. Older segments stay allocated, so a stale code address reads old code, not freed
// memory.
void reset_code_zone(size_t first_segment_bytes = CODEZONE_SEGMENT_BYTES);

// The label index: built once the emulator has published its handler words.
void build_label_index();
// The opcode of a handler word; ends the process with "Instruction not found" otherwise.
int label_to_opcode(uint32_t handler);
// The opcode of a handler word, or -1 when it is none.
int find_opcode(uint32_t handler);
// The handler word of a machine opcode (every opcode but the file-only ones).
uint32_t opcode_handler(int op);
// True when the functor's predicate has code that does not begin with a debugger entry (code
// loaded while load_debug_on/0 was not in force).
bool lacks_debug_entry(int32_t functor);
// The debug entry of the code at functor's entry (code compiled for the debugger) names
// functor: code given to another predicate is traced as that one's.
void name_debug_entry(int32_t functor);

// Writes a block header at top and advances top by 16 bytes.
void emit_block_header(char *&top, int kind, uint32_t next, int32_t functor);
// Makes room for bytes more behind codezone_top. The block being built starts at start and runs
// up to codezone_top; it moves as a whole when it must, and start and codezone_top follow it.
void grow_codezone(size_t bytes, char *&start);
// grow_codezone for a block not yet begun.
void reserve_code(size_t bytes);
// True when bytes more fit behind codezone_top in the current segment.
inline bool code_room(size_t bytes)
{
    return codezone.top + bytes <= codezone.current_segment->last + 1;
}

// Total size of the current and older segments; *used receives the bytes in use.
int64_t codezone_usage(int64_t *used);
// Bytes in the blocks of an older segment, up to its end-of-segment marker.
int64_t segment_used_bytes(const char *segment_start);
// The functor whose entry is the highest at or below address (and above the zone's lowest
// start), or 0.
int32_t code_owner_functor(uint32_t address);
// Lowest start address of the segments that hold code.
uint32_t lowest_segment_start();

// True when address lies in a segment of the zone that holds code.
bool code_zone_holds(uint32_t address);
// Drops a predicate's block: counts it as released and lowers the lowest released block. An
// entry outside the zone (a block compiled in place on the heap) is left to the heap collector.
void release_code_block(uint32_t entry);

// Fills exptrs from the machine's registers, frames and choicepoints, entries, the excluded
// array and the registered code roots, sorted by address; returns the number of entries.
size_t collect_code_pointers(machine *m);

// Registers a native pointer held outside the machine record (such as the catch scope marker)
// that the code-zone collector keeps pointing at the code it names; a null pointer is skipped.
void register_code_root(uint32_t **field);
// Takes a registered code root back.
void unregister_code_root(uint32_t **field);
