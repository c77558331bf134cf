// The well-known symbols: interned in module 0 at start-up, in the order of this list, into
// the blocks used_atoms, used_functors and used_functors_tagged, which native modules read by
// position. Each row gives the symbol a name for its position:
//   X(id, name, arity, held_as, block, position)
// arity is WELL_KNOWN_ATOM for an atom; held_as says what the block word holds (the atom or
// functor number, or the tagged cell). Read a symbol as used_atoms[WK_halt],
// used_functors[WK_true_0] and so on: WK_id is the position in the row's own block.
#pragma once

#include <cstdint>

// Arity value that marks a row as an atom rather than a functor. Real arities are zero or more, so
// -1 cannot be confused with a functor of arity 0 such as true_0.
constexpr int32_t WELL_KNOWN_ATOM = -1;

// The last field, not the row's place in this list, gives WK_id. Positions count within each
// block, so the same number recurs across blocks: debug_call_1, cf_code_1 and deal_with_alarm_0
// are all 0. A name may appear in more than one row when the arities differ, as "." (atom and
// dot_2), "+" and "-" (arity 1 and 2) do, and each such row has its own slot.
#define LOGICORE_WELL_KNOWN_SYMBOLS(X) \
    X(abs_1, "abs", 1, functor_number, atoms, 20) \
    X(ask, "ask", WELL_KNOWN_ATOM, atom_number, atoms, 56) \
    X(bit_and_2, "/\\", 2, functor_number, atoms, 5) \
    X(bit_or_2, "\\/", 2, functor_number, atoms, 6) \
    X(ceiling_1, "ceiling", 1, functor_number, atoms, 24) \
    X(comma_2, ",", 2, functor_number, atoms, 54) \
    X(cos_1, "cos", 1, functor_number, atoms, 25) \
    X(cutfail, "cutfail", WELL_KNOWN_ATOM, atom_number, atoms, 41) \
    X(deal_with_sigint_1, "deal_with_sigint", 1, functor_number, atoms, 47) \
    X(debug_call_1, "debug_call", 1, functor_number, atoms, 0) \
    X(divide_2, "/", 2, functor_number, atoms, 8) \
    X(default_key, "$default", WELL_KNOWN_ATOM, tagged_atom, atoms, 53) \
    X(var_header, "$VAR", 1, tagged_functor, atoms, 51) \
    X(dot, ".", WELL_KNOWN_ATOM, atom_number, atoms, 36) \
    X(dot_2, ".", 2, functor_number, atoms, 35) \
    X(dynamic_execute_1, "dynamic_execute", 1, functor_number, atoms, 1) \
    X(error, "error", WELL_KNOWN_ATOM, atom_number, atoms, 44) \
    X(exception, "exception", WELL_KNOWN_ATOM, atom_number, atoms, 57) \
    X(exp_1, "exp", 1, functor_number, atoms, 21) \
    X(fail, "fail", WELL_KNOWN_ATOM, atom_number, atoms, 40) \
    X(flock, "flock", WELL_KNOWN_ATOM, atom_number, atoms, 49) \
    X(fx, "fx", WELL_KNOWN_ATOM, atom_number, atoms, 28) \
    X(fy, "fy", WELL_KNOWN_ATOM, atom_number, atoms, 29) \
    X(gen_cp, "$$gen_cp", WELL_KNOWN_ATOM, atom_number, atoms, 52) \
    X(halt, "halt", WELL_KNOWN_ATOM, atom_number, atoms, 42) \
    X(int_divide_2, "//", 2, functor_number, atoms, 9) \
    X(shift_left_2, "<<", 2, functor_number, atoms, 11) \
    X(shift_right_2, ">>", 2, functor_number, atoms, 12) \
    X(lib, "lib", WELL_KNOWN_ATOM, atom_number, atoms, 48) \
    X(log_1, "log", 1, functor_number, atoms, 19) \
    X(max_2, "max", 2, functor_number, atoms, 13) \
    X(call_1, "call", 1, functor_number, atoms, 2) \
    X(min_2, "min", 2, functor_number, atoms, 14) \
    X(mod_2, "mod", 2, functor_number, atoms, 10) \
    X(times_2, "*", 2, functor_number, atoms, 7) \
    X(bit_not_1, "\\", 1, functor_number, atoms, 18) \
    X(nil, "[]", WELL_KNOWN_ATOM, atom_number, atoms, 38) \
    X(no, "no", WELL_KNOWN_ATOM, atom_number, atoms, 46) \
    X(overwrite, "overwrite", WELL_KNOWN_ATOM, atom_number, atoms, 58) \
    X(plus_1, "+", 1, functor_number, atoms, 16) \
    X(plus_2, "+", 2, functor_number, atoms, 3) \
    X(power_2, "**", 2, functor_number, atoms, 15) \
    X(round_1, "round", 1, functor_number, atoms, 22) \
    X(semicolon_2, ";", 2, functor_number, atoms, 55) \
    X(sin_1, "sin", 1, functor_number, atoms, 26) \
    X(sqrt_1, "sqrt", 1, functor_number, atoms, 23) \
    X(minus_1, "-", 1, functor_number, atoms, 17) \
    X(minus_2, "-", 2, functor_number, atoms, 4) \
    X(tan_1, "tan", 1, functor_number, atoms, 27) \
    X(trace, "trace", WELL_KNOWN_ATOM, atom_number, atoms, 43) \
    X(user, "user", WELL_KNOWN_ATOM, atom_number, atoms, 37) \
    X(query_1, "?-", 1, functor_number, atoms, 50) \
    X(warn, "warn", WELL_KNOWN_ATOM, atom_number, atoms, 39) \
    X(xf, "xf", WELL_KNOWN_ATOM, atom_number, atoms, 30) \
    X(xfx, "xfx", WELL_KNOWN_ATOM, atom_number, atoms, 32) \
    X(xfy, "xfy", WELL_KNOWN_ATOM, atom_number, atoms, 33) \
    X(yes, "yes", WELL_KNOWN_ATOM, atom_number, atoms, 45) \
    X(yf, "yf", WELL_KNOWN_ATOM, atom_number, atoms, 31) \
    X(yfx, "yfx", WELL_KNOWN_ATOM, atom_number, atoms, 34) \
    X(adpack_disable, "$adpack_disable", WELL_KNOWN_ATOM, atom_number, atoms, 59) \
    X(cf_code_1, "$$cf_code", 1, tagged_functor, functors_tagged, 0) \
    X(deal_with_alarm_0, "deal_with_alarm", 0, functor_number, functors, 0) \
    X(deal_with_wakeup_2, "deal_with_wakeup", 2, functor_number, functors, 1) \
    X(true_0, "true", 0, functor_number, functors, 2) \
    X(jit_compile_1, "jit_compile", 1, functor_number, atoms, 60)

// Enumerators may share values because positions repeat across blocks. A WK_ value therefore only
// means something together with the block of its row. A switch over enumerators from different
// blocks would have duplicate case labels and not compile.
enum well_known_slot : int {
// Only id and position are used; the other fields are there for other expansions of the same list.
// The trailing comma after each enumerator is allowed, including after the last, and the macro is
// undefined right after so its name can be reused.
#define WELL_KNOWN_SLOT(id, name, arity, held_as, block, position) WK_##id = position,
    // Expands to one enumerator per row, in list order.
    LOGICORE_WELL_KNOWN_SYMBOLS(WELL_KNOWN_SLOT)
#undef WELL_KNOWN_SLOT
};
