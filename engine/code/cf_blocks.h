// Compiled-in-place (CF) blocks: threaded code written onto the term heap from a list of
// instruction terms, inside a '$$cf_code'/1 structure:
//   word 0  the tagged '$$cf_code'/1 header
//   word 1  L, the byte distance from word 2 to end_clauses (no term cell)
//   word 2  the code, a fixed subset of the instruction set
//   then    end_clauses and its operand L (the block starts L + 8 bytes before end_clauses)
// The heap collector moves and drops blocks (see memory/heap_gc.cpp). cf_state.table remembers
// the block of each predicate that cf_load/1 defined; replaced blocks are retired and their pack
// tables freed once a collection finds them unreachable.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "logicore/logicore.h"

// Length in bytes of a CF instruction, or 0 when op is not in the CF subset (end_clauses: 8,
// label and flock_fill: 0 in code they never appear).
uint32_t cf_instruction_bytes(int op);
// Word positions of a CF instruction's operands, by their role for the collector.
enum class cf_operand : uint8_t { none, term, first_argument, code_address, flock_index, flock_table };
cf_operand cf_operand_role(int op, int word);

// The block's word 0 for a code address inside it (walks forward to end_clauses); null, after a
// message, when the words there are no CF block.
term_cell *cf_block_start(const uint32_t *code);
// Bytes of a whole block (L + 16).
inline uint32_t cf_block_bytes(const term_cell *block) { return block[1] + 16; }

// The in-place compiler: checks the whole list, then writes the block on the heap. Returns the
// code start, or null after printing what was wrong (nothing written). live is the number of
// argument registers a heap collection must keep; the list is one of them, register list_register.
uint32_t *inplace_load(machine *m, int list_register, int live);

struct cf_entry {
    int32_t functor;
    uint32_t code;  // code start of the predicate's current block
};
struct cf_block_state {
    std::vector<cf_entry> table;
    // Blocks replaced by a newer one: kept until a collection finds them unreachable.
    std::vector<uint32_t> retired;
    // The flock index whose tables the flock_try instructions of a block name, by the block's
    // code start: its own flock_start's, or the running pack's for a branch compiled into it.
    // A block may be reached first through a continuation or a choicepoint while another pack's
    // index is current; the collector reads this instead. The collector keeps it moved.
    std::unordered_map<uint32_t, uint32_t> block_index;
};
extern cf_block_state cf_state;
// Forgets every block (for a fresh machine; the blocks lay on the old machine's heap).
void reset_cf_blocks();

// Makes code the block of functor, retiring its previous one.
void cf_tab_set(int32_t functor, uint32_t code);
// Frees the flock tables of a block that starts with flock_start.
void cf_free_block(uint32_t code);

// Instruction count of a predicate's CF block (with the blocks it jumps or branches to).
int32_t cf_size_of(int32_t functor, const machine *m);

// The listing of print_code/1 for a predicate whose code lies on the heap.
void print_cf_code(uint32_t code, machine *m);

// cf_load/1, cf_load_incr/1, cf_size/2: 1 done, 0 the error call.
int b_cf_load(machine *m);
int b_cf_load_incr(machine *m);
int b_cf_size(machine *m);
