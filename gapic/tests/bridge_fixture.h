// Test fixture: one machine made by the engine's own code, with the bridge started on it, and
// small builders for terms on its heap. Predicates are called as the emulator calls them:
// arguments in A1.., the term-reference count saved before the call and restored after it.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <iostream>
#include <string>

#include "gapic/collectable.h"
#include "gapic/module_init.h"
#include "gapic/term_access.h"
#include "logicore/logicore.h"

namespace bridge_test {

machine *test_machine();

class BridgeTest : public ::testing::Test {
protected:
    machine *m = nullptr;

    void SetUp() override;
    void TearDown() override;

    // ---- terms on the heap ----
    term_cell atom(const char *name) { return atom_cell(0, name); }
    term_cell integer(int32_t v) { return make_int(v); }
    term_cell var();
    term_cell flt(double d);
    term_cell s(const char *name, std::initializer_list<term_cell> args);
    term_cell list(std::initializer_list<term_cell> items, term_cell tail = 0);
    term_cell handle(int id) { return s("gapicgc", {integer(id)}); }
    // A term reference holding value.
    long ref(term_cell value) { return gapic_push_ref(value); }

    // The value a variable (or any term) has now, dereferenced.
    term_cell value_of(term_cell t) { return deref(t); }
    std::string text(term_cell t);

    // Calls a foreign predicate as the emulator does; checks that it leaves the term-reference
    // count as it found it once the count is restored.
    int call(int (*pred)(machine *), std::initializer_list<term_cell> args);

    // Pushes a choicepoint (as a call with a second clause would) and backtracks to it.
    void push_choicepoint() { ::push_choicepoint(m, 0, 0); }
    void backtrack();
};

// Runs body while capturing standard output and standard error.
struct Captured {
    std::string out;
    std::string err;
};
template <class Body>
Captured capture(Body body) {
    std::cout.flush();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    body();
    std::cout.flush();
    std::cerr.flush();
    Captured c;
    c.out = ::testing::internal::GetCapturedStdout();
    c.err = ::testing::internal::GetCapturedStderr();
    return c;
}

}  // namespace bridge_test
