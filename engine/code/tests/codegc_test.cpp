// The code-zone collector: blocks of redefined predicates are reclaimed, blocks still pointed
// into survive and follow their pointers, and the survivors keep working after they moved.
#include <cstring>
#include <string>

#include "code/codegc.h"
#include "code/code_zone.h"
#include "code/tests/code_room_test.h"
#include "code/code_state.h"

namespace {

class code_collection : public code_room_test {
protected:
    // name/0 jumps over nops to its proceed: its only label must follow the block when it moves.
    static int define(const char *name, int nops)
    {
        std::string text = std::string("1 0 4 user 1 0 0 ") + std::to_string(std::strlen(name)) + " " +
                           name + " 1 0 0 133 1";
        for (int i = 0; i < nops; ++i)
            text += " 58";
        return load_body(text + " 362 1 159 361 \n", 1);
    }
    static int64_t block_bytes(int nops) { return 16 + 8 + 4 * nops + 4 + 4; }
    static const uint32_t *entry(const char *name) { return word_to_addr<uint32_t>(entries[user_functor(name, 0)]); }
    int64_t collect()
    {
        return gc_codezone(m, codegc_request{clock_ms(), collect_code_pointers(m), true});
    }
};

TEST_F(code_collection, redefined_blocks_are_reclaimed_and_survivors_move_down)
{
    ASSERT_EQ(define("p", 40), 1);
    const uint32_t *old_p = entry("p");
    ASSERT_EQ(define("q", 10), 1);
    ASSERT_EQ(define("p", 20), 1);  // the old block of p is released
    const uint32_t *q_before = entry("q");

    EXPECT_EQ(collect(), block_bytes(40));
    EXPECT_EQ(entry("q"), old_p);  // q slid down into the gap
    EXPECT_LT(entry("q"), q_before);
    int64_t used = 0;
    codezone_usage(&used);
    EXPECT_EQ(used, block_bytes(10) + block_bytes(20));
    EXPECT_EQ(run("q", {}), 0);
    EXPECT_EQ(run("p", {}), 0);
    EXPECT_EQ(collect(), 0);  // nothing left to reclaim
}

TEST_F(code_collection, block_that_a_choicepoint_resumes_in_survives_and_the_pointer_follows)
{
    ASSERT_EQ(define("gone", 8), 1);
    ASSERT_EQ(define("r", 30), 1);
    const uint32_t *old_r = entry("r");
    ASSERT_EQ(define("gone", 8), 1);  // a dead block below r
    ASSERT_EQ(define("r", 5), 1);     // r's old block only a choicepoint still points into
    push_choicepoint(m, 0, addr_to_word(old_r + 2));  // the first nop after the jump
    const uint32_t handler = old_r[2];

    EXPECT_EQ(collect(), block_bytes(8));
    const uint32_t *alternative = word_to_addr<uint32_t>(m->B[CHP_ALTERNATIVE]);
    EXPECT_EQ(alternative, old_r - 4 - block_bytes(8) / 4 + 2 + 4);
    EXPECT_EQ(*alternative, handler);
    EXPECT_EQ(run("r", {}), 0);
}

TEST_F(code_collection, block_that_a_registered_root_names_survives_and_the_root_follows)
{
    static uint32_t *root = nullptr;  // stands for a marker such as the catch scope's
    ASSERT_EQ(define("gone", 8), 1);
    ASSERT_EQ(define("s", 30), 1);
    const uint32_t *old_s = entry("s");
    ASSERT_EQ(define("gone", 8), 1);
    ASSERT_EQ(define("s", 5), 1);  // s's old block only the root still names
    root = const_cast<uint32_t *>(old_s + 2);
    const uint32_t handler = old_s[2];
    register_code_root(&root);

    const int64_t freed = collect();
    unregister_code_root(&root);
    EXPECT_EQ(freed, block_bytes(8));
    EXPECT_EQ(root, old_s - block_bytes(8) / 4 + 2);
    EXPECT_EQ(*root, handler);
    root = nullptr;
}

TEST_F(code_collection, automatic_collection_needs_the_flag_and_more_released_than_free)
{
    ASSERT_EQ(define("s", 4), 1);
    ASSERT_EQ(define("s", 4), 1);
    int64_t used = 0;
    codezone_usage(&used);
    codezone.released_bytes = 1 << 21;  // more than the zone has free
    code_state.codegc_flag = 0;
    maybe_gc_codezone(m);
    int64_t after = 0;
    codezone_usage(&after);
    EXPECT_EQ(after, used);
    EXPECT_EQ(codezone.released_bytes, 1 << 21);
    code_state.codegc_flag = 1;
    maybe_gc_codezone(m);
    codezone_usage(&after);
    EXPECT_EQ(after, used - block_bytes(4));
    EXPECT_EQ(codezone.released_bytes, 0);
}

}  // namespace
