// The machine record: the whole execution state of the engine. Every built-in and every foreign
// predicate receives a pointer to it and native modules address its fields directly, so the
// fields keep their order. Pointer fields are native pointers; counts and flags are 32-bit.
// Words inside the areas (frames, trail entries, cells) are 32-bit, as laid out below.
#pragma once

#include <cstdint>
#include <cstdio>

#include "logicore/term.h"

// A0 .. A249; A1 is the first argument of a call (A0 never holds one).
constexpr int MAX_ARGUMENT_REGISTER = 249;
constexpr int ARGUMENT_REGISTERS = MAX_ARGUMENT_REGISTER + 1;
constexpr int STREAM_SLOTS = 256;

struct stream_slot;
using stream_read_callback = int (*)(stream_slot *);   // byte count, 0 at end, -1 on error
using stream_write_callback = void (*)(stream_slot *);
using stream_close_callback = void (*)(stream_slot *);

// One entry of the stream table.
struct stream_slot {
    int32_t kind;             // STREAM_FREE, STREAM_OUTPUT_FILE, STREAM_INPUT_FD, STREAM_CALLBACK
    FILE *file;               // the output file of kind 1
    int32_t fd;               // descriptor of kind 2; the socket of a socket stream
    int32_t name;             // atom number of the file name ("stdout", "stderr", "stdin", ...)
    char *read_pos;           // next unread byte of the input buffer
    char *read_end;           // end of the valid input bytes
    char *input_buffer;       // 64 bytes of headroom, then the data area
    char *write_pos;          // next free byte of the write buffer
    char *write_buffer;       // byte 0 holds the last character of the previous flush
    int32_t input_size;       // size of the input data area
    char *flush_mark;         // first byte of the write buffer not yet scanned for a newline
    stream_read_callback read_callback;
    stream_write_callback write_callback;
    stream_close_callback close_callback;
    int32_t line;             // line counter of the input
};

enum : int32_t { STREAM_FREE = 0, STREAM_OUTPUT_FILE = 1, STREAM_INPUT_FD = 2, STREAM_CALLBACK = 3 };

// One entry of the record database: two normalised key cells, the stored term, the chain link.
struct record_entry {
    term_cell key1;
    term_cell key2;
    term_cell term;
    int32_t next;
};

struct machine {
    term_cell *H;                  // heap top: next free heap cell
    uint32_t *TR;                  // trail top: next free trail word
    uint32_t *E;                   // current environment frame
    uint32_t *B;                   // current choicepoint (its header)
    term_cell *HB;                 // heap top saved in the current choicepoint
    uint32_t *CP;                  // continuation: where proceed goes
    uint32_t *local_top;           // lowest local-stack word in use
    term_cell A[ARGUMENT_REGISTERS];  // argument registers
    term_cell *heap_floor;         // heap top after the last non-backtrackable heap write, or null
    uint32_t *saved_P;             // where a run starts; the current instruction at built-in calls
    int32_t woken_count;           // words in use in the woken-goals array (always even)
    int32_t woken_capacity;        // capacity of the woken-goals array in words
    term_cell *heap_start;
    term_cell *heap_end;           // one past the last heap cell
    term_cell *heap_limit;         // heap end - 2,000 cells
    term_cell *live_heap_limit;    // the heap limit, or null while an event waits
    uint32_t *trail_start;
    uint32_t *trail_end;
    uint32_t *trail_limit;         // trail end - 10 words
    uint32_t *local_end;           // the local stack starts here and grows down
    uint32_t *local_start;
    uint32_t *local_limit;         // local start + 300 words
    uint32_t *choicepoint_start;   // the choicepoint stack grows up from here
    uint32_t *choicepoint_end;
    uint32_t *choicepoint_limit;   // choicepoint end - 310 words
    uint32_t *woken;               // woken-goals array: pairs (attribute reference, value)
    uint32_t *excluded_start;      // excluded array of exclude/1 (instruction addresses)
    uint32_t *excluded_end;
    uint32_t *excluded_top;
    int32_t record_index_mask;     // record database buckets - 1
    int32_t record_free_list;      // first free overflow entry, 0 when none
    record_entry *record_table;
    FILE *error_stream;
    int32_t current_input;         // stream slot numbers
    int32_t current_output;
    stream_slot slots[STREAM_SLOTS];
    int32_t heap_collections;
    int32_t spare_statistic;       // 0; nothing reads or writes it
    int32_t heap_collection_ms;
    int32_t bytes_freed;           // modulo 100,000,000
    int32_t bytes_freed_high;      // times 100,000,000 bytes were added
    int32_t heap_enlargements;
    int32_t uncounted_statistic;   // 0; nothing increments it
    int32_t local_expansions;
    int32_t local_expansion_ms;
    int32_t choicepoint_expansions;
    int32_t choicepoint_expansion_ms;
    int32_t trail_expansions;
    int32_t trail_expansion_ms;
    int32_t undefined_predicate_mode;  // 0 warn, 1 fail, 3 trace, 4 error
    uint32_t *last_collection_B;   // B at the end of the last heap collection
    uint8_t *bit_array;
    int32_t bit_array_bits;        // bits in a row
    int32_t bit_array_rows;
    int32_t bit_array_row_shift;   // a row's size in bytes as a power of two
    term_cell *term_refs;          // term references pushed by native code
    int32_t term_ref_count;
    int32_t term_ref_capacity;
    uint32_t *symbol_slots;        // symbols native code keeps alive; free slots chain by index
    int32_t symbol_slot_free;      // first free slot, -1 when none
    int32_t symbol_slot_capacity;
    uint32_t flock_retry_word;     // the handler word of flock_retry
    uint32_t *adpack_nodes;
    uint8_t *adpack_flags;         // bit 0 done, bit 1 deactivated
    uint32_t *adpack_trail_top;
    uint32_t *adpack_activations;
    uint32_t *adpack_retry_code;   // a word holding the handler word of adpack_retry
    uint32_t *adpack_groups;
    int32_t adpack_choicepoint;    // cell offset of the innermost adpack choicepoint from its start
    uint32_t *compile_resume_point;  // next incremental in-place compilation, or null
};

// What a foreign predicate's function returns: 0 fails, 1 succeeds, FOREIGN_RAISE raises the
// term it has left in A1, as throw/1 does.
constexpr int FOREIGN_RAISE = 2;

// --- area margins and start sizes -------------------------------------------------------------
constexpr int32_t HEAP_MARGIN_CELLS = 2000;
constexpr int32_t TRAIL_MARGIN_WORDS = 10;
constexpr int32_t LOCAL_MARGIN_WORDS = 300;
constexpr int32_t CHOICEPOINT_MARGIN_WORDS = 310;
constexpr int32_t WOKEN_START_WORDS = 128;
constexpr int32_t EXCLUDED_START_BYTES = 64;
constexpr int32_t TERM_REF_START = 60;
constexpr int32_t SYMBOL_SLOT_START = 60;
constexpr int FLOCK_RETRY_OPCODE = 181;

// Area sizes in cells; each area is a block of cells * 4 - 16 bytes.
struct machine_sizes {
    int32_t heap_cells = 0x40000;
    int32_t local_cells = 65536;
    int32_t choicepoint_cells = 65536;
    int32_t trail_cells = 8192;
};

// --- environment frames (local stack, growing down; E points at the lowest word) -------------
enum : int { ENV_PREVIOUS_E = 0, ENV_CP = 1, ENV_FIRST_PERMANENT = 2 };

// --- choicepoint frames (growing up; saved registers below the seven-word header) ------------
// B[-k] holds Ak; B[0..6] is the header.
enum : int {
    CHP_ALTERNATIVE = 0,
    CHP_H = 1,
    CHP_TR = 2,
    CHP_E = 3,
    CHP_PREVIOUS_B = 4,
    CHP_CP = 5,
    CHP_LOCAL_TOP = 6,
    CHP_HEADER_WORDS = 7,
};

// Words of frames hold 32-bit addresses; these read and write them.
template <typename T = uint32_t>
inline T *frame_ptr(const uint32_t *frame, int word) { return word_to_addr<T>(frame[word]); }
inline void set_frame_ptr(uint32_t *frame, int word, const void *p) { frame[word] = addr_to_word(p); }

// Pushes a choicepoint saving A1..An; B then points at its header. The caller has checked the
// choicepoint limit. The alternative is a 32-bit code address.
void push_choicepoint(machine *m, int n, uint32_t alternative);
// Makes the previous choicepoint current again (a trust): B, then the heap-floor rule and HB.
void pop_choicepoint(machine *m);
// The heap-floor rule, for B just set back: the saved H of B is raised to the heap floor when
// the floor is above it, then HB becomes that saved H.
void restore_heap_boundary(machine *m);
// Records a non-backtrackable heap write: heap floor, HB and B's saved H become H.
void raise_heap_floor(machine *m);

// --- trail ------------------------------------------------------------------------------------
// A plain entry is one word, a cell address (bit 0 clear): undoing it makes the cell unbound.
// A value entry is two words, the old content then the address + 1: undoing it writes the old
// content back. The caller has checked the trail limit (see trail_ensure_room).
inline void trail_plain(machine *m, const term_cell *cell) { *m->TR++ = addr_to_word(cell); }
inline void trail_value(machine *m, const term_cell *cell) {
    m->TR[0] = *cell;
    m->TR[1] = addr_to_word(cell) + 1;
    m->TR += 2;
}
extern "C" void deal_with_tr_overflow(machine *m);  // grows the trail (logicore/stacks.h)
// Grows the trail when TR is above its limit.
inline void trail_ensure_room(machine *m) {
    if (m->TR > m->trail_limit) deal_with_tr_overflow(m);
}
// Undoes trail entries from TR down to target; TR becomes target.
void untrail_to(machine *m, uint32_t *target);

// --- binding ----------------------------------------------------------------------------------
// Which bindings are trailed: those of cells below HB (what backtracking must undo), or every
// one (for callers that undo their own bindings from the trail).
enum class trail_rule : bool { below_hb, always };
// Trails a variable cell about to be bound, growing the trail first when it is full.
inline void trail_binding(machine *m, const term_cell *cell, trail_rule rule = trail_rule::below_hb) {
    if (rule == trail_rule::always || cell < m->HB) {
        trail_ensure_room(m);
        trail_plain(m, cell);
    }
}
// Binds the unbound variable at cell to value, trailing the cell by rule.
inline void bind_variable(machine *m, term_cell *cell, term_cell value,
                          trail_rule rule = trail_rule::below_hb) {
    trail_binding(m, cell, rule);
    *cell = value;
}

// --- cut barriers -----------------------------------------------------------------------------
// A choicepoint named inside a term: the small integer -(distance in words from choicepoint
// start), which stays valid when the choicepoint stack moves.
inline term_cell make_cut_barrier(const machine *m, const uint32_t *b) {
    return make_int(-static_cast<int32_t>(b - m->choicepoint_start));
}
inline uint32_t *cut_barrier_target(const machine *m, term_cell barrier) {
    return m->choicepoint_start - int_value(barrier);
}
// Cuts back to the choicepoint a barrier names (B set, then the heap-floor rule).
void cut_to_barrier(machine *m, term_cell barrier);

// --- creating a machine -----------------------------------------------------------------------
// Builds a record with its four areas and every field at its start value; saved P and CP are the
// start goal's entry. Stream slots are all free with callbacks cleared and the record database
// is empty: start-up sets up the standard streams and the database afterwards. Area sizes below
// 16 cells are refused with a fatal exit.
machine *create_machine(const machine_sizes &sizes, uint32_t start_entry);
// Returns a machine and its areas (used by tests and tools; the engine itself never frees one).
void destroy_machine(machine *m);

extern "C" {

// The emulator: init != 0 publishes the instruction table and builds the label index;
// init == 0 runs m from its saved P and returns the exit value.
int execute_machine(machine *m, int init);

}  // extern "C"

// The instruction table published by the emulator (handler words of opcodes 0..361, then 0);
// null until execute_machine has been entered once.
extern const uint32_t *instr_labels_table;
