// The check of the term layout of a predicate's code (see term_layout.h). Cells are numbered
// from where the run's first cell lands on the heap in write mode: what each must become is
// planned when the instruction that decides it is met, and the instructions that write cells
// take them in order. Matching runs (read mode) take their arguments in the same order, so a
// run whose write mode is sound takes exactly each structure's arguments in read mode too.
#include "code/term_layout.h"

#include "core/opcode_table.h"

namespace {

enum cell : uint8_t { unplanned, slot, header, float_head, float_rest, gap, written };

// A run lays at most this many cells: an offset beyond it is damage, not a term.
constexpr int64_t MAX_RUN_CELLS = int64_t{1} << 24;
// A float takes its header and two cells for the double.
constexpr int64_t FLOAT_CELLS = 3;

bool plan(term_layout &l, int64_t position, cell c)
{
    if (position < 0 || position >= MAX_RUN_CELLS) return false;
    if (position >= static_cast<int64_t>(l.cells.size())) l.cells.resize(static_cast<size_t>(position) + 1, unplanned);
    if (l.cells[position] != unplanned) return false;
    l.cells[position] = c;
    ++l.outstanding;
    return true;
}

bool plan_range(term_layout &l, int64_t from, int64_t count, cell c)
{
    if (count < 0 || count > MAX_RUN_CELLS) return false;
    for (int64_t i = 0; i < count; ++i)
        if (!plan(l, from + i, c)) return false;
    return true;
}

// The next cell is written: it must have been planned as c.
bool take(term_layout &l, cell c)
{
    if (l.at >= static_cast<int64_t>(l.cells.size()) || l.cells[l.at] != c) return false;
    l.cells[l.at++] = written;
    --l.outstanding;
    return true;
}

// Skips the gap cells just planned at the next cell.
bool skip(term_layout &l, int64_t count)
{
    l.at += count;
    return true;
}

// A float placed `distance` cells below the next cell, in a gap left for it.
bool fill_gap(term_layout &l, int64_t distance)
{
    const int64_t target = l.at - distance;
    if (distance < FLOAT_CELLS || target < 0) return false;
    for (int64_t i = 0; i < FLOAT_CELLS; ++i)
        if (l.cells[target + i] != gap) return false;
    for (int64_t i = 0; i < FLOAT_CELLS; ++i) l.cells[target + i] = written;
    l.outstanding -= FLOAT_CELLS;
    return true;
}

// A matching run goes into a nested term only at the last argument of the term it is in (read
// mode carries on inside the nested term): the next cell is the last one planned.
bool at_last_cell(const term_layout &l) { return l.at + 1 == static_cast<int64_t>(l.cells.size()); }

// A structure whose header lands after `gap` cells left for floats, and its arguments.
bool start_structure(term_layout &l, layout_run kind, int64_t arity, int64_t gap_cells)
{
    l.kind = kind;
    return arity >= 0 && plan_range(l, 0, gap_cells, gap) && plan(l, gap_cells, header) && skip(l, gap_cells) &&
           take(l, header) && plan_range(l, l.at, arity, slot);
}

bool start_list(term_layout &l, layout_run kind, int64_t gap_cells)
{
    l.kind = kind;
    return plan_range(l, 0, gap_cells, gap) && skip(l, gap_cells) && plan_range(l, l.at, 2, slot);
}

bool takes(term_layout &l, int64_t count)
{
    if (count < 1 || count > l.outstanding) return false;
    for (int64_t i = 0; i < count; ++i)
        if (!take(l, slot)) return false;
    return true;
}

// Instructions that write or read a cell of a term being built or matched: outside a run they
// would write a cell that points nowhere, or read through a pointer left by other code.
bool works_inside_a_term(int op)
{
    switch (op) {
    case OP_set_struct: case OP_set_float: case OP_build_list: case OP_set_functor:
    case OP_unitvar: case OP_unitval: case OP_unipvar: case OP_unipval: case OP_uni_void: case OP_uni_void_n:
    case OP_unify_atom: case OP_unify_int: case OP_uni_tvar_tvar: case OP_uni_tvar_tval: case OP_uni_tval_tvar:
    case OP_uni_tval_tval: case OP_unify_list: case OP_unify_list_untagged: case OP_unify_structure:
    case OP_unify_structure_untagged: case OP_unify_float_untagged: case OP_match_tvar: case OP_match_pvar:
    case OP_match_void:
        return true;
    default:
        return false;
    }
}

bool step_outside(term_layout &l, const layout_step &s)
{
    switch (s.op) {
    case OP_put_structure: case OP_put_structurev: return start_structure(l, layout_run::build, s.arity, 0);
    case OP_putlist: case OP_putlistv: return start_list(l, layout_run::build, 0);
    case OP_get_structure: case OP_getstrv: return start_structure(l, layout_run::unify, s.arity, 0);
    case OP_get_structure_untagged: case OP_get_structurev_untagged:
        return start_structure(l, layout_run::unify, s.arity, s.number);
    case OP_getlist: case OP_getlistv: return start_list(l, layout_run::unify, 0);
    case OP_get_list_untagged: case OP_get_listv_untagged: return start_list(l, layout_run::unify, s.number);
    case OP_getstr_tvar_tvar: return start_structure(l, layout_run::unify, s.arity, 0) && takes(l, 2);
    case OP_getlist_tvar_tvar: case OP_getlist_tval_tvar: return start_list(l, layout_run::unify, 0) && takes(l, 2);
    case OP_get_structure_match: return start_structure(l, layout_run::match, s.arity, 0);
    default: return !works_inside_a_term(s.op);
    }
}

// A building run: argument cells, then the nested terms they point forward at.
bool step_build(term_layout &l, const layout_step &s)
{
    const int64_t here = l.at;
    switch (s.op) {
    case OP_bldtvar: case OP_bldtval: case OP_bldpvar: case OP_bldpval: case OP_set_void:
    case OP_build_atom: case OP_build_int:
        return take(l, slot);
    case OP_set_struct: return s.number >= 1 && take(l, slot) && plan(l, here + s.number, header);
    case OP_set_float:
        return s.number >= 1 && take(l, slot) && plan(l, here + s.number, float_head) &&
               plan_range(l, here + s.number + 1, FLOAT_CELLS - 1, float_rest);
    case OP_build_list: return s.number >= 1 && take(l, slot) && plan_range(l, here + s.number, 2, slot);
    case OP_set_functor: return take(l, header) && plan_range(l, here + 1, s.arity, slot);
    case OP_bld_float: return take(l, float_head) && take(l, float_rest) && take(l, float_rest);
    default: return false;
    }
}

// A matching run: each argument in order, nested terms at the last argument, floats in the
// gaps left below.
bool step_unify(term_layout &l, const layout_step &s)
{
    switch (s.op) {
    case OP_unitvar: case OP_unitval: case OP_unipvar: case OP_unipval: case OP_uni_void:
    case OP_unify_atom: case OP_unify_int:
        return take(l, slot);
    case OP_uni_tvar_tvar: case OP_uni_tvar_tval: case OP_uni_tval_tvar: case OP_uni_tval_tval: return takes(l, 2);
    case OP_uni_void_n: return takes(l, s.number);
    case OP_unify_float_untagged: return fill_gap(l, s.number) && take(l, slot);
    case OP_unify_list: return at_last_cell(l) && take(l, slot) && plan_range(l, l.at, 2, slot);
    case OP_unify_list_untagged:
        return at_last_cell(l) && take(l, slot) && plan_range(l, l.at, s.number, gap) && skip(l, s.number) &&
               plan_range(l, l.at, 2, slot);
    case OP_unify_structure:
        return at_last_cell(l) && take(l, slot) && plan(l, l.at, header) && take(l, header) &&
               plan_range(l, l.at, s.arity, slot);
    case OP_unify_structure_untagged:
        return at_last_cell(l) && take(l, slot) && plan_range(l, l.at, s.number, gap) && skip(l, s.number) &&
               plan(l, l.at, header) && take(l, header) && plan_range(l, l.at, s.arity, slot);
    default: return false;
    }
}

bool step_match(term_layout &l, const layout_step &s)
{
    switch (s.op) {
    case OP_match_tvar: case OP_match_pvar: case OP_match_void: return take(l, slot);
    default: return false;
    }
}

}  // namespace

void reset_term_layout(term_layout &layout)
{
    layout.kind = layout_run::none;
    layout.cells.clear();
    layout.at = 0;
    layout.outstanding = 0;
}

bool term_layout_step(term_layout &layout, const layout_step &instruction)
{
    bool sound = false;
    switch (layout.kind) {
    case layout_run::none: sound = step_outside(layout, instruction); break;
    case layout_run::build: sound = step_build(layout, instruction); break;
    case layout_run::unify: sound = step_unify(layout, instruction); break;
    case layout_run::match: sound = step_match(layout, instruction); break;
    }
    if (sound && layout.kind != layout_run::none && layout.outstanding == 0) reset_term_layout(layout);
    return sound;
}
