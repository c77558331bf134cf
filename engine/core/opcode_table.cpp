// The per-opcode facts, expanded from the one opcode list.
#include "core/opcode_table.h"

#include <cstring>

// One entry per OPCODE row, in list order; since the header asserts that each row's number equals
// its position, opcode_table[op] is the row of opcode op.
const opcode_info opcode_table[OPCODE_COUNT] = {
#define OPCODE(num, name, words, addr, layout, print, arity, result, active, ...) \
    {#name, words, addr, layout, print, arity, builtin_result::result, active != 0},
#include "opcode_list.inc"
#undef OPCODE
};

uint32_t instruction_bytes(int op, const uint32_t *code)
{
    uint32_t words = opcode_table[op].words;
    if (op == OP_switchonbound) {
        int16_t table_size;
        // The table size is the 16-bit field at byte 6, read by memcpy with no alignment need and
        // taken as unsigned.
        std::memcpy(&table_size, reinterpret_cast<const char *>(code) + 6, 2);
        words += static_cast<uint16_t>(table_size);
    } else if (op == OP_rest_active_yvars) {
        words += code[1];
    }
    return words * 4;
}

int opcode_by_name(const char *text)
{
    for (int op = 0; op < OPCODE_COUNT; ++op)
        if (std::strcmp(opcode_table[op].name, text) == 0)
            return op;
    return -1;
}
