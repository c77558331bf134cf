// The predicate loader: reads the body of a compiled-code section (modules, symbols, then each
// predicate's instructions) and builds threaded code in the code zone, fusing common instruction
// sequences, building hash-switch tables and resolving labels.
#pragma once

#include <cstdint>
#include <functional>

#include "code/code_stream.h"
#include "logicore/logicore.h"

// Loads every predicate of one section body. 1 when done, 2 when a protected predicate may not
// be overwritten (-Oe; code_state.refused_functor names it), 0 when the predicate filter
// refuses one. A malformed body ends the process with a message and status 1. When given,
// what_follows_is_sound is asked once the whole body is read and before any predicate is
// entered; false makes the body broken. While code_state.broken_code_recoverable is set, a
// refused predicate leaves the program as it was, as a broken body does.
int load_code_body(code_stream &stream, machine *m,
                   const std::function<bool()> &what_follows_is_sound = nullptr);

// While a whole_file_load made with `whole` true lives, load_code_body enters nothing: the
// predicates of every section wait for commit(), and are dropped if it is never called (a later
// section broken or refused), so that a user's file loads whole or not at all. With `whole`
// false (or inside another one) it changes nothing.
class whole_file_load {
public:
    explicit whole_file_load(bool whole);
    ~whole_file_load();
    whole_file_load(const whole_file_load &) = delete;
    whole_file_load &operator=(const whole_file_load &) = delete;
    void commit(machine *m);

private:
    bool active;
};

// Loads the predicates of an instruction-term list (load_in_core/1, example code): each a
// header term, whose first argument names the predicate and whose second is an integer, then
// its instruction terms up to end_clauses. Every predicate is built before any is entered, so
// a list refused on the way changes nothing. 1 when loaded; 0 for a refused list, with
// bad_opcode the instruction found wrong, or -1 when the list's shape or a header is wrong (a
// predicate that code_state.loaded_predicate_filter refuses among them).
int load_term_predicates(machine *m, term_cell list, long &bad_opcode);

// Builds one predicate from the stream's instructions up to end_clauses; returns its entry
// address (just after the block header). entries is not touched.
uint32_t load_pred_code(machine *m, int32_t functor, code_stream &stream);

// Replaces the table of a switchonbound instruction being loaded by code addresses.
void resolve_switch_labels(uint32_t *instruction);

// The messages and exit of a malformed code file.
// A compiled file that cannot be read to its end. While code_state.broken_code_recoverable is set
// (a user's file loaded after start-up) the two reports below throw broken_code_file, and
// load_code_body returns LOAD_BROKEN_BODY with the program as it was; otherwise they end the
// process, as a broken boot image must.
struct broken_code_file {
    long opcode;  // the instruction found wrong, or -1 when the body cannot be read
};
constexpr int LOAD_BROKEN_BODY = 4;
[[noreturn]] void unreadable_code_body();
[[noreturn]] void invalid_code_opcode(long opcode);
