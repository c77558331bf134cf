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
// The first file-only row: every row before it has a handler.
constexpr int first_file_only_row()
{
    for (int k = 0; k < row_count; ++k)
        if (rows[k].words == 0)
            return k;
    return row_count;
}
constexpr int first_builtin_row()
{
    for (int k = 0; k < row_count; ++k)
        if (rows[k].builtin_arity >= 0)
            return k;
    return row_count;
}
constexpr int last_builtin_row()
{
    for (int k = row_count - 1; k >= 0; --k)
        if (rows[k].builtin_arity >= 0)
            return k;
    return -1;
}
// True when the built-in rows form one run and the file-only rows close the list.
constexpr bool rows_grouped()
{
    for (int k = first_builtin_row(); k <= last_builtin_row(); ++k)
        if (rows[k].builtin_arity < 0)
            return false;
    for (int k = first_file_only_row(); k < row_count; ++k)
        if (rows[k].words != 0)
            return false;
    return true;
}
} // namespace opcode_list_facts

static_assert(opcode_list_facts::first_misnumbered_row() == -1,
              "opcode_list.inc: a row's number is not its position in the list");
static_assert(opcode_list_facts::rows_grouped(),
              "opcode_list.inc: the built-in rows must be consecutive and the file-only rows last");

constexpr int OPCODE_COUNT = opcode_list_facts::row_count;
constexpr int MACHINE_OPCODE_COUNT = opcode_list_facts::first_file_only_row();  // the rest are file-only
constexpr int FIRST_BUILTIN_OPCODE = opcode_list_facts::first_builtin_row();
constexpr int LAST_BUILTIN_OPCODE = opcode_list_facts::last_builtin_row();
constexpr int MAX_REGISTER = 249;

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
