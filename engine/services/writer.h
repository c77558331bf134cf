// Term writer: turns a term into text with operator, list and brace notation, quoting atoms that
// would not read back when asked, and naming variables by their heap position.
#pragma once

#include <string>

#include "logicore/machine.h"

namespace write_flag {
constexpr int quoted = 0x01;
constexpr int var_names = 0x04;     // '$VAR'(N) is written as a variable name
constexpr int into_atom = 0x08;     // write into a fresh buffer and return the text as an atom
constexpr int left_operand = 0x100;  // internal: the term is the left operand of a yfx operator
}  // namespace write_flag

// Writes `term` at the slot's write position (flushing the buffer when the new text holds a
// newline), or with write_flag::into_atom returns the atom of the text. Returns 1, or the atom.
term_cell write_term_to_stream(stream_slot& slot, term_cell term, int flags, machine* m);
// Writes `term` at the slot's write position as one part of a clause: as an operand of
// priority below `max` (an operator atom bracketed, as writeq brackets operands), or with
// max 0 as a whole term; with `end_clause`, followed by the end dot and a newline, with a
// space before the dot when the text ends in a symbol character (else the two would read as
// one name).
void write_clause_part(stream_slot& slot, term_cell term, int flags, int max, bool end_clause, machine* m);
// The text of `term` as an atom of module 0, the text kept whole (an atom of too long a text
// raises the representation error and gives []).
term_cell write_term_to_atom(term_cell term, int flags, machine* m);
// Lets fatal exits show terms through the writer; called once the character classes exist.
void init_term_writer();
// Writes `term` into `out` (no slot involved).
void write_term_to_string(std::string& out, term_cell term, int flags, const machine* m);
