// Binds the service functions to their built-in instructions. Functions that take a flag or a
// term instead of the machine get a small adapter here. Built-ins whose functions are not part
// of the engine yet stay unbound: their instruction ends the run with a "not available" message.
#include "emulator/builtins.h"
#include "emulator/opcode_table.h"
#include "services/builtin_args.h"
#include "services/findall.h"
#include "services/random_atoms.h"
#include "services/records.h"
#include "services/sorting.h"
#include "services/stream_builtins.h"
#include "services/system_builtins.h"
#include "services/term_utils.h"

namespace {

int ground_1(machine *m) { return is_ground_term(builtin_arg(m, 1)); }
int gennum_1(machine *m) { return b_gennum_1(m, 1); }
int setnum_1(machine *m) { return b_gennum_1(m, 0); }
int copy_2(machine *m) { return b_dollar_copy_2(m, 1); }
int c_random_3(machine *m) { return b_random_3(m, 1); }
int random_3(machine *m) { return b_random_3(m, 0); }
int sort_2(machine *m) { return b_dollar_sort_2(m, 0); }
int sortd_2(machine *m) { return b_dollar_sort_2(m, 1); }

struct binding {
    int opcode;
    builtin_function function;
};

const binding bindings[] = {
    {OP_builtin_variant_2, b_variant_2},
    {OP_builtin_dollar_numbervars_3, b_dollar_numbervars_3},
    {OP_builtin_unnumbervars_3, b_unnumbervars_3},
    {OP_builtin_dollar_current_predicate_module_4, b_dollar_current_predicate_module_4},
    {OP_builtin_ground_1, ground_1},
    {OP_builtin_add_module_3, b_add_module_3},
    {OP_builtin_module_2, b_module_2},
    {OP_builtin_put_1, b_put_1},
    {OP_builtin_internal_statistic_4, b_internal_statistic_4},
    {OP_builtin_name_2, b_name_2},
    {OP_builtin_atom_chars_2, b_atom_chars_2},
    {OP_builtin_atom_concat_ggf_3, b_atom_concat_ggf_3},
    {OP_builtin_gennum_1, gennum_1},
    {OP_builtin_setnum_1, setnum_1},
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
    {OP_builtin_statistics_26, b_statistics_26},
    {OP_builtin_set_prompt_1, b_set_prompt_1},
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
    {OP_builtin_timelastmodified_2, b_timelastmodified_2},
    {OP_builtin_file_exists_1, b_file_exists_1},
    {OP_builtin_absolute_file_name_2, b_absolute_file_name_2},
    {OP_builtin_needs_recompile_2, b_needs_recompile_2},
    {OP_builtin_correct_version_1, b_correct_version_1},
    {OP_builtin_make_absolute_file_name_2, b_make_absolute_file_name_2},
    {OP_builtin_op_3, b_op_3},
    {OP_builtin_d_brecord_3, b_d_brecord_3},
    {OP_builtin_d_brecord_2, b_d_brecord_2},
    {OP_builtin_d_brerecord_add_to_list_3, b_d_brerecord_add_to_list_3},
    {OP_builtin_current_key_i_3, b_current_key_i_3},
    {OP_builtin_erase_2, b_erase_2},
    {OP_builtin_dollar_copy_2, copy_2},
    {OP_builtin_nb_getval_2, b_nb_getval_2},
    {OP_builtin_nb_setval_2, b_nb_setval_2},
    {OP_builtin_nb_getval_3, b_nb_getval_3},
    {OP_builtin_nb_setval_3, b_nb_setval_3},
    {OP_builtin_getenv_2, b_getenv_2},
    {OP_builtin_dollar_argv_1, b_dollar_argv_1},
    {OP_builtin_filev_1, b_filev_1},
    {OP_builtin_c_random_3, c_random_3},
    {OP_builtin_random_3, random_3},
    {OP_builtin_srandom_1, b_srandom_1},
    {OP_builtin_shell_2, b_shell_2},
    {OP_builtin_dollar_varlist_2, b_dollar_varlist_2},
    {OP_builtin_dollar_sort_2, sort_2},
    {OP_builtin_dollar_sortd_2, sortd_2},
    {OP_builtin_dollar_keysort_2, b_dollar_keysort_2},
    {OP_builtin_dollar_dollar_findall_add_2, b_dollar_dollar_findall_add_2},
    {OP_builtin_dollar_dollar_findall_get_solutions_3, b_dollar_dollar_findall_get_solutions_3},
    {OP_builtin_dollar_system_datime_6, b_dollar_system_datime_6},
};

bool bind_all()
{
    for (const binding &b : bindings)
        register_builtin_function(b.opcode, b.function);
    return true;
}

const bool bound = bind_all();

} // namespace
