// The record database: a hash table of entries {key1, key2, term, next} in the machine record,
// with buckets in front and a free list of overflow entries behind them. d_brecord keeps a term
// as it stands on the heap; nb_setval keeps a copy, so that the stored value owns all its cells
// and no later binding or backtracking changes it. The heap floor keeps either there. The
// entries of the global variables hold their value in a box (below).
#include "services/records.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include <memory>

#include "core/cycle_guard.h"
#include "core/work_stack.h"
#include "code/loader_builtins.h"
#include "core/interned_symbols.h"
#include "services/builtin_args.h"
#include "services/term_copy.h"
#include "logicore/heap_gc.h"
#include "memory/heap_roots.h"

namespace {
uint32_t key_hash_part(term_cell k) { return is_functor_header(k) ? k >> 11 : k >> 3; }
}  // namespace

// The pair's parts are mixed so that every bit of each reaches the low bits the mask keeps: a
// plain product of the two put every pair whose one key had its hashed part 0 (the integer 0)
// into one bucket, and crowded the integer keys of a dynamic predicate's index into a few
// buckets whenever its index atom's cell had low zero bits.
int32_t record_bucket(term_cell key1, term_cell key2, int32_t mask) {
    uint32_t h = key_hash_part(key1) * 0x9E3779B1u + key_hash_part(key2);
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    return static_cast<int32_t>(h & static_cast<uint32_t>(mask));
}

namespace {

constexpr int32_t EMPTY = -1;
constexpr int32_t START_BUCKETS_AT_LEAST = 10000;

// All lists are one key. It is kept under a tag that no term uses, so that it never equals the
// key of an atom; enumeration gives it back as a new list pair.
constexpr uint32_t LIST_KEY_TAG = 0x9;
term_cell list_key() { return (static_cast<uint32_t>(used_atoms[WK_dot_2]) << 4) | LIST_KEY_TAG; }
bool is_list_key(term_cell k) { return (k & 15u) == LIST_KEY_TAG; }

record_entry *table(machine *m) { return m->record_table; }
int32_t bucket_count(machine *m) { return m->record_index_mask + 1; }


// --- keys -------------------------------------------------------------------------------------
enum class key_kind { usable, unbound, real, invalid };

key_kind classify_key(term_cell d) {
    if (is_unbound(d)) return key_kind::unbound;
    if (is_float_term(d)) return key_kind::real;
    if (is_attvar_term(d)) return key_kind::invalid;
    return key_kind::usable;
}

term_cell normalise_key(term_cell d) {
    if (is_list(d)) return list_key();
    if (is_structure(d)) return *cell_ptr(d);
    return d;
}

// Checks and normalises both keys, writing the message of the first fault, and gives that fault
// (usable when there is none). With unbound_unsaid, a key that is a variable (attributed or not)
// is the fault unbound, without a message.
key_kind check_keys(term_cell a1, term_cell a2, term_cell *k1, term_cell *k2, bool unbound_unsaid) {
    const term_cell d1 = deref(a1), d2 = deref(a2);
    const key_kind c1 = classify_key(d1), c2 = classify_key(d2);
    if (unbound_unsaid && (c1 == key_kind::unbound || c1 == key_kind::invalid || c2 == key_kind::unbound ||
                           c2 == key_kind::invalid))
        return key_kind::unbound;
    if (c1 == key_kind::unbound) {
        std::fputs("First key for record not bound\n", stderr);
        return c1;
    }
    if (c2 == key_kind::unbound) {
        std::fputs("Second key for record not bound\n", stderr);
        return c2;
    }
    if (c1 == key_kind::real || c2 == key_kind::real) {
        std::fputs("real cannot be a key", stderr);
        return key_kind::real;
    }
    if (c1 == key_kind::invalid || c2 == key_kind::invalid) {
        std::fputs("real cannot be a key in record-database\n", stderr);
        return key_kind::invalid;
    }
    *k1 = normalise_key(d1);
    *k2 = normalise_key(d2);
    return key_kind::usable;
}

bool read_keys(term_cell a1, term_cell a2, term_cell *k1, term_cell *k2) {
    return check_keys(a1, a2, k1, k2, false) == key_kind::usable;
}

term_cell default_key() { return static_cast<term_cell>(used_atoms[WK_default_key]); }

// --- the table --------------------------------------------------------------------------------
bool matches(const record_entry &e, term_cell k1, term_cell k2) { return e.key1 == k1 && e.key2 == k2; }

// Index of the entry of the pair, or -1.
int32_t find_entry(machine *m, term_cell k1, term_cell k2) {
    record_entry *t = table(m);
    const int32_t b = record_bucket(k1, k2, m->record_index_mask);
    if (t[b].next == EMPTY) return -1;
    for (int32_t i = b;; i = t[i].next) {
        if (matches(t[i], k1, k2)) return i;
        if (t[i].next == 0) return -1;
    }
}

void free_entry(machine *m, int32_t i) {
    table(m)[i].next = m->record_free_list;
    m->record_free_list = i;
}

void chain_free_entries(record_entry *t, int32_t first, int32_t end) {
    for (int32_t i = first; i < end; ++i) t[i].next = i + 1 < end ? i + 1 : 0;
}

int32_t entry_bucket(const record_entry &e, int32_t mask) { return record_bucket(e.key1, e.key2, mask); }

// Splits old bucket i between i and i + n by the new mask, keeping the order of each chain.
void split_bucket(machine *m, int32_t i, int32_t n) {
    record_entry *t = table(m);
    const int32_t mask = m->record_index_mask;
    int32_t heads[2] = {0, 0}, tails[2] = {0, 0};
    for (int32_t idx = t[i].next; idx != 0;) {
        const int32_t next = t[idx].next;
        const int side = entry_bucket(t[idx], mask) == i ? 0 : 1;
        if (heads[side] == 0) heads[side] = idx;
        else t[tails[side]].next = idx;
        tails[side] = idx;
        t[idx].next = 0;
        idx = next;
    }
    if (entry_bucket(t[i], mask) == i) {
        t[i].next = heads[0];
        if (heads[1] != 0) {
            t[i + n] = t[heads[1]];
            free_entry(m, heads[1]);
        }
        return;
    }
    t[i + n] = t[i];
    t[i + n].next = heads[1];
    if (heads[0] != 0) {
        t[i] = t[heads[0]];
        free_entry(m, heads[0]);
    } else {
        t[i].next = EMPTY;
    }
}

void record_table_grow(machine *m) {
    const int32_t n = bucket_count(m);
    auto *t = static_cast<record_entry *>(
        arena_realloc(m->record_table, sizeof(record_entry) * static_cast<size_t>(3 * n)));
    if (t == nullptr) fatal_exit("not enough memory to grow the record table to %ld buckets", 2L * n);
    m->record_table = t;
    m->record_index_mask = 2 * n - 1;
    for (int32_t i = 0; i < n + n / 2; ++i)
        if (t[i].next > 0) t[i].next += n;
    for (int32_t k = n / 2 - 1; k >= 0; --k) t[2 * n + k] = t[n + k];
    chain_free_entries(t, 2 * n + n / 2, 3 * n);
    m->record_free_list = 2 * n + n / 2;
    for (int32_t b = n; b < 2 * n; ++b) t[b].next = EMPTY;
    for (int32_t i = 0; i < n; ++i)
        if (t[i].next != EMPTY) split_bucket(m, i, n);
}

// The entry of the pair, created when absent; *existed tells which.
int32_t find_or_add(machine *m, term_cell k1, term_cell k2, bool *existed) {
    for (;;) {
        record_entry *t = table(m);
        const int32_t b = record_bucket(k1, k2, m->record_index_mask);
        *existed = false;
        if (t[b].next == EMPTY) {
            t[b] = {k1, k2, 0, 0};
            return b;
        }
        int32_t last = b;
        for (int32_t i = b;; i = t[i].next) {  // bucket 0 is a valid start: 0 ends only links
            if (matches(t[i], k1, k2)) {
                *existed = true;
                return i;
            }
            last = i;
            if (t[i].next == 0) break;
        }
        if (m->record_free_list != 0) {
            const int32_t e = m->record_free_list;
            m->record_free_list = t[e].next;
            t[last].next = e;
            t[e] = {k1, k2, 0, 0};
            return e;
        }
        record_table_grow(m);
    }
}

// --- global variables -------------------------------------------------------------------------
// The entries under the second key '$default' are the global variables, one store for both
// families. Each holds a box on the heap, '$gvar'(Value). nb_setval/2 and d_brecord/2 write the
// box in place; b_setval/2 writes it with a trail entry, so that backtracking restores the value
// before it, whichever family set that, and marks the box '$gvar_b'. A write that backtracking
// must not undo puts a new box in place of a marked one: the trail entries reach only the old
// box. A box whose argument refers to the box itself holds no value (a b_setval/2 of a new
// variable, undone).
constexpr int64_t BOX_CELLS = 2;

bool is_global(term_cell key2) { return key2 == default_key(); }

term_cell box_header(bool trailed) {
    return make_functor_header(interned_functor(trailed ? interned_functor_id::global_box_trailed_1
                                                        : interned_functor_id::global_box_1),
                               1);
}

term_cell *box_of(const record_entry &e) { return e.term == 0 ? nullptr : cell_ptr(e.term); }

bool box_holds_value(const term_cell *box) { return box[1] != make_ref(box); }

// The stored term of an entry, or 0 when it holds none.
term_cell entry_value(const record_entry &e) {
    if (!is_global(e.key2)) return e.term;
    const term_cell *box = box_of(e);
    return box != nullptr && box_holds_value(box) ? box[1] : 0;
}

// A new box on the heap holding value (0: no value); nullptr after a message when the heap has
// no room even in its reserve above the limit, which a built-in may use between two heap tests.
term_cell *new_box(machine *m, term_cell value, const char *who) {
    if (m->heap_end - m->H < BOX_CELLS) {
        std::fprintf(stderr, "%s: no heap room for a global variable\n", who);
        return nullptr;
    }
    term_cell *box = m->H;
    m->H += BOX_CELLS;
    box[0] = box_header(false);
    box[1] = value == 0 ? make_ref(box) : value;
    raise_heap_floor(m);
    return box;
}

// Stores value (dereferenced) in the entry: in place, or in a new box where a trail entry could
// undo the write. False when no box could be made.
bool store_term(machine *m, int32_t entry, bool existed, term_cell value, const char *who) {
    const term_cell d = deref(value);
    record_entry &e = table(m)[entry];
    if (is_global(e.key2)) {
        term_cell *box = existed ? box_of(e) : nullptr;
        if (box == nullptr || box[0] != box_header(false)) {
            box = new_box(m, d, who);
            if (box == nullptr) return false;
            e.term = make_ref(box);
        }
        box[1] = d;
    } else {
        e.term = d;
    }
    if (!is_atom(d) && !is_int(d)) raise_heap_floor(m);
    return true;
}

// Removes the entry of the pair, if there is one.
void erase_pair(machine *m, term_cell k1, term_cell k2) {
    record_entry *t = table(m);
    const int32_t b = record_bucket(k1, k2, m->record_index_mask);
    if (t[b].next == EMPTY) return;
    if (matches(t[b], k1, k2)) {
        const int32_t first = t[b].next;
        if (first == 0) {
            t[b].next = EMPTY;
        } else {
            t[b] = t[first];
            free_entry(m, first);
        }
        return;
    }
    for (int32_t prev = b, i = t[b].next; i != 0; prev = i, i = t[i].next) {
        if (matches(t[i], k1, k2)) {
            t[prev].next = t[i].next;
            free_entry(m, i);
            return;
        }
    }
}

// d_brecord keeps the term as it stands; nb_setval stores a copy of the argument in register
// value_arg (arity counts the instruction's arguments, kept by a heap collection during the copy).
// 1 stored, 0 refused (after a message); nb_setval gives -1 for a key that is a variable.
int record_put(machine *m, term_cell a1, term_cell a2, int value_arg, int arity, bool overwrite) {
    term_cell k1, k2;
    const key_kind keys = check_keys(a1, a2, &k1, &k2, overwrite);
    if (keys != key_kind::usable) return keys == key_kind::unbound && overwrite ? -1 : 0;
    term_cell value = builtin_arg(m, value_arg);
    const char *who = arity == 3 ? (overwrite ? "nb_setval/3" : "d_brecord/3")
                                 : (overwrite ? "nb_setval/2" : "d_brecord/2");
    if (overwrite && !copy_onto_heap(m, &builtin_arg(m, value_arg), {arity, true}, who, nullptr, &value)) return 0;
    bool existed;
    const int32_t e = find_or_add(m, k1, k2, &existed);
    if (existed && !overwrite && entry_value(table(m)[e]) != 0) {
        std::fputs("Pair of keys already in use\n", stderr);
        return 0;
    }
    if (!store_term(m, e, existed, value, who)) {
        if (!existed) erase_pair(m, k1, k2);
        return 0;
    }
    return 1;
}

// 1 and the value unified; 0 (fails) for no value or a float key, after its message; -1 (the
// instruction's error call) for a key that is a variable, as nb_setval/2,3 have it.
int record_get(machine *m, term_cell a1, term_cell a2, term_cell value) {
    term_cell k1, k2;
    const key_kind keys = check_keys(a1, a2, &k1, &k2, true);
    if (keys != key_kind::usable) return keys == key_kind::unbound ? -1 : 0;
    return record_lookup(k1, k2, value, m);
}

// --- enumeration ------------------------------------------------------------------------------
// Cells that giving back a key takes on the heap.
int64_t key_cells(term_cell k) {
    if (is_functor_header(k)) return 1 + structure_arity(k);
    if (is_list_key(k)) return 2;
    return 0;
}

// A stored key as a term: a structure key as a new structure with fresh arguments, the list key
// as a new list pair with fresh head and tail.
term_cell key_term(machine *m, term_cell k) {
    if (!is_functor_header(k) && !is_list_key(k)) return k;
    term_cell *cells = m->H;
    const int64_t n = key_cells(k);
    m->H += n;
    if (is_list_key(k)) {
        make_unbound(cells);
        make_unbound(cells + 1);
        return make_list(cells);
    }
    cells[0] = k;
    for (int64_t i = 1; i < n; ++i) make_unbound(cells + i);
    return make_ref(cells);
}

bool hidden_second_key(term_cell k) { return is_atom(k) && atom_cell_name(k)[0] == '$'; }

term_cell push_pair(machine *m, term_cell head, term_cell tail) {
    term_cell *pair = m->H;
    pair[0] = head;
    pair[1] = tail;
    m->H += 2;
    return make_list(pair);
}

struct key_filter {
    bool has1, has2;
    term_cell k1, k2;
};

bool read_filter(term_cell a1, term_cell a2, key_filter *f) {
    const term_cell d1 = deref(a1), d2 = deref(a2);
    for (term_cell d : {d1, d2}) {
        if (is_float_term(d)) {
            std::fputs("real cannot be a key", stderr);
            return false;
        }
        if (is_attvar_term(d)) {
            std::fputs("real cannot be a key in record-database\n", stderr);
            return false;
        }
    }
    f->has1 = !is_unbound(d1);
    f->has2 = !is_unbound(d2);
    f->k1 = f->has1 ? normalise_key(d1) : 0;
    f->k2 = f->has2 ? normalise_key(d2) : 0;
    return true;
}

bool filter_takes(const key_filter &f, const record_entry &e) {
    if (f.has1 && e.key1 != f.k1) return false;
    if (entry_value(e) == 0) return false;
    if (f.has2) return e.key2 == f.k2;
    return !hidden_second_key(e.key2);
}

template <typename Visit>
void for_each_taken_entry(machine *m, const key_filter &f, Visit &&visit) {
    record_entry *t = table(m);
    for (int32_t b = 0; b <= m->record_index_mask; ++b) {
        if (t[b].next == EMPTY) continue;
        for (int32_t i = b;; i = t[i].next) {
            if (filter_takes(f, t[i])) visit(t[i]);
            if (t[i].next == 0) break;
        }
    }
}

// Heap cells that listing the entries the filter takes needs.
int64_t listing_cells(machine *m, const key_filter &f) {
    int64_t need = 0;
    for_each_taken_entry(m, f, [&need](const record_entry &e) { need += 4 + key_cells(e.key1) + key_cells(e.key2); });
    return need;
}

// The flat list K1, K2, ... of the entries the filter takes, the entry visited last first. The
// caller has made room for listing_cells.
term_cell list_matching_keys(machine *m, const key_filter &f) {
    term_cell list = nil_atom;
    for_each_taken_entry(m, f, [m, &list](const record_entry &e) {
        const term_cell k2 = key_term(m, e.key2);
        const term_cell k1 = key_term(m, e.key1);
        list = push_pair(m, k1, push_pair(m, k2, list));
    });
    return list;
}

}  // namespace

// --- table lifecycle --------------------------------------------------------------------------
void record_table_init(machine *m) {
    int32_t n = 2;
    while (n < START_BUCKETS_AT_LEAST) n *= 2;
    auto *t = static_cast<record_entry *>(arena_alloc(sizeof(record_entry) * static_cast<size_t>(n + n / 2)));
    if (t == nullptr) fatal_exit("not enough memory for the record table");
    for (int32_t b = 0; b < n; ++b) t[b] = {0, 0, 0, EMPTY};
    chain_free_entries(t, n, n + n / 2);
    m->record_table = t;
    m->record_index_mask = n - 1;
    m->record_free_list = n;
}

void record_table_release(machine *m) {
    arena_free(m->record_table);
    m->record_table = nullptr;
}

int record_lookup(term_cell key1, term_cell key2, term_cell value, machine *m) {
    const term_cell stored = record_find(m, key1, key2);
    return stored == 0 ? 0 : bind_or_unify(m, value, stored);
}

term_cell record_find(machine *m, term_cell key1, term_cell key2) {
    const int32_t e = find_entry(m, key1, key2);
    return e < 0 ? 0 : entry_value(table(m)[e]);
}

term_cell record_key(term_cell d) { return normalise_key(d); }

void record_iter_init(record_iterator *it) { it->bucket = it->pending = 0; }

term_cell *record_iter_next(record_iterator *it, machine *m) {
    record_entry *t = table(m);
    int32_t i = it->pending;
    if (i == 0) {
        while (it->bucket <= m->record_index_mask && t[it->bucket].next == EMPTY) ++it->bucket;
        if (it->bucket > m->record_index_mask) return nullptr;
        i = it->bucket++;
    }
    it->pending = t[i].next;
    return &t[i].term;
}

namespace {

// The stored terms are roots of the heap collector.
void walk_records(machine *m, heap_root_visit visit, void *context) {
    if (m->record_table == nullptr) return;
    record_iterator it;
    record_iter_init(&it);
    while (term_cell *t = record_iter_next(&it, m)) visit(t, context);
}

const bool records_are_heap_roots = register_heap_root_source("record", walk_records);

// '$gvar_bset'(Key, Value), b_setval/2 of an atom key: the variable holds Value itself, not a
// copy, until backtracking restores the value before.
int gvar_bset_2(machine *m) {
    const term_cell key = deref(m->A[1]);
    if (!is_atom(key)) return 0;
    bool existed;
    const int32_t e = find_or_add(m, key, default_key(), &existed);
    term_cell *box = existed ? box_of(table(m)[e]) : nullptr;
    if (box == nullptr) {
        box = new_box(m, 0, "b_setval/2");
        if (box == nullptr) {
            erase_pair(m, key, default_key());
            return 0;
        }
        table(m)[e].term = make_ref(box);
    }
    box[0] = box_header(true);
    trail_ensure_room(m);
    trail_value(m, &box[1]);
    box[1] = deref(m->A[2]);
    return 1;
}

}  // namespace

void define_global_variable_predicates() {
    define_foreign_pred(atom_lookup(0, "$gvar_bset"), 2, gvar_bset_2, nullptr);
}

// --- built-ins --------------------------------------------------------------------------------
int b_d_brecord_3(machine *m) { return record_put(m, builtin_arg(m, 1), builtin_arg(m, 2), 3, 3, false); }

int b_d_brecord_2(machine *m) { return record_put(m, builtin_arg(m, 1), default_key(), 2, 2, false); }

// nb_setval: a key that is a variable is an instantiation error (0 makes the instruction's error
// call); any other fault is reported and the instruction goes on.
int b_nb_setval_3(machine *m) { return record_put(m, builtin_arg(m, 1), builtin_arg(m, 2), 3, 3, true) != -1; }

int b_nb_setval_2(machine *m) { return record_put(m, builtin_arg(m, 1), default_key(), 2, 2, true) != -1; }

int b_nb_getval_3(machine *m) {
    return record_get(m, builtin_arg(m, 1), builtin_arg(m, 2), builtin_arg(m, 3));
}

int b_nb_getval_2(machine *m) { return record_get(m, builtin_arg(m, 1), default_key(), builtin_arg(m, 2)); }

int b_d_brerecord_add_to_list_3(machine *m) {
    term_cell k1, k2;
    if (!read_keys(builtin_arg(m, 1), builtin_arg(m, 2), &k1, &k2)) return 0;
    const int32_t e = find_entry(m, k1, k2);
    const term_cell old = e < 0 ? 0 : entry_value(table(m)[e]);
    if (old == 0) {
        std::fputs("Invalid use of brerecord_add_to_list\n", stderr);
        return 0;
    }
    const term_cell list = push_pair(m, deref(builtin_arg(m, 3)), old);
    raise_heap_floor(m);
    return store_term(m, e, true, list, "d_brerecord_add_to_list/3") ? 1 : 0;
}

int b_erase_2(machine *m) {
    term_cell k1, k2;
    if (!read_keys(builtin_arg(m, 1), builtin_arg(m, 2), &k1, &k2)) return 0;
    erase_pair(m, k1, k2);
    return 1;
}

// The heap is collected or grown first when the list needs more than is free (the argument
// cells are read again after that, since a collection moves them); where memory truly runs out,
// the call raises resource_error(memory).
int b_current_key_i_3(machine *m) {
    if (!is_unbound(deref(builtin_arg(m, 3)))) {
        std::puts("Third argument of current_key_i/3 must be variable");
        return 0;
    }
    const term_cell a1 = builtin_arg(m, 1), a2 = builtin_arg(m, 2);
    const bool both_keys = !is_unbound(deref(a1)) && !is_unbound(deref(a2));
    term_cell k1, k2;
    key_filter f;
    if (both_keys ? !read_keys(a1, a2, &k1, &k2) : !read_filter(a1, a2, &f)) return 0;
    const bool present = both_keys && record_find(m, k1, k2) != 0;
    const int64_t need = both_keys ? (present ? 4 : 0) : listing_cells(m, f);
    if (!heap_room(m, 3, need, "current_key_i/3")) return 0;
    term_cell result = nil_atom;
    if (present)
        result = push_pair(m, deref(builtin_arg(m, 1)), push_pair(m, deref(builtin_arg(m, 2)), nil_atom));
    else if (!both_keys)
        result = list_matching_keys(m, f);
    bind_variable(m, cell_ptr(deref(builtin_arg(m, 3))), result);
    return 1;
}

// --- term copy --------------------------------------------------------------------------------
int64_t copy_size(term_cell t, bool *shared) {
    int64_t size = 0;
    work_stack<term_cell> pending;
    pending.push(t);
    cycle_budget budget;
    std::unique_ptr<visited_cells> visited;
    std::unique_ptr<visited_cells> attvars;
    bool sharing = false;
    if (shared == nullptr) shared = &sharing;
    *shared = false;
    while (!pending.empty()) {
        const term_cell d = deref(pending.pop());
        const term_cell *compound = compound_cell(d);
        if (compound && !visited && budget.spent(compound, pending.size(), pending.size())) {
            // start again, counting each compound once
            visited = std::make_unique<visited_cells>();
            *shared = true;
            size = 0;
            attvars.reset();
            pending = work_stack<term_cell>();
            pending.push(t);
            continue;
        }
        if (is_list(d)) {
            size += 1;
            if (visited && !visited->first_visit(list_pair(d))) continue;
            pending.push(list_pair(d)[1]);
            pending.push(list_pair(d)[0]);
            continue;
        }
        if (!is_ref(d) || is_unbound(d)) {
            size += 1;
            continue;
        }
        const term_cell *p = cell_ptr(d);
        if (is_float_header(*p)) {
            size += 4;
            continue;
        }
        if (is_attvar_header(*p)) {  // copied once, with its attribute list
            if (!attvars) attvars = std::make_unique<visited_cells>();
            if (!attvars->first_visit(p)) {
                size += 1;
                continue;
            }
            size += 2;
            pending.push(p[1]);
            continue;
        }
        if (!is_functor_header(*p)) return -1;
        size += 2;
        if (visited && !visited->first_visit(p)) continue;
        for (uint32_t i = structure_arity(*p); i >= 1; --i) pending.push(p[i]);
    }
    return size;
}

namespace {

// Writes the copy of src into *dest, new cells at H (the caller has made room). Variables below
// boundary are met for the first time: they are bound to their copy and trailed, so later
// occurrences share it.
void copy_term_cells(machine *m, const term_cell *boundary, term_cell src, term_cell *dest, bool shared,
                     attvar_copy attvars) {
    auto take_heap_cells = [m](int64_t cells) {
        term_cell *copy = m->H;
        m->H += cells;
        return copy;
    };
    auto renames = [m, boundary](term_cell *var) {
        if (var >= boundary) return false;
        trail_binding(m, var, trail_rule::always);
        return true;
    };
    copy_term_walk(src, dest, take_heap_cells, renames, &shared, attvars);
}

}  // namespace

bool copy_onto_heap(machine *m, term_cell *slot, kept_registers kept, const char *who, const char *overflow_name,
                    term_cell *copy, attvar_copy attvars) {
    term_cell t = deref(*slot);
    if (is_unbound(t)) {
        make_unbound(m->H);
        *copy = make_ref(m->H++);
        return true;
    }
    bool shared = false;
    const int64_t size = copy_size(t, &shared);
    if (size < 0) {
        std::fputs("invalid value in term_size\n", stderr);
        return false;
    }
    const int64_t n = size - 1;
    if (n > m->heap_limit - m->H) {
        if (overflow_name != nullptr && !quiet_flag)
            std::fprintf(stderr, "Heap_overflow in %s needed: %lld\n", overflow_name, static_cast<long long>(n));
        const bool room = kept.operands ? heap_room(m, kept.count, n, who) : heap_room_keeping(m, kept.count, n, who);
        if (!room) return false;
        t = deref(*slot);
    }
    const ptrdiff_t trail_mark = m->TR - m->trail_start;
    copy_term_cells(m, m->H, t, copy, shared, attvars);
    untrail_to(m, m->trail_start + trail_mark);
    m->woken_count = 0;
    return true;
}

namespace {

// A2 is unified with a copy of A1 whose attributed variables are copied as attvars says.
int copy_into_second(machine *m, int trail_flag, kept_registers kept, const char *who, attvar_copy attvars) {
    term_cell copy;
    if (!copy_onto_heap(m, &m->A[1], kept, who, "copy/2", &copy, attvars)) return 0;
    const term_cell a2 = deref(m->A[2]);
    if (!is_unbound(a2)) return unify_terms(a2, copy, m);
    if (trail_flag) bind_variable(m, cell_ptr(a2), copy);
    else *cell_ptr(a2) = copy;
    return 1;
}

// '$copy_frozen'(T, C): the copy of copy_term/2, whose variables keep their frozen goals alone.
int copy_frozen_2(machine *m) { return copy_into_second(m, 1, {2, false}, "copy_term/2", attvar_copy::frozen_goal); }

// '$copy_plain'(T, C): a copy whose variables are all plain ones.
int copy_plain_2(machine *m) { return copy_into_second(m, 1, {2, false}, "$copy_plain/2", attvar_copy::plain); }

}  // namespace

int b_dollar_copy_2(machine *m, int trail_flag) {
    return copy_into_second(m, trail_flag, {2, true}, "$copy/2", attvar_copy::attributes);
}

void define_term_copy_predicates() {
    define_foreign_pred(atom_lookup(0, "$copy_frozen"), 2, copy_frozen_2, nullptr);
    define_foreign_pred(atom_lookup(0, "$copy_plain"), 2, copy_plain_2, nullptr);
}

// --- entry points of built-in instructions (the opcode list binds them) -------------------------

int copy_builtin(machine *m) { return b_dollar_copy_2(m, 1); }
