// The instruction set: opcode numbers and the per-opcode facts that the loader, the
// emulator, the code walkers, the printer and the collectors share.
#pragma once

#include <cstdint>

#include "logicore/machine.h"

// How a function-backed built-in instruction reads its function's result.
enum class builtin_result : uint8_t {
    NONE,           // not a built-in instruction
    INLINE,         // the handler does the work itself
    ZERO_FAILS,     // 0 fails, anything else continues
    ZERO_ERROR,     // 0 makes the error call, anything else continues
    OK_ONE,         // 1 continues, anything else makes the error call
    ONE_MINUS_ONE,  // 1 continues, -1 makes the error call, anything else fails
    IGNORED,        // always continues
};

enum opcode : uint16_t {
#define OPCODE(num, name, ...) OP_##name = num,
#include "opcode_list.inc"
#undef OPCODE
};

// The counts are read off the list: a row added or moved changes them with it.
namespace opcode_list_facts {
struct row_facts {
    int number;
    int words;
    int builtin_arity;
};
inline constexpr row_facts rows[] = {
#define OPCODE(num, name, words, addr, layout, print, arity, ...) {num, words, arity},
#include "opcode_list.inc"
#undef OPCODE
};
inline constexpr int row_count = sizeof rows / sizeof rows[0];

// The first row whose number is not its position, or -1.
constexpr int first_misnumbered_row()
{
    for (int k = 0; k < row_count; ++k)
        if (rows[k].number != k)
            return k;
    return -1;
}
// The file-only rows (length 0): the code file format's pseudo-instructions.
constexpr int first_file_only_row()
{
    for (int k = 0; k < row_count; ++k)
        if (rows[k].words == 0)
            return k;
    return row_count;
}
constexpr int last_file_only_row()
{
    for (int k = row_count - 1; k >= 0; --k)
        if (rows[k].words == 0)
            return k;
    return -1;
}
constexpr bool is_builtin_row(int k) { return rows[k].builtin_arity >= 0; }
constexpr int first_builtin_row()
{
    for (int k = 0; k < row_count; ++k)
        if (is_builtin_row(k))
            return k;
    return row_count;
}
constexpr int last_builtin_row()
{
    for (int k = row_count - 1; k >= 0; --k)
        if (is_builtin_row(k))
            return k;
    return -1;
}
// True when the file-only rows form one run, the built-in rows form one run up to the row
// before end_clauses, and every row after the file-only run is an instruction (a built-in or
// not). The code file format fixes the numbers up to the file-only run, so later instructions
// follow it.
constexpr bool rows_grouped()
{
    const int first_file_only = first_file_only_row(), last_file_only = last_file_only_row();
    for (int k = first_file_only; k <= last_file_only; ++k)
        if (rows[k].words != 0)
            return false;
    for (int k = first_builtin_row(); k < first_file_only - 1; ++k)
        if (!is_builtin_row(k))
            return false;
    for (int k = last_file_only + 1; k < row_count; ++k)
        if (rows[k].words == 0)
            return false;
    return true;
}
} // namespace opcode_list_facts

static_assert(opcode_list_facts::first_misnumbered_row() == -1,
              "opcode_list.inc: a row's number is not its position in the list");
static_assert(opcode_list_facts::rows_grouped(),
              "opcode_list.inc: the built-in rows must be consecutive up to end_clauses, the file-only "
              "rows one run, and the rows after them instructions");

constexpr int OPCODE_COUNT = opcode_list_facts::row_count;
constexpr int FIRST_FILE_ONLY_OPCODE = opcode_list_facts::first_file_only_row();
constexpr int LAST_FILE_ONLY_OPCODE = opcode_list_facts::last_file_only_row();
constexpr int FIRST_BUILTIN_OPCODE = opcode_list_facts::first_builtin_row();
constexpr int LAST_BUILTIN_OPCODE = opcode_list_facts::last_builtin_row();

// Code files number their instructions: these stay where the format puts them, and instructions
// added later take the numbers after the file-only run.
static_assert(OP_end_clauses == 361 && FIRST_FILE_ONLY_OPCODE == OP_label && OP_label == 362 &&
                  LAST_FILE_ONLY_OPCODE == OP_exceptional_stuff && OP_exceptional_stuff == 365,
              "opcode_list.inc: the code file format fixes end_clauses at 361 and label .. "
              "exceptional_stuff at 362 .. 365");

// True for an opcode that has a handler (every row but the file-only ones).
constexpr bool is_machine_opcode(int op)
{
    return op >= 0 && op < OPCODE_COUNT && (op < FIRST_FILE_ONLY_OPCODE || op > LAST_FILE_ONLY_OPCODE);
}
constexpr int MAX_REGISTER = MAX_ARGUMENT_REGISTER;

// The public machine header names the pack retry instruction by number.
static_assert(FLOCK_RETRY_OPCODE == OP_flock_retry, "FLOCK_RETRY_OPCODE is not flock_retry's row");

struct opcode_info {
    const char *name;
    uint8_t words;             // length in memory in words (fixed part for variable ones)
    uint32_t address_words;    // bit w: word w holds a code address
    const char *file_layout;   // operand kinds and byte positions, in file order
    const char *print_layout;  // printer operand kinds and byte positions
    int8_t builtin_arity;      // -1 unless a built-in instruction
    builtin_result result;     // result convention of a built-in instruction
    bool takes_active_word;    // last word comes from the following active_yvar
};

extern const opcode_info opcode_table[OPCODE_COUNT];

// Length in bytes of the instruction at code (whose opcode is op), counting the tables of
// switchonbound and rest_active_yvars.
uint32_t instruction_bytes(int op, const uint32_t *code);

// The opcode whose name is text, or -1.
int opcode_by_name(const char *text);
