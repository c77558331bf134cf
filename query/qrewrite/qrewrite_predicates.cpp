// The qrewrite plug-in: start-up and foreign predicates.
#include "qrewrite_predicates.h"

#include <iostream>
#include <utility>
#include <vector>

#include "gapic/foreign.h"
#include "gapic/module_init.h"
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
bool acyclic(const char *who, int arg) {
    if (is_acyclic_term(gapic_value(gapic_arg(arg)))) return true;
    std::cerr << who << " - arg " << arg << ": the term is cyclic" << std::endl;
    return false;
}

bool set_query(bool smart) {
    const char *who = smart ? "qrewrite_set_query_smart/2" : "qrewrite_set_query/2";
    if (!started() || !acyclic(who, 1) || !acyclic(who, 2)) return false;
    const long key = gapic_arg(1);
    const long body = gapic_arg(2);
    std::vector<long> literals{key};
    int fixed_count = 0;
    if (smart) {
        long fixed = 0;
        long rest = 0;
        if (!gapic_get_list(body, &fixed, &rest)) return false;
        const std::vector<long> head = list_element_refs(fixed);
        literals.insert(literals.end(), head.begin(), head.end());
        fixed_count = 1 + static_cast<int>(head.size());
        const std::vector<long> tail = list_element_refs(rest);
        literals.insert(literals.end(), tail.begin(), tail.end());
    } else {
        const std::vector<long> elements = list_element_refs(body);
        literals.insert(literals.end(), elements.begin(), elements.end());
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
        *elements = list_element_refs(body);
    } else {
        long fixed = 0;
        long rest = 0;
        if (!gapic_get_list(body, &fixed, &rest)) return false;
        *elements = list_element_refs(fixed);
        const bool fixed_matches = static_cast<int>(elements->size()) == store.fixed_count() - 1;
        const std::vector<long> tail = list_element_refs(rest);
        elements->insert(elements->end(), tail.begin(), tail.end());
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

bool transform(const char *who, Transformation t) {
    if (!started() || !acyclic(who, 1)) return false;
    const long body = gapic_arg(1);
    const long out = gapic_arg(2);
    std::vector<long> elements;
    if (!body_elements(who, body, &elements)) return false;
    const QueryStore &store = query_store();
    QueryPlanner planner(store.literal_vars(), std::max(store.variable_span(), store.variable_count()),
                         store.fixed_count());
    const int plan = planner.run(t);
    if (!gapic_heap_room(cells_of(planner, plan))) return false;
    return gapic_unify(build_list(planner, plan, elements), gapic_value(out));
}

}  // namespace

}  // namespace qrewrite

using qrewrite::Transformation;

extern "C" {

int gapic_module_init_query_qrewrite_qrewrite(machine *) {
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

int qrewrite_set_query(machine *m) {
    return gapic_foreign_call(m, GAPIC_WHO(qrewrite_set_query), [] { return qrewrite::set_query(false); });
}
int qrewrite_set_query_smart(machine *m) {
    return gapic_foreign_call(m, GAPIC_WHO(qrewrite_set_query_smart), [] { return qrewrite::set_query(true); });
}
int qrewrite_once(machine *m) {
    return gapic_foreign_call(m, GAPIC_WHO(qrewrite_once), [] { return qrewrite::transform(GAPIC_WHO(qrewrite_once), Transformation::Once); });
}
int qrewrite_once_nr(machine *m) {
    return gapic_foreign_call(m, GAPIC_WHO(qrewrite_once_nr), [] { return qrewrite::transform(GAPIC_WHO(qrewrite_once_nr), Transformation::OnceNr); });
}
int qrewrite_cut(machine *m) {
    return gapic_foreign_call(m, GAPIC_WHO(qrewrite_cut), [] { return qrewrite::transform(GAPIC_WHO(qrewrite_cut), Transformation::Cut); });
}
int qrewrite_cut_nr(machine *m) {
    return gapic_foreign_call(m, GAPIC_WHO(qrewrite_cut_nr), [] { return qrewrite::transform(GAPIC_WHO(qrewrite_cut_nr), Transformation::CutNr); });
}
int qrewrite_smart(machine *m) {
    return gapic_foreign_call(m, GAPIC_WHO(qrewrite_smart), [] { return qrewrite::transform(GAPIC_WHO(qrewrite_smart), Transformation::Smart); });
}
int qrewrite_smart_once(machine *m) {
    return gapic_foreign_call(m, GAPIC_WHO(qrewrite_smart_once), [] { return qrewrite::transform(GAPIC_WHO(qrewrite_smart_once), Transformation::SmartOnce); });
}
int qrewrite_dummy(machine *m) {
    return gapic_foreign_call(m, GAPIC_WHO(qrewrite_dummy), [] { return qrewrite::transform(GAPIC_WHO(qrewrite_dummy), Transformation::Dummy); });
}

}  // extern "C"

GAPIC_PLUGIN_ENTRY(qrewrite, gapic_module_init_query_qrewrite_qrewrite, QREWRITE_PREDICATES)
