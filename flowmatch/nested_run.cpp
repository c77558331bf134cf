// The nested run of a distance predicate.
//
// The run is bracketed by a choicepoint pushed above the caller's, whose alternative is halt/0.
// The goal, run through call/1, is
//
//     ( catch(P(T1, T2, X), Ball, true) -> R = done(Ball) ; R = failed ), halt
//
// so that an undefined P gets the engine's own treatment, a ball thrown inside stops at this
// catch instead of unwinding into the caller's frames (the caller raises it afterwards), R tells
// how the run went, and the run always ends by halting. The goal's continuation is left null: it is never reached, and the
// heap collector reads no live-variable mask for the caller's frame through it (that frame is
// found, with its own continuation, through the bracketing choicepoint). Everything the run may
// move (the heap through collections, the choicepoint stack and the trail through growth) is
// found again afterwards through term references and through offsets from the start of the
// choicepoint stack; the bracketing choicepoint keeps the caller's E, CP, local top, H and TR,
// and the engine rewrites them when it moves an area.
#include "nested_run.h"

#include <cstddef>
#include <iostream>
#include <vector>

#include "gapic/term_access.h"
#include "logicore/logicore.h"

namespace {

constexpr long GOAL_CELLS = 48;

// Writes Name(args...) at the heap top (room checked by the caller); returns the reference.
term_cell put_structure(machine *m, const char *name, std::initializer_list<term_cell> args) {
    term_cell *s = m->H;
    s[0] = functor_header_cell(0, static_cast<int32_t>(args.size()), name);
    int k = 1;
    for (term_cell a : args) s[k++] = a;
    m->H = s + k;
    return make_ref(s);
}

term_cell put_variable(machine *m) {
    term_cell *v = m->H++;
    make_unbound(v);
    return make_ref(v);
}

// The wrapped goal for P(T1, T2, X); the references receive X and R.
term_cell build_goal(machine *m, term_cell predicate, long t1, long t2, long answer, long outcome) {
    term_cell *g = m->H;
    g[0] = predicate;
    g[1] = gapic_ref(t1);
    g[2] = gapic_ref(t2);
    make_unbound(g + 3);
    m->H = g + 4;
    gapic_ref(answer) = make_ref(g + 3);
    const term_cell goal = make_ref(g);
    const term_cell ball = put_variable(m);
    const term_cell r = put_variable(m);
    gapic_ref(outcome) = r;
    const term_cell guarded = put_structure(m, "catch", {goal, ball, atom_cell(0, "true")});
    const term_cell done = put_structure(m, "=", {r, put_structure(m, "done", {ball})});
    const term_cell failed = put_structure(m, "=", {r, atom_cell(0, "failed")});
    const term_cell outcome_known = put_structure(m, ";", {put_structure(m, "->", {guarded, done}), failed});
    return put_structure(m, ",", {outcome_known, atom_cell(0, "halt")});
}

// How the run went; a caught ball goes into the reference `ball`.
nested_outcome read_outcome(long outcome, int exit_value, long ball) {
    const term_cell r = gapic_value(outcome);
    if (r == atom_cell(0, "failed")) return nested_outcome::failed;
    if (is_structure(r) && *cell_ptr(r) == functor_header_cell(0, 1, "done")) {
        const term_cell caught = deref(cell_ptr(r)[1]);
        if (is_unbound(caught)) return nested_outcome::answered;
        gapic_ref(ball) = caught;
        return nested_outcome::raised;
    }
    std::cerr << "flowmatch: the distance predicate ended the run (exit value " << exit_value << ")"
              << std::endl;
    return nested_outcome::refused;
}

}  // namespace

nested_outcome run_nested_distance(term_cell predicate, long t1, long t2, long *answer) {
    machine *m = gapic_global_machine;
    const uint32_t call_entry = entries[func_lookup(0, 1, "call")];
    const uint32_t halt_entry = entries[func_lookup(0, 0, atom_name(used_atoms[WK_halt]))];
    if (call_entry == 0 || halt_entry == 0) {
        std::cerr << "flowmatch: call/1 and halt/0 must be loaded to run a distance predicate"
                  << std::endl;
        return nested_outcome::refused;
    }

    // The run overwrites the argument registers; the caller's stay roots of later collections.
    std::vector<long> arguments;
    for (int k = 1; k <= gapic_live_registers; ++k) arguments.push_back(gapic_push_ref(m->A[k]));
    *answer = gapic_push_ref();
    const long outcome = gapic_push_ref();
    uint32_t *const saved_P = m->saved_P;

    if (m->B > m->choicepoint_limit) expand_choicepoint_stack(m);
    const std::ptrdiff_t caller_b = m->B - m->choicepoint_start;
    push_choicepoint(m, 0, halt_entry);
    const std::ptrdiff_t own_b = m->B - m->choicepoint_start;

    nested_outcome result = nested_outcome::refused;
    if (gapic_heap_room(GOAL_CELLS)) {
        m->A[1] = build_goal(m, predicate, t1, t2, *answer, outcome);
        m->CP = nullptr;
        m->saved_P = word_to_addr<uint32_t>(call_entry);
        const int exit_value = execute_machine(m, 0);
        gapic_global_machine = m;
        result = read_outcome(outcome, exit_value, *answer);
    }

    // Back to the bracketing choicepoint: everything the run left above it goes; without an
    // answer, so do its bindings, and its heap cells unless they hold a ball to raise (a copy
    // made by throw/1, which needs none of the bindings undone).
    uint32_t *own = m->choicepoint_start + own_b;
    m->B = own;
    restore_heap_boundary(m);
    if (result != nested_outcome::answered) {
        untrail_to(m, frame_ptr(own, CHP_TR));
        if (result != nested_outcome::raised) {
            m->H = m->HB;
            gapic_ref(*answer) = nil_atom;
        }
    }
    gapic_ref(outcome) = nil_atom;
    m->E = frame_ptr(own, CHP_E);
    m->CP = frame_ptr(own, CHP_CP);
    m->local_top = frame_ptr(own, CHP_LOCAL_TOP);
    m->B = m->choicepoint_start + caller_b;
    restore_heap_boundary(m);
    m->saved_P = saved_P;
    for (size_t k = 0; k < arguments.size(); ++k) m->A[k + 1] = gapic_ref(arguments[k]);
    return result;
}
