// Builds terms on a machine's heap for tests.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "logicore/logicore.h"

class term_builder {
public:
    explicit term_builder(machine *m) : m_(m) {}

    term_cell atom(const char *name, int32_t module = 0) { return atom_cell(module, name); }
    static term_cell integer(int32_t v) { return make_int(v); }

    term_cell var() {
        room(1);
        term_cell *cell = m_->H++;
        make_unbound(cell);
        return make_ref(cell);
    }
    term_cell floating(double d) {
        room(3);
        term_cell *header = m_->H;
        store_float(header, d);
        m_->H += 3;
        return make_ref(header);
    }
    term_cell attvar(term_cell attribute) {
        room(2);
        term_cell *header = m_->H;
        header[0] = TAG_ATTVAR;
        header[1] = attribute;
        m_->H += 2;
        return make_ref(header);
    }
    term_cell cons(term_cell head, term_cell tail) {
        room(2);
        term_cell *pair = m_->H;
        pair[0] = head;
        pair[1] = tail;
        m_->H += 2;
        return make_list(pair);
    }
    term_cell list(std::initializer_list<term_cell> items, term_cell tail = 0) {
        term_cell result = tail != 0 ? tail : nil_atom;
        for (auto it = items.end(); it != items.begin();) result = cons(*--it, result);
        return result;
    }
    term_cell structure(const char *name, std::initializer_list<term_cell> args, int32_t module = 0) {
        room(args.size() + 1);
        term_cell *header = m_->H;
        header[0] = functor_header_cell(module, static_cast<int32_t>(args.size()), name);
        int i = 1;
        for (term_cell a : args) header[i++] = a;
        m_->H += args.size() + 1;
        return make_ref(header);
    }
    // A reference cell on the heap that points at t's cell (one more link to follow).
    term_cell via_ref(term_cell t) {
        room(1);
        term_cell *cell = m_->H++;
        *cell = t;
        return make_ref(cell);
    }

private:
    // Stops the test loudly instead of writing past the heap.
    void room(size_t cells) {
        if (m_->H + cells > m_->heap_end) {
            std::fputs("term_builder: heap too small for this test\n", stderr);
            std::abort();
        }
    }
    machine *m_;
};

// A machine with small areas and the symbol tables ready, freed at the end of a test.
struct test_machine {
    machine *m;
    explicit test_machine(machine_sizes sizes = small_sizes()) {
        init_symbol_tables();
        if (nil_atom == 0) intern_well_known_symbols();
        m = create_machine(sizes, 0);
    }
    ~test_machine() { destroy_machine(m); }
    static machine_sizes small_sizes() { return machine_sizes{8192, 4096, 4096, 1024}; }
};
