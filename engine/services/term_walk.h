// Visiting the variables of a term, depth first and left to right, with an explicit stack so
// deep terms stay off the C stack.
#pragma once

#include "core/work_stack.h"
#include "logicore/logicore.h"

// Calls visit(d) on every dereferenced cell d of t for which is_var(d) holds; the walk looks into
// lists and structures only. visit may bind the variable it is given.
template <typename IsVar, typename Visit>
void for_each_variable_of(term_cell t, IsVar &&is_var, Visit &&visit) {
    work_stack<term_cell> pending;
    pending.push(t);
    while (!pending.empty()) {
        const term_cell d = deref(pending.pop());
        if (is_var(d)) {
            visit(d);
        } else if (is_list(d)) {
            pending.push(list_pair(d)[1]);
            pending.push(list_pair(d)[0]);
        } else if (is_structure(d)) {
            const term_cell *p = cell_ptr(d);
            for (uint32_t i = structure_arity(*p); i >= 1; --i) pending.push(p[i]);
        }
    }
}
