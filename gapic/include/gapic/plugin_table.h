// A plug-in's table of exported foreign predicates, and the one entry per plug-in through which
// use_plugin/1 binds them all. A plug-in lists its predicates once, in a list macro whose rows
// are X(name, arity); the row's C function has the predicate's name. The same list gives each
// function the "name/arity" it runs under (GAPIC_WHO), so name and arity are one fact.
#pragma once

#include <cstddef>

#include "logicore/machine.h"

struct gapic_export_row {
    const char *name;
    int arity;
    int (*function)(machine *);
};

// The body of a plug-in's entry Entry(Predicates, StartUp): Predicates is unified with the list
// of Name/Arity of the rows, StartUp with the name of the plug-in's start-up predicate (arity 0).
int gapic_export_table(machine *m, const char *entry, const gapic_export_row *rows, size_t count,
                       const char *start_up);

// A row may carry more after name and arity (argument forms, for instance); these ignore it.
#define GAPIC_WHO_CONSTANT(name, arity, ...)                                \
    [[maybe_unused]] inline constexpr char gapic_who_##name[] = #name "/" #arity; \
    [[maybe_unused]] inline constexpr int gapic_arity_##name = arity;
// "name/arity" and the arity of a predicate of a list declared with GAPIC_DECLARE_PREDICATES.
#define GAPIC_WHO(name) gapic_who_##name
#define GAPIC_ARITY(name) gapic_arity_##name

#define GAPIC_DECLARE_FUNCTION(name, arity, ...) int name(machine *m);
// The C functions of a list, and their "name/arity" constants.
#define GAPIC_DECLARE_PREDICATES(LIST)       \
    extern "C" {                             \
    LIST(GAPIC_DECLARE_FUNCTION)             \
    }                                        \
    LIST(GAPIC_WHO_CONSTANT)

#define GAPIC_EXPORT_ROW(name, arity, ...) {#name, arity, name},
// Defines the plug-in's entry gapic_plugin_<plugin>/2 over its list; the start-up predicate
// start_up/0 is bound with the list.
#define GAPIC_PLUGIN_ENTRY(plugin, start_up, LIST)                                            \
    extern "C" int gapic_plugin_##plugin(machine *m) {                                        \
        static const gapic_export_row rows[] = {LIST(GAPIC_EXPORT_ROW){#start_up, 0, start_up}}; \
        return gapic_export_table(m, "gapic_plugin_" #plugin "/2", rows,                     \
                                  sizeof rows / sizeof rows[0], #start_up);                   \
    }
