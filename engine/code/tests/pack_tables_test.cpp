// Query-pack tables: flock index and area growth, the loader's checks of pack operands, and a
// pack whose block moves to a new code segment while it is being loaded.
#include <string>
#include <vector>

#include <unistd.h>

#include "code/pack_tables.h"
#include "core/emulator_state.h"
#include "emulator/packs.h"
#include "code/tests/code_room_test.h"

namespace {

class pack_tables : public code_room_test {
protected:
    uint32_t *owner = nullptr;  // stands for a flock_start instruction
    void SetUp() override
    {
        code_room_test::SetUp();
        owner = static_cast<uint32_t *>(arena_calloc(16));
    }
    void TearDown() override
    {
        free_flock_index(index());
        arena_free(owner);
        engine_test::TearDown();
    }
    uint32_t *index() const { return word_to_addr<uint32_t>(owner[3]); }
};

TEST_F(pack_tables, an_unsized_index_has_twenty_slots_and_doubles_at_the_twenty_first_table)
{
    ASSERT_TRUE(create_flock_index(0, 0, owner));
    EXPECT_EQ(emulator_state.current_flock_index, static_cast<int32_t>(owner[3]));
    EXPECT_EQ(index()[FLOCK_CAPACITY], 20u);
    EXPECT_EQ(index()[FLOCK_SIZE], 4000u);
    EXPECT_EQ(arena_block_size(index()), 108u);
    for (int i = 1; i <= 20; ++i)
        ASSERT_EQ(new_flock_table(), i);
    EXPECT_EQ(index()[FLOCK_CAPACITY], 20u);
    ASSERT_EQ(new_flock_table(), 21);
    EXPECT_EQ(index()[FLOCK_CAPACITY], 40u);
    EXPECT_EQ(emulator_state.current_flock_index, static_cast<int32_t>(owner[3]));
    EXPECT_EQ(index()[FLOCK_OWNER], addr_to_word(owner));
    EXPECT_EQ(flock_static_table(index(), 21)[0], opcode_handler(OP_flock_retry));
}

TEST_F(pack_tables, the_1001st_word_doubles_both_areas_and_keeps_every_table)
{
    ASSERT_TRUE(create_flock_index(0, 0, owner));
    ASSERT_EQ(new_flock_table(), 1);
    for (uint32_t k = 0; k < 998; ++k)
        ASSERT_TRUE(append_flock_word(k));
    EXPECT_EQ(index()[FLOCK_SIZE], 4000u);
    ASSERT_TRUE(append_flock_word(998));
    EXPECT_EQ(index()[FLOCK_SIZE], 8000u);
    EXPECT_EQ(arena_block_size(word_to_addr<void>(index()[FLOCK_DYNAMIC])), 8000u);
    ASSERT_EQ(new_flock_table(), 2);
    ASSERT_TRUE(append_flock_word(7));
    const uint32_t *first = flock_static_table(index(), 1);
    ASSERT_EQ(first[FLOCK_TABLE_COUNT], 999u);
    for (uint32_t k = 0; k < 999; ++k)
        ASSERT_EQ(first[FLOCK_TABLE_ENTRIES + k], k);
    EXPECT_EQ(flock_static_table(index(), 2)[FLOCK_TABLE_ENTRIES], 7u);
    // The dynamic copy lies at the same offset in its own area.
    EXPECT_EQ(index()[FLOCK_HEADER_WORDS + 1] - index()[FLOCK_DYNAMIC], addr_to_word(flock_static_table(index(), 2)) - index()[FLOCK_STATIC]);
}

TEST_F(pack_tables, a_sized_index_fits_its_tables_exactly)
{
    ASSERT_TRUE(create_flock_index(3, 5, owner));
    EXPECT_EQ(index()[FLOCK_CAPACITY], 3u);
    EXPECT_EQ(index()[FLOCK_SIZE], 44u);
    EXPECT_EQ(arena_block_size(index()), 40u);
}

// A run interrupted by another run of the same pack gets its tables back after the code moved
// meanwhile, and a table made meanwhile starts whole for it.
TEST_F(pack_tables, saved_tables_come_back_moved_with_the_code_and_new_tables_start_whole)
{
    ASSERT_TRUE(create_flock_index(0, 0, owner));
    ASSERT_EQ(new_flock_table(), 1);
    for (uint32_t entry : {0x1000u, 0x1010u, 0x1020u})
        ASSERT_TRUE(append_flock_word(entry));
    publish_flock_table(index(), 1);
    uint32_t *table = flock_dynamic_table(index(), 1);
    table[FLOCK_TABLE_COUNT] = 2;  // the first branch succeeded: the last one took its slot
    table[FLOCK_TABLE_ENTRIES] = 0x1020;
    std::vector<uint32_t> saved;
    save_flock_tables(index(), saved);

    publish_flock_table(index(), 1);  // the inner run
    ASSERT_EQ(new_flock_table(), 2);
    ASSERT_TRUE(append_flock_word(0x1030));
    move_pack_code(owner, OP_flock_start, 0x1000, 0x1100, 0x100);
    restore_flock_tables(index(), saved);

    table = flock_dynamic_table(index(), 1);
    ASSERT_EQ(table[FLOCK_TABLE_COUNT], 2u);
    EXPECT_EQ(table[FLOCK_TABLE_ENTRIES], 0x1120u);
    EXPECT_EQ(table[FLOCK_TABLE_ENTRIES + 1], 0x1110u);
    table = flock_dynamic_table(index(), 2);
    ASSERT_EQ(table[FLOCK_TABLE_COUNT], 1u);
    EXPECT_EQ(table[FLOCK_TABLE_ENTRIES], 0x1130u);
}

// A body of one predicate, pack/0, whose instructions are code.
std::string pack_body(const std::string &code)
{
    return "1\n0 4 user\n2\n0 0 4 pack\n0 0 4 none\n1\n0 0\n" + code + " 361\n";
}

struct bad_operand {
    const char *code;
    int opcode;
};
void PrintTo(const bad_operand &c, std::ostream *os) { *os << c.code; }

class malformed_pack : public code_room_test, public ::testing::WithParamInterface<bad_operand> {};

// Every bad operand ends the load as a malformed file, naming the instruction.
TEST_P(malformed_pack, ends_the_load_with_the_opcode_error)
{
    const bad_operand c = GetParam();
    const std::string message = "invalid .w file opcode " + std::to_string(c.opcode);
    EXPECT_EXIT((dup2(2, 1), load_body(pack_body(c.code), 1)), ::testing::ExitedWithCode(1), message) << c.code;
}

INSTANTIATE_TEST_SUITE_P(
    operands, malformed_pack,
    ::testing::Values(
        bad_operand{"178 2 -1 0", 178},                                  // negative word count
        bad_operand{"179 1", 179},                                       // no flock_start yet
        bad_operand{"178 0 0 0 179 1", 179},                             // no table yet
        bad_operand{"180 0 193 1 0 0", 180},                             // no flock_start yet
        bad_operand{"178 0 0 0 180 0 193 1 0 0 179 5", 179},             // label 5 never defined
        bad_operand{"183 -1 2 1 2 1 0", 183},                            // negative group count
        bad_operand{"184 1 0", 184},                                     // no adpack_start yet
        bad_operand{"183 1 2 1 2 1 0 184 2 0", 184},                     // group above G
        bad_operand{"183 1 2 1 2 1 0 184 1 3", 184},                     // parent above N
        bad_operand{"183 2 2 1 2 1 0 184 1 0 184 2 0 186 1 -1 1 1", 186},  // not the last group
        bad_operand{"183 1 2 1 2 1 0 184 1 0 186 1 -1 3 1", 186},        // node above N
        bad_operand{"183 1 1 1 2 1 0 184 1 0 186 1 -1 1 1 186 1 -1 1 1", 186},  // member list full
        bad_operand{"183 1 2 1 2 1 0 185 1 1 1", 185},                   // entry k = K
        bad_operand{"183 1 2 1 2 1 0 185 0 2 1 2", 185},                 // dependents past D
        bad_operand{"183 1 2 1 2 1 0 187 2 193 1 0 0", 187},             // adpack_try group above G
        bad_operand{"183 1 2 2 2 1 0 191 1 0", 191},                     // range lo > hi
        bad_operand{"183 1 2 1 2 1 0 190 1", 190}));                     // activation k = K

// A pack whose block no longer fits its segment while it loads moves to a new segment: its
// index follows the flock_start, its tables point into the moved code, and it runs.
TEST_F(pack_tables, a_pack_moved_to_a_new_segment_while_loading_runs)
{
    const size_t room = static_cast<size_t>(codezone.current_segment->last + 1 - codezone.top);
    ASSERT_GT(room, 200u);
    // Fill the segment but for 32 bytes with one block of no-operations.
    const size_t filler = (room - 32) & ~size_t{3};
    char *block = codezone.top;
    char *top = block;
    emit_block_header(top, BLOCK_PREDICATE, addr_to_word(block + filler), 0);
    for (auto *w = reinterpret_cast<uint32_t *>(top); reinterpret_cast<char *>(w) < block + filler - 4; ++w)
        *w = opcode_handler(OP_nop);
    *reinterpret_cast<uint32_t *>(block + filler - 4) = opcode_handler(OP_end_clauses);
    codezone.top = block + filler;
    codezone_segment *first = codezone.current_segment;

    // Three branches: the first succeeds, the others fail.
    ASSERT_EQ(load_body(pack_body("178 0 0 0 180 0 193 1 0 0 179 1 179 2 179 3 "
                                  "362 1 182 362 2 157 362 3 157"), 1), 1);
    ASSERT_NE(codezone.current_segment, first);
    const int32_t f = user_functor("pack", 0);
    const uint32_t *code = word_to_addr<uint32_t>(entries[f]);
    ASSERT_EQ(code[0], opcode_handler(OP_flock_start));
    const uint32_t *idx = word_to_addr<uint32_t>(code[3]);
    EXPECT_EQ(idx[FLOCK_OWNER], entries[f]);
    const uint32_t *table = flock_static_table(idx, 1);
    ASSERT_EQ(table[FLOCK_TABLE_COUNT], 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_GT(table[FLOCK_TABLE_ENTRIES + k], entries[f]);
        EXPECT_LT(table[FLOCK_TABLE_ENTRIES + k], entries[f] + 64);
    }
    EXPECT_EQ(run("pack", {}), 2);  // a flock pack always fails in the end
    EXPECT_EQ(flock_dynamic_table(idx, 1)[FLOCK_TABLE_COUNT], 2u);

    // info_pack/1 lists the table from the static area: all three entries.
    testing::internal::CaptureStderr();
    info_pack(atom("pack"));
    const std::string text = testing::internal::GetCapturedStderr();
    EXPECT_EQ(text.rfind("Info for pack/0:\n- Packtable 1 (@ ", 0), 0u) << text;
    size_t alternatives = 0;
    for (size_t at = text.find("  * Alt "); at != std::string::npos; at = text.find("  * Alt ", at + 1))
        ++alternatives;
    EXPECT_EQ(alternatives, 3u) << text;
}

}  // namespace
