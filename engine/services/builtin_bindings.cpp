// Binds the stream and file built-in functions to their instructions (the other service files
// bind their own). Built-ins whose functions are not part of the engine yet stay unbound: their
// instruction ends the run with a "not available" message.
#include "emulator/builtins.h"
#include "emulator/opcode_table.h"
#include "services/compressed_streams.h"
#include "services/stream_builtins.h"

namespace {

struct binding {
    int opcode;
    builtin_function function;
};

const binding bindings[] = {
    {OP_builtin_put_1, b_put_1},
    {OP_builtin_atom_chars_2, b_atom_chars_2},
    {OP_builtin_see_1, b_see_1},
    {OP_builtin_seen_0, b_seen_0},
    {OP_builtin_seeing_1, b_seeing_1},
    {OP_builtin_tell_1, b_tell_1},
    {OP_builtin_telling_1, b_telling_1},
    {OP_builtin_told_0, b_told_0},
    {OP_builtin_dollar_close_1, b_dollar_close_1},
    {OP_builtin_dollar_open_3, b_dollar_open_3},
    {OP_builtin_flush_0, b_flush_0},
    {OP_builtin_dollar_flush_1, b_dollar_flush_1},
    {OP_builtin_io_misc_3, b_io_misc_3},
    {OP_builtin_io_utils_3, b_io_utils_3},
    {OP_builtin_file_to_stream_3, b_file_to_stream_3},
    {OP_builtin_read_1, b_read_1},
    {OP_builtin_vread_2, b_vread_2},
    {OP_builtin_svread_3, b_svread_3},
    {OP_builtin_write_1, b_write_1},
    {OP_builtin_dollar_write_3, b_dollar_write_3},
    {OP_builtin_dollar_read_2, b_dollar_read_2},
    {OP_builtin_peek_code_2, b_peek_code_2},
    {OP_builtin_peek_code_1, b_peek_code_1},
    {OP_builtin_sread_2, b_sread_2},
    {OP_builtin_swrite_2, b_swrite_2},
    {OP_builtin_file_exists_1, b_file_exists_1},
    {OP_builtin_absolute_file_name_2, b_absolute_file_name_2},
    {OP_builtin_needs_recompile_2, b_needs_recompile_2},
    {OP_builtin_correct_version_1, b_correct_version_1},
    {OP_builtin_load_file_2, b_load_file_2},
    {OP_builtin_dollar_pred_manage_2, b_dollar_pred_manage_2},
    {OP_builtin_open_compressed_4, b_open_compressed_4},
};

bool bind_all()
{
    for (const binding &b : bindings)
        register_builtin_function(b.opcode, b.function);
    return true;
}

const bool bound = bind_all();

} // namespace
