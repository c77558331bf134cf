// The instruction set: opcode numbers and the per-opcode facts that the loader, the
// emulator, the code walkers, the printer and the collectors share.
#pragma once

#include <cstdint>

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

constexpr int OPCODE_COUNT = 366;         // 0 .. 365
constexpr int MACHINE_OPCODE_COUNT = 362; // 0 .. 361 have handlers; 362 .. 365 are file-only
constexpr int FIRST_BUILTIN_OPCODE = 225;
constexpr int LAST_BUILTIN_OPCODE = 360;
constexpr int MAX_REGISTER = 249;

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
