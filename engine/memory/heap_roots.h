// Heap roots kept outside the machine's own areas. A module that keeps term words pointing into
// the heap (the record database) registers a walker over them; the collector marks, moves and
// checks every word the walkers give, in the order they were registered.
#pragma once

#include "logicore/machine.h"

using heap_root_visit = void (*)(term_cell *word, void *context);
// Calls visit(word, context) for each term word the source keeps for m.
using heap_root_walker = void (*)(machine *m, heap_root_visit visit, void *context);

// Adds a source of roots; name labels its words in verifier reports. Modules call it from a
// static initialiser; returns true so that the call can initialise a constant.
bool register_heap_root_source(const char *name, heap_root_walker walker);

// Visits the words of every registered source, source by source.
void visit_registered_heap_roots(machine *m, heap_root_visit visit, void *context);

// As visit_registered_heap_roots, also passing the source's name.
using named_heap_root_visit = void (*)(const char *name, term_cell *word, void *context);
void visit_registered_heap_roots_named(machine *m, named_heap_root_visit visit, void *context);
