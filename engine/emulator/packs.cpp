// Query packs: the adpack run state and activation trail, clause exclusion, pack listings.
#include "emulator/packs.h"

#include <cstdio>
#include <cstring>

#include "code/cf_blocks.h"
#include "code/code_zone.h"
#include "code/pack_tables.h"
#include "core/builtins.h"
#include "core/emulator_state.h"
#include "core/interned_symbols.h"
#include "core/opcode_table.h"
#include "logicore/utilities.h"
#include "services/records.h"

namespace {

// Bit of an adpack_flags byte, set once a node has finished; adpack_mark_done sets it and counts
// it against the node's group.
constexpr uint8_t NODE_DONE = 1;
// Bit of an adpack_flags byte for a node taken off its group's member list until an activation
// entry names it again.
constexpr uint8_t NODE_DEACTIVATED = 2;
// Bit 0 of an activation entry's second word. The rest of that word is the address of a
// zero-terminated list of further node numbers.
constexpr uint32_t WAITING = 1;

// The group table holds one word per group: the address of that group's record.
uint32_t *group_record(const machine &w, uint32_t g) { return word_to_addr<uint32_t>(w.adpack_groups[g]); }

void append_member(machine &w, uint32_t node)
{
    // The member count doubles as the next free slot after GROUP_LIST, so members stay in the
    // order they were appended.
    uint32_t *x = adpack_group_of(w, node);
    x[GROUP_LIST + x[GROUP_MEMBERS]] = node;
    x[GROUP_MEMBERS] += 1;
}

// The value of the global variable $adpack_disable, or 0 when it has none. The lookup binds a
// scratch cell just above H, which is left behind as free heap.
term_cell adpack_disable_value(machine &w)
{
    // H is not advanced, so the scratch cell is only valid until the next heap allocation.
    term_cell *scratch = w.H;
    make_unbound(scratch);
    const term_cell key = checked_atom_cell(used_atoms[WK_adpack_disable]);
    const term_cell default_key = static_cast<term_cell>(used_atoms[WK_default_key]);
    if (!record_lookup(key, default_key, make_ref(scratch), &w))
        return 0;
    return deref(*scratch);
}

// Marks done the query nodes whose numbers the list names (ascending), then rebuilds the
// member lists from the nodes left.
void disable_queries(machine &w, int32_t groups, int32_t nodes, term_cell list)
{
    // The bounds are inclusive: groups and nodes are the highest numbers, not counts. Each group
    // is reset to an empty member list and its initial remaining count before any node is marked.
    for (int32_t g = 0; g <= groups; ++g) {
        uint32_t *x = group_record(w, static_cast<uint32_t>(g));
        x[GROUP_MEMBERS] = 0;
        x[GROUP_REMAINING] = x[GROUP_INITIAL];
    }
    // Query numbers count only nodes whose node-table word has bit 0 set. For example, with query
    // nodes 0, 2 and 5 and the list [1], node 2 gets query number 1 and is marked done.
    int32_t query = 0;
    for (int32_t n = 0; n <= nodes; ++n) {
        if (!(w.adpack_nodes[2 * n + 1] & 1u))
            continue;
        const int32_t number = query++;
        // Because the list is ascending, skipping entries below the current number never loses a
        // later match.
        while (is_list(list) && is_int(deref(list_pair(list)[0])) && number > int_value(deref(list_pair(list)[0])))
            list = deref(list_pair(list)[1]);
        // Once the list runs out, or its head is not an integer, no later node can match.
        if (!is_list(list) || !is_int(deref(list_pair(list)[0])))
            break;
        if (number == int_value(deref(list_pair(list)[0])) && !(w.adpack_flags[n] & NODE_DONE))
            adpack_mark_done(w, static_cast<uint32_t>(n));
    }
    // Every node not done is appended in node order, whether or not it is a query node. This
    // includes ancestors that adpack_mark_done marked done through their groups.
    for (int32_t n = 0; n <= nodes; ++n)
        if (!(w.adpack_flags[n] & NODE_DONE))
            append_member(w, static_cast<uint32_t>(n));
}

// Pops the activation records whose last key is k or more.
uint32_t *pop_records_from(uint32_t *record, int32_t k)
{
    // A trail record is a two-word header of previous-record address and choicepoint offset, with
    // its keys directly below it. Thus record[-1] is its last key, and a zero previous word marks
    // the bottom record, which is never popped.
    while (static_cast<int32_t>(record[-1]) >= k && record[0] != 0)
        record = word_to_addr<uint32_t>(record[0]);
    return record;
}

void check_trail_room(const machine &w, const uint32_t *last_word)
{
    // The trail grows upward toward the activation table, so reaching that table's start is fatal.
    if (last_word >= w.adpack_activations)
        fatal_exit("adpack activation trail overflow");
}

// --- exclusion ---

int32_t predicate_of(term_cell g)
{
    return header_functor(*cell_ptr(g));
}

bool is_clause_chain(int op, int *label_pos)
{
    switch (op) {
    case OP_try_me_else: case OP_retry_me_else: case OP_gettbreg_try_me_else: *label_pos = 2; return true;
    case OP_trymeelse2: case OP_trymeelse3: case OP_trymeelse4: case OP_trymeelse5:
    case OP_retrymeelse2: case OP_retrymeelse3: case OP_retrymeelse4: case OP_retrymeelse5:
    case OP_gettbreg_try_me_else2: case OP_gettbreg_try_me_else3: case OP_gettbreg_try_me_else4:
    case OP_gettbreg_try_me_else5: *label_pos = 1; return true;
    default: return false;
    }
}

bool is_last_clause(int op)
{
    return op == OP_trust_me_else || op == OP_trustmeelse2 || op == OP_trustmeelse3 || op == OP_trustmeelse4 ||
           op == OP_trustmeelse5;
}

// When the array is full it is doubled. End and top are rebuilt from the new base, because
// arena_realloc may move the block.
void push_excluded(machine &w, uint32_t *instruction)
{
    if (w.excluded_top >= w.excluded_end) {
        const size_t bytes = static_cast<size_t>(reinterpret_cast<char *>(w.excluded_end) - reinterpret_cast<char *>(w.excluded_start));
        const size_t used = static_cast<size_t>(w.excluded_top - w.excluded_start);
        auto *moved = static_cast<uint32_t *>(arena_realloc(w.excluded_start, 2 * bytes));
        if (moved == nullptr)
            fatal_exit("Out of memory while allocating excluded array");
        w.excluded_start = moved;
        w.excluded_end = moved + 2 * bytes / 4;
        w.excluded_top = moved + used;
    }
    *w.excluded_top++ = addr_to_word(instruction);
}

// Where a predicate's code ends: its code-zone block's end, or (code on the heap) its
// end_clauses.
const uint32_t *code_block_end(const uint32_t *entry)
{
    // The block header sits BLOCK_HEADER_BYTES before the entry. Without a predicatehead there,
    // nullptr is returned and the caller's walk is bounded only by end_clauses.
    const uint32_t *header = entry - BLOCK_HEADER_BYTES / 4;
    if (header[0] == opcode_handler(OP_predicatehead))
        return word_to_addr<uint32_t>(header[BLOCK_NEXT_WORD]);
    return nullptr;
}

// --- pack runs ---

uint32_t run_serial = 0;

// A serial word no flock table number or branch index reaches.
uint32_t next_run_tag()
{
    // The serial wraps in 26 bits and bit 26 is always set. After 0x3FFFFFF, the next tag is the
    // integer 0x4000000.
    run_serial = (run_serial + 1) & 0x3FFFFFFu;
    return make_int(static_cast<int32_t>(0x4000000u | run_serial));
}

// The innermost live run of a flock index or an adpack block, other than the one being opened.
const pack_run *run_of(bool adpack, uint32_t index, const uint32_t *block)
{
    // Runs are searched from the back, so the innermost match is found first. Adpack runs are
    // matched by block, flock runs by index.
    std::vector<pack_run> &runs = pack_runs();
    for (auto r = runs.rbegin(); r != runs.rend(); ++r)
        if (r->adpack == adpack && (adpack ? r->block == block : r->index == index))
            return &*r;
    return nullptr;
}

// The flock index the loaders add tables to: the innermost flock run's, while one runs.
void follow_innermost_flock_index()
{
    // When no flock run remains, current_flock_index keeps whatever value it had.
    std::vector<pack_run> &runs = pack_runs();
    for (auto r = runs.rbegin(); r != runs.rend(); ++r)
        if (!r->adpack) {
            emulator_state.current_flock_index = static_cast<int32_t>(r->index);
            return;
        }
}

}  // namespace

// --- pack runs ---

pack_run *drop_ended_pack_runs(machine &w)
{
    // Ended runs are closed innermost first until a live one is found. The result is that run, or
    // nullptr when none is left.
    std::vector<pack_run> &runs = pack_runs();
    while (!runs.empty()) {
        pack_run &r = runs.back();
        if (pack_run_live(w, r))
            return &r;
        // The code collector may have moved $$adpack_finish/0, the alternative of an adpack's
        // marker, since the run started.
        const uint32_t *marker = w.choicepoint_start + r.marker;
        // An adpack run whose marker choicepoint is still on the stack keeps living if its tag
        // matches and its alternative is the current $$adpack_finish entry. The stored alternative
        // is refreshed to follow a move.
        if (r.adpack && marker <= w.B && marker[PACK_MARKER_TAG] == r.tag &&
            marker[CHP_ALTERNATIVE] == adpack_finish_alternative()) {
            r.alternative = marker[CHP_ALTERNATIVE];
            return &r;
        }
        close_pack_run(w);
    }
    return nullptr;
}

bool flock_pack_running(machine &w, const uint32_t *index)
{
    // Ended runs are dropped first, so a run whose choicepoint is gone does not count as running.
    drop_ended_pack_runs(w);
    return run_of(false, addr_to_word(index), nullptr) != nullptr;
}

int32_t in_place_pack_at(const uint32_t *code)
{
    // Linear search of the cf table. It gives -1 when no entry's code is at this address.
    for (const cf_entry &e : cf_state.table)
        if (e.code == addr_to_word(code))
            return e.functor;
    return -1;
}

uint32_t *flock_run_table(const pack_run &r, int32_t i)
{
    // It gives nullptr for a run with no index, or for a table number outside 1 .. FLOCK_COUNT.
    if (r.index == 0)
        return nullptr;
    const uint32_t *index = flock_index_at(static_cast<int32_t>(r.index));
    if (i < 1 || static_cast<uint32_t>(i) > index[FLOCK_COUNT])
        return nullptr;
    return flock_dynamic_table(index, i);
}

uint32_t open_flock_run(machine &w, uint32_t *index)
{
    drop_ended_pack_runs(w);
    pack_run run{};
    // Only when the same index already runs are its dynamic tables saved into the new run.
    // close_pack_run restores them, so the outer run resumes with its own tables after the static
    // copy below overwrites them.
    if (run_of(false, addr_to_word(index), nullptr) != nullptr)
        save_flock_tables(index, run.saved);
    std::memcpy(word_to_addr<void>(index[FLOCK_DYNAMIC]), word_to_addr<void>(index[FLOCK_STATIC]), index[FLOCK_SIZE]);
    // The marker is a cell offset, not a pointer, so it survives growth of the choicepoint stack.
    // It is measured from B at the time of the call.
    run.marker = static_cast<int32_t>(w.B - w.choicepoint_start) + CHP_HEADER_WORDS + 4;
    run.alternative = addr_to_word(flock_retry_code());
    run.tag = next_run_tag();
    run.index = addr_to_word(index);
    pack_runs().push_back(std::move(run));
    emulator_state.current_flock_index = static_cast<int32_t>(addr_to_word(index));
    // The tag is read back from the vector, because run has been moved from.
    return pack_runs().back().tag;
}

uint32_t open_adpack_run(machine &w, const uint32_t *instruction, uint32_t alternative)
{
    drop_ended_pack_runs(w);
    pack_run run{};
    run.adpack = true;
    // Operand words 1 .. 5 are read as signed sizes. The adpack registers are saved whole so that
    // close_pack_run can put back the enclosing run's state.
    run.block = word_to_addr<uint32_t>(instruction[ADPACK_BLOCK_WORD]);
    const auto *operands = reinterpret_cast<const int32_t *>(instruction);
    run.sizes = {operands[1], operands[2], operands[3], operands[4], operands[5]};
    run.enclosing = {w.adpack_nodes,      w.adpack_flags,  w.adpack_trail_top, w.adpack_activations,
                     w.adpack_retry_code, w.adpack_groups, w.adpack_choicepoint};
    // As with flock runs, the shared work area is saved only when another live run uses the same
    // block.
    if (run_of(true, 0, run.block) != nullptr)
        save_adpack_work(run.block, run.sizes, run.saved);
    run.marker = static_cast<int32_t>(w.B - w.choicepoint_start) + CHP_HEADER_WORDS + 4;
    run.alternative = alternative;
    run.tag = next_run_tag();
    pack_runs().push_back(std::move(run));
    return pack_runs().back().tag;
}

void close_pack_run(machine &w)
{
    std::vector<pack_run> &runs = pack_runs();
    // The run is taken off the vector before anything is restored. The vector must not be empty.
    pack_run run = std::move(runs.back());
    runs.pop_back();
    if (run.adpack) {
        const adpack_registers &e = run.enclosing;
        w.adpack_nodes = e.nodes;
        w.adpack_flags = e.flags;
        w.adpack_trail_top = e.trail_top;
        w.adpack_activations = e.activations;
        w.adpack_retry_code = e.retry_code;
        w.adpack_groups = e.groups;
        w.adpack_choicepoint = e.choicepoint;
        if (run.block != nullptr && !run.saved.empty())
            restore_adpack_work(run.block, run.sizes, run.saved);
        return;
    }
    if (run.index != 0 && !run.saved.empty())
        restore_flock_tables(flock_index_at(static_cast<int32_t>(run.index)), run.saved);
    // After a flock run closes, the loaders' index goes back to the innermost flock run still
    // open.
    follow_innermost_flock_index();
}

void close_pack_runs_above(machine &w, size_t depth)
{
    // Closes innermost runs until exactly depth remain; it does nothing if depth or fewer are
    // open.
    while (pack_runs().size() > depth)
        close_pack_run(w);
}

uint32_t adpack_finish_alternative()
{
    const uint32_t entry = entries[interned_functor(interned_functor_id::adpack_finish_0)];
    // The predicate must start with try_me_else and have trust_me_else at word 4. The returned
    // alternative is that trust_me_else clause, 16 bytes past the entry.
    if (entry == 0 || word_to_addr<uint32_t>(entry)[0] != opcode_handler(OP_try_me_else) ||
        word_to_addr<uint32_t>(entry)[4] != opcode_handler(OP_trust_me_else))
        fatal_exit("$$adpack_finish/0 is missing or does not have its fixed layout");
    return entry + 16;
}

// --- adpacks ---

uint32_t *adpack_group_of(const machine &w, uint32_t node)
{
    // Node-table entries are pairs. The second word is the group record's address with bit 0 used
    // as the query-node flag, which is masked off here.
    return word_to_addr<uint32_t>(w.adpack_nodes[2 * node + 1] & ~1u);
}

uint32_t adpack_current_member(const uint32_t *q)
{
    // The choicepoint holds the group record's address and, as a tagged integer, the position in
    // that group's member list.
    const uint32_t *x = word_to_addr<uint32_t>(q[ADPACK_CP_GROUP]);
    return x[GROUP_LIST + int_value(q[ADPACK_CP_MEMBER])];
}

void adpack_mark_done(machine &w, uint32_t node)
{
    for (;;) {
        // A node is done once: a group that finished marked its parent done already, up to
        // where a group still had work, and counting it again would end that group early.
        if (w.adpack_flags[node] & NODE_DONE)
            return;
        w.adpack_flags[node] |= NODE_DONE;
        uint32_t *x = adpack_group_of(w, node);
        x[GROUP_REMAINING] -= 1;
        const auto parent = static_cast<int32_t>(x[GROUP_PARENT]);
        // Propagation stops at a group with work left, at a root group (negative parent), or at a
        // parent already done. For example, a group at remaining 1 reaches 0, so its parent is
        // marked done and the parent's group is decremented in turn.
        if (x[GROUP_REMAINING] != 0 || parent < 0 || (w.adpack_flags[parent] & NODE_DONE))
            return;
        node = static_cast<uint32_t>(parent);
    }
}

void adpack_reset(machine &w, const uint32_t *instruction)
{
    // Operand words 1 .. 3 give the highest group number, the highest node number and the number
    // of activation entries.
    const auto groups = static_cast<int32_t>(instruction[1]);
    const auto nodes = static_cast<int32_t>(instruction[2]);
    const auto activations = static_cast<int32_t>(instruction[3]);
    const uint32_t *block = word_to_addr<uint32_t>(instruction[ADPACK_BLOCK_WORD]);
    w.adpack_nodes = word_to_addr<uint32_t>(block[ADPACK_NODES]);
    w.adpack_flags = word_to_addr<uint8_t>(block[ADPACK_FLAGS]);
    w.adpack_groups = word_to_addr<uint32_t>(block[ADPACK_GROUP_TABLE]);
    // Flags and dynamic groups are reset before $adpack_disable is read, because disable_queries
    // marks nodes done against these fresh counts.
    std::memset(w.adpack_flags, 0, static_cast<size_t>(nodes) + 1);
    std::memcpy(word_to_addr<void>(block[ADPACK_DYNAMIC_GROUPS]), word_to_addr<void>(block[ADPACK_STATIC_GROUPS]),
                adpack_group_area_bytes(instruction));
    const term_cell disable = adpack_disable_value(w);
    if (is_list(disable))
        disable_queries(w, groups, nodes, disable);
    w.adpack_trail_top = word_to_addr<uint32_t>(block[ADPACK_TRAIL_START]);
    w.adpack_activations = word_to_addr<uint32_t>(block[ADPACK_ACTIVATIONS]);
    w.adpack_retry_code = word_to_addr<uint32_t>(block[ADPACK_RETRY_CODE]);
    // All activation entries, 0 .. activations - 1, start not waiting.
    for (int32_t k = 0; k < activations; ++k)
        w.adpack_activations[2 * k + 1] &= ~WAITING;
}

void adpack_reactivate(machine &w, int32_t k)
{
    uint32_t *entry = w.adpack_activations + 2 * k;
    // Only a waiting entry does anything, and it is consumed here, so a second call for the same
    // key is a no-op.
    if (!(entry[1] & WAITING))
        return;
    entry[1] &= ~WAITING;
    const uint32_t node = entry[0];
    if (!(w.adpack_flags[node] & NODE_DEACTIVATED))
        return;
    w.adpack_flags[node] &= static_cast<uint8_t>(~NODE_DEACTIVATED);
    append_member(w, node);
    // Dependents are re-added in list order. The walk stops at the first one that is not
    // deactivated.
    for (const uint32_t *d = word_to_addr<uint32_t>(entry[1] & ~WAITING); d != nullptr && *d != 0; ++d) {
        if (!(w.adpack_flags[*d] & NODE_DEACTIVATED))
            break;
        w.adpack_flags[*d] &= static_cast<uint8_t>(~NODE_DEACTIVATED);
        append_member(w, *d);
    }
}

void adpack_activate_entries(machine &w, int32_t lo, int32_t hi)
{
    const uint32_t b_offset = static_cast<uint32_t>(w.B - w.choicepoint_start);
    uint32_t *write = nullptr;
    uint32_t previous = 0;
    for (int32_t k = lo; k <= hi; ++k) {
        // Keys whose node is done are skipped. If every key in lo .. hi is skipped, the trail is
        // left unchanged.
        if (w.adpack_flags[w.adpack_activations[2 * k]] & NODE_DONE)
            continue;
        adpack_reactivate(w, k);
        if (write == nullptr) {
            // Records whose keys are k or more are popped first. If the top remaining record
            // belongs to the current choicepoint, its header is overwritten by the new keys and
            // rewritten after them. Otherwise a new record starts just above that header and links
            // back to it.
            uint32_t *top = pop_records_from(w.adpack_trail_top, k);
            if (top[1] == b_offset) {
                previous = top[0];
                write = top;
            } else {
                previous = addr_to_word(top);
                write = top + 2;
            }
        }
        // This checks the last word the finished record will use: the key plus both header words.
        check_trail_room(w, write + 2);
        *write++ = static_cast<uint32_t>(k);
    }
    if (write == nullptr)
        return;
    write[0] = previous;
    write[1] = b_offset;
    w.adpack_trail_top = write;
}

const uint32_t *adpack_pending_activation(machine &w, const uint32_t *stop)
{
    const uint32_t *record = w.adpack_trail_top;
    // Records are walked down from the top until stop, a null record or the bottom record.
    while (record != stop && record != nullptr && record[0] != 0) {
        const uint32_t *previous = word_to_addr<uint32_t>(record[0]);
        // Keys are scanned from last to first. A waiting entry whose node is not done stops the
        // scan, and the trail top is set below that record, so the returned record is already
        // popped.
        for (const uint32_t *key = record - 1; key > previous + 1; --key) {
            const uint32_t *entry = w.adpack_activations + 2 * *key;
            if ((entry[1] & WAITING) && !(w.adpack_flags[entry[0]] & NODE_DONE)) {
                w.adpack_trail_top = word_to_addr<uint32_t>(record[0]);
                return record;
            }
        }
        record = previous;
        // Records without a pending key are popped as the walk passes them.
        w.adpack_trail_top = const_cast<uint32_t *>(record);
    }
    return nullptr;
}

// --- exclusion ---

int b_exclude_1(machine *m)
{
    machine &w = *m;
    const term_cell g = deref(builtin_argument(m, 1));
    // The argument must be a structure; an atom or any other term fails.
    if (!is_ref(g) || !is_functor_header(*cell_ptr(g)))
        return 0;
    const term_cell *args = cell_ptr(g);
    const uint32_t arity = structure_arity(args[0]);
    uint32_t keys[2];
    int count = 0;
    for (uint32_t i = 1; i <= arity; ++i) {
        term_cell *at;
        const term_cell v = deref_value(args[i], &at);
        // Unbound and attributed arguments are ignored. The bound ones become keys, compared later
        // as raw cells, and at most two are allowed.
        if (is_unbound(v, at) || is_attvar_header(v))
            continue;
        if (count == 2) {
            std::fputs("Maximum exclude count exceeded\n", stderr);
            return 0;
        }
        keys[count++] = v;
    }
    const uint32_t entry = entries[predicate_of(g)];
    if (entry == 0)
        return 0;
    uint32_t *p = word_to_addr<uint32_t>(entry);
    const uint32_t *end = code_block_end(p);
    const uint32_t *start = p - BLOCK_HEADER_BYTES / 4;
    uint32_t resume = 0;
    for (;;) {
        // This bounds the walk when the block's extent is known.
        if (end != nullptr && (p < start || p >= end))
            return 1;
        const int op = label_to_opcode(*p);
        int label_pos = 0;
        if (op == OP_end_clauses)
            return 1;
        if (op == OP_c_call)
            return 1;
        if (op == OP_switchonbound) {
            // The walk follows word 3 of switchonbound, and stops if that word is zero.
            if (p[3] == 0)
                return 1;
            p = word_to_addr<uint32_t>(p[3]);
            continue;
        }
        // resume tracks the next clause of the clause being walked, or zero once the last clause
        // is reached.
        if (is_clause_chain(op, &label_pos))
            resume = p[label_pos];
        else if (is_last_clause(op))
            resume = 0;
        if (op == OP_exclude1 || op == OP_exclude2) {
            const int wanted = op == OP_exclude1 ? 1 : 2;
            if (count != wanted) {
                std::fputs("Invalid number of arguments of exclude term\n", stderr);
                return 0;
            }
            // A matching exclude instruction is recorded for unexclude_all and turned into its
            // failing form in place.
            if (keys[0] == p[1] && (wanted == 1 || keys[1] == p[2])) {
                push_excluded(w, p);
                p[0] = opcode_handler(op == OP_exclude1 ? OP_fail_exclude1 : OP_fail_exclude2);
            }
        }
        // After any exclude instruction, matched or already failing, the rest of the clause is
        // skipped and the walk goes to the next clause. It stops after the last clause.
        if (op == OP_exclude1 || op == OP_exclude2 || op == OP_fail_exclude1 || op == OP_fail_exclude2) {
            if (resume == 0)
                return 1;
            p = word_to_addr<uint32_t>(resume);
            continue;
        }
        p += instruction_bytes(op, p) / 4;
    }
}

void unexclude_all(machine &w)
{
    // Instructions are restored in reverse order of exclusion. Any entry that is not a failing
    // exclude instruction is fatal.
    while (w.excluded_top > w.excluded_start) {
        uint32_t *instruction = word_to_addr<uint32_t>(*--w.excluded_top);
        const int op = label_to_opcode(instruction[0]);
        if (op == OP_fail_exclude1)
            instruction[0] = opcode_handler(OP_exclude1);
        else if (op == OP_fail_exclude2)
            instruction[0] = opcode_handler(OP_exclude2);
        else
            fatal_exit("Unexpected exclude instruction");
    }
}

// --- info_pack/1 ---

void info_pack(term_cell x)
{
    int32_t f;
    // An atom is looked up as an arity-0 predicate in its own module, and a structure by its
    // functor. Everything is reported on stderr.
    if (is_atom(x))
        f = func_lookup(atom_entry_of(atom_number_of(x))->module, 0, atom_cell_name(x));
    else if (is_ref(x) && is_functor_header(*cell_ptr(x)))
        f = header_functor(*cell_ptr(x));
    else {
        std::fputs("info_pack: Invalid argument\n", stderr);
        return;
    }
    const functor_entry &entry = functab[f];
    if (entries[f] == 0) {
        std::fprintf(stderr, "info_pack: Undefined predicate %s/%ld\n", entry.name, static_cast<long>(entry.arity));
        return;
    }
    const uint32_t *code = word_to_addr<uint32_t>(entries[f]);
    // Only predicates whose code starts with flock_start are packs. Word 3 holds their flock
    // index.
    if (code[0] != opcode_handler(OP_flock_start)) {
        std::fputs("info_pack: argument is not a pack\n", stderr);
        return;
    }
    const uint32_t *index = word_to_addr<uint32_t>(code[3]);
    std::fprintf(stderr, "Info for %s/%ld:\n", entry.name, static_cast<long>(entry.arity));
    // For each table 1 .. FLOCK_COUNT, this prints the dynamic table's address and the
    // alternatives listed in the static table.
    for (uint32_t i = 1; i <= index[FLOCK_COUNT]; ++i) {
        std::fprintf(stderr, "- Packtable %ld (@ %p):\n", static_cast<long>(i),
                     static_cast<void *>(flock_dynamic_table(index, static_cast<int32_t>(i))));
        const uint32_t *table = flock_static_table(index, static_cast<int32_t>(i));
        for (uint32_t k = 0; k < table[FLOCK_TABLE_COUNT]; ++k)
            std::fprintf(stderr, "  * Alt %p\n", word_to_addr<void>(table[FLOCK_TABLE_ENTRIES + k]));
    }
}
