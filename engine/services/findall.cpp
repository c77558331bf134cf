// Findall collections. A record owns a chain of chunks in the arena (a chunk's word 0 links to
// the next one); its solutions form one open list there, the record keeping the address of the
// list's unbound tail cell. Copies in both directions rename variables by binding each one to
// its copy and undoing those bindings afterwards from the copy trail.
#include "services/findall.h"

#include <cstdio>
#include <vector>

#include "core/work_stack.h"
#include "emulator/builtins.h"
#include "emulator/opcode_table.h"
#include "services/builtin_args.h"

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
};

std::vector<findall_record> records;
int32_t next_record = 0;

// Variables bound during a copy, unbound again when it is done.
std::vector<term_cell *> copy_trail;

void undo_copy_trail() {
    for (auto it = copy_trail.rbegin(); it != copy_trail.rend(); ++it) make_unbound(*it);
    copy_trail.clear();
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

struct copy_item {
    term_cell source;
    term_cell *destination;
};

// Copies src into *dest inside the record's chunks; returns the cells written, or -1 when src
// holds an attributed variable. Heap variables in [low, high] are renamed.
int64_t copy_to_findall(findall_record &r, term_cell src, term_cell *dest, const term_cell *low,
                        const term_cell *high) {
    int64_t count = 0;
    work_stack<copy_item> pending;
    pending.push({src, dest});
    while (!pending.empty()) {
        const copy_item item = pending.pop();
        const term_cell d = deref(item.source);
        if (is_list(d)) {
            const term_cell *pair = list_pair(d);
            term_cell *copy = take(r, 2);
            *item.destination = make_list(copy);
            count += 2;
            pending.push({pair[1], copy + 1});
            pending.push({pair[0], copy});
            continue;
        }
        if (!is_ref(d)) {
            *item.destination = d;
            continue;
        }
        term_cell *p = cell_ptr(d);
        if (*p == d) {
            if (in_range(p, low, high)) {
                copy_trail.push_back(p);
                *p = make_ref(item.destination);
                make_unbound(item.destination);
            } else {
                *item.destination = d;
            }
            continue;
        }
        if (is_float_header(*p)) {
            term_cell *copy = take(r, 3);
            copy[0] = p[0];
            copy[1] = p[1];
            copy[2] = p[2];
            *item.destination = make_ref(copy);
            count += 3;
            continue;
        }
        if (!is_functor_header(*p)) return -1;
        const uint32_t arity = structure_arity(*p);
        term_cell *copy = take(r, 1 + static_cast<int64_t>(arity));
        copy[0] = *p;
        *item.destination = make_ref(copy);
        count += 1 + arity;
        for (uint32_t i = arity; i >= 1; --i) pending.push({p[i], copy + i});
    }
    return count;
}

// Copies a solution list from the chunks onto the heap at H. Variables outside [low, high] (those
// of the chunks) are renamed; those inside are copies made in this pass.
void copy_from_findall(machine *m, term_cell src, term_cell *dest, const term_cell *low, const term_cell *high) {
    work_stack<copy_item> pending;
    pending.push({src, dest});
    while (!pending.empty()) {
        const copy_item item = pending.pop();
        const term_cell d = deref(item.source);
        if (is_list(d)) {
            const term_cell *pair = list_pair(d);
            if (m->heap_limit - m->H < 2) fatal_exit("copy_term overflow detected - not repairable");
            term_cell *copy = m->H;
            m->H += 2;
            *item.destination = make_list(copy);
            pending.push({pair[1], copy + 1});
            pending.push({pair[0], copy});
            continue;
        }
        if (!is_ref(d)) {
            *item.destination = d;
            continue;
        }
        term_cell *p = cell_ptr(d);
        if (*p == d) {
            if (!in_range(p, low, high)) {
                copy_trail.push_back(p);
                *p = make_ref(item.destination);
                make_unbound(item.destination);
            } else {
                *item.destination = d;
            }
            continue;
        }
        const bool is_float = is_float_header(*p);
        const uint32_t arity = is_float ? 0 : structure_arity(*p);
        const int64_t cells = is_float ? 3 : 1 + static_cast<int64_t>(arity);
        if (m->heap_limit - m->H < cells) fatal_exit("copy_term overflow detected - not repairable");
        term_cell *copy = m->H;
        m->H += cells;
        *item.destination = make_ref(copy);
        copy[0] = p[0];
        if (is_float) {
            copy[1] = p[1];
            copy[2] = p[2];
            continue;
        }
        for (uint32_t i = arity; i >= 1; --i) pending.push({p[i], copy + i});
    }
}

// The open record that Handle names, or null with a message.
findall_record *record_of(term_cell handle, const char *who) {
    const term_cell d = deref(handle);
    if (is_int(d)) {
        const int32_t i = int_value(d);
        if (i >= 0 && i < next_record && records[static_cast<size_t>(i)].tail_slot != nullptr)
            return &records[static_cast<size_t>(i)];
    }
    std::fprintf(stderr, "%s: no open findall collection for this handle\n", who);
    return nullptr;
}

void release(findall_record &r) {
    free_chunks(r.first_chunk);
    r = findall_record{};
    next_record = static_cast<int32_t>(&r - records.data());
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
    if (records.empty()) records.resize(START_RECORDS);
    if (static_cast<size_t>(next_record) == records.size()) records.resize(records.size() * 2);
    const int32_t i = next_record++;
    findall_record &r = records[static_cast<size_t>(i)];
    free_chunks(r.first_chunk);  // left behind by a collection that was abandoned
    term_cell *chunk = new_chunk(CHUNK_CELLS);
    make_unbound(chunk + 1);
    r.first_chunk = r.current_chunk = chunk;
    r.tail_slot = chunk + 1;
    r.free_pos = chunk + 2;
    r.chunk_end = chunk + CHUNK_CELLS;
    r.cell_count = 1;
    return i;
}

int32_t findall_open_count() { return next_record; }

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
    if (list_cell < m->HB) {
        trail_ensure_room(m);
        trail_plain(m, list_cell);
    }
    copy_from_findall(m, r->first_chunk[1], list_cell, m->H, m->heap_limit);
    const term_cell last_tail = deref(*r->tail_slot);
    undo_copy_trail();
    bind_variable(m, tail, last_tail);
    release(*r);
    return 1;
}

// --- binding to the built-in instructions -----------------------------------------------------
namespace {

const bool registered =
    register_builtin_function(OP_builtin_dollar_dollar_findall_add_2, b_dollar_dollar_findall_add_2) &&
    register_builtin_function(OP_builtin_dollar_dollar_findall_get_solutions_3, b_dollar_dollar_findall_get_solutions_3);

}  // namespace
