// Term utilities: an order-independent hash of a term, and the renaming of literals with a
// prefix on their names.
#pragma once

#include <cstdint>
#include <string>

#include "gapic/term_access.h"

// Hash of a name: its 32-bit little-endian words added, plus the rest bytes as a number.
uint32_t qbundle_string_hash(const char *name);
// The hash of a term: the distinct contributions of its atoms, functors, numbers, added; 28 bits.
uint32_t qbundle_term_hash(term_cell t);

// Maps literals to the same literals with `prefix` before their names (arguments shared).
class DollarRenamer {
public:
    explicit DollarRenamer(const char *prefix = "$_");
    ~DollarRenamer();
    DollarRenamer(const DollarRenamer &) = delete;
    DollarRenamer &operator=(const DollarRenamer &) = delete;

    // Heap cells that renaming the value t needs.
    static long cellsFor(term_cell t);
    // The renamed value of t; the room of cellsFor(t) must have been made.
    term_cell rename(term_cell t);

private:
    std::string prefix_;
    std::string buffer_;
    int *atomSlot_;
    int *functorSlot_;
};
