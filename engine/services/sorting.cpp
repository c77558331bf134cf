// List sorting and variable lists. A cell list is a run of contiguous pairs at the heap top:
// word 0 an element cell, word 1 the address of the next pair (0 for the last). Merge sort
// splits a run by position and merges by relinking; the links then become list pointers.
#include "services/sorting.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "services/builtin_args.h"
#include "services/term_walk.h"
#include "services/writer.h"
#include "logicore/heap_gc.h"

namespace {

enum class order { unique_terms, terms_keep_equal, keys_stable, addresses_unique };

term_cell element_key(term_cell element) { return cell_ptr(deref(element))[1]; }

int compare_elements(term_cell a, term_cell b, order how) {
    switch (how) {
    case order::addresses_unique: {
        const auto x = static_cast<int32_t>(a), y = static_cast<int32_t>(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case order::keys_stable: return compare_terms(element_key(a), element_key(b));
    default: return compare_terms(a, b);
    }
}

term_cell *next_pair(const term_cell *pair) { return word_to_addr<term_cell>(pair[1]); }

term_cell *merge(term_cell *a, term_cell *b, order how) {
    term_cell *head = nullptr, *last = nullptr;
    auto append = [&](term_cell *p) {
        if (last == nullptr) head = p;
        else last[1] = addr_to_word(p);
        last = p;
    };
    while (a != nullptr && b != nullptr) {
        const int c = compare_elements(a[0], b[0], how);
        if (c < 0 || (c == 0 && how == order::keys_stable)) {
            append(a);
            a = next_pair(a);
        } else if (c > 0 || how == order::terms_keep_equal) {
            append(b);
            b = next_pair(b);
        } else {  // equal, duplicates removed: the left pair is kept
            append(a);
            a = next_pair(a);
            b = next_pair(b);
        }
    }
    append(a != nullptr ? a : b);
    return head;
}

// Sorts the n contiguous pairs from first; returns the head pair.
term_cell *sort_run(term_cell *first, int64_t n, order how) {
    if (n == 1) {
        first[1] = 0;
        return first;
    }
    const int64_t half = n / 2;
    term_cell *a = sort_run(first, half, how);
    term_cell *b = sort_run(first + 2 * half, n - half, how);
    return merge(a, b, how);
}

// Sorts the n pairs at first and turns them into a list.
term_cell sort_into_list(term_cell *first, int64_t n, order how) {
    term_cell *head = sort_run(first, n, how);
    for (term_cell *p = head;;) {
        term_cell *next = next_pair(p);
        p[1] = next != nullptr ? make_list(next) : nil_atom;
        if (next == nullptr) break;
        p = next;
    }
    return make_list(head);
}

bool is_key_value_pair(term_cell element) {
    const term_cell d = deref(element);
    return is_structure(d) && header_functor(*cell_ptr(d)) == used_atoms[WK_minus_2];
}

// Writes a message followed by the term, unquoted with '$VAR'(N) as variable names.
void report_bad_input(machine *m, const char *message, term_cell term) {
    std::string text;
    write_term_to_string(text, term, write_flag::var_names, m);
    std::fprintf(stderr, "%s%s\n", message, text.c_str());
}

// Length of a proper list, or -1 (after a message) when it is not one (a cyclic list
// included: its walk stops at the cycle).
int64_t proper_length(machine *m, term_cell list, bool pairs_only) {
    const list_skip walked = skip_list_pairs(list);
    term_cell t = deref(list);
    for (uint64_t i = 0; pairs_only && i < walked.pairs; ++i, t = deref(list_pair(t)[1]))
        if (!is_key_value_pair(list_pair(t)[0])) {
            report_bad_input(m, "Incorrect type for first argument of keysort/2: ", list);
            return -1;
        }
    if (is_nil(deref(walked.tail))) return static_cast<int64_t>(walked.pairs);
    report_bad_input(m, pairs_only ? "Incorrect type for first argument keysort: should be list, found "
                                   : "Incorrect type for first argument sort: should be list, found ",
                     list);
    return -1;
}

int sort_list(machine *m, order how) {
    const bool pairs_only = how == order::keys_stable;
    const int64_t n = proper_length(m, builtin_arg(m, 1), pairs_only);
    if (n < 0) return 0;
    term_cell list = deref(builtin_arg(m, 1));
    if (n >= 2) {
        if (2 * n > m->heap_limit - m->H) {
            if (!quiet_flag) std::fprintf(stderr, "Calling heap_overflow needing %lld\n", static_cast<long long>(2 * n));
            if (!heap_room(m, 2, 2 * n, pairs_only ? "$keysort/2" : "$sort/2")) return 0;
            list = deref(builtin_arg(m, 1));
        }
        term_cell *first = m->H;
        for (term_cell t = list; is_list(t); t = deref(list_pair(t)[1])) {
            m->H[0] = list_pair(t)[0];
            m->H += 2;
        }
        list = sort_into_list(first, n, how);
    }
    return bind_or_unify(m, builtin_arg(m, 2), list);
}

// --- variables of a term ----------------------------------------------------------------------
bool is_variable(term_cell d) { return is_unbound(d) || is_attvar_term(d); }

// Calls visit on every variable occurrence (unbound or attributed), depth first, left to right.
template <typename Visit>
void for_each_variable(term_cell t, Visit &visit) {
    for_each_variable_of(t, is_variable, visit);
}

}  // namespace

int b_dollar_sort_2(machine *m, int keep_duplicates) {
    return sort_list(m, keep_duplicates ? order::terms_keep_equal : order::unique_terms);
}

int b_dollar_keysort_2(machine *m) { return sort_list(m, order::keys_stable); }

int b_dollar_varlist_2(machine *m) {
    int64_t count = 0;
    auto counter = [&count](term_cell) { ++count; };
    for_each_variable(builtin_arg(m, 1), counter);
    if (2 * count + 1 > m->heap_limit - m->H) {
        if (!quiet_flag) std::fprintf(stderr, "calling heap_overflow during var_list needing %lld\n", static_cast<long long>(2 * count + 1));
        if (!heap_room(m, 2, 2 * count + 1, "$varlist/2")) return 0;
    }
    term_cell list = nil_atom;
    if (count > 0) {
        term_cell *first = m->H;
        auto collect = [m](term_cell v) {
            m->H[0] = v;
            m->H += 2;
        };
        for_each_variable(builtin_arg(m, 1), collect);
        list = sort_into_list(first, count, order::addresses_unique);
    }
    return bind_or_unify(m, builtin_arg(m, 2), list);
}

// --- entry points of built-in instructions (the opcode list binds them) -------------------------

int sort_builtin(machine *m) { return b_dollar_sort_2(m, 0); }
int sortd_builtin(machine *m) { return b_dollar_sort_2(m, 1); }
