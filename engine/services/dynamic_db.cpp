#include "services/dynamic_db.h"

#include "code/loader_builtins.h"
#include "logicore/symbols.h"
#include "logicore/term.h"
#include "logicore/unify.h"
#include "services/builtin_args.h"
#include "services/records.h"

namespace {

constexpr int WALK_GEN_REGISTER = 3;
constexpr int WALK_MARK_REGISTER = 5;

// The fields of a clause store '$pred'(First, Last, Dead, Unkeyed, Index, PurgeAt) and of a
// cell '$cl'(Clause, Next, Born, Died, Key, KeyNext); a key chain is '$kc'(First, Last).
enum : int { PRED_FIRST = 1, PRED_UNKEYED = 4, PRED_INDEX = 5 };
enum : int { CELL_CLAUSE = 1, CELL_NEXT = 2, CELL_BORN = 3, CELL_DIED = 4, CELL_KEY_NEXT = 6 };
enum : int { KEY_CHAIN_FIRST = 1 };

// The symbols the walk compares with, interned once.
struct walk_symbols {
    term_cell end = 0, none = 0, list_key = 0, more = 0, end_word = 0, walk_mark = 0;
    term_cell fact_more = 0, fact_end = 0, clause_more = 0, clause_end = 0;
    term_cell neck = 0, cell = 0, pred = 0, key_chain = 0, store_key = 0, generation_key = 0;
};
walk_symbols symbols;

void intern_walk_symbols() {
    symbols.end = atom_cell(0, "$end");
    symbols.none = atom_cell(0, "$none");
    symbols.list_key = atom_cell(0, "$dyn_list");
    symbols.fact_more = atom_cell(0, "fact_more");
    symbols.fact_end = atom_cell(0, "fact_end");
    symbols.clause_more = atom_cell(0, "clause_more");
    symbols.clause_end = atom_cell(0, "clause_end");
    symbols.more = atom_cell(0, "more");
    symbols.end_word = atom_cell(0, "end");
    symbols.walk_mark = atom_cell(0, DYN_WALK_MARK);
    symbols.store_key = atom_cell(0, "$dyn");
    symbols.generation_key = atom_cell(0, "$dyn_gen");
    symbols.neck = functor_header_cell(0, 2, ":-");
    symbols.cell = functor_header_cell(0, 6, "$cl");
    symbols.pred = functor_header_cell(0, 7, "$pred");
    symbols.key_chain = functor_header_cell(0, 2, "$kc");
}

bool has_header(term_cell d, term_cell header) { return is_structure(d) && *cell_ptr(d) == header; }
term_cell field(term_cell structure, int i) { return deref(cell_ptr(structure)[i]); }
bool is_immediate(term_cell d) { return is_atom(d) || is_int(d); }

// The registers a choicepoint saved lie between the previous choicepoint's header and its own
// (the stack's start counts as the bottom header); one that saved fewer than five cannot hold
// the mark.
bool saved_registers_reach(const uint32_t *b, const uint32_t *below, int k) {
    return b - k >= below;
}

// What the walk's head test sees of a term's outer cell. Variables and attributed variables are
// open: they are never judged.
enum class outer_kind : uint8_t { immediate, real, list, structure, open };

outer_kind kind_of(term_cell d) {
    if (is_immediate(d)) return outer_kind::immediate;
    if (is_list(d)) return outer_kind::list;
    if (is_structure(d)) return outer_kind::structure;
    if (is_float_term(d)) return outer_kind::real;
    return outer_kind::open;
}

// True when the stored term certainly does not unify with the goal's argument g (of kind kg,
// not open), judged from their outer cells alone: different atomic words, terms of different
// kinds (atomic word, float, list pair, structure), or structures of different names; never
// two floats.
bool clash(term_cell s, term_cell g, outer_kind kg) {
    const outer_kind ks = kind_of(s);
    if (ks == outer_kind::open) return false;
    if (ks != kg) return true;
    if (ks == outer_kind::immediate) return s != g;
    if (ks == outer_kind::structure) return *cell_ptr(s) != *cell_ptr(g);
    return false;
}

term_cell stored_head(term_cell clause) { return has_header(clause, symbols.neck) ? field(clause, 1) : clause; }

// False when the stored head of the cell certainly does not unify with the goal.
bool may_match(const term_cell *cell, term_cell goal) {
    if (!is_structure(goal)) return true;
    const term_cell head = stored_head(deref(cell[CELL_CLAUSE]));
    const term_cell *g = cell_ptr(goal);
    if (!is_structure(head) || *cell_ptr(head) != *g) return true;
    const term_cell *h = cell_ptr(head);
    const uint32_t arity = structure_arity(*g);
    for (uint32_t i = 1; i <= arity; ++i) {
        const term_cell a = deref(g[i]);
        const outer_kind k = kind_of(a);
        if (k != outer_kind::open && clash(deref(h[i]), a, k)) return false;
    }
    return true;
}

// Born and Died are written as small integers; anything else is never visible.
bool visible_at(const term_cell *cell, int32_t gen) {
    const term_cell born = cell[CELL_BORN], died = cell[CELL_DIED];
    if (!is_int(born) || !is_int(died) || int_value(born) > gen) return false;
    return int_value(died) == 0 || int_value(died) > gen;
}

// The first cell from cell on along link that is visible at gen and may match the goal,
// or '$end' (also where the chain holds anything but a cell).
term_cell seek(term_cell cell, term_cell goal, int32_t gen, int link) {
    while (has_header(cell, symbols.cell)) {
        const term_cell *c = cell_ptr(cell);
        if (visible_at(c, gen) && may_match(c, goal)) return cell;
        cell = deref(c[link]);
    }
    return symbols.end;
}

// The key of a first argument as the key chains are stored under it; 0 for none (a variable,
// a float or an attributed variable).
term_cell first_argument_key(term_cell a) {
    if (is_immediate(a)) return a;
    if (is_list(a)) return symbols.list_key;
    if (is_structure(a)) return *cell_ptr(a);
    return 0;
}

// Where the walk over the clauses that may match goal starts, and the link it follows: the
// chain of the first argument's key while every live clause has a key, else all clauses.
term_cell chain_start(machine *m, term_cell goal, term_cell pred, int *link) {
    const term_cell index = field(pred, PRED_INDEX);
    if (field(pred, PRED_UNKEYED) == make_int(0) && index != symbols.none && is_atom(index) &&
        is_structure(goal)) {
        if (const term_cell key = first_argument_key(field(goal, 1))) {
            *link = CELL_KEY_NEXT;
            const term_cell stored = record_find(m, index, key);
            const term_cell chain = stored != 0 ? deref(stored) : symbols.end;
            return has_header(chain, symbols.key_chain) ? field(chain, KEY_CHAIN_FIRST) : symbols.end;
        }
    }
    *link = CELL_NEXT;
    return field(pred, PRED_FIRST);
}

bool valid_link(term_cell l) { return l == make_int(CELL_NEXT) || l == make_int(CELL_KEY_NEXT); }

// A fact whose arguments are all atoms and small integers (or an atom): a call unifies it in
// place, no copy made.
bool flat_fact(term_cell cell) {
    const term_cell clause = field(cell, CELL_CLAUSE);
    if (is_atom(clause)) return true;
    if (!is_structure(clause) || *cell_ptr(clause) == symbols.neck) return false;
    const term_cell *c = cell_ptr(clause);
    const uint32_t arity = structure_arity(*c);
    for (uint32_t i = 1; i <= arity; ++i)
        if (!is_immediate(deref(c[i]))) return false;
    return true;
}

// The tag of a walk's step: whether a further cell follows (more/end) and, for a call, whether
// the cell to run now holds a flat fact.
enum class tag_form { walk, call };
term_cell step_tag(tag_form form, term_cell cell, term_cell next) {
    const bool last = next == symbols.end;
    if (form == tag_form::walk) return last ? symbols.end_word : symbols.more;
    if (flat_fact(cell)) return last ? symbols.fact_end : symbols.fact_more;
    return last ? symbols.clause_end : symbols.clause_more;
}

// The start of a walk for goal over the store pred as of gen: binds Link, Cell, Next and Tag,
// the four arguments from register first on; fails when no cell is visible.
int start_walk(machine *m, term_cell goal, term_cell pred, int32_t gen, int first, tag_form form) {
    if (!has_header(pred, symbols.pred)) return 0;
    int link = CELL_NEXT;
    const term_cell cell = seek(chain_start(m, goal, pred, &link), goal, gen, link);
    if (cell == symbols.end) return 0;
    const term_cell next = seek(field(cell, link), goal, gen, link);
    return bind_or_unify(m, m->A[first], make_int(link)) &&
           bind_or_unify(m, m->A[first + 1], cell) && bind_or_unify(m, m->A[first + 2], next) &&
           bind_or_unify(m, m->A[first + 3], step_tag(form, cell, next));
}

// The step of a walk from the cell in A1 on: binds Next (A5) and Tag (A6).
int next_step(machine *m, tag_form form) {
    const term_cell cell = deref(m->A[1]), goal = deref(m->A[2]), gen = deref(m->A[3]);
    const term_cell link = deref(m->A[4]);
    if (!has_header(cell, symbols.cell) || !is_int(gen) || !valid_link(link)) return 0;
    const term_cell next = seek(field(cell, int_value(link)), goal, int_value(gen), int_value(link));
    return bind_or_unify(m, m->A[5], next) && bind_or_unify(m, m->A[6], step_tag(form, cell, next));
}

}  // namespace

void define_dynamic_db_predicates() {
    intern_walk_symbols();
    define_foreign_pred(atom_lookup(0, "$dyn_oldest_gen"), 2, b_dyn_oldest_gen_2, nullptr);
    define_foreign_pred(atom_lookup(0, "$dyn_first"), 7, b_dyn_first_7, nullptr);
    define_foreign_pred(atom_lookup(0, "$dyn_call"), 6, b_dyn_call_6, nullptr);
    define_foreign_pred(atom_lookup(0, "$dyn_next"), 6, b_dyn_next_6, nullptr);
    define_foreign_pred(atom_lookup(0, "$dyn_seek"), 5, b_dyn_seek_5, nullptr);
    define_foreign_pred(atom_lookup(0, "$dyn_call_next"), 6, b_dyn_call_next_6, nullptr);
    define_foreign_pred(atom_lookup(0, "$dyn_unify"), 2, b_dyn_unify_2, nullptr);
}

int b_dyn_oldest_gen_2(machine *m) {
    const term_cell now = deref(m->A[1]);
    if (!is_int(now)) return 0;
    const term_cell mark = symbols.walk_mark;
    int32_t oldest = int_value(now) + 1;
    for (const uint32_t *b = m->B; b > m->choicepoint_start;) {
        const uint32_t *previous = frame_ptr(b, CHP_PREVIOUS_B);
        const uint32_t *below = previous + CHP_HEADER_WORDS;
        if (saved_registers_reach(b, below, WALK_MARK_REGISTER) && b[-WALK_MARK_REGISTER] == mark) {
            const term_cell gen = deref(b[-WALK_GEN_REGISTER]);
            if (is_int(gen) && int_value(gen) < oldest) oldest = int_value(gen);
        }
        b = previous;
    }
    return unify_terms(m->A[2], make_int(oldest), m);
}

int b_dyn_first_7(machine *m) {
    const term_cell goal = deref(m->A[1]), pred = deref(m->A[2]), gen = deref(m->A[3]);
    return is_int(gen) && start_walk(m, goal, pred, int_value(gen), 4, tag_form::walk);
}

int b_dyn_call_6(machine *m) {
    const term_cell goal = deref(m->A[1]);
    if (is_unbound(goal) || is_attvar_term(goal) || is_float_term(goal)) return 0;
    const term_cell pred = record_find(m, record_key(goal), symbols.store_key);
    const term_cell gen = record_find(m, symbols.generation_key, static_cast<term_cell>(used_atoms[WK_default_key]));
    if (pred == 0 || gen == 0 || !is_int(deref(gen))) return 0;
    return bind_or_unify(m, m->A[2], deref(gen)) &&
           start_walk(m, goal, deref(pred), int_value(deref(gen)), 3, tag_form::call);
}

int b_dyn_next_6(machine *m) { return next_step(m, tag_form::walk); }

int b_dyn_call_next_6(machine *m) { return next_step(m, tag_form::call); }

int b_dyn_seek_5(machine *m) {
    const term_cell cell = deref(m->A[1]), goal = deref(m->A[2]), gen = deref(m->A[3]);
    const term_cell link = deref(m->A[4]);
    if (!is_int(gen) || !valid_link(link)) return 0;
    return bind_or_unify(m, m->A[5], seek(cell, goal, int_value(gen), int_value(link)));
}

int b_dyn_unify_2(machine *m) {
    const term_cell cell = deref(m->A[1]), goal = deref(m->A[2]);
    if (!has_header(cell, symbols.cell) || !flat_fact(cell)) return 0;
    const term_cell fact = field(cell, CELL_CLAUSE);
    if (is_atom(fact)) return fact == goal;
    if (!is_structure(goal) || *cell_ptr(fact) != *cell_ptr(goal)) return 0;
    const int arity = static_cast<int>(structure_arity(*cell_ptr(fact)));
    for (int i = 1; i <= arity; ++i) {
        const term_cell g = deref(cell_ptr(goal)[i]), s = field(fact, i);
        if (g == s) continue;
        if (is_unbound(g)) bind_variable(m, cell_ptr(g), s);
        else if (!unify_terms(g, s, m)) return 0;
    }
    return 1;
}
