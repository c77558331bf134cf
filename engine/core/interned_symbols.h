// Symbols the engine looks up by a fixed name while it runs (error handlers, the list and
// end-of-file atoms, the adpack finisher ...). Each is interned on its first use, exactly where a
// lookup by name would have created it, so atom and functor numbering stays as it was; then the
// number is kept. The symbol tables never drop a symbol, so a kept number stays valid for the
// life of the process.
//   X(id, name)         an atom of module 0
//   X(id, name, arity)  a functor of module 0
#pragma once

#include <cstdint>

#include "logicore/term.h"

#define ENGINE_INTERNED_ATOMS(X) \
    X(nil, "[]") \
    X(curly_braces, "{}") \
    X(end_of_file, "end_of_file") \
    X(freeze, "freeze") \
    X(gen_cp, "$$gen_cp") \
    X(max_atom_length, "max_atom_length") \
    X(not_unify, "$not_unify")

#define ENGINE_INTERNED_FUNCTORS(X) \
    X(deal_with_cut_1, "$deal_with_cut", 1) \
    X(adpack_finish_0, "$$adpack_finish", 0) \
    X(pack_nested_1, "$pack_nested", 1) \
    X(error_message_1, "error_message", 1) \
    X(cutfail_0, "cutfail", 0) \
    X(error_builtin_arith4_4, "error_builtin_arith4", 4) \
    X(error_builtin_arith5_5, "error_builtin_arith5", 5) \
    X(equals_2, "=", 2) \
    X(dot_2, ".", 2) \
    X(query_1, "?-", 1) \
    X(throw_1, "throw", 1) \
    X(error_2, "error", 2) \
    X(resource_error_1, "resource_error", 1) \
    X(representation_error_1, "representation_error", 1) \
    X(global_box_1, "$gvar", 1) \
    X(global_box_trailed_1, "$gvar_b", 1) \
    X(undefined_procedure_2, "$undefined_procedure", 2) \
    X(less_2, "<", 2) \
    X(less_or_equal_2, "=<", 2) \
    X(arith_equal_2, "=:=", 2) \
    X(arith_unequal_2, "=\\=", 2) \
    X(greater_2, ">", 2) \
    X(greater_or_equal_2, ">=", 2) \
    X(is_2, "is", 2)

enum class interned_atom_id : int {
#define INTERNED_ATOM_ID(id, name) id,
    ENGINE_INTERNED_ATOMS(INTERNED_ATOM_ID)
#undef INTERNED_ATOM_ID
};

enum class interned_functor_id : int {
#define INTERNED_FUNCTOR_ID(id, name, arity) id,
    ENGINE_INTERNED_FUNCTORS(INTERNED_FUNCTOR_ID)
#undef INTERNED_FUNCTOR_ID
};

// The atom number, interned on first use.
int32_t interned_atom(interned_atom_id id);
// The tagged atom cell, interned on first use.
term_cell interned_atom_cell(interned_atom_id id);
// The functor number, interned on first use.
int32_t interned_functor(interned_functor_id id);
// error_builtin/arity, the handler of a built-in's error (arity 3 to ERROR_BUILTIN_MAX_ARITY).
constexpr int32_t ERROR_BUILTIN_MAX_ARITY = 40;
int32_t error_builtin_functor(int32_t arity);
// '$wake_resume'/arity: the goal that puts back the live registers of a clause whose woken
// goals run at a wake check (arity 0 to WAKE_RESUME_MAX_ARITY).
constexpr int32_t WAKE_RESUME_MAX_ARITY = 31;
int32_t wake_resume_functor(int32_t arity);
