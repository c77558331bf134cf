#include "services/dynamic_db.h"

#include "logicore/symbols.h"
#include "logicore/term.h"
#include "logicore/unify.h"

namespace {

constexpr int WALK_GEN_REGISTER = 3;
constexpr int WALK_MARK_REGISTER = 5;

// The registers a choicepoint saved lie between the previous choicepoint's header and its own
// (the stack's start counts as the bottom header); one that saved fewer than five cannot hold
// the mark.
bool saved_registers_reach(const uint32_t *b, const uint32_t *below, int k) {
    return b - k >= below;
}

}  // namespace

int b_dyn_oldest_gen_2(machine *m) {
    const term_cell now = deref(m->A[1]);
    if (!is_int(now)) return 0;
    const term_cell mark = atom_cell(0, DYN_WALK_MARK);
    int32_t oldest = int_value(now) + 1;
    for (const uint32_t *b = m->B; b > m->choicepoint_start;) {
        const uint32_t *previous = frame_ptr(b, CHP_PREVIOUS_B);
        const uint32_t *below = previous + CHP_HEADER_WORDS;
        if (saved_registers_reach(b, below, WALK_MARK_REGISTER) && b[-WALK_MARK_REGISTER] == mark) {
            const term_cell gen = deref(b[-WALK_GEN_REGISTER]);
            if (is_int(gen) && int_value(gen) < oldest) oldest = int_value(gen);
        }
        b = previous;
    }
    return unify_terms(m->A[2], make_int(oldest), m);
}
