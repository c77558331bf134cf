// Findall collections. A record owns a chain of chunks in the arena (a chunk's word 0 links to
// the next one); its solutions form one open list there, the record keeping the address of the
// list's unbound tail cell. Copies in both directions rename variables by binding each one to
// its copy and undoing those bindings afterwards from the copy trail.
#include "services/findall.h"

#include <cstdio>
#include <vector>

#include "services/builtin_args.h"
#include "services/term_copy.h"

namespace {

constexpr int32_t START_RECORDS = 50;
constexpr int64_t CHUNK_CELLS = 4000;  // 16,000 bytes

struct findall_record {
    term_cell *first_chunk;
    term_cell *tail_slot;     // the unbound cell that ends the solutions; null while free
    term_cell *current_chunk;
    term_cell *free_pos;
    term_cell *chunk_end;     // one past the current chunk's last cell
    int64_t cell_count;
    bool shared;  // a solution was copied keeping its sharing (a cycle): copy back so too
};

// What the collections keep between calls.
struct findall_room_state {
    std::vector<findall_record> records;
    int32_t next_record = 0;  // records below it are open; they are handed out as a stack
    // Variables bound during a copy, unbound again when it is done.
    std::vector<term_cell *> copy_trail;
};

findall_room_state state;

void undo_copy_trail() {
    auto &trail = state.copy_trail;
    for (auto it = trail.rbegin(); it != trail.rend(); ++it) make_unbound(*it);
    trail.clear();
}

term_cell *new_chunk(int64_t cells) {
    auto *chunk = static_cast<term_cell *>(arena_alloc(static_cast<size_t>(cells) * sizeof(term_cell)));
    if (chunk == nullptr) fatal_exit("get_more_chunk failed");
    chunk[0] = 0;
    return chunk;
}

void free_chunks(term_cell *chunk) {
    while (chunk != nullptr) {
        term_cell *next = word_to_addr<term_cell>(chunk[0]);
        arena_free(chunk);
        chunk = next;
    }
}

// Makes room for cells contiguous cells in the record's current chunk, chaining a new chunk
// (larger than usual when one structure needs it) when they do not fit.
void reserve(findall_record &r, int64_t cells) {
    if (r.chunk_end - r.free_pos >= cells) return;
    const int64_t size = cells + 1 > CHUNK_CELLS ? cells + 1 : CHUNK_CELLS;
    term_cell *chunk = new_chunk(size);
    r.current_chunk[0] = addr_to_word(chunk);
    r.current_chunk = chunk;
    r.free_pos = chunk + 1;
    r.chunk_end = chunk + size;
}

term_cell *take(findall_record &r, int64_t cells) {
    reserve(r, cells);
    term_cell *p = r.free_pos;
    r.free_pos += cells;
    return p;
}

bool in_range(const term_cell *p, const term_cell *low, const term_cell *high) { return p >= low && p <= high; }

// Copies src into *dest inside the record's chunks; returns the cells written, or -1 when src
// holds a header cell that is never built. Heap variables in [low, high] are renamed.
int64_t copy_to_findall(findall_record &r, term_cell src, term_cell *dest, const term_cell *low,
                        const term_cell *high) {
    auto take_chunk_cells = [&r](int64_t cells) { return take(r, cells); };
    auto renames = [low, high](term_cell *var) {
        if (!in_range(var, low, high)) return false;
        state.copy_trail.push_back(var);
        return true;
    };
    return copy_term_walk(src, dest, take_chunk_cells, renames, &r.shared);
}

// Copies a solution list from the chunks onto the heap at H. Variables outside [low, high] (those
// of the chunks) are renamed; those inside are copies made in this pass.
void copy_from_findall(machine *m, term_cell src, term_cell *dest, const term_cell *low, const term_cell *high,
                       bool shared) {
    auto take_heap_cells = [m](int64_t cells) {
        if (m->heap_limit - m->H < cells) fatal_exit("copy_term overflow detected - not repairable");
        term_cell *copy = m->H;
        m->H += cells;
        return copy;
    };
    auto renames = [low, high](term_cell *var) {
        if (in_range(var, low, high)) return false;
        state.copy_trail.push_back(var);
        return true;
    };
    copy_term_walk(src, dest, take_heap_cells, renames, &shared);
}

// The open record that Handle names, or null with a message.
findall_record *record_of(term_cell handle, const char *who) {
    const term_cell d = deref(handle);
    if (is_int(d)) {
        const int32_t i = int_value(d);
        if (i >= 0 && i < state.next_record && state.records[static_cast<size_t>(i)].tail_slot != nullptr)
            return &state.records[static_cast<size_t>(i)];
    }
    std::fprintf(stderr, "%s: no open findall collection for this handle\n", who);
    return nullptr;
}

void release(findall_record &r) {
    free_chunks(r.first_chunk);
    r = findall_record{};
    state.next_record = static_cast<int32_t>(&r - state.records.data());
}

// Drops what a failed copy wrote: the chunk position goes back to where it was and chunks chained
// since then are freed.
void drop_partial_copy(findall_record &r, const findall_record &before) {
    if (r.current_chunk != before.current_chunk) {
        free_chunks(word_to_addr<term_cell>(before.current_chunk[0]));
        before.current_chunk[0] = 0;
    }
    r = before;
}

}  // namespace

int32_t findall_init() {
    auto &records = state.records;
    if (records.empty()) records.resize(START_RECORDS);
    if (static_cast<size_t>(state.next_record) == records.size()) records.resize(records.size() * 2);
    const int32_t i = state.next_record++;
    findall_record &r = records[static_cast<size_t>(i)];
    free_chunks(r.first_chunk);  // left behind by a collection that was abandoned
    term_cell *chunk = new_chunk(CHUNK_CELLS);
    make_unbound(chunk + 1);
    r.first_chunk = r.current_chunk = chunk;
    r.tail_slot = chunk + 1;
    r.free_pos = chunk + 2;
    r.chunk_end = chunk + CHUNK_CELLS;
    r.cell_count = 1;
    r.shared = false;
    return i;
}

int32_t findall_open_count() { return state.next_record; }

void reset_findall_state() {
    for (findall_record &r : state.records) free_chunks(r.first_chunk);
    state = findall_room_state{};
}

int b_dollar_dollar_findall_add_2(machine *m) {
    findall_record *r = record_of(builtin_arg(m, 2), "$$findall_add/2");
    if (r == nullptr) return 0;
    const findall_record before = *r;
    term_cell *pair = take(*r, 2);
    const int64_t cells = copy_to_findall(*r, builtin_arg(m, 1), pair, m->heap_start, m->H);
    undo_copy_trail();
    if (cells < 0) {
        drop_partial_copy(*r, before);
        return 0;
    }
    r->cell_count += cells + 2;
    make_unbound(pair + 1);
    *r->tail_slot = make_list(pair);
    r->tail_slot = pair + 1;
    return 1;
}

int b_dollar_dollar_findall_get_solutions_3(machine *m) {
    findall_record *r = record_of(builtin_arg(m, 3), "$$findall_get_solutions/3");
    if (r == nullptr) return 0;
    if (4 * r->cell_count > m->heap_limit - m->H) {
        std::fputs("heap overflow on findall copy back - still testing ...\n", stderr);
        if (!heap_room(m, 3, r->cell_count + 7, "$$findall_get_solutions/3")) return 0;
    }
    const term_cell list = deref(builtin_arg(m, 1));
    const term_cell tail = deref(builtin_arg(m, 2));
    if (!is_unbound(list) || !is_unbound(tail)) return 0;
    term_cell *list_cell = cell_ptr(list);
    trail_binding(m, list_cell);
    copy_from_findall(m, r->first_chunk[1], list_cell, m->H, m->heap_limit, r->shared);
    const term_cell last_tail = deref(*r->tail_slot);
    undo_copy_trail();
    bind_variable(m, cell_ptr(tail), last_tail);
    release(*r);
    return 1;
}

// --- binding to the built-in instructions -----------------------------------------------------
