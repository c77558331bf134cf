// The table of built-in functions by opcode: filled when the library loads (startup binds each
// row of the opcode list that names a function), read by the emulator at every built-in call.
#include "core/builtins.h"

#include "core/opcode_table.h"

namespace {

builtin_function builtin_functions[LAST_BUILTIN_OPCODE - FIRST_BUILTIN_OPCODE + 1];

} // namespace

bool register_builtin_function(int opcode, builtin_function function)
{
    builtin_functions[opcode - FIRST_BUILTIN_OPCODE] = function;
    return true;
}

builtin_function builtin_function_of(int opcode)
{
    return builtin_functions[opcode - FIRST_BUILTIN_OPCODE];
}
