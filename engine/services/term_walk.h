// Visiting the variables of a term, depth first and left to right, with an explicit stack so
// deep terms stay off the C stack.
#pragma once

#include <memory>
#include <vector>

#include "core/cycle_guard.h"
#include "core/work_stack.h"
#include "logicore/logicore.h"

// Calls visit(d) on every dereferenced cell d of t for which is_var(d) holds; the walk looks into
// lists and structures only. visit may bind the variable it is given (later occurrences are then
// passed by unless they still satisfy is_var). The walk collects the variables first and visits
// them when it has ended; a walk that meets a cycle, or takes more steps than a term without
// cycles could need, starts again in a form that passes by the compounds it has already walked.
template <typename IsVar, typename Visit>
void for_each_variable_of(term_cell t, IsVar &&is_var, Visit &&visit) {
    std::vector<term_cell> found;
    work_stack<term_cell> pending;
    pending.push(t);
    cycle_budget budget;
    std::unique_ptr<visited_cells> visited;
    while (!pending.empty()) {
        const term_cell d = deref(pending.pop());
        if (is_var(d)) {
            if (visited) visit(d);
            else found.push_back(d);
            continue;
        }
        const term_cell *compound = compound_cell(d);
        if (compound == nullptr) continue;
        if (!visited && budget.spent(compound, pending.size(), pending.size())) {
            visited = std::make_unique<visited_cells>();
            found.clear();
            pending = work_stack<term_cell>();
            pending.push(t);
            continue;
        }
        if (visited && !visited->first_visit(compound)) continue;
        if (is_list(d)) {
            pending.push(list_pair(d)[1]);
            pending.push(list_pair(d)[0]);
        } else {
            for (uint32_t i = structure_arity(*compound); i >= 1; --i) pending.push(compound[i]);
        }
    }
    for (const term_cell v : found) {
        const term_cell d = deref(v);
        if (is_var(d)) visit(d);
    }
}
