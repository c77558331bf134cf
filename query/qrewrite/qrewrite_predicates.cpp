// The qrewrite plug-in: start-up and foreign predicates.
#include "qrewrite_predicates.h"

#include <iostream>
#include <utility>
#include <vector>

#include "gapic/foreign.h"
#include "gapic/module_init.h"
#include "gapic/predicate_table.h"
#include "logicore/unify.h"
#include "query_plans.h"
#include "query_store.h"

namespace qrewrite {

namespace {

int *variable_symbol = nullptr;
int *once_symbol = nullptr;

bool started() {
    if (variable_symbol != nullptr) return true;
    std::cerr << "qrewrite: the module's start-up has not run" << std::endl;
    return false;
}

// The walks over a query's literals would not end on a cyclic term: it is refused.
bool acyclic(const gapic::Call &call, int i) {
    return is_acyclic_term(gapic_value(call.ref(i))) || call.bad_arg(i, "the term is cyclic");
}

// A literal must be a goal: a number is none (a variable stands for call/1 of it).
void check_callable(long literal) {
    const term_cell c = gapic_value(literal);
    if (is_int(c) || is_float_term(c)) throw gapic_error::type_error("callable", literal);
}

// The elements of the proper list in `list` appended to *literals, each a goal; a list of
// another shape raises type_error(list, L) or the instantiation error, a number
// type_error(callable, G).
void append_literals(long list, std::vector<long> *literals) {
    const std::vector<long> elements = gapic_proper_list_elements(list);
    for (long e : elements) check_callable(e);
    literals->insert(literals->end(), elements.begin(), elements.end());
}

// A smart body [Fixed|Rest] split into its two lists; false after a message when it is [].
bool split_smart(long body, long *fixed, long *rest) {
    gapic_proper_list_length(body);
    return gapic_get_list(body, fixed, rest);
}

bool set_query(const gapic::Call &call, bool smart) {
    if (!started() || !acyclic(call, 1) || !acyclic(call, 2)) return false;
    const long key = call.ref(1);
    const long body = call.ref(2);
    check_callable(key);
    std::vector<long> literals{key};
    int fixed_count = 0;
    if (smart) {
        long fixed = 0;
        long rest = 0;
        if (!split_smart(body, &fixed, &rest)) return false;
        append_literals(fixed, &literals);
        fixed_count = static_cast<int>(literals.size());
        append_literals(rest, &literals);
    } else {
        append_literals(body, &literals);
    }
    return query_store().store(literals, fixed_count);
}

// The body's elements, element k-1 standing for literal k; false when they do not match the
// stored query.
bool body_elements(const char *who, long body, std::vector<long> *elements) {
    const QueryStore &store = query_store();
    if (store.literal_count() == 0) {
        std::cerr << who << ": no query stored" << std::endl;
        return false;
    }
    if (store.fixed_count() == 0) {
        append_literals(body, elements);
    } else {
        long fixed = 0;
        long rest = 0;
        if (!split_smart(body, &fixed, &rest)) return false;
        append_literals(fixed, elements);
        const bool fixed_matches = static_cast<int>(elements->size()) == store.fixed_count() - 1;
        append_literals(rest, elements);
        if (!fixed_matches) elements->clear();
    }
    if (static_cast<int>(elements->size()) == store.literal_count() - 1) return true;
    std::cerr << who << " - arg 1: the body does not match the stored query" << std::endl;
    return false;
}

// Heap cells of the list of plan p and of its sub-plans, at any depth.
long cells_of(const QueryPlanner &planner, int p) {
    long cells = 0;
    std::vector<int> pending{p};
    while (!pending.empty()) {
        const int plan = pending.back();
        pending.pop_back();
        for (const PlanEntry &e : planner.plan(plan).members) {
            cells += 2;
            if (e.kind == PlanEntry::SubPlan) {
                cells += 2;
                pending.push_back(e.value);
            }
        }
    }
    return cells;
}

// The list of plan p's entries: literal k gives the caller's element k-1, a sub-plan once(L).
// The room of cells_of(p) has been made; sub-plans wait on a stack with the cell they fill.
term_cell build_list(const QueryPlanner &planner, int p, const std::vector<long> &elements) {
    term_cell result = nil_atom;
    std::vector<std::pair<term_cell *, int>> pending{{&result, p}};
    while (!pending.empty()) {
        const auto [into, plan] = pending.back();
        pending.pop_back();
        term_cell *tail = into;
        for (const PlanEntry &e : planner.plan(plan).members) {
            term_cell head;
            if (e.kind == PlanEntry::Literal) {
                head = gapic_value(elements[static_cast<size_t>(e.value - 1)]);
            } else {
                head = gapic_build_struct(gapic_symbol_cell(once_symbol));
                pending.emplace_back(cell_ptr(head) + 1, e.value);
            }
            const term_cell pair = gapic_build_pair(head, nil_atom);
            *tail = pair;
            tail = list_pair(pair) + 1;
        }
        *tail = nil_atom;
    }
    return result;
}

bool transform(const gapic::Call &call, Transformation t) {
    if (!started() || !acyclic(call, 1)) return false;
    const long body = call.ref(1);
    const long out = call.ref(2);
    std::vector<long> elements;
    if (!body_elements(call.row.name, body, &elements)) return false;
    const QueryStore &store = query_store();
    QueryPlanner planner(store.literal_vars(), std::max(store.variable_span(), store.variable_count()),
                         store.fixed_count());
    const int plan = planner.run(t);
    if (!gapic_heap_room(cells_of(planner, plan))) return false;
    return gapic_unify(build_list(planner, plan, elements), gapic_value(out));
}

}  // namespace

}  // namespace qrewrite

extern "C" int gapic_module_init_query_qrewrite_qrewrite(machine *) {
    std::cout << "Initializing Query Transformation Library" << std::endl;
    if (gapic_global_machine == nullptr) {
        std::cerr << "qrewrite: the bridge's start-up has not run" << std::endl;
        return 0;
    }
    if (qrewrite::variable_symbol == nullptr) {
        qrewrite::variable_symbol = gapic_take_symbol();
        qrewrite::once_symbol = gapic_take_symbol();
    }
    gapic_set_symbol_functor(qrewrite::variable_symbol, "$CTVAR", 1);
    gapic_set_symbol_functor(qrewrite::once_symbol, "once", 1);
    qrewrite::QueryStore::set_variable_functor(gapic_symbol_cell(qrewrite::variable_symbol));
    GAPICRegisterAllTypes();
    return 1;
}

namespace qrewrite {

using gapic::Call;
using gapic::Term;

GAPIC_DECLARE_BODIES(QREWRITE_PREDICATES)

namespace body {

bool qrewrite_set_query(Call &call) { return set_query(call, false); }
bool qrewrite_set_query_smart(Call &call) { return set_query(call, true); }
bool qrewrite_once(Call &call) { return transform(call, Transformation::Once); }
bool qrewrite_once_nr(Call &call) { return transform(call, Transformation::OnceNr); }
bool qrewrite_cut(Call &call) { return transform(call, Transformation::Cut); }
bool qrewrite_cut_nr(Call &call) { return transform(call, Transformation::CutNr); }
bool qrewrite_smart(Call &call) { return transform(call, Transformation::Smart); }
bool qrewrite_smart_once(Call &call) { return transform(call, Transformation::SmartOnce); }
bool qrewrite_dummy(Call &call) { return transform(call, Transformation::Dummy); }

}  // namespace body

GAPIC_PREDICATE_TABLE(QREWRITE_PREDICATES)

}  // namespace qrewrite

GAPIC_PLUGIN_ENTRY(qrewrite, gapic_module_init_query_qrewrite_qrewrite, QREWRITE_PREDICATES)
