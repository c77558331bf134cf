// Variable numbering and the variant test. Both work by binding variables temporarily and
// pushing every binding on the trail, so that they can be undone (variant) or kept until
// backtracking (numbering).
#include "services/term_utils.h"

#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>

#include "code/loader_builtins.h"
#include "core/cycle_guard.h"
#include "core/work_stack.h"
#include "services/builtin_args.h"
#include "services/term_walk.h"

namespace {

term_cell var_functor_header() { return static_cast<term_cell>(used_atoms[WK_var_header]); }

void mark_header(machine *m, term_cell *header, term_cell marker) {
    trail_ensure_room(m);
    trail_value(m, header);
    *header = marker;
}

// Binds every unbound variable of t to [] (trailed whatever its age), depth first and left to
// right; returns how many.
int64_t mark_vars_nil(machine *m, term_cell t) {
    int64_t count = 0;
    for_each_variable_of(t, [](term_cell d) { return is_unbound(d); }, [m, &count](term_cell d) {
        bind_variable(m, cell_ptr(d), nil_atom, trail_rule::always);
        ++count;
    });
    return count;
}

// --- unnumbervars -----------------------------------------------------------------------------
struct unnumbering {
    int32_t start, end;
    std::unordered_map<int32_t, term_cell *> first_cell;  // the variable made for each number
};

bool is_var_structure(const term_cell *p) {
    return *p == var_functor_header() && header_arity_field(*p) == 1;
}

// Turns the '$VAR'(K) structure at p into the variable of K; false (with a message) on a bad K.
bool unnumber_one(machine *m, term_cell *p, unnumbering &u) {
    const term_cell k = deref(p[1]);
    if (!is_int(k)) {
        std::fputs("buggy $VAR!\n", stderr);
        return false;
    }
    const int32_t n = int_value(k);
    if (n >= u.end) {
        std::fputs("unnumbervars: third argument to low!", stderr);
        return false;
    }
    if (n < u.start) {
        std::fputs("unnumbervars: first argument to large!", stderr);
        return false;
    }
    trail_ensure_room(m);
    trail_value(m, p);
    auto [it, fresh] = u.first_cell.try_emplace(n, p);
    if (fresh) make_unbound(p);
    else *p = make_ref(it->second);
    return true;
}

bool unnumber(machine *m, term_cell t, unnumbering &u) {
    work_stack<term_cell> pending;
    pending.push(t);
    while (!pending.empty()) {
        const term_cell d = deref(pending.pop());
        if (is_list(d)) {
            pending.push(list_pair(d)[1]);
            pending.push(list_pair(d)[0]);
            continue;
        }
        if (!is_structure(d)) continue;
        term_cell *p = cell_ptr(d);
        if (is_var_structure(p)) {
            if (!unnumber_one(m, p, u)) return false;
            continue;
        }
        for (uint32_t i = structure_arity(*p); i >= 1; --i) pending.push(p[i]);
    }
    return true;
}

// --- variant ----------------------------------------------------------------------------------
// Paired variables are bound to the same marker: a cell of a tag that no term uses, numbered so
// that each pair has its own.
constexpr uint32_t MARKER_TAG = 0xD;
bool is_marker(term_cell c) { return (c & 15u) == MARKER_TAG; }

struct variant_walk {
    machine *m;
    uint32_t next_marker = 1;
};

struct term_pair {
    term_cell a, b;
};

// Two cyclic terms are walked as rational trees: once the walk has met a cycle (or gone on
// longer than terms without cycles could make it), a pair of compounds met again is not walked
// again.
bool is_variant(variant_walk &w, term_cell first, term_cell second) {
    work_stack<term_pair> pending;
    pending.push({first, second});
    cycle_budget budget;
    std::unique_ptr<visited_cells> visited;
    const auto seen_before = [&budget, &visited, &pending](const term_cell *p, const term_cell *q) {
        if (!visited && budget.spent(p, pending.size(), pending.size()))
            visited = std::make_unique<visited_cells>();
        return visited && !visited->first_visit(p, q);
    };
    while (!pending.empty()) {
        const term_pair item = pending.pop();
        const term_cell da = deref(item.a), db = deref(item.b);
        if (is_unbound(da)) {
            if (!is_unbound(db)) return false;
            const term_cell marker = (w.next_marker++ << 4) | MARKER_TAG;
            bind_variable(w.m, cell_ptr(da), marker, trail_rule::always);
            if (db != da) bind_variable(w.m, cell_ptr(db), marker, trail_rule::always);
            continue;
        }
        if (is_marker(da) || is_atom(da) || is_int(da)) {
            if (da != db) return false;
            continue;
        }
        if (is_list(da)) {
            if (!is_list(db)) return false;
            if (seen_before(list_pair(da), list_pair(db))) continue;
            pending.push({list_pair(da)[1], list_pair(db)[1]});
            pending.push({list_pair(da)[0], list_pair(db)[0]});
            continue;
        }
        if (is_attvar_term(da)) {
            // An attributed variable pairs with another one whose attributes are a variant of
            // its own. Its header takes the marker through a value entry, which restores it.
            if (!is_attvar_term(db)) return false;
            term_cell *p = cell_ptr(da), *q = cell_ptr(db);
            pending.push({p[1], q[1]});
            const term_cell marker = (w.next_marker++ << 4) | MARKER_TAG;
            mark_header(w.m, p, marker);
            if (q != p) mark_header(w.m, q, marker);
            continue;
        }
        if (is_float_term(da)) {
            if (!is_float_term(db) || !(float_at(cell_ptr(da)) == float_at(cell_ptr(db)))) return false;
            continue;
        }
        if (!is_structure(da) || !is_structure(db)) return false;
        const term_cell *p = cell_ptr(da), *q = cell_ptr(db);
        if (*p != *q) return false;
        if (seen_before(p, q)) continue;
        for (uint32_t i = structure_arity(*p); i >= 1; --i) pending.push({p[i], q[i]});
    }
    return true;
}

}  // namespace

int b_dollar_numbervars_3(machine *m) {
    const term_cell start = builtin_deref(m, 2);
    if (!is_int(start)) {
        std::fputs("Bad argument for numbervars/3\n", stderr);
        return 0;
    }
    const ptrdiff_t mark = m->TR - m->trail_start;
    const int64_t count = mark_vars_nil(m, builtin_arg(m, 1));
    if (2 * count > m->heap_limit - m->H) {
        untrail_to(m, m->trail_start + mark);
        m->woken_count = 0;
        if (!heap_room(m, 3, 2 * count, "$numbervars/3")) return 0;
        return b_dollar_numbervars_3(m);
    }
    const int32_t end = static_cast<int32_t>(int_value(start) + count);
    int32_t k = end;
    for (uint32_t *entry = m->TR; entry > m->trail_start + mark;) {
        --entry;
        term_cell *var = word_to_addr<term_cell>(*entry);
        term_cell *s = m->H;
        s[0] = var_functor_header();
        s[1] = make_int(--k);
        m->H += 2;
        *var = make_ref(s);
    }
    return bind_or_unify(m, builtin_arg(m, 3), make_int(end));
}

int b_unnumbervars_3(machine *m) {
    const term_cell start = builtin_deref(m, 2), end = builtin_deref(m, 3);
    if (!is_int(start)) {
        std::fputs("Bad second argument for unnumbervars/3\n", stderr);
        return 0;
    }
    if (!is_int(end)) {
        std::fputs("Bad third argument for unnumbervars/3\n", stderr);
        return 0;
    }
    unnumbering u{int_value(start), int_value(end), {}};
    return unnumber(m, builtin_arg(m, 1), u) ? 1 : 0;
}

int b_variant_2(machine *m) {
    const ptrdiff_t mark = m->TR - m->trail_start;
    variant_walk w{m};
    const bool same = is_variant(w, builtin_arg(m, 1), builtin_arg(m, 2));
    untrail_to(m, m->trail_start + mark);
    m->woken_count = 0;
    return same ? 1 : 0;
}

namespace {

int acyclic_term_foreign(machine *m) { return is_acyclic_term(m->A[1]); }

int skip_list_foreign(machine *m) {
    const list_skip walked = skip_list_pairs(m->A[1]);
    if (walked.pairs > static_cast<uint64_t>(SMALL_INT_MAX)) return 0;
    return unify_terms(m->A[2], make_int(static_cast<int32_t>(walked.pairs)), m) &&
           unify_terms(m->A[3], walked.tail, m);
}

// $memberchk(X, L, Status, At): the walk of memberchk/2. X is unified with each element of L in
// turn, a failed attempt undone from the trail, until one unifies (Status 1). The walk stops
// without binding anything at a partial list's tail (Status 2, At the tail), at an element whose
// unification woke goals, which only the caller can run (Status 3, At the pair from that
// element on, whose rest is known to end), and at a cycle (Status 4). It fails at the end of
// the list or at a tail that is no list.
enum memberchk_status { member_found = 1, member_open = 2, member_woke = 3, member_cyclic = 4 };

// Drops the trail entries above mark of cells at or above HB: backtracking need not restore
// them, and a unification that trails only what it must would not have made them.
void drop_needless_trail(machine *m, uint32_t *mark) {
    if (m->TR == mark) return;
    struct entry {
        uint32_t words[2];
        int size;
    };
    std::vector<entry> kept;
    for (uint32_t *top = m->TR; top > mark;) {
        const bool value = (top[-1] & 1u) != 0;
        const entry e = value ? entry{{top[-2], top[-1]}, 2} : entry{{top[-1], 0}, 1};
        const term_cell *cell = word_to_addr<term_cell>(value ? top[-1] - 1 : top[-1]);
        if (cell < m->HB) kept.push_back(e);
        top -= e.size;
    }
    m->TR = mark;
    for (auto e = kept.rbegin(); e != kept.rend(); ++e)
        for (int i = 0; i < e->size; ++i) *m->TR++ = e->words[i];
}

int memberchk_answer(machine *m, memberchk_status status, term_cell at) {
    return unify_terms(m->A[3], make_int(status), m) && unify_terms(m->A[4], at, m);
}

int memberchk_foreign(machine *m) {
    const term_cell x = m->A[1];
    const int32_t woken_before = m->woken_count;
    term_cell *at;
    term_cell v = deref_value(m->A[2], &at);
    const term_cell *mark = nullptr;
    uint64_t steps = 0, next_mark = 1;
    while (is_list(v)) {
        const term_cell *pair = list_pair(v);
        if (pair == mark) return memberchk_answer(m, member_cyclic, nil_atom);
        if (++steps == next_mark) {
            mark = pair;
            next_mark *= 2;
        }
        // An offset, as the trail may move when it grows.
        const ptrdiff_t trail_mark = m->TR - m->trail_start;
        const bool unified = unify_terms_always_trail(x, pair[0], m) != 0;
        const bool woke = m->woken_count != woken_before;
        if (unified && !woke) {
            drop_needless_trail(m, m->trail_start + trail_mark);
            return memberchk_answer(m, member_found, nil_atom);
        }
        untrail_to(m, m->trail_start + trail_mark);
        m->woken_count = woken_before;
        if (unified) {
            if (is_list(deref(skip_list_pairs(v).tail))) return memberchk_answer(m, member_cyclic, nil_atom);
            return memberchk_answer(m, member_woke, v);
        }
        v = deref_value(pair[1], &at);
    }
    const term_cell tail = term_of(v, at);
    if (is_unbound(tail) || is_attvar_term(tail)) return memberchk_answer(m, member_open, tail);
    return 0;
}

}  // namespace

void define_list_walk_predicates(machine *m) {
    define_foreign_pred(atom_lookup(0, "$skip_list"), 3, skip_list_foreign, m);
    define_foreign_pred(atom_lookup(0, "$memberchk"), 4, memberchk_foreign, m);
}

void define_acyclic_term_predicate(machine *m) {
    define_foreign_pred(atom_lookup(0, "acyclic_term"), 1, acyclic_term_foreign, m);
}

// --- entry points of built-in instructions (the opcode list binds them) -------------------------

int ground_builtin(machine *m) { return holds_no_variable(builtin_arg(m, 1)); }
