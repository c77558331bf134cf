// Non-backtrackable writes into terms on the engine heap.
#pragma once

#include "gapic/term_access.h"

// Writes value into argument `arg` (from 1) of a structure, or into the head (1) or tail (2) of
// a list pair, without trailing. A compound value first raises the heap floor, HB and the
// current choicepoint's saved H to H, so that backtracking keeps its cells. False after
// "Illegal argument for setarg/3" when node has no such argument.
bool destructive_store(term_cell node, unsigned arg, term_cell value);
