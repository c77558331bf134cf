// The stream and file built-in predicates: selecting, opening and closing stream slots, reading
// and writing terms and characters, file tests and file operations. Each takes the machine
// (arguments in the registers named by the instruction at saved P) and returns 1 to succeed and
// 0 to fail, unless stated otherwise.
#pragma once

#include "logicore/machine.h"

int b_see_1(machine* m);
int b_seeing_1(machine* m);
int b_seen_0(machine* m);
int b_tell_1(machine* m);
int b_telling_1(machine* m);
int b_told_0(machine* m);

int b_dollar_open_3(machine* m);
int b_file_to_stream_3(machine* m);
int b_dollar_close_1(machine* m);
// Closes an open slot above the standard ones as $close/1 does: its file or callback, its
// properties and aliases; current input or output falls back to the standard stream.
void close_stream_slot(machine* m, int number);
// What ran out when the last $open/3 failed for want of it: "streams" (no free slot),
// "max_files" (no descriptor) or "memory"; null when it failed for another reason.
const char* last_open_shortage();
int b_dollar_flush_1(machine* m);
int b_flush_0(machine* m);

int b_write_1(machine* m);
int b_dollar_write_3(machine* m);
int b_put_1(machine* m);
int b_read_1(machine* m);
int b_dollar_read_2(machine* m);
int b_vread_2(machine* m);
int b_sread_2(machine* m);
int b_svread_3(machine* m);
int b_swrite_2(machine* m);
int b_peek_code_1(machine* m);
int b_peek_code_2(machine* m);
int b_atom_chars_2(machine* m);

int b_file_exists_1(machine* m);
int b_absolute_file_name_2(machine* m);
int b_correct_version_1(machine* m);
int b_needs_recompile_2(machine* m);
// 1 on success, -1 for an error to be raised, 0 to fail. Op 1 renames a file, 2 deletes one,
// 3 to 5 format a float, 6 and 7 write a term to an atom, 8 and 9 serve sub_atom/5, 10 seals a
// .w that consult has just written with the record of the files its compile read (seal_code_file),
// 11 names the predicate a refused load of a user's file stopped at, 12 appends one file to
// another and deletes the first.
int b_io_utils_3(machine* m);
int b_io_misc_3(machine* m);
// load_file(Path, Kind): loads a library (Kind lib) or a compiled-code file. 1 on success; any
// other result raises the built-in's error.
int b_load_file_2(machine* m);
// The result of the last load of a user's compiled file (4: the file is broken, nothing of it
// was loaded) is services_state.last_user_load_result, read through internal_statistic(8, R, _, _).
// $pred_manage(Pred, Op): 1 drops a predicate's code and counts it as released, 2 only forgets
// it, 3 succeeds when it has the code of a dynamic predicate (and changes nothing: 0 fails).
// -1 (a bad argument) raises the built-in's error.
int b_dollar_pred_manage_2(machine* m);

// Format number at the head of every compiled-code file.
constexpr int code_format_number = 214;
