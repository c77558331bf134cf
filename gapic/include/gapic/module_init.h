// Module start-up: the bridge's shared symbols, delayed initialisers and the start-up
// predicates. Every module's start-up predicate, gapic_module_init_<dir>_<name>, calls
// GAPICRegisterAllTypes(); the bridge's own one must run first.
#pragma once

#include <ctime>

#include "gapic/bridge_predicates.h"  // the start-up predicates
#include "gapic/collectable.h"
#include "gapic/term_access.h"

// Shared symbol records, created by the bridge's start-up; null before it.
extern int *_gapic_atom_nil_0;
extern int *_gapic_atom_true_0;
extern int *_gapic_atom_fail_0;
extern int *_gapic_functor_conj_2;
extern int *_gapic_functor_disj_2;
extern int *_gapic_functor_list_2;
extern int *_gapic_functor_colon_2;
extern int *_gapic_functor_colon_minus_2;
// The functor gapicgc/1 of handle terms.
extern int *_gapic_functor_gapicgc_1;

// Verbosity of native modules (gapic_set_ctalking/1).
extern int _gapic_talking;
// Process start time in seconds since the epoch, taken by the bridge's start-up.
extern std::time_t gapic_start_time;

// Static objects that finish their set-up once the engine runs. Construction joins one
// process-wide list (in construction order); destruction leaves it.
class GapicDelayedInitializer {
public:
    GapicDelayedInitializer();
    virtual ~GapicDelayedInitializer();
    virtual void doInitialize() {}
    GapicDelayedInitializer(const GapicDelayedInitializer &) = delete;
    GapicDelayedInitializer &operator=(const GapicDelayedInitializer &) = delete;
};

// Runs doInitialize() of every delayed initialiser, in list order.
void gapic_run_delayed_initializers();

// An atom that a module keeps for the life of the process.
class GAPIC_atom_static : public GapicDelayedInitializer {
public:
    char *name;
    int *symbol = nullptr;
    explicit GAPIC_atom_static(const char *name);
    ~GAPIC_atom_static() override;
    void doInitialize() override;
    term_cell cell() const { return gapic_symbol_cell(symbol); }
};

// A functor (arity 0: an atom) that a module keeps for the life of the process.
class GAPIC_functor_static : public GapicDelayedInitializer {
public:
    int arity;
    char *name;
    int *symbol = nullptr;
    GAPIC_functor_static(const char *name, int arity);
    ~GAPIC_functor_static() override;
    void doInitialize() override;
    term_cell cell() const { return gapic_symbol_cell(symbol); }
};

// Called with 1 before and 0 after the engine loads an example's code from file.
using gapic_example_load_listener = void (*)(int loading);
// The listener that the example-load callback forwards to (the timers install one), or null.
extern gapic_example_load_listener gapic_example_load_hook;
void gapic_example_load_callback(int loading);

extern "C" int gapic_module_init_gapic_bridgelib(machine *m);
