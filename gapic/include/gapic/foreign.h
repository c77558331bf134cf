// The frame of every foreign predicate: store the machine of the call, run the body, and turn
// an escaping exception (out of memory, for instance) into a message and failure, so that no
// exception crosses into the engine.
#pragma once

#include <exception>
#include <iostream>

#include "gapic/term_access.h"

template <class Body>
int gapic_foreign_call(machine *m, const char *name, Body body) {
    gapic_global_machine = m;
    try {
        return body() ? 1 : 0;
    } catch (const std::exception &e) {
        std::cerr << name << ": " << e.what() << std::endl;
    } catch (...) {
        std::cerr << name << ": unexpected exception" << std::endl;
    }
    return 0;
}
