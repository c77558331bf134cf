// The heap collector: mark, clean the trail, then copy the live cells run by run.
//
// Marking gives each heap cell in use one byte of a side map (see heap_marking.h). The roots are
// A1 .. Aa, the record database and global variables, the woken goals, the term references and
// symbol slots of native code, and the stacks, newest state first: the environment chain with
// the permanent variables that the active-variables word before each continuation names, then
// for each choicepoint its trail segment, its saved argument registers and its own environment
// chain. A trail entry whose cell is not live by the time its segment is reached is undone at
// once (nothing newer can see the cell, and older states need it unbound); an entry whose cell
// is newer than the segment's choicepoint is dropped. The trail is then compacted.
//
// Copying moves runs of adjacent live cells, so structures, list pairs and floats stay whole.
// Cells go to a fresh area: a temporary one when the heap is kept (copied back at the end), or
// a new heap about twice as large. D is the distance from the area to where its cells will
// finally live; every pointer written into a root or a copied cell is "address in the area
// minus D". Unbound variables in the argument registers that are newer than HB are placed
// above the live cells, so they stay above the new HB and binding them needs no trail entry.
// Every choicepoint's saved H becomes that boundary: backtracking never reclaims survivors.
//
// Blocks of code compiled in place on the heap (cf_blocks.h) are no terms: their code words
// are not marked live, so no run of terms ever reaches into them. A block is live when cf_state.table
// names it, or CP, saved P, the compile resume point, a choicepoint or an environment's
// continuation points into it, or a live block jumps or branches to it. Marking records the
// live blocks and marks the terms their instructions name; copying moves each block whole,
// right after the records, so that every code address into it finds its forwarding address;
// the scan then rewrites the block's term operands, labels and flock tables.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "logicore/heap_gc.h"
#include "logicore/stacks.h"
#include "logicore/symbols.h"
#include "logicore/utilities.h"
#include "code/cf_blocks.h"
#include "code/code_zone.h"
#include "code/pack_tables.h"
#include "core/emulator_state.h"
#include "core/interned_symbols.h"
#include "core/opcode_table.h"
#include "memory/heap_marking.h"
#include "memory/heap_roots.h"
#include "platform/clock.h"

namespace {

constexpr int64_t SMALL_HEAP_CELLS = 136;        // a heap this full is left as it is
constexpr int64_t MAX_HEAP_REQUEST = 0x10000000;  // cells: more than the arena can ever hold
constexpr int64_t ERROR_ROOM_CELLS = 16;          // an error term built above the live cells
constexpr int64_t ERROR_RESERVE_CELLS = 4096;     // the least room kept for the heap's error
// The sizes the heap's growth and shrinking go by, for the machine being collected: set anew
// when a machine is made.
struct heap_history {
    int64_t start_cells = machine_sizes{}.heap_cells - 4;  // what a heap shrinks back towards
    int64_t room_cells = start_cells;  // the largest size the heap grew to for what it holds
    int64_t cells_after = 0;           // cells in use after the last collection
    int64_t stack_words_after = 0;     // stack words in use at the last collection
    int64_t stack_words_grown_for = 0; // the most stack words the heap grew for
    int32_t spare_collections = 0;     // collections in a row that found it far above its use
    int64_t costly_stack_words = 0;    // the stacks walked when collecting them was found to
                                       // take most of the time; 0 when they are not
    int64_t collection_us = 0;         // processor time of the recent collections and of the
    int64_t program_us = 0;            // program between them: sums that decay by an eighth
    int64_t last_end_us = 0;           // at each collection; when the last one ended
};
heap_history history;
// A heap grown for what it held gives that back only after this many collections in a row
// found it four times larger than its use: a program that builds, drops and builds again a
// large structure is collected once or twice a cycle, mostly between two builds, and would
// otherwise pay a shrink and a regrowth every cycle.
constexpr int32_t SPARE_COLLECTIONS_TO_SHRINK = 32;
// Stacks that grow by at least one word for this many cells allocated count in a collection's
// work at once: collecting them would soon take most of the time.
constexpr int64_t CELLS_PER_STACK_WORD = 32;
// Collections take most of the time when they take this many times the program's own time.
constexpr int64_t COSTLY_COLLECTIONS = 3;
// The processor clock the collections' and the program's time are taken from, in microseconds.
int64_t (*heap_clock)() = cpu_clock_us;
constexpr uint32_t YVAR_GROUP_SHIFT = 24;
constexpr uint32_t YVAR_BITS = 0xFFFFFFu;
constexpr uint32_t MAX_YVAR_MASKS = 256;          // one per group of 24 variables
constexpr uint32_t MAX_YVAR_TABLE_DISTANCE = 1u << 24;  // words from a call to its table

// 32-bit counters wrap rather than overflow.
int32_t wrapping_add(int32_t a, int64_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

std::vector<term_cell> &mark_stack() {
    static std::vector<term_cell> stack;  // reused: the engine is single-threaded
    return stack;
}

void scream(int code) { std::fprintf(stderr, "scream %d\n", code); }

struct marker {
    uint8_t *map;
    const term_cell *heap;
    uint32_t low;   // bounds as words
    uint32_t high;
    int64_t count = 0;
    std::vector<term_cell> &stack;

    uint8_t &byte(const term_cell *p) const { return map[p - heap]; }
    bool inside(uint32_t w, uint32_t cells) const { return w >= low && w < high && high - w >= 4 * cells; }

    void mark(term_cell *p, uint8_t bits) {
        byte(p) = static_cast<uint8_t>(byte(p) | bits);
        ++count;
    }
    void push_unless_atom(term_cell w) {
        if (!is_atom(w)) stack.push_back(w);
    }

    // A reference to a header cell: the whole object is marked at once.
    void mark_object(term_cell *p, term_cell header) {
        if (is_functor_header(header)) {
            const uint32_t arity = structure_arity(header);
            if (!inside(addr_to_word(p), arity + 1)) return scream(3);
            mark(p, GC_LIVE | GC_HEADER);
            for (uint32_t i = 1; i <= arity; ++i) {
                if (byte(p + i) & GC_LIVE) continue;
                mark(p + i, GC_LIVE);
                push_unless_atom(p[i]);
            }
        } else if (is_float_header(header)) {
            if (!inside(addr_to_word(p), 3)) return scream(2);
            for (int i = 0; i < 3; ++i) mark(p + i, GC_LIVE | GC_RAW);
        } else if (is_attvar_header(header)) {
            if (!inside(addr_to_word(p), 2)) return scream(5);
            mark(p, GC_LIVE | GC_RAW);
            if (byte(p + 1) & GC_LIVE) return;
            mark(p + 1, GC_LIVE);
            push_unless_atom(p[1]);
        } else {
            scream(4);
        }
    }

    // Follows one word until it reaches something marked, immediate or bad.
    void follow(term_cell w) {
        for (;;) {
            if (is_ref(w)) {
                if (!inside(w, 1)) return scream(2);
                term_cell *p = cell_ptr(w);
                if (byte(p) & GC_LIVE) return;
                const term_cell v = *p;
                if (is_header(v)) return mark_object(p, v);
                mark(p, GC_LIVE);
                w = v;
            } else if (is_list(w)) {
                const uint32_t pair_word = w & ~2u;
                if (!inside(pair_word, 2)) return scream(1);
                term_cell *pair = list_pair(w);
                byte(pair) |= GC_LIST_HEAD;
                if (!(byte(pair) & GC_LIVE)) {
                    mark(pair, GC_LIVE);
                    push_unless_atom(pair[0]);
                }
                if (byte(pair + 1) & GC_LIVE) return;
                mark(pair + 1, GC_LIVE);
                w = pair[1];
            } else if (is_atom(w) || is_int(w)) {
                return;
            } else {
                return scream(4);
            }
        }
    }
};

}  // namespace

int64_t gc_mark_term(term_cell term, uint8_t *map, const term_cell *low, const term_cell *high, machine *m) {
    marker k{map, m->heap_start, addr_to_word(low), addr_to_word(high), 0, mark_stack()};
    const size_t base = k.stack.size();
    k.stack.push_back(term);
    while (k.stack.size() > base) {
        const term_cell w = k.stack.back();
        k.stack.pop_back();
        k.follow(w);
    }
    return k.count;
}

int64_t gc_mark_root(term_cell term, uint8_t *map, machine *m) {
    return gc_mark_term(term, map, m->heap_start, m->H, m);
}

namespace {

// The maps and lists of a collection, kept from one collection to the next: fresh ones would be
// new pages each time, faulted in for every collection. One that has grown far beyond what the
// collections need lets its memory go.
struct collection_buffers {
    std::vector<uint8_t> map, local_map, trail_drop;
    std::vector<uint32_t *> choicepoints;
};

collection_buffers &reused_buffers() {
    static collection_buffers buffers;  // the engine is single-threaded
    return buffers;
}

template <typename T>
void fit(std::vector<T> &v, size_t size, T value) {
    if (v.capacity() > 4 * size + 65536) std::vector<T>().swap(v);
    v.assign(size, value);
}

// What a collection does when the room asked for cannot be had: collect what fits (the
// emulator then throws the heap's error), or leave the heap as it is (a built-in refuses).
enum class on_no_memory { collect_what_fits, refuse };

class heap_collection {
public:
    heap_collection(machine *m, int live_registers, int64_t needed)
        : m_(m), a_(live_registers), needed_(needed), old_start_(m->heap_start), old_top_(m->H),
          used_(m->H - m->heap_start), total_(m->heap_end - m->heap_start) {}

    bool run(on_no_memory policy);

private:
    // --- marking ---
    uint8_t &byte(const term_cell *p) { return map_[p - old_start_]; }
    bool in_old_heap(uint32_t w) const {
        return w >= addr_to_word(old_start_) && w < addr_to_word(old_top_);
    }
    void mark(term_cell t) {
        if (!is_atom(t) && !is_int(t)) live_ += gc_mark_root(t, map_, m_);
    }
    void mark_roots();
    void mark_native_roots();
    void mark_registered_roots();
    void mark_cf_roots();
    void mark_cf_at(uint32_t address);
    void mark_cf_at_current(uint32_t address);
    void mark_cf_block(term_cell *block);
    void mark_flock_branches(int32_t table, const term_cell *block);
    void mark_stacks();
    void mark_environments(uint32_t *e, const uint32_t *cp);
    void mark_active_variables(uint32_t *e, const uint32_t *cp);
    void mark_variable_group(uint32_t *e, uint32_t mask, uint32_t group_bits);
    size_t local_index(const uint32_t *word) const { return static_cast<size_t>(m_->local_end - word); }
    void process_trail_segment(uint32_t *top, uint32_t *bottom, uint32_t boundary);
    void process_trail_entry(uint32_t *entry, bool value_entry, uint32_t boundary);
    void compact_trail();
    std::vector<bool> symbol_slots_in_use() const;

    // --- copying ---
    bool enlarge(int64_t need, int64_t extra);
    bool shrink(int64_t need, int64_t work, int64_t walked);
    bool move_to_new_heap(int64_t size);
    bool refuse_room();
    bool prepare_area(on_no_memory policy);
    uint32_t final_word(const term_cell *p) const { return addr_to_word(p) - d_; }
    bool in_area(uint32_t w) const {
        return w >= addr_to_word(area_) && w < addr_to_word(area_ + area_cells_);
    }
    void copy_run(term_cell *target);
    void evacuate(term_cell *slot);
    uint32_t forwarded_code(uint32_t word);
    void move_young_variables();
    void copy_roots();
    void copy_choicepoints();
    void copy_cf_blocks();
    void update_cf_tables();
    void scan_cf_block(term_cell *block, int32_t index);
    void scan();
    void finish();

    machine *m_;
    int a_;
    int64_t needed_;
    term_cell *old_start_;
    term_cell *old_top_;
    int64_t used_;
    int64_t total_;
    int32_t started_ms_ = 0;

    collection_buffers &buffers_ = reused_buffers();
    std::vector<uint8_t> &map_storage_ = buffers_.map;
    uint8_t *map_ = nullptr;  // byte of the first heap cell; map_[-1] is the guard
    std::vector<uint8_t> &local_map_ = buffers_.local_map;
    std::vector<uint32_t *> &choicepoints_ = buffers_.choicepoints;  // newest first
    // One byte per trail word: dropped by the cleaning.
    std::vector<uint8_t> &trail_drop_ = buffers_.trail_drop;
    int64_t live_ = 0;
    int32_t flock_index_at_start_ = 0;
    std::vector<term_cell *> cf_blocks_;      // live blocks (old places), in marking order
    std::vector<int32_t> cf_block_index_;     // the flock index current when each was reached
    std::vector<term_cell *> cf_new_blocks_;  // their new places, in copy order
    size_t next_cf_scan_ = 0;

    bool enlarged_ = false;
    int64_t new_size_ = 0;
    term_cell *area_ = nullptr;
    int64_t area_cells_ = 0;
    uint32_t d_ = 0;
    term_cell *copy_ = nullptr;
    term_cell *scan_ = nullptr;
    term_cell *boundary_ = nullptr;
    int64_t young_ = 0;
    int64_t young_copied_ = 0;  // young variables whose old cell was copied too, with its run
};

// --- marking ----------------------------------------------------------------------------------

void heap_collection::mark_roots() {
    for (int k = 1; k <= a_; ++k) mark(m_->A[k]);
    mark_registered_roots();
    mark_cf_roots();
    for (int32_t i = 0; i < m_->woken_count; ++i) mark(m_->woken[i]);
    mark_native_roots();
    mark_stacks();
}

void heap_collection::mark_registered_roots() {
    visit_registered_heap_roots(
        m_, [](term_cell *word, void *c) { static_cast<heap_collection *>(c)->mark(*word); }, this);
}

// Slots on the free list hold indexes, not terms.
std::vector<bool> heap_collection::symbol_slots_in_use() const {
    const auto n = static_cast<size_t>(m_->symbol_slot_capacity > 0 ? m_->symbol_slot_capacity : 0);
    std::vector<bool> in_use(n, true);
    int32_t i = m_->symbol_slot_free;
    for (size_t steps = 0; i >= 0 && static_cast<size_t>(i) < n && steps < n; ++steps) {
        in_use[static_cast<size_t>(i)] = false;
        i = static_cast<int32_t>(m_->symbol_slots[i]);
    }
    return in_use;
}

// Term references and symbol slots that native code holds across a collection.
void heap_collection::mark_native_roots() {
    for (int32_t i = 0; i < m_->term_ref_count; ++i) mark(m_->term_refs[i]);
    const std::vector<bool> in_use = symbol_slots_in_use();
    for (size_t i = 0; i < in_use.size(); ++i)
        if (in_use[i] && in_old_heap(m_->symbol_slots[i] & ~2u)) mark(m_->symbol_slots[i]);
}

// Bits 24 up of the mask give its group: seven bits in a single word (whose top bit marks it as
// such), eight in a table.
void heap_collection::mark_variable_group(uint32_t *e, uint32_t mask, uint32_t group_bits) {
    const uint32_t group = (mask >> YVAR_GROUP_SHIFT) & group_bits;
    for (uint32_t b = 0; b < YVAR_GROUP_SHIFT; ++b) {
        if (!(mask & (1u << b))) continue;
        uint32_t *slot = e + 24 * group + b + ENV_FIRST_PERMANENT;
        if (slot < m_->local_top || slot >= m_->local_end) continue;
        uint8_t &seen = local_map_[local_index(slot)];
        if (seen == 1) continue;
        seen = 1;
        mark(*slot);
    }
}

// The word before a continuation names the permanent variables live there: a negative word is
// one mask; otherwise it is the distance from itself to a table of masks (count, then masks).
void heap_collection::mark_active_variables(uint32_t *e, const uint32_t *cp) {
    if (cp == nullptr) return;
    const uint32_t word = cp[-1];
    if (static_cast<int32_t>(word) < 0) return mark_variable_group(e, word, 0x7Fu);
    const uint32_t *table = cp - 1 + word;
    if (word > MAX_YVAR_TABLE_DISTANCE || !arena_contains(table + 1)) return;
    const uint32_t count = table[0] <= MAX_YVAR_MASKS ? table[0] : MAX_YVAR_MASKS;
    if (!arena_contains(table + 1 + count)) return;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t mask = table[1 + i];
        if (i > 0 && (mask & YVAR_BITS) == 0) break;
        mark_variable_group(e, mask, 0xFFu);
    }
}

// An environment reached again is still searched for the variables live at this continuation
// (an older continuation of a frame may need more of them than a newer one); its callers were
// searched already, through the same links.
void heap_collection::mark_environments(uint32_t *e, const uint32_t *cp) {
    while (e >= m_->local_top && e < m_->local_end) {
        uint8_t &visited = local_map_[local_index(e)];
        const bool seen = visited == 2;
        mark_active_variables(e, cp);
        // A continuation into code compiled on the heap keeps its block; the frame's own
        // continuation slot moves with the block it points into.
        if (cp != nullptr && in_old_heap(addr_to_word(cp))) mark_cf_at(addr_to_word(cp));
        if (in_old_heap(e[ENV_CP])) {
            local_map_[local_index(e + ENV_CP)] = 1;
            mark_cf_at(e[ENV_CP]);
        }
        if (seen) return;
        visited = 2;
        cp = frame_ptr(e, ENV_CP);
        e = frame_ptr(e, ENV_PREVIOUS_E);
    }
}

// --- compiled-in-place blocks: marking ---------------------------------------------------------

void heap_collection::mark_cf_roots() {
    for (size_t i = 0; i < cf_state.table.size();) {
        const cf_entry e = cf_state.table[i];
        if (entries[e.functor] != e.code) {  // redefined: the block is retired
            cf_state.retired.push_back(e.code);
            cf_state.table[i] = cf_state.table.back();
            cf_state.table.pop_back();
            continue;
        }
        emulator_state.current_flock_index = flock_index_at_start_;
        mark_cf_at(e.code);
        ++i;
    }
    emulator_state.current_flock_index = flock_index_at_start_;
    if (m_->compile_resume_point != nullptr) mark_cf_at(addr_to_word(m_->compile_resume_point));
    mark_cf_at(addr_to_word(m_->CP));
    mark_cf_at(addr_to_word(m_->saved_P));
}

// The block that holds a code address, when that lies on the heap.
void heap_collection::mark_cf_at(uint32_t address) {
    if (address == 0 || !in_old_heap(address)) return;
    const int32_t saved = emulator_state.current_flock_index;
    emulator_state.current_flock_index = flock_index_at_start_;
    term_cell *block = cf_block_start(word_to_addr<uint32_t>(address));
    if (block != nullptr) mark_cf_block(block);
    emulator_state.current_flock_index = saved;
}

// As mark_cf_at, keeping the current flock index: a branch belongs to its pack.
void heap_collection::mark_cf_at_current(uint32_t address) {
    if (address == 0 || !in_old_heap(address)) return;
    const int32_t saved = emulator_state.current_flock_index;
    term_cell *block = cf_block_start(word_to_addr<uint32_t>(address));
    if (block != nullptr) mark_cf_block(block);
    emulator_state.current_flock_index = saved;
}

void heap_collection::mark_cf_block(term_cell *block) {
    if (byte(block) & GC_CF_START) return;
    if (block[0] != used_functors_tagged) {
        std::fputs("Invalid CF block to be marked\n", stderr);
        return;
    }
    byte(block) |= GC_CF_START;
    // Its flock_try instructions name tables of its own pack, whichever index the way here had.
    const auto owner = cf_state.block_index.find(addr_to_word(block + 2));
    if (owner != cf_state.block_index.end()) emulator_state.current_flock_index = static_cast<int32_t>(owner->second);
    cf_blocks_.push_back(block);
    cf_block_index_.push_back(emulator_state.current_flock_index);
    live_ += block[1] / 4 + 4;
    const auto *code = reinterpret_cast<uint32_t *>(block + 2);
    const uint32_t *end = code + block[1] / 4;
    const uint32_t low = addr_to_word(code), high = addr_to_word(end);
    for (const uint32_t *p = code; p < end;) {
        const int op = label_to_opcode(p[0]);
        const uint32_t bytes = cf_instruction_bytes(op);
        if (bytes == 0) fatal_exit("Bad CF instruction number: %d", op);
        for (uint32_t w = 1; w < bytes / 4; ++w) {
            switch (cf_operand_role(op, static_cast<int>(w))) {
            case cf_operand::term: mark(p[w]); break;
            case cf_operand::first_argument: mark(p[w] - 4); break;
            case cf_operand::code_address:
                if (p[w] != 0 && (p[w] < low || p[w] >= high)) mark_cf_at_current(p[w]);
                break;
            case cf_operand::flock_index: emulator_state.current_flock_index = static_cast<int32_t>(p[w]); break;
            case cf_operand::flock_table: mark_flock_branches(static_cast<int32_t>(p[w]), block); break;
            case cf_operand::none: break;
            }
        }
        p += bytes / 4;
    }
}

// The blocks that the entries of a flock table of the current index lead to.
void heap_collection::mark_flock_branches(int32_t table, const term_cell *block) {
    if (emulator_state.current_flock_index == 0) return;
    const uint32_t *index = flock_index_at(emulator_state.current_flock_index);
    if (table < 1 || static_cast<uint32_t>(table) > index[FLOCK_COUNT]) return;
    const uint32_t *t = flock_static_table(index, table);
    const uint32_t low = addr_to_word(block + 2), high = low + block[1];
    for (uint32_t k = 0; k < t[FLOCK_TABLE_COUNT]; ++k) {
        const uint32_t entry = t[FLOCK_TABLE_ENTRIES + k];
        if (entry != 0 && (entry < low || entry >= high)) mark_cf_at_current(entry);
    }
}

void heap_collection::process_trail_entry(uint32_t *entry, bool value_entry, uint32_t boundary) {
    const uint32_t address = value_entry ? entry[1] - 1 : entry[0];
    const size_t first = static_cast<size_t>(entry - m_->trail_start);
    const size_t words = value_entry ? 2 : 1;
    if (in_old_heap(address)) {
        term_cell *cell = cell_ptr(address);
        if (!(byte(cell) & GC_LIVE)) {
            *cell = value_entry ? entry[0] : make_ref(cell);  // nothing newer sees it: undo now
            for (size_t i = 0; i < words; ++i) trail_drop_[first + i] = 1;
            return;
        }
        if (address >= boundary) {  // newer than the choicepoint: no trailing needed
            for (size_t i = 0; i < words; ++i) trail_drop_[first + i] = 1;
            return;
        }
    }
    if (!value_entry) return;
    const term_cell old = entry[0];
    if (old == 0 || old == address) return;
    if (old == TAG_ATTVAR) {
        if (in_old_heap(address + 4)) mark(address + 4);  // the attribute cell after the header
        return;
    }
    mark(old);
}

// Entries from top down to bottom; boundary is the saved H of the segment's choicepoint.
void heap_collection::process_trail_segment(uint32_t *top, uint32_t *bottom, uint32_t boundary) {
    uint32_t *t = top;
    while (t > bottom) {
        const bool value_entry = (t[-1] & 1u) != 0 && t - 2 >= bottom;
        t -= value_entry ? 2 : 1;
        process_trail_entry(t, value_entry, boundary);
    }
}

void heap_collection::mark_stacks() {
    uint32_t *e = m_->E;
    const uint32_t *cp = m_->CP;
    uint32_t *q = m_->B;
    uint32_t *trail_position = m_->TR;
    for (;;) {
        mark_environments(e, cp);
        if (q <= m_->choicepoint_start || q >= m_->choicepoint_end) break;
        uint32_t *saved_tr = frame_ptr(q, CHP_TR);
        if (saved_tr < m_->trail_start || saved_tr > trail_position) saved_tr = trail_position;
        process_trail_segment(trail_position, saved_tr, q[CHP_H]);
        trail_position = saved_tr;
        uint32_t *previous = frame_ptr(q, CHP_PREVIOUS_B);
        if (!is_adpack_choicepoint(q))
            for (uint32_t *w = previous + CHP_HEADER_WORDS; w < q; ++w) mark(*w);
        mark_cf_at(q[CHP_ALTERNATIVE]);
        mark_cf_at(q[CHP_CP]);
        choicepoints_.push_back(q);
        e = frame_ptr(q, CHP_E);
        cp = frame_ptr(q, CHP_CP);
        q = previous;
    }
    process_trail_segment(trail_position, m_->trail_start, 0);
    compact_trail();
}

// Removes the dropped words, keeping each choicepoint's saved TR on the same entry.
void heap_collection::compact_trail() {
    uint32_t *write = m_->trail_start;
    const auto words = static_cast<size_t>(m_->TR - m_->trail_start);
    auto oldest = choicepoints_.rbegin();
    for (size_t i = 0; i <= words; ++i) {
        for (; oldest != choicepoints_.rend() && frame_ptr(*oldest, CHP_TR) <= m_->trail_start + i; ++oldest)
            set_frame_ptr(*oldest, CHP_TR, write);
        if (i < words && !trail_drop_[i]) *write++ = m_->trail_start[i];
    }
    for (; oldest != choicepoints_.rend(); ++oldest) set_frame_ptr(*oldest, CHP_TR, write);
    m_->TR = write;
}

// --- copying ----------------------------------------------------------------------------------

// The largest heap a collection may make.
int64_t largest_heap_cells() {
    const int64_t bound = heap_bound_cells();
    return bound == 0 ? MAX_HEAP_REQUEST : std::min(bound, MAX_HEAP_REQUEST);
}

// Words of the stacks that a collection walks besides the live cells: the local stack, the
// choicepoint stack and the trail in use.
int64_t stack_words_in_use(const machine *m) {
    return (m->local_end - m->local_top) + (m->B - m->choicepoint_start) + (m->TR - m->trail_start);
}

// The room a bounded heap keeps free for the handler of its resource error.
int64_t heap_reserve_cells(int64_t total) { return total / 16; }

// The reserve a heap of total cells keeps above its limit, for the error term and the handler
// of the heap's resource error: a sixteenth of the heap under a bound that it cannot double
// within, else a small one (a collection may still find no room to copy into); none while the
// heap's error unwinds.
int64_t kept_heap_reserve(int64_t total) {
    if (area_exhausted(AREA_MEMORY)) return 0;
    if (heap_bound_cells() == 0 || 2 * total + 4 <= largest_heap_cells())
        return std::min(heap_reserve_cells(total), ERROR_RESERVE_CELLS);
    return heap_reserve_cells(total);
}

// The cells a heap of total cells offers below its limit.
int64_t cells_below_limit(int64_t total) { return total - HEAP_MARGIN_CELLS - kept_heap_reserve(total); }

// Raises the heap's error, releasing the reserve above the limit for the throw and its handler.
void refuse_heap_room(machine *m) {
    raise_refusal(m, AREA_MEMORY);
    set_heap_limit(m);
}

// The program's time since the last collection ended, when a collection begins.
void note_collection_start(int64_t now_us) {
    history.program_us += (now_us - history.last_end_us) - history.program_us / 8;
}

void note_collection_end(int64_t started_us, int64_t now_us) {
    history.collection_us += (now_us - started_us) - history.collection_us / 8;
    history.last_end_us = now_us;
}

// Stacks that cost a collection more to walk than the space it frees (and than copying the
// live cells) are worth a larger heap once the collections take most of the time, whatever made
// them deep: from then on they count in every collection's work, until they are gone (a quarter
// of them left). While collecting takes less (a loop whose every round does much for what it
// allocates, leaving a choicepoint now and then), the heap stays as it is.
void note_stack_cost(int64_t walked, int64_t live, int64_t freed) {
    int64_t &costly = history.costly_stack_words;
    if (4 * walked < costly) costly = 0;
    const bool collections_dominate = history.collection_us > COSTLY_COLLECTIONS * history.program_us;
    if (walked > freed && walked > live && collections_dominate) costly = std::max(costly, walked);
}

// The size of a heap grown from its start size by doubling until it holds need with less than
// 70 % of it used and leaves at least work cells free.
int64_t wanted_heap_cells(int64_t need, int64_t work) {
    int64_t size = history.start_cells;
    while (static_cast<double>(need + HEAP_MARGIN_CELLS) > 0.7 * static_cast<double>(size) ||
           size - need - HEAP_MARGIN_CELLS < work)
        size = 2 * size + 4;
    return size;
}

}  // namespace

int64_t machine_room_bytes() {
    const auto capacity = static_cast<int64_t>(arena_capacity());
    return capacity - static_cast<int64_t>(arena_bytes_in_use()) - capacity / 6;
}

int64_t largest_servable_heap_cells(int64_t stack_bytes) {
    const int64_t spare = machine_room_bytes() - stack_bytes;
    return spare <= 0 ? 0 : std::min(spare / 2 / int64_t{sizeof(term_cell)}, MAX_HEAP_REQUEST);
}

term_cell *heap_limit_of(const machine *m) {
    return m->heap_start + cells_below_limit(m->heap_end - m->heap_start);
}

void set_start_heap_cells(int64_t cells) { history = heap_history{cells, cells}; }

void set_heap_clock(int64_t (*clock_us)()) {
    heap_clock = clock_us != nullptr ? clock_us : cpu_clock_us;
    history.last_end_us = heap_clock();
}

void set_heap_limit(machine *m) {
    m->heap_limit = heap_limit_of(m);
    if (m->live_heap_limit != nullptr) m->live_heap_limit = m->heap_limit;
}

namespace {

// A heap that could not double again within the bound takes all of it: else it would stop a few
// cells short of the bound on one way up and reach it on another.
int64_t up_to_bound(int64_t size, int64_t largest) {
    return size < largest && 2 * size + 4 > largest ? largest : size;
}

// A new heap about twice as large as needed, with room for extra cells beyond the need, within
// the bound; false when none larger than the old heap can be had.
bool heap_collection::enlarge(int64_t need, int64_t extra) {
    const int64_t largest = largest_heap_cells();
    int64_t size = 2 * total_ + 4;
    while (need + extra > cells_below_limit(size)) size = 2 * size + 4;
    size = up_to_bound(size, largest);
    if (size > largest) {
        // Up to the bound, if that gives the live cells room beyond the reserve: a heap at its
        // bound (or a few cells short of it) stays as it is.
        if (need + HEAP_MARGIN_CELLS + 2 * heap_reserve_cells(largest) > largest) return false;
        size = largest;
    }
    if (size <= total_) return false;
    if (!quiet_flag) std::fputs("... decided to expand ...\n", stderr);
    // A heap that is nearly all live is growing a lasting structure (a long list being
    // collected, a large table): it grows four times, so that the live cells are copied
    // fewer times on the way. Its new pages cost nothing until they are used.
    const bool lasting = live_ >= used_ - used_ / 10 && 2 * size + 4 <= largest;
    const int64_t lasting_size = up_to_bound(2 * size + 4, largest);
    if (!(lasting && move_to_new_heap(lasting_size)) && !move_to_new_heap(size)) return false;
    m_->heap_enlargements = wrapping_add(m_->heap_enlargements, 1);
    return true;
}

// A heap at least twice the size it would have grown to from its start size for what it holds
// and the stacks need moves to a heap of that size, but never below the size it grew to for
// what it held, and not while the stacks it grew for are still there (a quarter of them or
// more): a heap grown for the stacks of a deep recursion gives that back once the recursion
// has returned, while one grown for a structure keeps its size until it has been found four
// times larger than its use at many collections in a row (the structure dropped for good, not
// a phase that builds it again). The pages of the large heap go back to the system.
bool heap_collection::shrink(int64_t need, int64_t work, int64_t walked) {
    if (area_exhausted(AREA_MEMORY)) return false;
    const int64_t wanted = wanted_heap_cells(need, work);
    if (4 * wanted > history.room_cells) {
        history.spare_collections = 0;
    } else if (++history.spare_collections >= SPARE_COLLECTIONS_TO_SHRINK) {
        history.room_cells = wanted;
        history.spare_collections = 0;
    }
    const int64_t size = std::max(wanted, history.room_cells);
    const bool stacks_still_there =
        history.stack_words_grown_for > 0 && 4 * walked > history.stack_words_grown_for;
    if (total_ < 2 * size || stacks_still_there) return false;
    if (!quiet_flag) std::fputs("... decided to shrink ...\n", stderr);
    if (!move_to_new_heap(size)) return false;
    history.stack_words_grown_for = 0;
    return true;
}

// The collection copies into a new heap of size cells; false when it cannot be had.
bool heap_collection::move_to_new_heap(int64_t size) {
    void *block = arena_calloc(static_cast<size_t>(size) * 4);
    if (block == nullptr) return false;
    if (reinterpret_cast<uintptr_t>(block) + static_cast<uintptr_t>(size) * 4 > 0x7FFFFFFFu)
        fatal_exit("Too large address for heap");
    enlarged_ = true;
    new_size_ = size;
    area_ = static_cast<term_cell *>(block);
    area_cells_ = size;
    d_ = 0;
    return true;
}

// The heap grows when the collection frees little (the need takes more than 70 % of it), and
// when its free part is smaller than the work of a collection: the live cells it copies, and
// the stacks it walks while they grow with what is allocated (a word for at most 32 cells
// since the last collection) or once walking them was found to cost more than the space freed
// while the collections took most of the time (see note_stack_cost). Else a program whose
// live data grows, or a deep recursion, would be collected again and again before it had
// allocated as much as a collection costs, at a cost growing with the square of its size or
// depth. Such a heap grows to hold the need, the live cells once more and the stacks twice, so
// that the cost of collecting stays proportional to what is allocated. A loop that does much
// for what it allocates and leaves a choicepoint now and then keeps its heap level while what
// it holds is. Growth for speed alone stops at the bound, silently. A heap far larger than
// what it holds and the stacks need shrinks (see shrink).
//
// A heap that should grow for room and cannot is collected where it stands. It keeps a reserve
// above its limit: when the live cells reach into it, or leave less than a sixteenth of the
// heap free below the limit (collections would follow each other, each freeing next to
// nothing), the heap's resource error is raised (once until it unwinds) and the reserve
// becomes the room of its handler. When even the live cells and the need do not fit, or no
// temporary area can be had, the error is raised in any case and the caller gets no room: the
// emulator throws it at its next heap test, where the run was, in the reserve.
bool heap_collection::prepare_area(on_no_memory policy) {
    const int64_t need = live_ + a_ + needed_;
    const int64_t walked = stack_words_in_use(m_);
    const bool short_of_room = static_cast<double>(need + HEAP_MARGIN_CELLS) > 0.7 * static_cast<double>(total_);
    const int64_t work = live_ + walked;
    const int64_t allocated = used_ - history.cells_after;
    const bool stacks_growing = (walked - history.stack_words_after) * CELLS_PER_STACK_WORD >= allocated;
    history.stack_words_after = walked;
    note_stack_cost(walked, live_, used_ - live_);
    const int64_t stack_work = stacks_growing || history.costly_stack_words > 0 ? walked : 0;
    const bool too_often = total_ - need - HEAP_MARGIN_CELLS < live_ + stack_work;
    if ((short_of_room || too_often) && enlarge(need, too_often ? live_ + 2 * stack_work : 0)) {
        if (stack_work == 0 || short_of_room) history.room_cells = std::max(history.room_cells, new_size_);
        if (too_often && stack_work > 0)
            history.stack_words_grown_for = std::max(history.stack_words_grown_for, walked);
        return true;
    }
    if (!short_of_room && !too_often && shrink(need, work, walked)) return true;
    if (short_of_room) {
        const int64_t room = total_ - HEAP_MARGIN_CELLS;
        if (need > room) {
            raise_refusal(m_, AREA_MEMORY);
            if (policy == on_no_memory::refuse) return refuse_room();
        } else if (need > room - kept_heap_reserve(total_) - heap_reserve_cells(total_)) {
            raise_exhaustion(m_, AREA_MEMORY);
        }
    }
    // The live cells, then the young variables (at most one per live register), go back into
    // the heap, with room for the error term above them.
    if (live_ + a_ + ERROR_ROOM_CELLS > total_) return refuse_room();
    new_size_ = total_;
    area_cells_ = live_ + a_ + 2;
    area_ = static_cast<term_cell *>(arena_alloc(static_cast<size_t>(area_cells_) * 4));
    if (area_ == nullptr) {
        if (!quiet_flag)
            std::fprintf(stderr, "heap collection: no room for %ld cells to copy into\n", static_cast<long>(area_cells_));
        return refuse_room();
    }
    d_ = addr_to_word(area_) - addr_to_word(old_start_);
    return true;
}

// Nothing is copied: the heap's error is raised and its reserve is given to the error term and
// the handler, so that the throw does not trap at the same heap test again.
bool heap_collection::refuse_room() {
    refuse_heap_room(m_);
    return false;
}

// Copies the run of live cells around target to the copy position; each old cell is left
// holding its new address.
void heap_collection::copy_run(term_cell *target) {
    term_cell *s = target;
    while (map_[s - old_start_ - 1] & GC_LIVE) --s;  // the guard byte stops at heap start
    for (; s < old_top_ && (byte(s) & GC_LIVE); ++s) {
        const term_cell w = *s;
        term_cell *n = copy_++;
        if (byte(s) & GC_FORWARDED) ++young_copied_;  // a moved young variable's old cell
        if ((byte(s) & (GC_RAW | GC_HEADER)) || is_atom(w) || is_int(w)) {
            *n = w;
            map_[n - area_] |= GC_NO_SCAN;
        } else if (w == make_ref(s)) {
            *n = make_ref(n);
        } else {
            *n = w;  // fixed by the scan
        }
        byte(s) = static_cast<uint8_t>((byte(s) & ~7u) | GC_FORWARDED);
        *s = addr_to_word(n);
    }
}

// Moves what a slot points to (if it lies in the old heap) and rewrites the slot.
void heap_collection::evacuate(term_cell *slot) {
    const term_cell w = *slot;
    if (!is_ref(w) && !is_list(w)) return;
    const uint32_t tag = w & 2u;
    const uint32_t target_word = w & ~3u;
    if (!in_old_heap(target_word)) return;
    term_cell *target = cell_ptr(target_word);
    if (!(byte(target) & GC_FORWARDED)) {
        if (!(byte(target) & GC_LIVE)) fatal_exit("heap collection: a root refers to an unmarked cell");
        copy_run(target);
    }
    *slot = *target - d_ + tag;
}

// A code address inside the old heap (compiled code on the heap) must have been moved.
uint32_t heap_collection::forwarded_code(uint32_t word) {
    if (!in_old_heap(word)) return word;
    term_cell *cell = cell_ptr(word);
    if (!(byte(cell) & GC_FORWARDED)) fatal_exit("Unexpected non-forwarded CF block");
    return *cell - d_;
}

void heap_collection::move_young_variables() {
    for (int k = 1; k <= a_; ++k) {
        const term_cell w = m_->A[k];
        if (!is_ref(w) || !in_old_heap(w)) continue;
        term_cell *cell = cell_ptr(w);
        if (cell < m_->HB || *cell != w || (byte(cell) & GC_FORWARDED)) continue;
        // The head of a list pair stays with its tail: a list pointer names the pair by its
        // first cell, and a forwarding address there would send the list to the variable.
        if (byte(cell) & GC_LIST_HEAD) continue;
        term_cell *young = boundary_ + young_++;
        *young = final_word(young);
        *cell = addr_to_word(young);
        byte(cell) |= GC_FORWARDED;
    }
}

void heap_collection::copy_choicepoints() {
    for (uint32_t *q : choicepoints_) {
        q[CHP_ALTERNATIVE] = forwarded_code(q[CHP_ALTERNATIVE]);
        q[CHP_CP] = forwarded_code(q[CHP_CP]);
        if (!is_adpack_choicepoint(q))
            for (uint32_t *w = frame_ptr(q, CHP_PREVIOUS_B) + CHP_HEADER_WORDS; w < q; ++w) evacuate(w);
        q[CHP_H] = final_word(boundary_);
    }
}

void heap_collection::copy_roots() {
    move_young_variables();
    visit_registered_heap_roots(
        m_, [](term_cell *word, void *c) { static_cast<heap_collection *>(c)->evacuate(word); }, this);
    copy_cf_blocks();
    for (int32_t i = 0; i < m_->woken_count; ++i) evacuate(&m_->woken[i]);
    for (uint32_t *t = m_->TR; t > m_->trail_start;) {
        if (t[-1] & 1u) {
            t -= 2;
            t[1] -= 1;
            evacuate(&t[1]);
            t[1] += 1;
            evacuate(&t[0]);
        } else {
            --t;
            evacuate(t);
        }
    }
    copy_choicepoints();
    for (size_t i = 1; i < local_map_.size(); ++i)
        if (local_map_[i] == 1) evacuate(m_->local_end - i);
    for (int k = 1; k <= a_; ++k) evacuate(&m_->A[k]);
    for (int32_t i = 0; i < m_->term_ref_count; ++i) evacuate(&m_->term_refs[i]);
    const std::vector<bool> in_use = symbol_slots_in_use();
    for (size_t i = 0; i < in_use.size(); ++i)
        if (in_use[i]) evacuate(&m_->symbol_slots[i]);
}

// --- compiled-in-place blocks: copying ---------------------------------------------------------

// Each live block moves whole; its old cells hold their new addresses.
void heap_collection::copy_cf_blocks() {
    for (term_cell *block : cf_blocks_) {
        byte(block) = static_cast<uint8_t>(byte(block) & ~GC_CF_START);
        const uint32_t cells = block[1] / 4 + 4;
        term_cell *moved = copy_;
        for (uint32_t i = 0; i < cells; ++i) {
            term_cell *n = copy_++;
            *n = block[i];
            byte(block + i) = static_cast<uint8_t>((byte(block + i) & ~7u) | GC_FORWARDED);
            block[i] = addr_to_word(n);
        }
        if (label_to_opcode(moved[cells - 2]) != OP_end_clauses)
            fatal_exit("copy_cf_block: unexpected end of block\n");
        cf_new_blocks_.push_back(moved);
    }
    // The blocks that belong to a pack keep their pack at their new places; dropped ones go.
    std::unordered_map<uint32_t, uint32_t> owners;
    for (size_t i = 0; i < cf_blocks_.size(); ++i) {
        const auto owner = cf_state.block_index.find(addr_to_word(cf_blocks_[i] + 2));
        if (owner != cf_state.block_index.end()) owners[addr_to_word(cf_new_blocks_[i] + 2) - d_] = owner->second;
    }
    cf_state.block_index = std::move(owners);
    update_cf_tables();
}

// cf_state.table follows its blocks; a retired block that is gone takes its flock tables with it,
// unless a live block still runs on that index.
void heap_collection::update_cf_tables() {
    for (cf_entry &e : cf_state.table) {
        e.code = forwarded_code(e.code);
        entries[e.functor] = e.code;
    }
    std::vector<uint32_t> kept;
    for (uint32_t code : cf_state.retired) {
        term_cell *cell = cell_ptr(code);
        if (in_old_heap(code) && (byte(cell) & GC_FORWARDED)) {
            kept.push_back(*cell - d_);
            continue;
        }
        if (!in_old_heap(code)) continue;
        const uint32_t *p = word_to_addr<uint32_t>(code);
        if (p[0] != opcode_handler(OP_flock_start)) continue;
        bool in_use = false;
        for (int32_t index : cf_block_index_) in_use = in_use || index == static_cast<int32_t>(p[3]);
        if (in_use) continue;
        if (flock_index_at_start_ == static_cast<int32_t>(p[3])) flock_index_at_start_ = 0;
        cf_free_block(code);
    }
    cf_state.retired = kept;
}

// Rewrites a copied block: its term operands move with their terms, its code addresses with
// their blocks, and its flock index and tables with its code.
void heap_collection::scan_cf_block(term_cell *block, int32_t index) {
    emulator_state.current_flock_index = index;
    auto *code = reinterpret_cast<uint32_t *>(block + 2);
    const uint32_t *end = code + block[1] / 4;
    for (uint32_t *p = code; p < end;) {
        const int op = label_to_opcode(p[0]);
        const uint32_t bytes = cf_instruction_bytes(op);
        if (bytes == 0) fatal_exit("Copy: Unknown CF instruction %d", op);
        for (uint32_t w = 1; w < bytes / 4; ++w) {
            switch (cf_operand_role(op, static_cast<int>(w))) {
            case cf_operand::term: evacuate(&p[w]); break;
            case cf_operand::first_argument: {
                term_cell header = p[w] - 4;
                evacuate(&header);
                p[w] = header + 4;
                break;
            }
            case cf_operand::code_address:
                if (p[w] != 0) p[w] = forwarded_code(p[w]);
                break;
            case cf_operand::flock_index:
                emulator_state.current_flock_index = static_cast<int32_t>(p[w]);
                flock_index_at(emulator_state.current_flock_index)[FLOCK_OWNER] = addr_to_word(p) - d_;
                break;
            case cf_operand::flock_table: {
                if (emulator_state.current_flock_index == 0) break;
                uint32_t *idx = flock_index_at(emulator_state.current_flock_index);
                const auto table = static_cast<int32_t>(p[w]);
                if (table < 1 || static_cast<uint32_t>(table) > idx[FLOCK_COUNT]) break;
                uint32_t *st = flock_static_table(idx, table);
                uint32_t *dy = flock_dynamic_table(idx, table);
                for (uint32_t k = 0; k < st[FLOCK_TABLE_COUNT]; ++k) {
                    st[FLOCK_TABLE_ENTRIES + k] = forwarded_code(st[FLOCK_TABLE_ENTRIES + k]);
                    uint32_t &d = dy[FLOCK_TABLE_ENTRIES + k];
                    if (in_old_heap(d) && (byte(cell_ptr(d)) & GC_FORWARDED)) d = *cell_ptr(d) - d_;
                }
                break;
            }
            case cf_operand::none: break;
            }
        }
        p += bytes / 4;
    }
}

// Fixes the copied cells in order; evacuating from them extends the copy, which the scan follows.
void heap_collection::scan() {
    for (; scan_ < copy_; ++scan_) {
        if (next_cf_scan_ < cf_new_blocks_.size() && cf_new_blocks_[next_cf_scan_] == scan_) {
            const uint32_t cells = scan_[1] / 4 + 4;
            scan_cf_block(scan_, cf_block_index_[next_cf_scan_]);
            ++next_cf_scan_;
            scan_ += cells - 1;
            continue;
        }
        if (map_[scan_ - area_] & GC_NO_SCAN) continue;
        const term_cell w = *scan_;
        if (!is_ref(w) && !is_list(w)) continue;
        if (in_old_heap(w & ~3u))
            evacuate(scan_);
        else if (in_area(w & ~3u))
            *scan_ = w - d_;
    }
}

void heap_collection::finish() {
    if (m_->compile_resume_point != nullptr)
        m_->compile_resume_point = word_to_addr(forwarded_code(addr_to_word(m_->compile_resume_point)));
    m_->CP = word_to_addr(forwarded_code(addr_to_word(m_->CP)));
    m_->saved_P = word_to_addr(forwarded_code(addr_to_word(m_->saved_P)));
    // A young variable copied with its run is one marked cell that became two: the copied cell
    // (now a reference to it) and the young cell. Counted once, every marked cell ends in
    // exactly one place.
    const int64_t copied = (copy_ - area_) + young_ - young_copied_;
    if (copied != live_ && !quiet_flag)
        std::fprintf(stderr, "panic during heap gc - marked: %ld, copied: %ld\n", static_cast<long>(live_),
                     static_cast<long>(copied));
    for (term_cell *filler = copy_; filler < boundary_; ++filler) *filler = make_int(0);
    const int64_t kept = (boundary_ - area_) + young_;
    if (enlarged_) {
        arena_free(old_start_);
        m_->heap_start = area_;
        m_->heap_end = area_ + new_size_;
    } else {
        std::memcpy(old_start_, area_, static_cast<size_t>(kept) * 4);
        arena_free(area_);
    }
    set_heap_limit(m_);
    m_->HB = m_->heap_start + (boundary_ - area_);
    m_->H = m_->HB + young_;
    history.cells_after = m_->H - m_->heap_start;
    if (m_->heap_floor != nullptr) m_->heap_floor = m_->H;
    const int64_t freed = (used_ - kept) * 4;
    if (freed > 0) {
        m_->bytes_freed = wrapping_add(m_->bytes_freed, freed % 100000000);
        m_->bytes_freed_high = wrapping_add(m_->bytes_freed_high, freed / 100000000);
        if (m_->bytes_freed >= 100000000) {
            m_->bytes_freed -= 100000000;
            m_->bytes_freed_high = wrapping_add(m_->bytes_freed_high, 1);
        }
    }
    const int32_t elapsed = wrapping_add(clock_ms(), -static_cast<int64_t>(started_ms_));
    m_->heap_collections = wrapping_add(m_->heap_collections, 1);
    m_->heap_collection_ms = wrapping_add(m_->heap_collection_ms, elapsed);
    m_->last_collection_B = m_->B;
    if (!quiet_flag)
        std::fprintf(stderr, "Finished heap overflow in %ldms - now %ld in use of total %ld\n", static_cast<long>(elapsed),
                     static_cast<long>(m_->H - m_->heap_start), static_cast<long>(new_size_));
}

bool heap_collection::run(on_no_memory policy) {
    started_ms_ = clock_ms();
    const int64_t started_us = heap_clock();
    note_collection_start(started_us);
    if (!quiet_flag)
        std::fprintf(stderr, "\nHeap overflow - in use: %ld of total %ld\n", static_cast<long>(used_),
                     static_cast<long>(total_));
    fit<uint8_t>(map_storage_, static_cast<size_t>(used_) + 2, 0);
    map_ = map_storage_.data() + 1;
    fit<uint8_t>(local_map_, static_cast<size_t>(m_->local_end - m_->local_top) + 2, 0);
    fit<uint8_t>(trail_drop_, static_cast<size_t>(m_->TR - m_->trail_start), 0);
    choicepoints_.clear();

    flock_index_at_start_ = emulator_state.current_flock_index;
    const int32_t mark_started = clock_ms();
    mark_roots();
    if (!quiet_flag) std::fprintf(stderr, "marking took %ld\n", static_cast<long>(clock_ms() - mark_started));
    if (!prepare_area(policy)) {
        emulator_state.current_flock_index = flock_index_at_start_;
        note_collection_end(started_us, heap_clock());
        return false;
    }

    copy_ = scan_ = area_;
    boundary_ = area_ + live_;
    copy_roots();
    scan();
    finish();
    emulator_state.current_flock_index = flock_index_at_start_;
    note_collection_end(started_us, heap_clock());
#ifndef NDEBUG
    const std::string fault = heap_verify(m_, a_);
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        fatal_exit("heap verification failed after a collection");
    }
#endif
    return true;
}

// A small heap is left alone unless it cannot give the room asked for.
bool worth_collecting(const machine *m, int64_t cells) {
    return m->H - m->heap_start > SMALL_HEAP_CELLS || m->H + cells > m->heap_limit;
}

}  // namespace

void heap_overflow(machine *m, int live_registers, int cells) {
    if (!worth_collecting(m, cells)) return;
    heap_collection(m, live_registers, cells).run(on_no_memory::collect_what_fits);
}

int heap_ensure_free(machine *m, int live_registers, int64_t cells) {
    if (cells < 0 || cells > MAX_HEAP_REQUEST || live_registers < 0 || live_registers > MAX_ARGUMENT_REGISTER) {
        FILE *out = m->error_stream != nullptr ? m->error_stream : stderr;
        std::fprintf(out, "heap request of %lld cells refused\n", static_cast<long long>(cells));
        raise_refusal(m, AREA_MEMORY);
        return 0;
    }
    if (m->H + cells <= m->heap_limit) return 1;
    if (!heap_collection(m, live_registers, cells).run(on_no_memory::refuse) || m->H + cells > m->heap_limit) {
        refuse_heap_room(m);
        return 0;
    }
    return 1;
}
