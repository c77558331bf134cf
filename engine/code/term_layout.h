// The check that a predicate's code builds and matches terms whose cells agree with their
// functors: a structure of arity n gets exactly n argument cells, every cell that points at a
// nested term finds that term written, and no instruction that works inside a term comes
// outside one. A compiled file that a symbol's changed arity (or any changed count or offset)
// makes disagree is refused before any of its code runs, instead of building terms whose cells
// are whatever lay on the heap.
//
// The code is taken as runs: a run starts with an instruction that starts a term (put_structure,
// putlist, get_structure, getlist and their forms) and ends when every cell it planned is
// written; the instructions between take the cells in order. Building (put) runs lay nested
// terms behind the argument cells that point at them; matching (get) runs go into a nested
// term at the last argument only, leaving gaps for the floats they place below. A label or any
// other instruction may come only between runs.
#pragma once

#include <cstdint>
#include <vector>

// What the check needs of an instruction: its opcode, the arity of its functor operand (0 when
// it has none) and its integer operand (an offset, a gap or a count; 0 when it has none).
struct layout_step {
    int op;
    int64_t arity;
    int64_t number;
};

enum class layout_run { none, build, unify, match };

// The run being checked: the plan of its cells by position (what each must be, or written), the
// next cell it writes, and how many planned cells are not written yet.
struct term_layout {
    layout_run kind = layout_run::none;
    std::vector<uint8_t> cells;
    int64_t at = 0;
    int64_t outstanding = 0;
};

// Forgets any run: a new predicate starts.
void reset_term_layout(term_layout &layout);

// False when the instruction breaks the layout of the run it comes in, or comes outside a run
// where it may not.
bool term_layout_step(term_layout &layout, const layout_step &instruction);

// Whether no run is open: a label, another instruction or the predicate's end may come.
inline bool between_term_runs(const term_layout &layout) { return layout.kind == layout_run::none; }
