// The frame of every foreign predicate: store the machine of the call, run the body, raise a
// gapic_error in the caller (out of memory as resource_error(memory)), and turn any other
// escaping exception into a message and failure, so that no exception crosses into the engine.
#pragma once

#include <exception>
#include <iostream>
#include <new>

#include "gapic/term_access.h"

// The arity of a predicate named "name/arity" (0 without one).
int gapic_name_arity(const char *name);

// Runs body as the foreign predicate `name` ("name/arity"): its argument registers stay roots
// of any collection a builder starts meanwhile.
template <class Body>
int gapic_foreign_call(machine *m, const char *name, Body body) {
    gapic_global_machine = m;
    const int outer_live_registers = gapic_live_registers;
    gapic_live_registers = gapic_name_arity(name);
    int result = 0;
    try {
        result = body() ? 1 : 0;
    } catch (const gapic_error &e) {
        gapic_live_registers = 0;  // the arguments are no longer needed: A1 takes the ball
        result = e.put_ball(name) ? FOREIGN_RAISE : 0;
    } catch (const std::bad_alloc &) {
        gapic_live_registers = 0;
        result = gapic_error::resource_error("memory").put_ball(name) ? FOREIGN_RAISE : 0;
    } catch (const std::exception &e) {
        std::cerr << name << ": " << e.what() << std::endl;
    } catch (...) {
        std::cerr << name << ": unexpected exception" << std::endl;
    }
    gapic_live_registers = outer_live_registers;
    return result;
}
