// The table of built-in functions by opcode: filled when the library loads (startup binds each
// row of the opcode list that names a function), read by the emulator at every built-in call.
#include "core/builtins.h"

#include "core/opcode_table.h"

namespace {

builtin_function builtin_functions[LAST_BUILTIN_OPCODE - FIRST_BUILTIN_OPCODE + 1];
builtin_raise raised = builtin_raise::none;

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

void raise_from_builtin(machine *m, builtin_raise what)
{
    raised = what;
    m->live_heap_limit = nullptr;
}

bool builtin_raise_pending() { return raised != builtin_raise::none; }

builtin_raise take_builtin_raise()
{
    const builtin_raise what = raised;
    raised = builtin_raise::none;
    return what;
}

bool atom_length_allowed(machine *m, size_t length)
{
    if (length <= MAX_ATOM_LENGTH)
        return true;
    raise_from_builtin(m, builtin_raise::max_atom_length);
    return false;
}
