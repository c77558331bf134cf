// The bridge's start-up predicates, its shared symbols and the delayed initialisers.
#include "gapic/module_init.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "gapic/arrays.h"
#include "gapic/balanced_trees.h"
#include "gapic/matrices.h"
#include "gapic/predicate_table.h"
#include "gapic/prolog_array.h"
#include "gapic/system_utilities.h"
#include "gapic/timers.h"
#include "gapic/typed_records.h"

// The engine's example-load hook; weak so that the bridge also loads into an engine built
// without example sets.
extern "C" __attribute__((weak)) void c_set_example_load_timer(void (*callback)(int));

// Set first by gapic_module_init_gapic_bridgelib; object creation writes the type atom into this
// machine's symbol slots, so start-up has to run before any object is made.
machine *gapic_global_machine = nullptr;

// Each record stays null until start-up fills it through make_symbol. gapic_get_heap treats a null
// colon functor as "start-up has not run".
int *_gapic_atom_nil_0 = nullptr;
int *_gapic_atom_true_0 = nullptr;
int *_gapic_atom_fail_0 = nullptr;
int *_gapic_functor_conj_2 = nullptr;
int *_gapic_functor_disj_2 = nullptr;
int *_gapic_functor_list_2 = nullptr;
int *_gapic_functor_colon_2 = nullptr;
int *_gapic_functor_colon_minus_2 = nullptr;
int *_gapic_functor_gapicgc_1 = nullptr;

// Written by gapic_set_ctalking, which accepts any integer.
int _gapic_talking = 0;
std::time_t gapic_start_time = 0;
// Null until a client installs a listener; while null, gapic_example_load_callback does nothing.
gapic_example_load_listener gapic_example_load_hook = nullptr;

namespace {

// The list is allocated on first use and never freed. Initialisers constructed during static
// initialisation in any translation unit can therefore register whatever the order, and
// destructors running at exit can still erase themselves.
std::vector<GapicDelayedInitializer *> &delayed_initializers() {
    static auto *list = new std::vector<GapicDelayedInitializer *>();
    return *list;
}

// The copy is owned by the caller and is released with std::free, never delete. The extra byte
// holds the terminator, and the caller's string need not outlive the copy.
char *copy_name(const char *name) {
    char *copy = static_cast<char *>(std::malloc(std::strlen(name) + 1));
    std::strcpy(copy, name);
    return copy;
}

// Creates a shared symbol record once: a slot set to [] and then to the symbol.
void make_symbol(int *&record, const char *name, int arity) {
    // A record that is already set is kept, so a repeated start-up takes no second slot.
    if (record != nullptr) return;
    record = gapic_take_symbol();
    gapic_set_symbol_functor(record, name, arity);
}

// The arrays and matrices, in the order in which they are numbered.
void queue_array_types() {
    gapic_atom_array_type.RegisterYourself();
    gapic_atom_matrix_type.RegisterYourself();
    gapic_weighted_atom_array_type.RegisterYourself();
    gapic_int_array_type.RegisterYourself();
    gapic_int_matrix_type.RegisterYourself();
    gapic_weighted_int_array_type.RegisterYourself();
    gapic_int_array_eff_type.RegisterYourself();
    gapic_float_array_type.RegisterYourself();
    gapic_float_matrix_type.RegisterYourself();
    gapic_weighted_float_array_type.RegisterYourself();
}

}  // namespace

// ---- Delayed initialisers ----------------------------------------------------------------------

GapicDelayedInitializer::GapicDelayedInitializer() { delayed_initializers().push_back(this); }

// Leaving the list keeps a later start-up from calling into an unloaded library.
GapicDelayedInitializer::~GapicDelayedInitializer() {
    auto &list = delayed_initializers();
    // Erase-remove drops every occurrence of this entry, not only the first.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void gapic_run_delayed_initializers() {
    auto &list = delayed_initializers();
    // The loop uses an index and re-reads size() on every pass. Initialisers appended while the
    // loop runs are also run, and a push_back that reallocates the vector cannot invalidate the
    // loop.
    for (size_t i = 0; i < list.size(); ++i) list[i]->doInitialize();
}

GAPIC_atom_static::GAPIC_atom_static(const char *name) : name(copy_name(name)) {}

GAPIC_atom_static::~GAPIC_atom_static() {
    std::free(name);
    delete symbol;  // the slot itself stays taken: the machine may be gone
}

void GAPIC_atom_static::doInitialize() {
    // Already initialised symbols return at once, so running the delayed initialisers twice takes
    // no second slot and prints nothing.
    if (symbol != nullptr) return;
    std::cout << "GAPIC initializing: " << name << "/0" << std::endl;
    symbol = gapic_take_symbol();
    gapic_set_symbol_atom(symbol, name);
}

GAPIC_functor_static::GAPIC_functor_static(const char *name, int arity)
    : arity(arity), name(copy_name(name)) {}

GAPIC_functor_static::~GAPIC_functor_static() {
    std::free(name);
    delete symbol;
}

void GAPIC_functor_static::doInitialize() {
    // Same guard as for atoms: the slot is taken only on the first run.
    if (symbol != nullptr) return;
    std::cout << "GAPIC initializing: " << name << "/" << arity << std::endl;
    symbol = gapic_take_symbol();
    gapic_set_symbol_functor(symbol, name, arity);
}

// ---- Example-load callback ---------------------------------------------------------------------

void gapic_example_load_callback(int loading) {
    // The engine reaches this function only if start-up found its weak hook and registered it.
    if (gapic_example_load_hook != nullptr) gapic_example_load_hook(loading);
}

// ---- Start-up predicates -----------------------------------------------------------------------

int gapic_module_init_gapic_bridgelib(machine *m) {
    gapic_global_machine = m;
    make_symbol(_gapic_atom_nil_0, "[]", 0);
    make_symbol(_gapic_atom_true_0, "true", 0);
    make_symbol(_gapic_atom_fail_0, "fail", 0);
    make_symbol(_gapic_functor_conj_2, ",", 2);
    make_symbol(_gapic_functor_disj_2, ";", 2);
    make_symbol(_gapic_functor_list_2, ".", 2);
    make_symbol(_gapic_functor_colon_2, ":", 2);
    make_symbol(_gapic_functor_colon_minus_2, ":-", 2);
    make_symbol(_gapic_functor_gapicgc_1, "gapicgc", 1);
    gapic_collectable_type.RegisterYourself();
    queue_array_types();
    gapic_db_initialize();
    make_symbol(gapic_functor_parray_node, "f", 255);
    GapicMmapType.RegisterYourself();
    GapicCTimersType.RegisterYourself();
    gapic_start_time = std::time(nullptr);
    // An unresolved weak symbol has a null address, so an engine built without example sets skips
    // the registration instead of calling through null.
    if (c_set_example_load_timer != nullptr) c_set_example_load_timer(gapic_example_load_callback);
    gapic_balanced_trees_initialize();
    make_symbol(gapic_atom_empty_vector_element, "empty_vector_element", 0);
    // Start-up always reports success; every step before this line either succeeds or exits inside
    // its own code.
    return 1;
}

// The start-up predicates of the bridge's list (no arguments).
namespace gapic_start_up {

namespace body {

bool gapic_module_init_gapic_db(gapic::Call &) {
    // Always succeeds.
    GAPICRegisterAllTypes();
    return true;
}

bool gapic_delayed_initialization(gapic::Call &) {
    // Each initialiser whose symbol is already set is skipped, so calling this predicate again is
    // harmless.
    gapic_run_delayed_initializers();
    return true;
}

}  // namespace body

GAPIC_PREDICATE_TABLE(GAPIC_START_UP_PREDICATES)

}  // namespace gapic_start_up
