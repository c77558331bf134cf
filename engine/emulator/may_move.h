// The one discipline for calls that may move memory under a handler: a heap collection, a
// code-zone collection, the growth of a stack, or a nested run of the emulator.
//
// A handler makes such a call through MAY_MOVE (emulator.cpp), built on may_move below: P goes
// to saved P, where both collectors find and relocate it, the call runs on the working copy,
// and P is read back; then every pointer the handler cached into a moved area is dead and is
// read again from the working copy. Debug builds poison the cached structure pointer S, so a
// stale use faults at once instead of reading a cell that has moved.
#pragma once

#include <cstdint>

#include "logicore/machine.h"

template <typename Call>
[[gnu::always_inline]] inline void may_move(machine &w, uint32_t *&P, Call call)
{
    w.saved_P = P;
    call();
    P = w.saved_P;
}

// What a cached pointer holds after a may-move call in debug builds: an address in the
// never-mapped first page, so that reading through it faults.
inline term_cell *stale_pointer() { return reinterpret_cast<term_cell *>(uintptr_t{0x40}); }

// S in read mode points into the heap; write mode (null) holds nothing to go stale.
inline void poison_cached(term_cell *&S)
{
#ifndef NDEBUG
    if (S != nullptr)
        S = stale_pointer();
#else
    (void)S;
#endif
}
