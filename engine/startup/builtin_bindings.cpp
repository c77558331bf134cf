// Binds every function-backed built-in instruction to the function its row in the opcode list
// names. The functions live in the rooms below; startup stands on all of them.
#include "core/builtins.h"
#include "core/opcode_table.h"

#define FN(function) int function(machine *);
#define NO_FN
#define OPCODE(num, name, words, addr, layout, print, arity, result, active, shape, pred, fn, ...) fn
#include "core/opcode_list.inc"
#undef OPCODE
#undef NO_FN
#undef FN

namespace {

#define FN(function) function
#define NO_FN nullptr
#define OPCODE(num, name, words, addr, layout, print, arity, result, active, shape, pred, fn, ...) fn,
const builtin_function function_of_row[OPCODE_COUNT] = {
#include "core/opcode_list.inc"
};
#undef OPCODE
#undef NO_FN
#undef FN

bool bind_all()
{
    for (int op = FIRST_BUILTIN_OPCODE; op <= LAST_BUILTIN_OPCODE; ++op)
        if (function_of_row[op] != nullptr)
            register_builtin_function(op, function_of_row[op]);
    return true;
}

const bool bound = bind_all();

} // namespace
