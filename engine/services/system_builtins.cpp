// System built-ins over the machine's counters and areas and the host services.
#include "services/system_builtins.h"
#include "services/stream_builtins.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "code/code_zone.h"
#include "code/loader_builtins.h"
#include "core/name_cache.h"
#include "logicore/stacks.h"
#include "logicore/well_known.h"
#include "platform/host_services.h"
#include "services/builtin_args.h"
#include "services/stream_slots.h"
#include "services/services_state.h"

namespace {

// What the system built-ins keep between calls.
struct system_builtins_state {
    // Command-line words kept as strings; set_command_line_lists fills them, and $argv/1 and
    // filev/1 turn them into atom lists on each call.
    std::vector<std::string> user_args, file_args;  // $argv/1 and filev/1
    // The counter behind gennum and setnum: gennum hands out its value and then advances it;
    // setnum overwrites it.
    int32_t global_counter = 0;
    // Where the last statistics(runtime) and statistics(garbage_collection) left off.
    int32_t previous_runtime = 0, previous_gc_time = 0;
    // Set by $$set_scope_marker/0 and compared by in_catch_scope; null until the first set and
    // again after a reset.
    uint32_t *scope_marker = nullptr;
};
// A reset assigns a fresh value to this object rather than moving it, so the address registered as
// a code root below stays valid.
system_builtins_state state;
// The marker names code: the code-zone collector keeps its block and moves it along.
const bool scope_marker_is_code_root = (register_code_root(&state.scope_marker), true);

// Opcode indexes into instr_labels_table, whose handlers mark the alternative of a choicepoint
// made by a disjunction.
constexpr int RETRYMEORELSE = 132;
constexpr int TRUSTMEORELSEFAIL = 160;

// Bytes in use in the code zone (0 before the zone exists).
int32_t code_bytes() {
    // Before the first segment exists codezone_usage is not consulted and the use is 0.
    if (codezone.current_segment == nullptr) return 0;
    int64_t used = 0;
    codezone_usage(&used);
    // The 64-bit byte count is cut to 32 bits for the integer terms built from it.
    return static_cast<int32_t>(used);
}

// The distance in 32-bit words, so both pointers must lie in the same area with high not below
// low.
int32_t cells_between(const void *low, const void *high) {
    return static_cast<int32_t>(static_cast<const uint32_t *>(high) - static_cast<const uint32_t *>(low));
}

// Peak use of an area growing up: from its start to the last non-zero word, plus 1.
int32_t peak_growing_up(const uint32_t *start, const uint32_t *end) {
    // Scans down from the end over trailing zero words. For a 10-word area whose words 0 to 3 are
    // non-zero, p stops at start + 4 and the result is 4 + 1 = 5. When the last word is non-zero,
    // p equals end and no 1 is added (10). An all-zero area gives 0 + 1 = 1.
    const uint32_t *p = end;
    while (p > start && p[-1] == 0) --p;
    return cells_between(start, p) + (p < end ? 1 : 0);
}

// Peak use of the local stack, growing down: from the lowest non-zero word to the high end.
int32_t peak_growing_down(const uint32_t *start, const uint32_t *end) {
    // Scans up over the leading zero words; in a 10-word area whose first 6 words are zero, the
    // peak is 4.
    const uint32_t *p = start;
    while (p < end && *p == 0) ++p;
    return cells_between(p, end);
}

// Sizes in 32-bit cells: the whole area, the part in use now, and the high-water mark read from
// non-zero words.
struct area_use {
    int32_t size, in_use, peak;
};

// A count as a term: a small integer while it fits (28 bits), else a float at H, which the
// caller has made room for. A heap may hold more cells than a small integer counts.
constexpr int64_t COUNT_FLOAT_CELLS = 3;
// Only a count past the small-integer range pushes a float, which takes COUNT_FLOAT_CELLS heap
// cells; callers reserve that room in advance for each count that might need it.
term_cell count_cell(machine *m, int64_t count) {
    return fits_small_int(count) ? make_int(static_cast<int32_t>(count)) : push_float(m, static_cast<double>(count));
}

area_use heap_use(machine *m) {
    return {cells_between(m->heap_start, m->heap_end), cells_between(m->heap_start, m->H),
            peak_growing_up(m->heap_start, m->heap_end)};
}
// The local stack grows down, so its use runs from local_top up to local_end rather than from its
// start.
area_use local_use(machine *m) {
    return {cells_between(m->local_start, m->local_end), cells_between(m->local_top, m->local_end),
            peak_growing_down(m->local_start, m->local_end)};
}
area_use trail_use(machine *m) {
    return {cells_between(m->trail_start, m->trail_end), cells_between(m->trail_start, m->TR),
            peak_growing_up(m->trail_start, m->trail_end)};
}
area_use choicepoint_use(machine *m) {
    return {cells_between(m->choicepoint_start, m->choicepoint_end), cells_between(m->choicepoint_start, m->B),
            peak_growing_up(m->choicepoint_start, m->choicepoint_end)};
}

// Walks the names from the last to the first so that the first name ends up at the head; each name
// takes one two-cell pair at H, so the caller must have reserved 2 cells per name. No names gives
// the empty list.
term_cell atom_list(machine *m, const std::vector<std::string> &names) {
    term_cell list = nil_atom;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        const term_cell a = atom_cell(0, it->c_str());
        term_cell *pair = m->H;
        pair[0] = a;
        pair[1] = list;
        m->H += 2;
        list = make_list(pair);
    }
    return list;
}

// Fails when the heap cannot hold two cells per name; otherwise the list is bound to, or unified
// with, argument 1.
int bind_atom_list(machine *m, const std::vector<std::string> &names) {
    if (!heap_room(m, 1, 2 * static_cast<int64_t>(names.size()), "argument list")) return 0;
    return bind_or_unify(m, builtin_arg(m, 1), atom_list(m, names));
}

// --- $current_predicate_module/4 --------------------------------------------------------------
struct predicate_filter {
    // A zero field places no constraint on that part of the match.
    term_cell name, arity, module;  // 0 when unbound
};

// Any bound argument of the wrong type, or a bound fourth argument, prints its message on standard
// error and fails the call.
bool read_predicate_filter(machine *m, predicate_filter *f) {
    const term_cell name = builtin_deref(m, 1), arity = builtin_deref(m, 2);
    const term_cell module = builtin_deref(m, 3), list = builtin_deref(m, 4);
    const char *fault = nullptr;
    if (!is_unbound(name) && !is_atom(name)) fault = "wrong first argument for current_key_module/3\n";
    else if (!is_unbound(arity) && !is_int(arity)) fault = "wrong second argument for current_key_module/3\n";
    else if (!is_unbound(module) && !is_atom(module)) fault = "wrong third argument  for current_key_module/3\n";
    else if (!is_unbound(list)) fault = "wrong fourth argument for current_key_module/3\n";
    if (fault != nullptr) {
        std::fputs(fault, stderr);
        return false;
    }
    // An unbound argument is stored as 0 and so matches every predicate.
    f->name = is_unbound(name) ? 0 : name;
    f->arity = is_unbound(arity) ? 0 : arity;
    f->module = is_unbound(module) ? 0 : module;
    return true;
}

// Only functors with a code entry count. The module and the arity are compared by number, and the
// name by its text.
bool predicate_matches(const predicate_filter &f, int32_t functor) {
    if (entries[functor] == 0) return false;
    const functor_entry &e = functab[functor];
    if (f.module != 0 && module_name_atom(e.module) != atom_number_of(f.module)) return false;
    if (f.arity != 0 && e.arity != int_value(f.arity)) return false;
    return f.name == 0 || std::strcmp(e.name, atom_cell_name(f.name)) == 0;
}

// --- info_cp/1 --------------------------------------------------------------------------------
// The functor whose code entry is the highest at or below a code address, or -1.
int32_t code_owner(uint32_t address) {
    // A linear scan over every functor for the greatest nonzero entry not above the address. With
    // entries at 100 and 200, address 150 gives the functor whose entry is 100; an address below
    // every entry gives -1.
    int32_t best = -1;
    uint32_t best_entry = 0;
    const int32_t n = functor_count();
    for (int32_t f = 0; f < n; ++f) {
        const uint32_t e = entries[f];
        if (e != 0 && e <= address && e > best_entry) {
            best = f;
            best_entry = e;
        }
    }
    return best;
}

// Reads the instruction word at the address and compares it with the handlers of the two
// disjunction opcodes; false when the label table is not set up or the address is 0.
bool is_disjunction_alternative(uint32_t address) {
    if (instr_labels_table == nullptr || address == 0) return false;
    const uint32_t handler = *word_to_addr(address);
    return handler == instr_labels_table[RETRYMEORELSE] || handler == instr_labels_table[TRUSTMEORELSEFAIL];
}

// Prints Name/Arity (with its module when it has one), or ?/? when no code entry lies at or below
// the alternative, on standard error.
void print_choicepoint_owner(const uint32_t *b) {
    const uint32_t alternative = b[CHP_ALTERNATIVE];
    const int32_t f = code_owner(alternative);
    if (f < 0) {
        std::fputs("?/?", stderr);
    } else {
        const functor_entry &e = functab[f];
        std::fprintf(stderr, "%s/%ld", e.name, static_cast<long>(e.arity));
        if (e.module != 0) std::fprintf(stderr, " from module %s ", atom_name(module_name_atom(e.module)));
    }
    if (is_disjunction_alternative(alternative)) std::fputs(" in disjunction", stderr);
    std::fputs(".\n", stderr);
}

}  // namespace

// Empties the argument lists, zeroes the counter and both previous times, and clears the scope
// marker.
void reset_system_builtins_state() { state = system_builtins_state{}; }

// The vectors are moved in, so the caller's copies are left empty.
void set_command_line_lists(std::vector<std::string> user_arguments, std::vector<std::string> file_arguments) {
    state.user_args = std::move(user_arguments);
    state.file_args = std::move(file_arguments);
}

// Reserves 3 cells for the +/2 term of bytes freed and room for up to three heap counts pushed as
// floats; only the three heap counts pass through count_cell.
int b_statistics_26(machine *m) {
    if (!heap_room(m, 26, 3 + 3 * COUNT_FLOAT_CELLS, "statistics/26")) return 0;
    int k = 1;
    // Each put takes the next argument number, and && evaluates from left to right, so argument
    // order follows the order of the puts and the first failing binding stops the rest.
    auto put = [m, &k](term_cell value) { return bind_or_unify(m, builtin_arg(m, k++), value); };
    // Measured before any binding, so the heap and local figures do not include this call's own
    // work.
    const area_use heap = heap_use(m), local = local_use(m);
    bool ok = put(count_cell(m, heap.size)) && put(count_cell(m, heap.in_use)) && put(count_cell(m, heap.peak)) &&
              put(make_int(local.size)) && put(make_int(local.in_use)) && put(make_int(local.peak)) &&
              put(make_int(trail_use(m).size));
    if (!ok) return 0;
    const area_use trail = trail_use(m);  // counted after the bindings above were trailed
    const area_use cps = choicepoint_use(m);
    // Builds +(bytes_freed, bytes_freed_high) at H; it becomes argument 17, after the ten integers
    // from the trail's in-use cells through the collection time.
    term_cell *freed = m->H;
    freed[0] = make_functor_header(used_atoms[WK_plus_2], 2);
    freed[1] = make_int(m->bytes_freed);
    freed[2] = make_int(m->bytes_freed_high);
    m->H += 3;
    ok = put(make_int(trail.in_use)) && put(make_int(trail.peak)) && put(make_int(cps.size)) &&
         put(make_int(cps.in_use)) && put(make_int(cps.peak)) && put(make_int(functor_count() + atom_count())) &&
         put(make_int(code_bytes())) && put(make_int(m->heap_collections)) && put(make_int(m->heap_collection_ms)) &&
         put(make_ref(freed)) && put(make_int(m->heap_enlargements)) && put(make_int(m->uncounted_statistic)) &&
         put(make_int(m->local_expansions)) && put(make_int(m->local_expansion_ms)) &&
         put(make_int(m->choicepoint_expansions)) && put(make_int(m->choicepoint_expansion_ms)) &&
         put(make_int(m->trail_expansions)) && put(make_int(m->trail_expansion_ms)) && put(make_int(clock_ms()));
    return ok ? 1 : 0;
}

int b_internal_statistic_4(machine *m) {
    // The integer Op picks a figure; arguments 2 to 4 must all be unbound, or the call fails
    // before anything is bound.
    if (!heap_room(m, 4, 3 * COUNT_FLOAT_CELLS, "internal_statistic/4")) return 0;
    const term_cell op = builtin_deref(m, 1);
    if (!is_int(op)) return 0;
    for (int k = 2; k <= 4; ++k)
        if (!is_unbound(builtin_deref(m, k))) return 0;
    // Binds with no unification, since the arguments were checked to be unbound; count_cell may
    // push a float into the reserved room.
    auto put = [m](int k, int64_t v) { bind_variable(m, cell_ptr(builtin_deref(m, k)), count_cell(m, v)); };
    // Binds the size first, then measures again, so the in-use and peak figures include the trail
    // entry that the first binding may add.
    auto put_use = [&](area_use (*use)(machine *)) {
        put(2, use(m).size);
        const area_use after = use(m);  // the trail in use counts the binding of A
        put(3, after.in_use);
        put(4, after.peak);
    };
    switch (int_value(op)) {
    case 1: {
        // Runtime in units of 10 ms. With a previous value of 50 and now 80, argument 3 gets 30;
        // argument 4 stays unbound.
        const int32_t now = clock_ms() / 10;
        put(2, now);
        put(3, now - state.previous_runtime);
        state.previous_runtime = now;
        break;
    }
    // The same difference scheme, over the total heap-collection milliseconds.
    case 2:
        put(2, m->heap_collection_ms);
        put(3, m->heap_collection_ms - state.previous_gc_time);
        state.previous_gc_time = m->heap_collection_ms;
        break;
    case 3: put_use(heap_use); break;
    case 4: put_use(local_use); break;
    case 5: put_use(trail_use); break;
    case 6: put_use(choicepoint_use); break;
    // Cases 7 and 8 bind only argument 2 and leave the others unbound.
    case 7: put(2, code_bytes()); break;
    case 8: put(2, services_state.last_user_load_result); break;
    // An unknown Op still succeeds, leaving all three arguments unbound.
    default: break;
    }
    return 1;
}

// The six fields that platform_local_time fills are bound to the six arguments in order; any bound
// argument fails the call.
int b_dollar_system_datime_6(machine *m) {
    for (int k = 1; k <= 6; ++k)
        if (!is_unbound(builtin_deref(m, k))) return 0;
    int32_t fields[6];
    platform_local_time(fields);
    for (int k = 1; k <= 6; ++k) bind_variable(m, cell_ptr(builtin_deref(m, k)), make_int(fields[k - 1]));
    return 1;
}

// A modification time of 0 is taken as a failure to find the file's time.
int b_timelastmodified_2(machine *m) {
    const term_cell file = builtin_deref(m, 1);
    if (!is_atom(file)) {
        std::fputs("illegal first argument for timelastmodified/2\n", stderr);
        return 0;
    }
    const long t = file_mtime(atom_cell_name(file));
    if (t == 0) {
        std::fputs("Error while finding time for file\n", stderr);
        return 0;
    }
    const term_cell time = builtin_deref(m, 2);
    if (is_unbound(time)) {
        bind_variable(m, cell_ptr(time), push_float(m, static_cast<double>(t)));
        return 1;
    }
    // A bound second argument succeeds only when it is a float equal to the time; an integer of
    // the same value fails.
    return is_float_term(time) && float_at(cell_ptr(time)) == static_cast<double>(t) ? 1 : 0;
}

// The expanded text is a heap string, freed once its atom is made; a null expansion fails the
// call.
int b_make_absolute_file_name_2(machine *m) {
    const term_cell file = builtin_deref(m, 1), expanded = builtin_deref(m, 2);
    if (!is_atom(file) || !is_unbound(expanded)) return 0;
    char *text = expand_file_name(atom_cell_name(file));
    if (text == nullptr) return 0;
    const term_cell result = atom_cell(0, text);
    std::free(text);
    bind_variable(m, cell_ptr(expanded), result);
    return 1;
}

// An unset variable fails. A bound atom is compared by its text with the value, any other bound
// term fails, and the copy is freed on every path after that point.
int b_getenv_2(machine *m) {
    const term_cell name = builtin_deref(m, 1);
    if (!is_atom(name)) {
        std::fputs("Invalid first argument for getenv/2", stdout);
        return 0;
    }
    char *value = get_env_copy(atom_cell_name(name));
    if (value == nullptr) return 0;
    const term_cell v = builtin_deref(m, 2);
    int result = 0;
    if (is_unbound(v)) {
        bind_variable(m, cell_ptr(v), atom_cell(0, value));
        result = 1;
    } else if (is_atom(v)) {
        result = std::strcmp(atom_cell_name(v), value) == 0;
    }
    std::free(value);
    return result;
}

// The result of running the command is bound to, or unified with, argument 2 as an integer.
int b_shell_2(machine *m) {
    const term_cell command = builtin_deref(m, 1);
    if (!is_atom(command)) {
        std::fputs("The argument of shell should be an atom\n", stdout);
        return 0;
    }
    return bind_or_unify(m, builtin_arg(m, 2), make_int(platform_run_command(atom_cell_name(command))));
}

int b_dollar_argv_1(machine *m) { return bind_atom_list(m, state.user_args); }
int b_filev_1(machine *m) { return bind_atom_list(m, state.file_args); }

// With next set, the counter's current value goes to an unbound argument. The add is done on
// unsigned values so that INT32_MAX turns into INT32_MIN rather than overflowing. With next clear,
// an integer argument becomes the value that the next gennum hands out.
int b_gennum_1(machine *m, int next) {
    const term_cell n = builtin_deref(m, 1);
    if (next) {
        if (!is_unbound(n)) return 0;
        bind_variable(m, cell_ptr(n), make_int(state.global_counter));
        state.global_counter = static_cast<int32_t>(static_cast<uint32_t>(state.global_counter) + 1);
        return 1;
    }
    if (!is_int(n)) return 0;
    state.global_counter = int_value(n);
    return 1;
}

// Two passes over the functors: the first counts matches, to reserve 6 cells each, and the second
// builds the list. Each match adds Name, Arity and Module as three consecutive elements of one
// flat list, and the list is built by prepending, so the highest functor number comes first.
// Argument 4 is known to be unbound by then.
int b_dollar_current_predicate_module_4(machine *m) {
    predicate_filter f;
    if (!read_predicate_filter(m, &f)) return 0;
    const int32_t n = functor_count();
    int64_t matches = 0;
    for (int32_t functor = 0; functor < n; ++functor) matches += predicate_matches(f, functor);
    if (!heap_room(m, 4, 6 * matches, "$current_predicate_module/4")) return 0;
    term_cell list = nil_atom;
    for (int32_t functor = 0; functor < n; ++functor) {
        if (!predicate_matches(f, functor)) continue;
        const functor_entry &e = functab[functor];
        term_cell *cells = m->H;
        cells[0] = atom_cell(0, e.name);
        cells[1] = make_list(cells + 2);
        cells[2] = make_int(e.arity);
        cells[3] = make_list(cells + 4);
        cells[4] = checked_atom_cell(module_name_atom(e.module));
        cells[5] = list;
        m->H += 6;
        list = make_list(cells);
    }
    bind_variable(m, cell_ptr(builtin_deref(m, 4)), list);
    return 1;
}

// A non-atom fails; otherwise its text becomes the prompt for the next interactive refill.
int b_set_prompt_1(machine *m) {
    const term_cell text = builtin_deref(m, 1);
    if (!is_atom(text)) return 0;
    set_prompt(atom_cell_name(text));
    return 1;
}

// A choicepoint below the area's start is clamped to it. Nothing is printed when B is at or below
// the barrier. The walk stops at the area's start, at a previous choicepoint below the barrier, or
// at one that is not below the current one, so that a broken link cannot make it loop.
int b_info_cp_1(machine *m, uint32_t *choicepoint) {
    uint32_t *barrier = choicepoint < m->choicepoint_start ? m->choicepoint_start : choicepoint;
    if (m->B <= barrier) return 1;
    std::fputs("/* choice points are left by */\n", stderr);
    for (uint32_t *b = m->B; b > m->choicepoint_start;) {
        print_choicepoint_owner(b);
        uint32_t *previous = frame_ptr(b, CHP_PREVIOUS_B);
        if (previous < barrier || previous >= b) break;
        b = previous;
    }
    return 1;
}

// Records the continuation that in_catch_scope compares against; the argument machine is unused.
int b_dollar_dollar_set_scope_marker_0(machine *, uint32_t *next_instruction) {
    state.scope_marker = next_instruction + 5;  // 20 bytes further: the continuation of the next call
    return 1;
}

namespace {

// The distance in words from the marker to the continuation of the dummy call, the second
// continuation that counts as inside the scope.
constexpr int DUMMY_CALL_WORDS = 3;

// A continuation inside catch/3's scope: that of the call of its goal (the marker), or that of
// the dummy call right after it, whose heap test delivers what the goal left waiting.
bool in_catch_scope(const uint32_t *cp) {
    return cp == state.scope_marker || cp == state.scope_marker + DUMMY_CALL_WORDS;
}

}  // namespace

// Finds the scope: the current environment when CP itself is in catch scope, or else the previous
// environment of the first frame in the chain whose saved continuation is. The walk stays inside
// the local area. Choicepoints whose saved environment is at or below the scope are then removed,
// watched ones reported first. The built-in always fails.
int b_dollar_dollar_unwind_stack_0(machine *m) {
    uint32_t *scope = nullptr;
    if (in_catch_scope(m->CP)) {
        scope = m->E;
    } else {
        for (uint32_t *e = m->E; e >= m->local_start && e < m->local_end; e = frame_ptr(e, ENV_PREVIOUS_E)) {
            if (in_catch_scope(frame_ptr(e, ENV_CP))) {
                scope = frame_ptr(e, ENV_PREVIOUS_E);
                break;
            }
        }
    }
    // No scope found, or a scope at the very end of the local area, leaves every choicepoint in
    // place.
    if (scope == nullptr || scope == m->local_end) return 0;
    uint32_t *b = m->B;
    while (b > m->choicepoint_start && frame_ptr(b, CHP_E) <= scope) b = frame_ptr(b, CHP_PREVIOUS_B);
    if (watched_choicepoint_count != 0) note_choicepoints_removed(m, b);
    m->B = b;
    settle_exhausted_areas(m, b);
    return 0;
}

namespace {

// $watch_cp(Barrier, Id): the choicepoint that Barrier ($current_cp/1) names is watched.
int watch_cp_2(machine *m) {
    // Reads A[1] and A[2] directly. The integer barrier is turned into the choicepoint it names,
    // and Id tags that choicepoint for the cleanup that follows.
    const term_cell barrier = deref(m->A[1]), id = deref(m->A[2]);
    if (!is_int(barrier) || !is_int(id)) return 0;
    watch_choicepoint(m, cut_barrier_target(m, barrier), int_value(id));
    return 1;
}

int unwatch_cp_1(machine *m) {
    const term_cell id = deref(m->A[1]);
    if (!is_int(id)) return 0;
    unwatch_choicepoint(int_value(id));
    return 1;
}

// $next_cut_cleanup(Id): the number of a watched choicepoint removed by a cut or an exception.
int next_cut_cleanup_1(machine *m) {
    // Fails when no watched choicepoint has been removed since the last call; otherwise the Id is
    // unified with A[1].
    int32_t id;
    return take_removed_watch(&id) && unify_terms(m->A[1], make_int(id), m);
}

}  // namespace

namespace {

// The name of a control construct that a plain body does not hold.
bool opaque_control_name(const char *name) {
    return std::strcmp(name, "->") == 0 || std::strcmp(name, "*->") == 0 || std::strcmp(name, ":") == 0;
}

// $plain_body(Body). The branches of conjunctions and disjunctions wait on a stack of their own,
// so that a long body needs no native stack.
int plain_body_1(machine *m) {
    // The static stack is reset on each call, which discards what an early return left. The right
    // branch is pushed before the left so that goals are checked from left to right. For (a, (b ;
    // c)), a is checked first, then b, then c. An atom fails when it is ! or has no arity-0 code.
    // A variable, number or other non-structure fails. So does an arity-2 ->, *-> or :, and so
    // does any functor without code.
    static std::vector<term_cell> pending;
    pending.assign(1, m->A[1]);
    const int32_t comma = used_atoms[WK_comma_2], semicolon = used_atoms[WK_semicolon_2];
    while (!pending.empty()) {
        term_cell *at;
        const term_cell g = deref_value(pending.back(), &at);
        pending.pop_back();
        if (is_atom(g)) {
            if (std::strcmp(atom_cell_name(g), "!") == 0 || entries[functor_of_atom(atom_number_of(g), 0)] == 0)
                return 0;
            continue;
        }
        if (!is_functor_header(g))
            return 0;
        const int32_t f = header_functor(g);
        if (f == comma || f == semicolon) {
            pending.push_back(at[2]);
            pending.push_back(at[1]);
            continue;
        }
        if ((structure_arity(g) == 2 && opaque_control_name(functab[f].name)) || entries[f] == 0)
            return 0;
    }
    return 1;
}

}  // namespace

// Registers $plain_body/1 as a foreign predicate of arity 1.
void define_plain_body_predicate() {
    define_foreign_pred(atom_lookup(0, "$plain_body"), 1, plain_body_1, nullptr);
}

// Registers the three watch built-ins, with arities 2, 1 and 1.
void define_cut_watch_predicates() {
    define_foreign_pred(atom_lookup(0, "$watch_cp"), 2, watch_cp_2, nullptr);
    define_foreign_pred(atom_lookup(0, "$unwatch_cp"), 1, unwatch_cp_1, nullptr);
    define_foreign_pred(atom_lookup(0, "$next_cut_cleanup"), 1, next_cut_cleanup_1, nullptr);
}

// --- entry points of built-in instructions (the opcode list binds them) -------------------------

int gennum_builtin(machine *m) { return b_gennum_1(m, 1); }
// The opcode entry for setnum, the gennum built-in with next cleared.
int setnum_builtin(machine *m) { return b_gennum_1(m, 0); }
