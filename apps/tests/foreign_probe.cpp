// A small native module for the tests: foreign predicates that answer, print and report what
// the start-up put into the environment.
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "logicore/logicore.h"

namespace {

int answer(machine *m, int32_t value) { return unify_terms_always_trail(m->A[1], make_int(value), m); }

}  // namespace

extern "C" {

int probe_first(machine *m) { return answer(m, 1); }
int probe_second(machine *m) { return answer(m, 2); }

// Writes A1 (an atom or an integer) on its own line of standard output.
int probe_say(machine *m) {
    const term_cell value = deref(m->A[1]);
    if (is_atom(value))
        std::printf("probe says %s\n", atom_cell_name(value));
    else if (is_int(value))
        std::printf("probe says %d\n", int_value(value));
    else
        return 0;
    std::fflush(stdout);
    return 1;
}

// Writes the variables the learning system's start-up sets, one NAME=value line each.
int probe_environment(machine *) {
    for (const char *name : {"SO_DIR", "PROLOG_LIB", "SRC_DIR", "PROLOG_INC", "CURRENT_DIR", "OS", "HARDWARE"}) {
        const char *value = std::getenv(name);
        std::printf("%s=%s\n", name, value != nullptr ? value : "(unset)");
    }
    std::fflush(stdout);
    return 1;
}

}  // extern "C"
