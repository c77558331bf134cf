// The machine record: creation with every field at its start value, choicepoint frames, the
// heap-floor rule, trail undo and cut barriers.
#include "logicore/machine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "core/choicepoints.h"
#include "logicore/heap_gc.h"
#include "logicore/stacks.h"
#include "logicore/utilities.h"

const uint32_t *instr_labels_table = nullptr;

namespace {

constexpr int32_t MIN_AREA_CELLS = 16;
constexpr int32_t MIN_HEAP_CELLS = 3000;
constexpr int32_t MAX_AREA_CELLS = 0x10000000;  // 1 GiB of cells: more than the arena can hold

// A block of cells * 4 - 16 bytes from the arena, or a fatal exit with message.
uint32_t *allocate_area(int32_t cells, int32_t minimum, const char *message) {
    // A size below the area's minimum or above MAX_AREA_CELLS ends the process, with the refused
    // cell count printed in the message.
    if (cells < minimum || cells > MAX_AREA_CELLS) fatal_exit("area size of %ld cells refused", cells);
    // For example, 3000 cells give 3000 * 4 - 16 = 11984 bytes, which is 2996 words, the count
    // area_words returns, so each area's end pointer lands just past its block.
    void *block = arena_alloc(static_cast<size_t>(cells) * 4 - 16);
    if (block == nullptr) fatal_exit(message);
    return static_cast<uint32_t *>(block);
}

int32_t area_words(int32_t cells) { return cells - 4; }

void set_up_heap(machine *m, int32_t cells) {
    m->heap_start = allocate_area(cells, MIN_HEAP_CELLS, "cannot allocate heap");
    m->heap_end = m->heap_start + area_words(cells);
    set_start_heap_cells(area_words(cells));
    // Both limits start out equal. Interrupts and raise_from_builtin set only the live limit to
    // null, which makes the emulator's next heap test trip.
    m->heap_limit = m->live_heap_limit = heap_limit_of(m);  // the margin and the error's reserve
    m->H = m->HB = m->heap_start;
    m->heap_floor = nullptr;
}

void set_up_trail(machine *m, int32_t cells) {
    m->trail_start = allocate_area(cells, MIN_AREA_CELLS, "cannot allocate trail");
    m->trail_end = m->trail_start + area_words(cells);
    m->trail_limit = m->trail_end - TRAIL_MARGIN_WORDS;
    m->TR = m->trail_start;
}

void set_up_local_stack(machine *m, int32_t cells) {
    m->local_start = allocate_area(cells, MIN_AREA_CELLS, "cannot allocate local stack");
    m->local_end = m->local_start + area_words(cells);
    // E and local_top start at local_end and the limit lies a margin above local_start, so frames
    // are taken from the top downward.
    m->local_limit = m->local_start + LOCAL_MARGIN_WORDS;
    m->E = m->local_top = m->local_end;
}

void set_up_choicepoint_stack(machine *m, int32_t cells) {
    m->choicepoint_start = allocate_area(cells, MIN_AREA_CELLS, "cannot allocate choicepoint stack");
    m->choicepoint_end = m->choicepoint_start + area_words(cells);
    m->choicepoint_limit = m->choicepoint_end - CHOICEPOINT_MARGIN_WORDS;
    m->B = m->choicepoint_start;
    // The header words at the stack's bottom read as zero until the first push writes a real frame
    // above them.
    std::memset(m->B, 0, CHP_HEADER_WORDS * sizeof(uint32_t));
}

void set_up_side_arrays(machine *m) {
    m->woken = static_cast<uint32_t *>(arena_calloc(WOKEN_START_WORDS * sizeof(uint32_t)));
    if (m->woken == nullptr) fatal_exit("Out of memory while allocating woken goals array");
    m->woken_capacity = WOKEN_START_WORDS;
    m->woken_count = 0;
    m->excluded_start = static_cast<uint32_t *>(arena_calloc(EXCLUDED_START_BYTES));
    if (m->excluded_start == nullptr) fatal_exit("Out of memory while allocating excluded array");
    m->excluded_top = m->excluded_start;
    m->excluded_end = m->excluded_start + EXCLUDED_START_BYTES / sizeof(uint32_t);
}

void set_up_native_tables(machine *m) {
    m->term_refs = static_cast<term_cell *>(std::calloc(TERM_REF_START, sizeof(term_cell)));
    m->symbol_slots = static_cast<uint32_t *>(std::malloc(SYMBOL_SLOT_START * sizeof(uint32_t)));
    if (m->term_refs == nullptr || m->symbol_slots == nullptr)
        fatal_exit("not enough memory for the term reference and symbol slot arrays");
    m->term_ref_count = 0;
    m->term_ref_capacity = TERM_REF_START;
    for (int32_t i = 0; i < SYMBOL_SLOT_START; ++i)
        m->symbol_slots[i] = static_cast<uint32_t>(i + 1 < SYMBOL_SLOT_START ? i + 1 : -1);
    m->symbol_slot_free = 0;
    m->symbol_slot_capacity = SYMBOL_SLOT_START;
}

}  // namespace

machine *create_machine(const machine_sizes &sizes, uint32_t start_entry) {
    auto *m = new machine{};  // every field not set below starts at 0
    // A built-in that collects keeps A1 up to its highest operand register, which may be a
    // scratch register near the top: a register not yet written must then read as a term.
    std::fill(std::begin(m->A), std::end(m->A), make_int(0));
    set_up_heap(m, sizes.heap_cells);
    set_up_trail(m, sizes.trail_cells);
    set_up_local_stack(m, sizes.local_cells);
    set_up_choicepoint_stack(m, sizes.choicepoint_cells);
    set_up_side_arrays(m);
    m->saved_P = m->CP = word_to_addr(start_entry);
    m->error_stream = stderr;
    m->current_input = 2;
    m->current_output = 0;
    set_up_native_tables(m);
    // When no label table is set yet, the retry word stays 0.
    m->flock_retry_word = instr_labels_table != nullptr ? instr_labels_table[FLOCK_RETRY_OPCODE] : 0;
    return m;
}

void destroy_machine(machine *m) {
    // Accepts null, so it can be called on a machine that was never created.
    if (m == nullptr) return;
    arena_free(m->heap_start);
    arena_free(m->trail_start);
    arena_free(m->local_start);
    arena_free(m->choicepoint_start);
    arena_free(m->woken);
    arena_free(m->excluded_start);
    std::free(m->term_refs);
    std::free(m->symbol_slots);
    delete m;
}

void push_choicepoint(machine *m, int n, uint32_t alternative) { push_choicepoint_inline(m, n, alternative); }

void restore_heap_boundary(machine *m) { restore_heap_boundary_inline(m); }

void pop_choicepoint(machine *m) { pop_choicepoint_inline(m); }

// Writing H both into heap_floor and into the current choicepoint's saved H means that later calls
// to restore_heap_boundary raise any saved H below the floor up to it. Backtracking then never
// sets HB under this point.
void raise_heap_floor(machine *m) {
    m->heap_floor = m->HB = m->H;
    set_frame_ptr(m->B, CHP_H, m->H);
}

// An entry with its low bit set is an address plus one with the old value stored below it; that
// cell gets the old value back and two words are popped. Any other entry is an address that is
// reset to unbound, and one word is popped.
void untrail_to(machine *m, uint32_t *target) { untrail_to_inline(m, target); }

// Once B has moved, HB is recomputed from the new choicepoint's saved H, with the heap-floor rule
// applied.
void cut_to_barrier(machine *m, term_cell barrier) {
    m->B = cut_barrier_target(m, barrier);
    restore_heap_boundary(m);
}
