// The query store: the one query the module holds, its literals and the numbering of its
// variables. Storing binds every unbound variable of the query to '$CTVAR'(N), N its number.
#pragma once

#include <vector>

#include "gapic/term_access.h"

namespace qrewrite {

struct LiteralRecord {
    int arity = 0;          // 0 for an atom and any literal that is no compound term
    int index = 0;          // position in the query, 0 for the key
    std::vector<int> vars;  // variable numbers in order of occurrence, repeats included
};

class QueryStore {
public:
    // The functor '$CTVAR'/1 as a header cell (set once the module has started).
    static void set_variable_functor(term_cell header) { variable_header_ = header; }

    // Stores the literals held in the term references (the key first); fixed_count as the
    // store keeps it. False, with nothing changed, when the heap has no room for the bindings.
    bool store(const std::vector<long> &literals, int fixed_count);

    int literal_count() const { return static_cast<int>(literals_.size()); }
    int variable_count() const { return variable_count_; }
    // One past the largest variable number any literal records.
    int variable_span() const { return variable_span_; }
    int fixed_count() const { return fixed_count_; }
    const LiteralRecord &literal(int k) const { return literals_[static_cast<size_t>(k)]; }
    std::vector<std::vector<int>> literal_vars() const;

private:
    static term_cell variable_header_;
    std::vector<LiteralRecord> literals_;
    int variable_count_ = 0;
    int variable_span_ = 0;
    int fixed_count_ = 0;

    void add_literal(term_cell literal);
    void number(term_cell term, std::vector<int> &vars);
    bool known_variable(term_cell c, int *n) const;
    static long unbound_occurrences(term_cell term);
};

// The module's store.
QueryStore &query_store();

}  // namespace qrewrite
