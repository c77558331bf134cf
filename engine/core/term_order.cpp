// The standard order of terms: variables (attributed ones included, by address) < floats <
// integers < atoms < compound terms. Atoms and functors that differ only in their module are
// ordered by module number, so that distinct terms never compare equal; a list pair counts as
// the compound '.'/2 and precedes a structure of that name.
#include <cmath>
#include <cstring>

#include "core/cycle_guard.h"
#include "core/work_stack.h"
#include "logicore/symbols.h"
#include "logicore/unify.h"

namespace {

enum class rank { variable, floating, integer, atom, compound, invalid };

struct view {
    rank r;
    term_cell word;     // the word reached (header word for structures and floats)
    term_cell *where;   // the cell that held it (variables, structures, floats)
};

view view_of(term_cell t) {
    term_cell *where;
    const term_cell w = deref_value(t, &where);
    if (is_ref(w) || is_attvar_header(w)) return {rank::variable, w, where};
    if (is_float_header(w)) return {rank::floating, w, where};
    if (is_int(w)) return {rank::integer, w, where};
    if (is_atom(w)) return {rank::atom, w, where};
    if (is_list(w) || is_functor_header(w)) return {rank::compound, w, where};
    return {rank::invalid, w, where};
}

int sign(long v) { return (v > 0) - (v < 0); }

int compare_floats(double x, double y) {
    if (std::isnan(x) || std::isnan(y)) return std::isnan(x) - std::isnan(y);
    return (x > y) - (x < y);
}

int compare_atoms(term_cell a, term_cell b) {
    const atom_entry *x = atom_entry_of(atom_number_of(a)), *y = atom_entry_of(atom_number_of(b));
    const int by_name = std::strcmp(x->name, y->name);
    return by_name != 0 ? sign(by_name) : sign(long{x->module} - y->module);
}

// Name, arity and module of a compound term's principal functor; a list pair is '.'/2.
struct principal {
    const char *name;
    uint32_t arity;
    int32_t module;
    bool is_list;
};

principal principal_of(term_cell word) {
    if (is_list(word)) return {".", 2, 0, true};
    const functor_entry &f = functab[header_functor(word)];
    return {f.name, structure_arity(word), f.module, false};
}

int compare_principals(const principal &x, const principal &y) {
    if (x.arity != y.arity) return x.arity < y.arity ? -1 : 1;
    const int by_name = std::strcmp(x.name, y.name);
    if (by_name != 0) return sign(by_name);
    if (x.is_list != y.is_list) return x.is_list ? -1 : 1;
    return sign(long{x.module} - y.module);
}

struct term_pair {
    term_cell a, b;
};

// Compares the principal parts of one pair. When they are equal and compound, pushes the
// argument pairs, last first, so that they are compared left to right, and sets entered to the
// first term's compound cell. In the cycle-safe form (visited set), a pair of compounds met
// again adds nothing: its arguments are already pending or equal, so the first difference, if
// any, is found elsewhere.
template <bool CycleSafe>
int compare_step(term_cell a, term_cell b, work_stack<term_pair> &pending, visited_cells *visited,
                 const term_cell *&entered) {
    if (a == b) return 0;  // the same cell value: the same atom or integer, or the same place
    const view x = view_of(a), y = view_of(b);
    if (x.r != y.r) return x.r < y.r ? -1 : 1;
    switch (x.r) {
    case rank::variable:
        return sign(static_cast<long>(addr_to_word(x.where)) - static_cast<long>(addr_to_word(y.where)));
    case rank::floating:
        return compare_floats(float_at(x.where), float_at(y.where));
    case rank::integer:
        return sign(long{int_value(x.word)} - int_value(y.word));
    case rank::atom:
        return compare_atoms(x.word, y.word);
    case rank::invalid:
        return sign(static_cast<long>(x.word) - static_cast<long>(y.word));
    case rank::compound:
        break;
    }
    if (is_list(x.word) && is_list(y.word)) {
        const term_cell *p = list_pair(x.word), *q = list_pair(y.word);
        if (p != q && (!CycleSafe || visited->first_visit(p, q))) {
            pending.push({p[1], q[1]});
            pending.push({p[0], q[0]});
            entered = p;
        }
        return 0;
    }
    if (x.word != y.word) return compare_principals(principal_of(x.word), principal_of(y.word));
    if (x.where != y.where && (!CycleSafe || visited->first_visit(x.where, y.where))) {
        for (uint32_t i = structure_arity(x.word); i >= 1; --i) pending.push({x.where[i], y.where[i]});
        entered = x.where;
    }
    return 0;
}

// Goes on with the pending pairs of a comparison that may have met a cycle.
[[gnu::noinline]] int compare_cycle_safe(work_stack<term_pair> &pending) {
    visited_cells visited;
    const term_cell *entered;
    while (!pending.empty()) {
        const term_pair p = pending.pop();
        const int c = compare_step<true>(p.a, p.b, pending, &visited, entered);
        if (c != 0) return c;
    }
    return 0;
}

}  // namespace

int compare_terms(term_cell a, term_cell b) {
    // Atomic pairs and identical terms need no stack of pending pairs.
    const term_cell x = deref(a), y = deref(b);
    if (x == y) return 0;
    if (is_atom(x) && is_atom(y)) return compare_atoms(x, y);
    if (is_int(x) && is_int(y)) return sign(long{int_value(x)} - int_value(y));
    work_stack<term_pair> pending;
    pending.push({a, b});
    cycle_budget budget;
    while (!pending.empty()) {
        const term_pair p = pending.pop();
        const size_t low = pending.size();
        const term_cell *entered = nullptr;
        const int c = compare_step<false>(p.a, p.b, pending, nullptr, entered);
        if (c != 0) return c;
        if (entered && budget.spent(entered, low, low)) return compare_cycle_safe(pending);
    }
    return 0;
}
