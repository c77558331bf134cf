// Foreign predicates for the logic-program cases: machine_state(-state(B, E, H, TR, Refs))
// gives the machine's current choicepoint, environment, heap top and trail top as offsets
// into their areas, and the term references in use, so that a case can see that a nested run
// leaves them as it found them; machine_growth(-growth(Collections, Choicepoint, Trail,
// Local)) counts the heap collections and the expansions of the other areas so far.
#include "gapic/foreign.h"
#include "logicore/logicore.h"

namespace {

// Unifies the term in reference out with Name(values...).
bool answer(long out, const char *name, std::initializer_list<int32_t> values) {
    if (!gapic_heap_room(static_cast<long>(values.size()) + 1)) return false;
    const term_cell s =
        gapic_build_struct(functor_header_cell(0, static_cast<int32_t>(values.size()), name));
    int k = 1;
    for (int32_t v : values) cell_ptr(s)[k++] = make_int(v);
    return gapic_unify(s, gapic_ref(out));
}

}  // namespace

extern "C" int machine_state(machine *m) {
    return gapic_foreign_call(m, "machine_state/1", [m] {
        const long out = gapic_arg(1);
        return answer(out, "state",
                      {static_cast<int32_t>(m->B - m->choicepoint_start),
                       static_cast<int32_t>(m->local_end - m->E),
                       static_cast<int32_t>(m->H - m->heap_start),
                       static_cast<int32_t>(m->TR - m->trail_start), m->term_ref_count});
    });
}

extern "C" int machine_growth(machine *m) {
    return gapic_foreign_call(m, "machine_growth/1", [m] {
        const long out = gapic_arg(1);
        return answer(out, "growth",
                      {m->heap_collections, m->choicepoint_expansions, m->trail_expansions,
                       m->local_expansions});
    });
}
