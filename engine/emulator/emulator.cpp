// execute_machine: the direct-threaded emulator.
//
// Word 0 of every instruction holds its handler's offset from one base label of this function;
// dispatch is one indirect jump. The run works on a copy of the machine record held in this
// frame (the working copy), which built-in and foreign functions receive. Handlers are written
// as INSTR(name) { ... NEXT(bytes); } in the instr_*.inc files included below, one file per
// family of instructions.
//
// Every call that may move memory (heap collection, stack growth, nested runs, functions that
// may collect code) goes through MAY_MOVE (see emulator/may_move.h): after it nothing cached in
// a local is used again without being read back from the working copy.
#include "core/emulator_state.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>


#include "code/code_zone.h"
#include "code/codegc.h"
#include "code/loader.h"
#include "code/loader_builtins.h"
#include "code/pack_tables.h"
#include "core/choicepoints.h"
#include "core/interned_symbols.h"
#include "core/name_cache.h"
#include "core/builtins.h"
#include "emulator/may_move.h"
#include "core/opcode_table.h"
#include "emulator/packs.h"
#include "services/arith_eval.h"
#include "services/findall.h"
#include "services/records.h"
#include "services/system_builtins.h"
#include "platform/process.h"
#include "platform/hostinfo.h"
#include "logicore/heap_gc.h"
#include "logicore/stacks.h"
#include "code/code_state.h"

namespace {

uint32_t instr_labels[OPCODE_COUNT + 1];

// The goal term of functor f built from A1 .. A(arity) at H (no heap test).
term_cell build_goal_term(machine *m, int32_t functor)
{
    const functor_entry &f = functab[functor];
    if (f.arity == 0)
        return checked_atom_cell(atom_lookup(f.module, f.name));
    term_cell *header = m->H;
    header[0] = make_functor_header(functor, static_cast<uint32_t>(f.arity));
    for (int k = 1; k <= f.arity; ++k)
        header[k] = m->A[k];
    m->H += f.arity + 1;
    return make_ref(header);
}

// --- shared tails of the handlers --------------------------------------------------------------

// Binds an unbound or attributed variable (value, at from form (b)) to x; false otherwise.
inline bool bind_any_variable(machine &w, term_cell value, term_cell *at, term_cell x)
{
    if (is_unbound(value, at)) {
        bind_variable(&w, at, x);
        return true;
    }
    if (is_attvar_header(value)) {
        bind_attvar(at, x, &w);
        return true;
    }
    return false;
}

// In-line unification: binds directly when exactly one side is an unbound variable.
[[gnu::always_inline]] inline bool unify_inline(machine &w, term_cell t, term_cell u)
{
    term_cell *t_at, *u_at;
    term_cell tv = deref_value(t, &t_at);
    term_cell uv = deref_value(u, &u_at);
    bool t_var = is_unbound(tv, t_at);
    bool u_var = is_unbound(uv, u_at);
    if (t_var && !u_var) {
        bind_variable(&w, t_at, term_of(uv, u_at));
        return true;
    }
    if (u_var && !t_var) {
        bind_variable(&w, u_at, term_of(tv, t_at));
        return true;
    }
    return unify_terms(t, u, &w) != 0;
}

// get of an atom or integer constant k on the term t.
inline bool get_constant(machine &w, term_cell t, term_cell k)
{
    term_cell *at;
    term_cell value = deref_value(t, &at);
    return value == k || bind_any_variable(w, value, at, k);
}

inline double read_double(const void *p)
{
    double d;
    std::memcpy(&d, p, sizeof d);
    return d;
}

inline term_cell new_float(machine &w, double d)
{
    term_cell *cell = w.H;
    store_float(cell, d);
    w.H += 3;
    return make_ref(cell);
}

// get of a float constant d on the term t.
bool get_float_constant(machine &w, term_cell t, double d)
{
    term_cell *at;
    term_cell value = deref_value(t, &at);
    if (is_float_header(value))
        return float_at(at) == d;
    if (is_unbound(value, at) || is_attvar_header(value))
        return bind_any_variable(w, value, at, new_float(w, d));
    return false;
}

// Undoes the trail down to B's saved TR; bindings queued since are gone with it.
inline void undo_to_choicepoint(machine &w)
{
    untrail_to_inline(&w, frame_ptr(w.B, CHP_TR));
    w.woken_count = 0;
}

inline void restore_from_choicepoint(machine &w)
{
    w.H = frame_ptr<term_cell>(w.B, CHP_H);
    w.E = frame_ptr(w.B, CHP_E);
    w.CP = frame_ptr(w.B, CHP_CP);
    w.local_top = frame_ptr(w.B, CHP_LOCAL_TOP);
}

inline void restore_registers(machine &w, int n)
{
    for (int k = 1; k <= n; ++k)
        w.A[k] = w.B[-k];
}

// Pops an environment: the local top stays at a choicepoint's saved top when that is lower.
inline uint32_t *deallocate(machine &w)
{
    uint32_t *continuation = frame_ptr(w.E, ENV_CP);
    w.E = frame_ptr(w.E, ENV_PREVIOUS_E);
    uint32_t *protected_top = frame_ptr(w.B, CHP_LOCAL_TOP);
    w.local_top = w.E < protected_top || protected_top == nullptr ? w.E : protected_top;
    return continuation;
}

inline bool heap_short(const machine &w, uintptr_t limit, int cells)
{
    return reinterpret_cast<uintptr_t>(w.H) + 4u * static_cast<uint32_t>(cells) > limit;
}

// An error raised by an area that ran out or by a built-in, not yet thrown.
inline bool error_waits() { return exhaustion_pending() || builtin_raise_pending(); }

// Keeps an event that is still waiting visible to the next heap test.
inline void keep_pending_event(machine &w)
{
    if (sigint_flag || cut_cleanup_flag || w.woken_count != 0 || error_waits())
        w.live_heap_limit = nullptr;
}

// After an instruction that may run out of an area or raise an error of a built-in: true when
// an error waits, which the instruction then throws at once (raising it cleared the live limit).
inline bool error_raised_here(const machine &w) { return w.live_heap_limit == nullptr && error_waits(); }

inline bool heap_trapped(const machine &w)
{
    return reinterpret_cast<uintptr_t>(w.H) > reinterpret_cast<uintptr_t>(w.live_heap_limit);
}

// error(Formal(Culprit), _) on the heap (5 cells, in the margin above the limit).
term_cell build_error(machine &w, interned_functor_id formal, term_cell culprit)
{
    term_cell *cells = w.H;
    cells[0] = make_functor_header(interned_functor(formal), 1);
    cells[1] = culprit;
    cells[2] = make_functor_header(interned_functor(interned_functor_id::error_2), 2);
    cells[3] = make_ref(cells);
    make_unbound(&cells[4]);
    w.H += 5;
    return make_ref(&cells[2]);
}

// The ball of the error that waits, which is then no longer pending: an area's
// resource_error(Area) first, else the built-in's error. The live limit is restored.
term_cell take_waiting_error(machine &w)
{
    w.live_heap_limit = w.heap_limit;
    term_cell ball;
    if (exhaustion_pending()) {
        const auto area = static_cast<exhaustible_area>(take_pending_exhaustion());
        ball = build_error(w, interned_functor_id::resource_error_1,
                           checked_atom_cell(atom_lookup(0, exhaustible_area_name(area))));
    } else {
        take_builtin_raise();  // max_atom_length, the only one
        ball = build_error(w, interned_functor_id::representation_error_1,
                           interned_atom_cell(interned_atom_id::max_atom_length));
    }
    return ball;
}

// Before a wake check enters the woken goals: the registers below the highest live one that
// the mask does not name (bit i-1 for Ai) are cleared, so that a collection meets no stale word
// in them. Answers the highest live register.
int32_t clear_dead_registers(machine &w, uint32_t live_mask)
{
    const int32_t highest = 32 - std::countl_zero(live_mask);
    for (int32_t i = 1; i <= highest; ++i)
        if ((live_mask >> (i - 1) & 1u) == 0)
            w.A[i] = make_int(0);
    return highest;
}

// A heap test trapped: a real shortage is collected until the test passes; an event restores
// the limit and gives the predicate to enter with the goal set up (the interrupt first, then
// woken goals), or -1 to go on. It may collect the heap: handlers call it through MAY_MOVE.
int32_t handle_trap(machine &w, int live, int32_t goal, uint32_t *handler_cp)
{
    while (heap_trapped(w)) {
        if (w.live_heap_limit != nullptr) {
            heap_overflow(&w, live, 0);
            continue;
        }
        w.live_heap_limit = w.heap_limit;
        if (error_waits()) {
            w.A[1] = take_waiting_error(w);
            w.CP = handler_cp;
            return interned_functor(interned_functor_id::throw_1);
        }
        if (sigint_flag) {
            sigint_flag = 0;
            w.A[1] = build_goal_term(&w, goal);
            w.CP = handler_cp;
            return used_atoms[WK_deal_with_sigint_1];
        }
        if (cut_cleanup_flag) {
            cut_cleanup_flag = 0;
            w.A[1] = build_goal_term(&w, goal);
            w.CP = handler_cp;
            return interned_functor(interned_functor_id::deal_with_cut_1);
        }
        if (w.woken_count != 0) {
            if (heap_short(w, reinterpret_cast<uintptr_t>(w.live_heap_limit), 2 * w.woken_count)) {
                heap_overflow(&w, live, 3 * w.woken_count);
                if (error_waits()) continue;  // no room for the goal: the heap's error goes first
            }
            build_wakeup_goal(goal, &w);
            w.CP = handler_cp;
            return used_functors[WK_deal_with_wakeup_2];
        }
    }
    return -1;
}

// Cuts back to the choicepoint a barrier names; a word that names no live choicepoint is ignored.
void cut_back(machine &w, term_cell barrier)
{
    if (!is_int(barrier))
        return;
    uint32_t *target = cut_barrier_target(&w, barrier);
    if (target < w.choicepoint_start || target > w.B)
        return;
    if (watched_choicepoint_count != 0)
        note_choicepoints_removed(&w, target);
    cut_to_barrier(&w, barrier);
}

int32_t predicate_arity(int32_t f) { return functab[f].arity; }

void report_undefined(machine &w, int32_t f)
{
    if (w.undefined_predicate_mode != 0)
        return;
    const functor_entry &entry = functab[f];
    std::fprintf(w.error_stream, "Undefined predicate %s/%ld from module %s\n", entry.name,
                 static_cast<long>(entry.arity), atom_name(module_name_atom(entry.module)));
}

// The predicate that takes over a call to the undefined predicate f: '$undefined_procedure'/2
// of the images (it loads a library that defines f, or acts as the unknown flag says), or -1
// while the images do not define it.
int32_t undefined_handler(int32_t f)
{
    const int32_t handler = interned_functor(interned_functor_id::undefined_procedure_2);
    return entries[handler] == 0 || f == handler ? -1 : handler;
}

// The module of f as an atom: the handler's second argument.
term_cell undefined_module_atom(int32_t f)
{
    return make_atom(module_name_atom(functab[f].module));
}

bool debugger_selects(int32_t f)
{
    if (emulator_state.debug_skip_flag)
        return false;
    return emulator_state.debug_trace_flag ||
           ((emulator_state.debug_leap_flag || emulator_state.debug_debug_flag) && (functab[f].flags & FUNCTOR_SPIED));
}

// The debugging call forms behave as the plain ones when the callee already starts with
// debug_entry or the debugger is not to be entered.
bool debugging_enters(int32_t f)
{
    if (entries[f] != 0 && !lacks_debug_entry(f))
        return false;
    return debugger_selects(f);
}

// The predicate a/0 of an atom a, in the atom's module.
int32_t atom_predicate(term_cell atom)
{
    return func_lookup(atom_entry_of(atom_number_of(atom))->module, 0, atom_cell_name(atom));
}

// A pack choicepoint: extra words of the pack above the old B, then the header; no argument
// registers are saved.
inline void push_pack_choicepoint(machine &w, int extra, uint32_t alternative)
{
    uint32_t *b = w.B + CHP_HEADER_WORDS + extra;
    b[CHP_ALTERNATIVE] = alternative;
    set_frame_ptr(b, CHP_H, w.H);
    set_frame_ptr(b, CHP_TR, w.TR);
    set_frame_ptr(b, CHP_E, w.E);
    set_frame_ptr(b, CHP_PREVIOUS_B, w.B);
    set_frame_ptr(b, CHP_CP, w.CP);
    set_frame_ptr(b, CHP_LOCAL_TOP, w.local_top);
    w.B = b;
    w.HB = w.H;
}

// The continuation that allocate leaves in CP. The new frame holds the caller's continuation;
// until the clause's first call, CP naming it as well would pair this frame with a
// continuation of the caller: a goal entered from there (the error handler of an inline
// built-in) would have the unwinder take this frame for the caller's (a catch/3's, say) and the
// heap collector read this frame's live variables from the caller's live word. Such a goal
// never comes back into the clause: the word before this continuation names no live
// variable, and the instruction at it fails.
uint32_t *fresh_frame_continuation()
{
    constexpr uint32_t no_live_variables = 0x80000000u;  // a one-mask live word, no bit set
    static uint32_t *code = nullptr;
    if (code == nullptr) {
        code = static_cast<uint32_t *>(arena_alloc(8));
        if (code == nullptr)
            fatal_exit("not enough space for the fresh frame continuation");
        code[0] = no_live_variables;
    }
    code[1] = opcode_handler(OP_fail);
    return code + 1;
}

#ifndef NDEBUG
// A handler steps over exactly its own instruction: its row's length.
void check_instruction_step(int op, uint32_t bytes)
{
    if (op >= 0 && bytes != opcode_table[op].words * 4u) {
        std::fprintf(stderr, "instruction %s steps %u bytes; its row gives %u\n", opcode_table[op].name,
                     bytes, opcode_table[op].words * 4u);
        std::abort();
    }
}
#endif

#ifdef ZEFO_GC_STRESS
// The heap collection statistics that statistics/2 reports.
struct collection_statistics {
    int32_t collections, ms, freed, freed_high;
    static collection_statistics of(const machine &w)
    {
        return {w.heap_collections, w.heap_collection_ms, w.bytes_freed, w.bytes_freed_high};
    }
    void restore(machine &w) const
    {
        w.heap_collections = collections;
        w.heap_collection_ms = ms;
        w.bytes_freed = freed;
        w.bytes_freed_high = freed_high;
    }
};
#endif

// A run that is about to end: the caller's record gets the working copy's state.
struct run_guard {
    machine *caller;
    machine *saved_current;
    int32_t saved_flock_index;
    size_t pack_runs;  // the pack runs begun before this run
};

} // namespace

#include "emulator/instr_support.inc"

extern "C" int execute_machine(machine *m, int init)
{
#define OPCODE(num, name, ...) \
    static_cast<int32_t>(static_cast<char *>(&&L_##name) - static_cast<char *>(&&L_base)),
    const int32_t handler_offsets[] = {
#include "core/opcode_list.inc"
    };
#undef OPCODE
    // The file-only opcodes have no handler: their labels are the origin, offset 0.
    for (int op = 0; op < OPCODE_COUNT; ++op)
        instr_labels[op] = is_machine_opcode(op) ? static_cast<uint32_t>(handler_offsets[op]) : 0;
    instr_labels[OPCODE_COUNT] = 0;
    instr_labels_table = instr_labels;
    run_guard guard{m, current_machine, emulator_state.current_flock_index, pack_runs().size()};
    emulator_state.current_flock_index = 0;
    if (init) {
        build_label_index();
        pack_runs().clear();
        return 0;
    }

    char *const base = static_cast<char *>(&&L_base);
    machine w = *m;
    nil_atom = interned_atom_cell(interned_atom_id::nil);
    current_machine = &w;
    install_sigint_handler();

    uint32_t *P = w.saved_P;
    term_cell *S = nullptr;
    term_cell switch_term = 0;
    int exit_value = 0;
    int pending_op = 0;
    int builtin_op = 0;
    int32_t goal_functor = 0;
    int32_t error_arity = 0;
    term_cell conjunct = 0;              // the goal qmc_call_conjunct calls
    const uint32_t flock_retry_alternative = addr_to_word(flock_retry_code());
    uint32_t *const fresh_frame_cp = fresh_frame_continuation();
    std::vector<pack_run> &pack_run_list = pack_runs();

// The call may collect the heap or the code zone, grow a stack or run the emulator again: P
// is saved for the collectors and read back, the cached S is poisoned (debug builds), then the
// statements given after the call read back what the handler holds.
#define MAY_MOVE(call, ...)                 \
    do {                                    \
        may_move(w, P, [&] { call; });      \
        poison_cached(S);                   \
        __VA_ARGS__;                        \
    } while (0)
// Room for one more choicepoint, then the choicepoint saving A1..An.
#define PUSH_CHOICE(n, alternative)                                 \
    do {                                                            \
        if (w.B > w.choicepoint_limit)                              \
            MAY_MOVE(expand_choicepoint_stack(&w));                 \
        push_choicepoint_inline(&w, (n), (alternative));            \
    } while (0)
// Room for a value entry or a binding on the trail.
#define ENSURE_TRAIL_ROOM()                                         \
    do {                                                            \
        if (w.TR > w.trail_limit)                                   \
            MAY_MOVE(deal_with_tr_overflow(&w));                    \
    } while (0)
#define DISPATCH() goto *(base + static_cast<int32_t>(*P))
#define NEXT(bytes)                                                          \
    do {                                                                     \
        CHECK_STEP(bytes);                                                   \
        P = reinterpret_cast<uint32_t *>(reinterpret_cast<char *>(P) + (bytes)); \
        DISPATCH();                                                          \
    } while (0)
// The empty asm names the opcode so that no two handlers compile to one merged block: the label
// index maps each handler back to its own opcode. Debug builds also note the handler entered, so
// that NEXT can check its step against the length on the handler's row.
#ifdef NDEBUG
#define INSTR(name) L_##name : asm volatile("" : : "i"(OP_##name));
#define CHECK_STEP(bytes) ((void)0)
#else
#define INSTR(name) L_##name : asm volatile("" : : "i"(OP_##name)); handler_op = OP_##name;
#define CHECK_STEP(bytes) check_instruction_step(handler_op, (bytes))
    int handler_op = -1;
#endif
#define FAIL() goto fail
// After a call that may run out of an area or raise a built-in's error: the error is thrown now,
// inside the innermost catch/3 that the instruction runs under, whatever the call returned.
#define THROW_IF_RAISED()                   \
    do {                                    \
        if (error_raised_here(w))           \
            goto raise_waiting_error;       \
    } while (0)
#define JUMP(address)                        \
    do {                                     \
        uint32_t target_ = (address);        \
        if (target_ == 0)                    \
            FAIL();                          \
        P = word_to_addr<uint32_t>(target_); \
        DISPATCH();                          \
    } while (0)
#define BYTE(pos) (reinterpret_cast<const uint8_t *>(P)[pos])
#define HALF(pos) (*reinterpret_cast<const int16_t *>(reinterpret_cast<const char *>(P) + (pos)))
#define WORD(pos) (P[(pos) / 4])
#define DOUBLE(pos) read_double(reinterpret_cast<const char *>(P) + (pos))
#define AREG(pos) (w.A[BYTE(pos)])
#define YVAR(pos) (*reinterpret_cast<term_cell *>(w.E + HALF(pos)))
#define AT(p) (word_to_addr<uint32_t>(p))

    DISPATCH();

#include "emulator/instr_data.inc"
#include "emulator/instr_control.inc"
#include "emulator/instr_index.inc"
#include "emulator/instr_builtin.inc"
#include "emulator/instr_arith.inc"
#include "emulator/instr_inline.inc"
#include "emulator/instr_pack.inc"
#include "emulator/instr_cf.inc"

fail:
    // An error raised by an instruction whose goal then fails before any heap test (a choicepoint
    // pushed into the stack's reserve, then heads that do not match) is thrown before the
    // backtracking leaves the catch/3 it was raised under.
    THROW_IF_RAISED();
    if (w.B[CHP_ALTERNATIVE] == 0) {
        std::fprintf(w.error_stream, "No more alternatives: the goal failed\n");
        exit_value = 1;
        goto end_of_run;
    }
    P = AT(w.B[CHP_ALTERNATIVE]);
    DISPATCH();

// The error an instruction raised: throw/1 is entered with CP as it is (as for the error call
// of a built-in); the unwinding never comes back to the clause.
raise_waiting_error:
    w.A[1] = take_waiting_error(w);
    goal_functor = interned_functor(interned_functor_id::throw_1);
    goto enter_predicate;

undefined_predicate: {
    const int32_t handler = undefined_handler(goal_functor);
    if (handler < 0) {
        report_undefined(w, goal_functor);
        FAIL();
    }
    // The call's heap test left H below the limit: the goal term (at most 256 cells) fits in
    // the margin above it.
    w.A[1] = build_goal_term(&w, goal_functor);
    w.A[2] = undefined_module_atom(goal_functor);
    goal_functor = handler;
    goto enter_predicate;
}

not_available:
    std::fprintf(w.error_stream, "instruction %s is not available\n", opcode_table[pending_op].name);
    exit_value = 1;
    goto end_of_run;

L_base:
L_label:
L_cases:
L_arglabel:
L_exceptional_stuff:
    // Never dispatched to: the origin of the handler offsets (the file-only opcodes have no
    // handler and are listed here only to complete the table).
    std::fprintf(stderr, "invalid instruction word %p\n", static_cast<void *>(P));
    exit_value = 1;

end_of_run:
    *guard.caller = w;
    close_pack_runs_above(*guard.caller, guard.pack_runs);
    current_machine = guard.saved_current;
    emulator_state.current_flock_index = guard.saved_flock_index;
    return exit_value;

#undef HEAP_TEST
#undef HEAP_TEST_STRESS
#undef MAY_MOVE
#undef PUSH_CHOICE
#undef ENSURE_TRAIL_ROOM
#undef DISPATCH
#undef NEXT
#undef INSTR
#undef FAIL
#undef THROW_IF_RAISED
#undef JUMP
#undef BYTE
#undef HALF
#undef WORD
#undef DOUBLE
#undef AREG
#undef YVAR
#undef AT
}
