// The code zone: growth of a segment in place, a block moving to a newer segment, usage counts
// and the code pointers held outside the zone.
#include <string>

#include "code/tests/code_room_test.h"

namespace {

// Adds nothing to the fresh code zone that code_room_test gives each test.
class code_zone : public code_room_test {};

// A predicate that jumps over n nop instructions to its proceed.
std::string long_predicate(const char *name, int nops)
{
    // The name's length is written before the name, and the text grows with nops, so the tests
    // choose nops to make a block larger or smaller than a segment.
    std::string text = std::string("1 0 4 user 1 0 0 ") + std::to_string(std::strlen(name)) + " " +
                       name + " 1 0 0 133 1";
    for (int i = 0; i < nops; ++i)
        text += " 58";
    return text + " 362 1 159 361 \n";
}

const uint32_t *jump_target(const char *name)
{
    // The entry's second word is read as an address word: the jump's target, which must still fall
    // on the proceed after the block grows or moves.
    const uint32_t *code = word_to_addr<uint32_t>(entries[user_functor(name, 0)]);
    return word_to_addr<uint32_t>(code[1]);
}

TEST_F(code_zone, fresh_zone_is_empty)
{
    reset_code_zone();
    // Set to -1 so a call that leaves used unwritten fails the check.
    int64_t used = -1;
    EXPECT_EQ(codezone_usage(&used), 10240000);
    EXPECT_EQ(used, 0);
}

TEST_F(code_zone, block_alone_in_its_segment_grows_the_segment)
{
    // 3000 nops do not fit in a 4096-byte segment; a block alone in it makes the segment grow to
    // at least twice that size, with no older segment linked.
    reset_code_zone(4096);
    char *old_start = codezone.current_segment->start;
    ASSERT_EQ(load_body(long_predicate("alone", 3000), 1), 1);
    EXPECT_GE(codezone.current_segment->last - codezone.current_segment->start + 1, 2 * 4096);
    EXPECT_EQ(codezone.current_segment->older, nullptr);
    EXPECT_EQ(label_to_opcode(*jump_target("alone")), OP_proceed);
    EXPECT_EQ(run("alone", {}), 0);
    (void)old_start;
}

TEST_F(code_zone, block_that_does_not_fit_moves_to_a_newer_segment)
{
    reset_code_zone(4096);
    ASSERT_EQ(load_body(long_predicate("small", 10), 1), 1);
    codezone_segment *first = codezone.current_segment;
    int64_t small_block = codezone.top - first->start;
    // With 1500 nops the block does not fit in what the small block left, so it goes to a newer
    // segment linked to the first, and the usage is the sum of both segments.
    ASSERT_EQ(load_body(long_predicate("moved", 1500), 1), 1);
    ASSERT_NE(codezone.current_segment, first);
    EXPECT_EQ(codezone.current_segment->older, first);
    EXPECT_EQ(segment_used_bytes(first->start), small_block);
    EXPECT_EQ(label_to_opcode(*jump_target("moved")), OP_proceed);
    EXPECT_EQ(run("moved", {}), 0);
    EXPECT_EQ(run("small", {}), 0);
    int64_t used;
    codezone_usage(&used);
    EXPECT_EQ(used, small_block + (codezone.top - codezone.current_segment->start));
}

TEST_F(code_zone, owner_of_an_address_below_every_entry_is_functor_zero)
{
    // Below every block no predicate owns the address; 8 bytes into owned's block it is owned's.
    EXPECT_EQ(code_owner_functor(lowest_segment_start()), 0);
    ASSERT_EQ(load_body(long_predicate("owned", 2), 1), 1);
    uint32_t entry = entries[user_functor("owned", 0)];
    EXPECT_EQ(code_owner_functor(entry + 8), user_functor("owned", 0));
}

TEST_F(code_zone, external_code_pointers_cover_registers_frames_and_entries)
{
    uint32_t *code = write_code({opcode_handler(OP_proceed), opcode_handler(OP_proceed)});
    m->saved_P = code;
    m->CP = code + 1;
    // A three-word frame that E and local_top point at, so the collection reaches its continuation
    // pointer.
    uint32_t *frame = m->local_top - 3;
    set_frame_ptr(frame, ENV_PREVIOUS_E, m->E);
    set_frame_ptr(frame, ENV_CP, code);
    m->E = m->local_top = frame;
    push_choicepoint(m, 0, addr_to_word(code + 1));
    size_t count = collect_code_pointers(m);
    size_t defined = 0;
    for (int32_t f = 0; f < functor_count(); ++f)
        defined += entries[f] != 0;
    // Two registers, the frame's continuation and two from the choicepoint, plus one for each
    // functor with an entry.
    EXPECT_EQ(count, 2 + 1 + 2 + defined);
    // The collected pointers come out sorted by address.
    for (size_t i = 1; i < count; ++i)
        EXPECT_LE(codezone.exptrs[i - 1].address, codezone.exptrs[i].address);
    EXPECT_EQ(frame[ENV_PREVIOUS_E] & 1u, 0u);  // the visit marks are gone
}

} // namespace
