// The code printer: lists threaded code of the code zone one instruction per line, each
// operand decoded by its printer kind in the opcode table.
#pragma once

#include <cstdint>

#include "logicore/machine.h"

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
