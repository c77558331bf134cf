// The code printer: lists threaded code of the code zone one instruction per line, each
// operand decoded by its printer kind in the opcode table.
#pragma once

#include <cstdint>
#include <string>

#include "logicore/machine.h"

// How the printer shows a term operand: appends to out the text of term with its variables
// named. The term writer registers one from a static initialiser (returning true so that the
// call can initialise a constant); until then term operands print as their word alone.
using printer_term_writer = void (*)(std::string &out, term_cell term, const machine *m);
bool register_printer_term_writer(printer_term_writer writer);

// Lists the code from start for at most length bytes (never past the end of the segment that
// holds start), stopping after the name of end_clauses. Output goes to standard output. A start
// outside every segment prints "incorrect call to print_code\n" on standard error.
void print_code(const uint32_t *start, int64_t length, machine *m);

// Lists the code of the predicate a term names: an atom a names a/0, a compound term its
// functor. A predicate without code prints nothing; any other term gets a message on standard
// error and prints nothing.
void print_code_for_pred(term_cell predicate, machine *m);
// print_code/1: lists the predicate its argument names; the result is ignored.
int b_print_code_1(machine *m);
