// Unification with trailing, binding of attributed variables and the woken-goals queue.
// Both unifications walk their terms depth first, left to right, with an explicit stack of
// pending argument runs, so neither long lists nor deeply nested terms need native stack depth.
#include <cmath>
#include <cstring>
#include <utility>

#include "core/cycle_guard.h"
#include "core/interned_symbols.h"
#include "core/work_stack.h"
#include "logicore/stacks.h"
#include "logicore/symbols.h"
#include "logicore/unify.h"
#include "logicore/utilities.h"

namespace {

enum class kind { variable, attvar, atom, integer, floating, list, structure, invalid };

// Kind of a term dereferenced in form (a).
inline kind kind_of(term_cell t) {
    if (is_ref(t)) {
        const term_cell h = *cell_ptr(t);
        if (h == t) return kind::variable;
        if (is_functor_header(h)) return kind::structure;
        if (is_float_header(h)) return kind::floating;
        if (is_attvar_header(h)) return kind::attvar;
        return kind::invalid;
    }
    if (is_list(t)) return kind::list;
    if (is_atom(t)) return kind::atom;
    if (is_int(t)) return kind::integer;
    return kind::invalid;
}

constexpr trail_rule rule_of(bool always_trail) { return always_trail ? trail_rule::always : trail_rule::below_hb; }

bool floats_unify(term_cell a, term_cell b) {
    const double x = float_at(cell_ptr(a)), y = float_at(cell_ptr(b));
    return (std::isnan(x) && std::isnan(y)) || x == y;
}

// A run of argument pairs still to unify: count cells from x against as many from y.
struct arg_run {
    const term_cell *x, *y;
    uint32_t count;
};

enum class step { failed, done, entered };

// Unifies one pair; a list or structure gives the run of its argument pairs in *entered and
// answers entered. In the cycle-safe form (Visited set), a pair of compounds met again is taken
// as unified: its arguments are already pending or done, which gives the rational-tree answer.
template <bool CycleSafe, bool AlwaysTrail>
step unify_step(term_cell a, term_cell b, machine *m, arg_run *entered,
                visited_cells *visited) {
    a = deref(a);
    b = deref(b);
    if (a == b) return step::done;
    kind ka = kind_of(a), kb = kind_of(b);
    // Put the variable-like side first: a plain variable, else an attributed one.
    if (kb == kind::variable || (kb == kind::attvar && ka != kind::variable)) {
        std::swap(a, b);
        std::swap(ka, kb);
    }
    switch (ka) {
    case kind::variable:
        if (kb == kind::variable) {  // the younger (higher) cell points to the older
            if (a > b) std::swap(a, b);
            bind_variable(m, cell_ptr(b), a, rule_of(AlwaysTrail));
        } else {  // an attributed variable keeps its attributes: the plain one points to it
            bind_variable(m, cell_ptr(a), b, rule_of(AlwaysTrail));
        }
        return step::done;
    case kind::attvar:
        // Of two attributed variables the younger (higher) one is bound to the older, whichever
        // side each was on: the goals frozen first run first.
        if (kb == kind::attvar && a < b) std::swap(a, b);
        bind_attvar(cell_ptr(a), b, m);
        return step::done;
    case kind::atom:
    case kind::integer:
    case kind::invalid:
        return step::failed;  // equal immediate words were caught above
    case kind::floating:
        return kb == kind::floating && floats_unify(a, b) ? step::done : step::failed;
    case kind::list: {
        if (kb != kind::list) return step::failed;
        const term_cell *x = list_pair(a), *y = list_pair(b);
        if (CycleSafe && !visited->first_visit(x, y)) return step::done;
        *entered = {x, y, 2};
        return step::entered;
    }
    case kind::structure: {
        if (kb != kind::structure) return step::failed;
        const term_cell *x = cell_ptr(a), *y = cell_ptr(b);
        if (x[0] != y[0]) return step::failed;
        if (CycleSafe && !visited->first_visit(x, y)) return step::done;
        *entered = {x + 1, y + 1, structure_arity(x[0])};
        return step::entered;
    }
    }
    return step::failed;
}

// One pair, the common cases inline: immediate words, plain variables, structures and lists;
// attributed variables, floats and invalid words go to unify_step.
template <bool CycleSafe, bool AlwaysTrail>
[[gnu::always_inline]] inline step unify_pair(term_cell a, term_cell b, machine *m, arg_run *entered,
                                              visited_cells *visited) {
    a = deref(a);
    b = deref(b);
    if (a == b) return step::done;
    const trail_rule rule = rule_of(AlwaysTrail);
    if (!is_ref(a) && !is_ref(b)) {
        if (!is_list(a) || !is_list(b)) return step::failed;
        const term_cell *x = list_pair(a), *y = list_pair(b);
        if (CycleSafe && !visited->first_visit(x, y)) return step::done;
        *entered = {x, y, 2};
        return step::entered;
    }
    if (is_ref(a) && is_ref(b)) {
        term_cell *x = cell_ptr(a), *y = cell_ptr(b);
        const term_cell hx = *x, hy = *y;
        const bool x_var = hx == a, y_var = hy == b;
        if (x_var && y_var) {  // the younger (higher) cell points to the older
            if (x < y) bind_variable(m, y, a, rule);
            else bind_variable(m, x, b, rule);
            return step::done;
        }
        if (x_var && is_functor_header(hy)) {
            bind_variable(m, x, b, rule);
            return step::done;
        }
        if (y_var && is_functor_header(hx)) {
            bind_variable(m, y, a, rule);
            return step::done;
        }
        if (is_functor_header(hx) && is_functor_header(hy)) {
            if (hx != hy) return step::failed;
            if (CycleSafe && !visited->first_visit(x, y)) return step::done;
            *entered = {x + 1, y + 1, structure_arity(hx)};
            return step::entered;
        }
    } else {
        term_cell *var = cell_ptr(is_ref(a) ? a : b);
        if (*var == make_ref(var)) {
            bind_variable(m, var, is_ref(a) ? b : a, rule);
            return step::done;
        }
    }
    // A run of its own for the call, so that the caller's runs can stay in registers.
    arg_run inner;
    const step s = unify_step<CycleSafe, AlwaysTrail>(a, b, m, &inner, visited);
    if (s == step::entered) *entered = inner;
    return s;
}

// The walk: the pairs of the current run are taken left to right; entering a compound saves
// what is left of the current run and makes the compound's arguments current, so the order is
// that of a depth-first walk and a run costs one stack entry, not one per argument. A pair of
// identical words unifies as it is.
template <bool CycleSafe, bool AlwaysTrail>
int unify_runs(arg_run current, machine *m, work_stack<arg_run> &pending, visited_cells *visited);

// Goes on with the walk of a term that may have met a cycle.
template <bool AlwaysTrail>
[[gnu::noinline]] int unify_cycle_safe(arg_run current, machine *m, work_stack<arg_run> &pending) {
    visited_cells visited;
    return unify_runs<true, AlwaysTrail>(current, m, pending, &visited);
}

template <bool CycleSafe, bool AlwaysTrail>
int unify_runs(arg_run current, machine *m, work_stack<arg_run> &pending, visited_cells *visited) {
    cycle_budget budget;
    for (;;) {
        while (current.count == 0) {
            if (pending.empty()) return 1;
            current = pending.pop();
            if (!CycleSafe) budget.left_to(pending.size());
        }
        const term_cell a = *current.x++, b = *current.y++;
        --current.count;
        if (a == b) continue;
        arg_run entered;
        const step s = unify_pair<CycleSafe, AlwaysTrail>(a, b, m, &entered, visited);
        if (s == step::failed) return 0;
        if (s == step::done) continue;
        if (current.count != 0) pending.push(current);
        current = entered;
        if (!CycleSafe && budget.spent(entered.x, pending.size()))
            return unify_cycle_safe<AlwaysTrail>(current, m, pending);
    }
}

template <bool AlwaysTrail>
int unify_general(term_cell a, term_cell b, machine *m) {
    arg_run entered;
    const step s = unify_pair<false, AlwaysTrail>(a, b, m, &entered, nullptr);
    if (s != step::entered) return s == step::done;
    work_stack<arg_run> pending;
    return unify_runs<false, AlwaysTrail>(entered, m, pending, nullptr);
}

void queue_wakeup(machine *m, uint32_t attribute_ref, term_cell value) {
    if (m->woken_count + 2 > m->woken_capacity) {
        const int32_t capacity = m->woken_capacity * 2;
        auto *grown = static_cast<uint32_t *>(arena_realloc(m->woken, sizeof(uint32_t) * capacity));
        if (grown == nullptr) fatal_exit("Out of memory while allocating woken goals array");
        m->woken = grown;
        m->woken_capacity = capacity;
    }
    m->woken[m->woken_count++] = attribute_ref;
    m->woken[m->woken_count++] = value;
}

}  // namespace

int unify_terms(term_cell a, term_cell b, machine *m) { return unify_general<false>(a, b, m); }

int unify_terms_always_trail(term_cell a, term_cell b, machine *m) { return unify_general<true>(a, b, m); }

void bind_attvar(term_cell *attvar, term_cell value, machine *m) {
    m->live_heap_limit = nullptr;
    trail_ensure_room(m);
    trail_value(m, attvar);
    *attvar = value;
    queue_wakeup(m, make_ref(attvar + 1), value);
}

void queue_not_unify(machine *m, term_cell x, term_cell y) {
    term_cell *h = m->H;
    h[0] = interned_atom_cell(interned_atom_id::not_unify);
    h[1] = make_list(h + 2);
    h[2] = y;
    h[3] = nil_atom;
    m->H = h + 4;
    m->live_heap_limit = nullptr;
    queue_wakeup(m, make_list(h), x);
}

void build_wakeup_goal(int32_t functor, machine *m) {
    term_cell *h = m->H;
    term_cell list = nil_atom;
    if (m->woken_count > 0) {
        list = make_list(h);
        for (int32_t i = 0; i < m->woken_count; ++i, h += 2) {
            h[0] = m->woken[i];
            h[1] = i + 1 < m->woken_count ? make_list(h + 2) : nil_atom;
        }
    }
    const functor_entry &f = functab[functor];
    if (f.arity > 0) {
        h[0] = make_functor_header(functor, static_cast<uint32_t>(f.arity));
        for (int32_t i = 1; i <= f.arity; ++i) h[i] = m->A[i];
        m->A[2] = make_ref(h);
        h += f.arity + 1;
    } else {
        m->A[2] = atom_cell(f.module, f.name);
    }
    m->A[1] = list;
    m->H = h;
    m->woken_count = 0;
}
