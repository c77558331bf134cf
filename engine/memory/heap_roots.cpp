#include "memory/heap_roots.h"

#include <vector>

namespace {

struct heap_root_source {
    const char *name;
    heap_root_walker walker;
};

// Built on first use, since modules register from their static initialisers; never destroyed,
// so that a collection late in the process still finds it.
std::vector<heap_root_source> &sources() {
    static auto *list = new std::vector<heap_root_source>;
    return *list;
}

struct named_visit {
    named_heap_root_visit visit;
    const char *name;
    void *context;
};

}  // namespace

bool register_heap_root_source(const char *name, heap_root_walker walker) {
    sources().push_back({name, walker});
    return true;
}

void visit_registered_heap_roots(machine *m, heap_root_visit visit, void *context) {
    for (const heap_root_source &s : sources()) s.walker(m, visit, context);
}

void visit_registered_heap_roots_named(machine *m, named_heap_root_visit visit, void *context) {
    for (const heap_root_source &s : sources()) {
        named_visit named{visit, s.name, context};
        s.walker(
            m, [](term_cell *word, void *c) {
                auto *n = static_cast<named_visit *>(c);
                n->visit(n->name, word, n->context);
            },
            &named);
    }
}
