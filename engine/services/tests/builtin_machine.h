// A machine for calling built-in functions directly: the arguments sit in argument registers
// named by a fake instruction at saved P, terms are built on the machine's heap, and results are
// read back from the heap.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "logicore/logicore.h"
#include "machine_fixture.h"
#include "services/records.h"

// Each test starts its own machine with a record table in SetUp and frees both in TearDown, so
// terms built with the helpers below stay valid only within one test.
class BuiltinMachine : public machine_fixture {
public:
    // The symbol and module tables are set up before the machine starts, and record_table_init
    // takes m, so it can only run after start_machine.
    void SetUp() override {
        init_symbol_tables();
        init_module_table();
        module_index(atom_lookup(0, "user"));
        intern_well_known_symbols();
        start_machine(machine_sizes{});
        record_table_init(m);
    }

    // Frees in the reverse order of SetUp: the record table goes before the machine it was given.
    void TearDown() override {
        record_table_release(m);
        stop_machine();
    }

    // --- building terms on the heap -----------------------------------------------------------
    static term_cell integer(int32_t v) { return make_int(v); }
    // A float takes three heap cells from the old H, and the term is a reference to the first of
    // them.
    term_cell flt(double d) {
        term_cell *h = m->H;
        store_float(h, d);
        m->H += 3;
        return make_ref(h);
    }
    // Writes a header cell and then one cell per argument, so s("f", {a, b}) takes three cells and
    // moves H by 3, while an empty argument list leaves just the header.
    term_cell s(const char *name, std::initializer_list<term_cell> arguments, int32_t module = 0) {
        term_cell *h = m->H;
        const auto arity = static_cast<int32_t>(arguments.size());
        h[0] = functor_header_cell(module, arity, name);
        int i = 1;
        for (term_cell a : arguments) h[i++] = a;
        m->H += 1 + arity;
        return make_ref(h);
    }
    // Pairs are built from the last element back so that each one can point at the rest already
    // built: {1, 2} makes [2] first, then [1|that], using four cells. A tail of 0 counts as no
    // tail, so the list ends in nil.
    term_cell list(std::initializer_list<term_cell> elements, term_cell tail = 0) {
        term_cell result = tail != 0 ? tail : nil_atom;
        std::vector<term_cell> items(elements);
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            term_cell *pair = m->H;
            pair[0] = *it;
            pair[1] = result;
            m->H += 2;
            result = make_list(pair);
        }
        return result;
    }

    // --- reading results ----------------------------------------------------------------------
    // The term as text: variables print as _, floats with %g, lists in brackets.
    static std::string show(term_cell t) {
        const term_cell d = deref(t);
        char buffer[64];
        // A reference to a cell holding itself is an unbound variable. Other targets must be float
        // or functor headers, and anything else prints as <attvar>.
        if (is_ref(d)) {
            const term_cell *p = cell_ptr(d);
            if (*p == d) return "_";
            if (is_float_header(*p)) {
                std::snprintf(buffer, sizeof buffer, "%g", float_at(p));
                return buffer;
            }
            if (!is_functor_header(*p)) return "<attvar>";
            std::string out = functab[header_functor(*p)].name;
            const uint32_t arity = structure_arity(*p);
            // f(a,b) is built as "f", then "(a", then ",b", then ")", and arity 0 prints only the
            // name.
            for (uint32_t i = 1; i <= arity; ++i) out += (i == 1 ? "(" : ",") + show(p[i]);
            return arity > 0 ? out + ")" : out;
        }
        if (is_int(d)) return std::to_string(int_value(d));
        if (is_atom(d)) return atom_cell_name(d);
        if (is_list(d)) {
            std::string out = "[";
            term_cell rest = d;
            // Follows dereferenced tails until they stop being pairs, so [1,2] ends at nil, but an
            // open list prints its tail as [1|_].
            for (bool first = true; is_list(rest); first = false) {
                out += (first ? "" : ",") + show(list_pair(rest)[0]);
                rest = deref(list_pair(rest)[1]);
            }
            if (!(is_atom(rest) && rest == nil_atom)) out += "|" + show(rest);
            return out + "]";
        }
        return "<invalid>";
    }

    // True only when both dereference to one unbound variable: two equal bound terms give false.
    static bool same_variable(term_cell a, term_cell b) {
        const term_cell x = deref(a), y = deref(b);
        return x == y && is_ref(x) && *cell_ptr(x) == x;
    }

    // Argument i of the structure t (from 1).
    static term_cell arg_of(term_cell t, int i) { return cell_ptr(deref(t))[i]; }
};
