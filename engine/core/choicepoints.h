// Pushing and popping choicepoints and undoing the trail, as inline functions: the emulator
// does these on every clause alternative, so its handlers take them without a call; the
// machine's exported functions of the same names use the same code.
#pragma once

#include "logicore/machine.h"

inline void push_choicepoint_inline(machine *m, int n, uint32_t alternative) {
    uint32_t *p = m->B + CHP_HEADER_WORDS;
    for (int k = n; k >= 1; --k) *p++ = m->A[k];
    p[CHP_ALTERNATIVE] = alternative;
    set_frame_ptr(p, CHP_H, m->H);
    set_frame_ptr(p, CHP_TR, m->TR);
    set_frame_ptr(p, CHP_E, m->E);
    set_frame_ptr(p, CHP_PREVIOUS_B, m->B);
    set_frame_ptr(p, CHP_CP, m->CP);
    set_frame_ptr(p, CHP_LOCAL_TOP, m->local_top);
    m->B = p;
    m->HB = m->H;
}

inline void restore_heap_boundary_inline(machine *m) {
    if (m->heap_floor != nullptr && addr_to_word(m->heap_floor) > m->B[CHP_H])
        set_frame_ptr(m->B, CHP_H, m->heap_floor);
    m->HB = frame_ptr<term_cell>(m->B, CHP_H);
}

inline void pop_choicepoint_inline(machine *m) {
    m->B = frame_ptr(m->B, CHP_PREVIOUS_B);
    restore_heap_boundary_inline(m);
}

inline void untrail_to_inline(machine *m, uint32_t *target) {
    while (m->TR > target) {
        const uint32_t top = m->TR[-1];
        if (top & 1u) {
            *word_to_addr<term_cell>(top - 1) = m->TR[-2];
            m->TR -= 2;
        } else {
            make_unbound(word_to_addr<term_cell>(top));
            m->TR -= 1;
        }
    }
}
