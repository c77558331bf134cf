// Storing a query and numbering its variables.
#include "query_store.h"

#include <algorithm>

namespace qrewrite {

term_cell QueryStore::variable_header_ = 0;

QueryStore &query_store() {
    static QueryStore store;
    return store;
}

// '$CTVAR'(N) with N a non-negative integer: a variable numbered before. Any other N makes an
// ordinary compound term (a negative one would name no variable).
bool QueryStore::known_variable(term_cell c, int *n) const {
    if (!is_structure(c) || *cell_ptr(c) != variable_header_) return false;
    const term_cell arg = deref(cell_ptr(c)[1]);
    if (!is_int(arg) || int_value(arg) < 0) return false;
    *n = int_value(arg);
    return true;
}

// An upper bound of the variables the numbering binds (every occurrence counted).
long QueryStore::unbound_occurrences(term_cell term) {
    long count = 0;
    std::vector<term_cell> pending{term};
    while (!pending.empty()) {
        const term_cell c = deref(pending.back());
        pending.pop_back();
        if (is_unbound(c)) {
            ++count;
        } else if (is_structure(c)) {
            const term_cell *s = cell_ptr(c);
            for (uint32_t i = structure_arity(*s); i >= 1; --i) pending.push_back(make_ref(s + i));
        }
    }
    return count;
}

// Depth first, arguments left to right; lists and atomic terms hold no numbered variable.
void QueryStore::number(term_cell term, std::vector<int> &vars) {
    std::vector<term_cell> pending{term};
    while (!pending.empty()) {
        const term_cell c = deref(pending.back());
        pending.pop_back();
        int n = 0;
        if (is_unbound(c)) {
            n = variable_count_++;
            const term_cell numbered = gapic_build_struct(variable_header_);
            cell_ptr(numbered)[1] = make_int(n);
            gapic_unify(c, numbered);
            vars.push_back(n);
            variable_span_ = std::max(variable_span_, n + 1);
        } else if (known_variable(c, &n)) {
            vars.push_back(n);
            variable_span_ = std::max(variable_span_, n + 1);
        } else if (is_structure(c)) {
            const term_cell *s = cell_ptr(c);
            for (uint32_t i = structure_arity(*s); i >= 1; --i) pending.push_back(make_ref(s + i));
        }
    }
}

void QueryStore::add_literal(term_cell literal) {
    LiteralRecord record;
    record.index = literal_count();
    const term_cell c = deref(literal);
    if (is_structure(c)) {
        const term_cell *s = cell_ptr(c);
        record.arity = static_cast<int>(structure_arity(*s));
        int n = 0;
        if (known_variable(c, &n)) {
            record.vars.push_back(n);
            variable_span_ = std::max(variable_span_, n + 1);
        } else {
            for (int i = 1; i <= record.arity; ++i) number(make_ref(s + i), record.vars);
        }
    }
    literals_.push_back(std::move(record));
}

bool QueryStore::store(const std::vector<long> &literals, int fixed_count) {
    long bindings = 0;
    for (long t : literals) bindings += unbound_occurrences(gapic_value(t));
    // Each binding builds '$CTVAR'(N): two cells. The room is made before anything changes.
    if (bindings > 0 && !gapic_heap_room(2 * bindings)) return false;
    literals_.clear();
    variable_count_ = 0;
    variable_span_ = 0;
    fixed_count_ = fixed_count;
    for (long t : literals) add_literal(gapic_value(t));
    return true;
}

std::vector<std::vector<int>> QueryStore::literal_vars() const {
    std::vector<std::vector<int>> vars;
    vars.reserve(literals_.size());
    for (const LiteralRecord &r : literals_) vars.push_back(r.vars);
    return vars;
}

}  // namespace qrewrite
