// System built-ins: statistics, the time, files' modification times, the environment, the
// command line, shell commands, the global counter, the list of defined predicates and the
// choicepoint controls of scopes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "logicore/logicore.h"

int b_statistics_26(machine *m);
int b_internal_statistic_4(machine *m);
int b_dollar_system_datime_6(machine *m);
int b_timelastmodified_2(machine *m);
int b_make_absolute_file_name_2(machine *m);
int b_getenv_2(machine *m);
int b_shell_2(machine *m);
int b_dollar_argv_1(machine *m);
int b_filev_1(machine *m);
// gennum/1 (flag 1) and setnum/1 (flag 0).
int b_gennum_1(machine *m, int next);
int b_dollar_current_predicate_module_4(machine *m);
// set_prompt(Atom): the prompt of interactive input.
int b_set_prompt_1(machine *m);

// info_cp/1: prints the predicates that left the choicepoints above the one at choicepoint.
int b_info_cp_1(machine *m, uint32_t *choicepoint);
// $$set_scope_marker/0: the marker is the continuation of the call after the next instruction
// (catch/3's goal); the dummy call that follows that call is inside the scope too.
int b_dollar_dollar_set_scope_marker_0(machine *m, uint32_t *next_instruction);
// $$unwind_stack/0: cuts away the choicepoints created inside the scope; the caller then fails.
int b_dollar_dollar_unwind_stack_0(machine *m);
// The predicates $watch_cp(Barrier, Id), $unwatch_cp(Id) and $next_cut_cleanup(Id) over the
// watched choicepoints of the engine's core (setup_call_cleanup/3 uses them).
void define_cut_watch_predicates();
// $plain_body(Body): Body is conjunctions and disjunctions of goals of defined predicates, with
// no cut, if-then-else, soft cut or module qualification among them (nor a variable, a number or
// a list): the goal runner qmc/1 then runs it as call/1 would, without coming back to logic code
// between its goals. Defined as a foreign predicate of the engine before the boot code loads.
void define_plain_body_predicate();

// The command line's user arguments (after -a) and file arguments, kept for $argv/1 and
// filev/1; start-up sets them.
void set_command_line_lists(std::vector<std::string> user_arguments, std::vector<std::string> file_arguments);
// Puts back what the system built-ins keep as it is at start-up (no argument lists, counter 0,
// no scope marker, run and collection times counted from 0).
void reset_system_builtins_state();
