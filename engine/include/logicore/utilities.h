// Engine utilities: the fatal exits, the millisecond clock, environment and file-name
// expansion, list-to-string conversion, the interrupt flag and the current machine, the
// start-up initialiser hook and the growth of the symbol-slot array.
#pragma once

#include <cstdint>

#include "logicore/machine.h"

extern "C" {

using machine_initializer = void (*)(machine *);

// Stores the hook that start-up calls once on the new machine before it runs the boot goal.
void plurn_set_initializer(machine_initializer hook);
// Doubles the machine's symbol-slot array; native modules call it when the free list is empty.
void expand_symbol_refs(machine *m);

}  // extern "C"

// "Exiting because ... " then the format with the value, a newline; exit status 1.
[[noreturn]] void fatal_exit(const char *format, long value = 0);
// As fatal_exit, then "\nWhile trying to allocate %ld cells\n" with cells.
[[noreturn]] void fatal_exit_alloc(const char *format, long cells, long value = 0);
// As fatal_exit, then the term in A1 written unquoted to the error stream, then a newline.
[[noreturn]] void fatal_exit_term(const char *format, machine *m);
// The term writer that fatal_exit_term uses; the writer's module registers it. Without one the
// term is shown as its raw cell.
using fatal_term_writer = void (*)(machine *m, term_cell term);
void set_fatal_term_writer(fatal_term_writer writer);

// CPU time in milliseconds.
int32_t clock_ms();

// A newly allocated (malloc) copy of an environment variable's value, or null when unset.
char *get_env_copy(const char *name);
// A newly allocated (malloc) copy of a file name with a leading "~/" replaced by $HOME and "/",
// and every "$NAME" (up to the next "/" or the end) replaced by that variable's value; null when
// one of those variables is unset.
char *expand_file_name(const char *name);
// The characters of a list of codes (or of one-character atoms) as a NUL-terminated string of at
// most size - 1 characters; the count, or -1 when the list is not proper, holds something else,
// or is too long (that case writes "List too long for creating a string\n").
int code_list_to_string(term_cell list, char *buffer, int size);
int char_list_to_string(term_cell list, char *buffer, int size);

// The initialiser hook, or null.
machine_initializer initializer_hook();

// Engine-wide setting: 1 unless --noise is given; growth and collection messages need it 0.
extern int quiet_flag;

// Interrupts. The handler sets sigint_flag and clears the live heap limit of current_machine,
// so that the emulator's next heap test traps. alarm_flag is never set on this platform.
extern volatile int sigint_flag;
extern volatile int alarm_flag;
extern machine *volatile current_machine;
// Puts these process-wide words back as they are at start-up: quiet, no interrupt pending, no
// running machine, no watched choicepoint and no cleanup pending.
void reset_core_state();
// Installs the SIGINT handler (it stays installed); execute_machine calls it on every entry.
void install_sigint_handler();
// What the handler does, callable directly.
void note_interrupt();

// Watched choicepoints: a choicepoint given a number by the logic-program side (the one below
// a goal of setup_call_cleanup/3) is reported once a cut or an exception removes it, so that
// the cleanup runs. The removal sets cut_cleanup_flag and clears the live heap limit, as an
// interrupt does; the emulator then enters $deal_with_cut/1, which takes the numbers.
extern volatile int cut_cleanup_flag;
// How many choicepoints are watched: the cut path looks no further while there are none.
extern int watched_choicepoint_count;
// Called wherever choicepoints above new_b are dropped other than by backtracking.
void note_choicepoints_removed(machine *m, const uint32_t *new_b);
// Watches choicepoint b (the newest); watches at or above it are stale and count as removed.
void watch_choicepoint(machine *m, const uint32_t *b, int32_t id);
void unwatch_choicepoint(int32_t id);
// The number of a removed watched choicepoint, oldest removal first; false when none is left.
bool take_removed_watch(int32_t *id);
