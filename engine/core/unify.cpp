// Unification with trailing, binding of attributed variables and the woken-goals queue.
// Both unifications walk their terms depth first, left to right, with an explicit stack of
// pending pairs, so neither long lists nor deeply nested terms need native stack depth.
#include <cmath>
#include <cstring>
#include <utility>

#include "core/cycle_guard.h"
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

trail_rule rule_of(bool always_trail) { return always_trail ? trail_rule::always : trail_rule::below_hb; }

bool floats_unify(term_cell a, term_cell b) {
    const double x = float_at(cell_ptr(a)), y = float_at(cell_ptr(b));
    return (std::isnan(x) && std::isnan(y)) || x == y;
}

struct term_pair {
    term_cell a, b;
};

enum class step { failed, done, entered };

// Unifies one pair; a list or structure pushes its remaining argument pairs, last first, so
// that they are taken left to right, as a depth-first walk would, and answers entered. In the
// cycle-safe form (Visited set), a pair of compounds met again is taken as unified: its
// arguments are already pending or done, which gives the rational-tree answer.
template <bool CycleSafe>
step unify_step(term_cell a, term_cell b, machine *m, bool always_trail, work_stack<term_pair> &pending,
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
            bind_variable(m, cell_ptr(b), a, rule_of(always_trail));
        } else if (kb == kind::attvar) {
            bind_attvar(cell_ptr(b), a, m);
        } else {
            bind_variable(m, cell_ptr(a), b, rule_of(always_trail));
        }
        return step::done;
    case kind::attvar:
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
        if (x[1] != y[1]) pending.push({x[1], y[1]});  // the same word unifies as it is
        if (x[0] != y[0]) pending.push({x[0], y[0]});
        return step::entered;
    }
    case kind::structure: {
        if (kb != kind::structure) return step::failed;
        const term_cell *x = cell_ptr(a), *y = cell_ptr(b);
        if (x[0] != y[0]) return step::failed;
        if (CycleSafe && !visited->first_visit(x, y)) return step::done;
        for (uint32_t i = structure_arity(x[0]); i >= 1; --i)
            if (x[i] != y[i]) pending.push({x[i], y[i]});
        return step::entered;
    }
    }
    return step::failed;
}

// Goes on with the pending pairs of a walk that may have met a cycle.
[[gnu::noinline]] int unify_cycle_safe(machine *m, bool always_trail, work_stack<term_pair> &pending) {
    visited_cells visited;
    while (!pending.empty()) {
        const term_pair p = pending.pop();
        if (unify_step<true>(p.a, p.b, m, always_trail, pending, &visited) == step::failed) return 0;
    }
    return 1;
}

int unify_general(term_cell a, term_cell b, machine *m, bool always_trail) {
    work_stack<term_pair> pending;
    pending.push({a, b});
    cycle_budget budget;
    while (!pending.empty()) {
        const term_pair p = pending.pop();
        const step s = unify_step<false>(p.a, p.b, m, always_trail, pending, nullptr);
        if (s == step::failed) return 0;
        if (s == step::entered && budget.spent()) return unify_cycle_safe(m, always_trail, pending);
    }
    return 1;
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

int unify_terms(term_cell a, term_cell b, machine *m) { return unify_general(a, b, m, false); }

int unify_terms_always_trail(term_cell a, term_cell b, machine *m) { return unify_general(a, b, m, true); }

void bind_attvar(term_cell *attvar, term_cell value, machine *m) {
    m->live_heap_limit = nullptr;
    trail_ensure_room(m);
    trail_value(m, attvar);
    *attvar = value;
    queue_wakeup(m, make_ref(attvar + 1), value);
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
