// The machine every built-in test starts from: built-in functions are called directly, their
// arguments sitting in argument registers named by a fake instruction at saved P.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "logicore/logicore.h"

class machine_fixture : public ::testing::Test {
public:
    machine *m = nullptr;
    uint32_t *instruction = nullptr;

    void start_machine(const machine_sizes &sizes) {
        m = create_machine(sizes, 0);
        instruction = static_cast<uint32_t *>(arena_calloc(64));
        m->saved_P = instruction;
    }

    void stop_machine() {
        arena_free(instruction);
        destroy_machine(m);
    }

    // Puts the terms into A1, A2, ... and names those registers in the instruction's operands.
    void args(std::initializer_list<term_cell> terms) {
        auto *operands = reinterpret_cast<uint8_t *>(instruction);
        int k = 1;
        for (term_cell t : terms) {
            m->A[k] = t;
            operands[3 + k] = static_cast<uint8_t>(k);
            ++k;
        }
    }

    // Calls a built-in function with its arguments in A1, A2, ...
    int call(int (*builtin)(machine *), std::initializer_list<term_cell> arguments) {
        args(arguments);
        return builtin(m);
    }

    term_cell atom(const char *name, int32_t module = 0) { return atom_cell(module, name); }
    term_cell var() {
        make_unbound(m->H);
        return make_ref(m->H++);
    }
};
