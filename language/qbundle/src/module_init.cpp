// The library's start-up predicate.
#include <iostream>

#include "gapic/collectable.h"
#include "gapic/term_access.h"
#include "qbundle/predicates.h"

int *qbundle_goal_functor = nullptr;

int gapic_module_init_language_qbundle_qbundle(machine *) {
    std::cout << "Initializing Qbundle Library" << std::endl;
    // This refuses with 0 when the bridge's global machine is not yet set up, so it must run after
    // that start-up.
    if (gapic_global_machine == nullptr) {
        std::cerr << "qbundle: the bridge's start-up has not run" << std::endl;
        return 0;
    }
    // The goal/3 symbol is taken only once, so running the start-up again keeps the existing
    // functor.
    if (qbundle_goal_functor == nullptr) {
        qbundle_goal_functor = gapic_take_symbol();
        gapic_set_symbol_functor(qbundle_goal_functor, "goal", 3);
    }
    GAPICRegisterAllTypes();
    return 1;
}
