// The code printer: lists threaded code of the code zone one instruction per line, each
// operand decoded by its printer kind in the opcode table.
#pragma once

#include <cstdint>

#include "logicore/machine.h"

// Lists the code from start for at most length bytes (never past the end of the segment that
// holds start), stopping after the name of end_clauses. Output goes to standard output. A start
// outside every segment prints "incorrect call to print_code\n" on standard error.
void print_code(const uint32_t *start, int64_t length, machine *m);
