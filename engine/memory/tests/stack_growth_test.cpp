#include <gtest/gtest.h>

#include <string>

#include "core/tests/term_builder.h"

namespace {

class StackGrowth : public testing::Test {
protected:
    void TearDown() override { reset_core_state(); }
};

TEST_F(StackGrowth, TrailGrowsToTwiceItsSizePlusFourAndMovesSavedTrailTops) {
    test_machine t(machine_sizes{8192, 4096, 4096, 8192});
    machine *m = t.m;
    term_builder b(m);
    const term_cell v = b.var();
    trail_plain(m, cell_ptr(v));
    push_choicepoint(m, 0, 0);
    uint32_t *first = m->B;
    trail_plain(m, cell_ptr(v));
    push_choicepoint(m, 0, 0);
    const auto saved = [&](uint32_t *cp) { return frame_ptr(cp, CHP_TR) - m->trail_start; };
    EXPECT_EQ(m->trail_end - m->trail_start, 8188);

    quiet_flag = 0;
    testing::internal::CaptureStderr();
    deal_with_tr_overflow(m);
    const std::string noise = testing::internal::GetCapturedStderr();
    EXPECT_EQ(noise.rfind("trail stack expansion start 8188\ntrail stack expansion end 16380 in ", 0), 0u) << noise;
    EXPECT_EQ(noise.substr(noise.size() - 5), " ms\n\n");

    EXPECT_EQ(m->trail_end - m->trail_start, 16380);
    EXPECT_EQ(m->trail_end - m->trail_limit, 10);
    EXPECT_EQ(m->TR - m->trail_start, 2);
    EXPECT_EQ(saved(first), 1);
    EXPECT_EQ(saved(m->B), 2);
    EXPECT_EQ(m->trail_expansions, 1);
    EXPECT_EQ(m->trail_start[0], addr_to_word(cell_ptr(v)));  // entries are kept as they were
    deal_with_tr_overflow(m);
    EXPECT_EQ(m->trail_end - m->trail_start, 32764);
    // The bottom frame keeps its zeros.
    for (int i = 0; i < CHP_HEADER_WORDS; ++i) EXPECT_EQ(m->choicepoint_start[i], 0u);
}

TEST_F(StackGrowth, TrailThatDoesNotMoveKeepsItsPointers) {
    test_machine t;
    machine *m = t.m;
    // A trail at the end of the arena's used space grows where it stands.
    uint32_t *own = static_cast<uint32_t *>(arena_alloc(size_t{64} << 20));
    arena_free(m->trail_start);
    m->trail_start = m->TR = own;
    m->trail_end = own + (size_t{16} << 20);
    push_choicepoint(m, 0, 0);
    const uint32_t saved_tr = m->B[CHP_TR];
    deal_with_tr_overflow(m);
    EXPECT_EQ(m->trail_start, own);
    EXPECT_EQ(m->TR, own);
    EXPECT_EQ(m->B[CHP_TR], saved_tr);
    EXPECT_EQ(m->trail_end - m->trail_start, 2 * (16 << 20) + 4);
}

TEST_F(StackGrowth, ChoicepointStackMovesAndBarriersStillCut) {
    test_machine t;
    machine *m = t.m;
    m->A[1] = make_int(11);
    push_choicepoint(m, 1, 0x10000040);
    const term_cell barrier = make_cut_barrier(m, m->B);
    push_choicepoint(m, 0, 0x10000080);
    push_choicepoint(m, 1, 0x100000c0);
    uint32_t *old_start = m->choicepoint_start;
    const auto n = m->choicepoint_end - m->choicepoint_start;

    expand_choicepoint_stack(m);
    ASSERT_NE(m->choicepoint_start, old_start) << "the stack was expected to move";
    EXPECT_EQ(m->choicepoint_end - m->choicepoint_start, 2 * n + 4);
    EXPECT_EQ(m->choicepoint_end - m->choicepoint_limit, 310);
    EXPECT_EQ(m->choicepoint_expansions, 1);
    // Backtracking walks the same chain at the new addresses.
    std::vector<uint32_t> alternatives;
    for (uint32_t *b = m->B; b != m->choicepoint_start; b = frame_ptr(b, CHP_PREVIOUS_B)) {
        ASSERT_TRUE(b > m->choicepoint_start && b < m->choicepoint_end);
        alternatives.push_back(b[CHP_ALTERNATIVE]);
    }
    EXPECT_EQ(alternatives, (std::vector<uint32_t>{0x100000c0, 0x10000080, 0x10000040}));
    cut_to_barrier(m, barrier);
    EXPECT_EQ(m->B[CHP_ALTERNATIVE], 0x10000040u);
    EXPECT_EQ(m->B[-1], make_int(11));
}

TEST_F(StackGrowth, LocalStackMovesToTheHighEndOfTheNewBlock) {
    test_machine t;
    machine *m = t.m;
    // Two environment frames below the local end, the younger linking to the older.
    uint32_t *older = m->local_end - 4;
    older[ENV_PREVIOUS_E] = addr_to_word(m->local_end);
    older[ENV_CP] = 0x10000100;
    older[2] = make_int(5);
    older[3] = make_atom(1);
    uint32_t *younger = older - 3;
    younger[ENV_PREVIOUS_E] = addr_to_word(older);
    younger[ENV_CP] = 0x10000200;
    younger[2] = make_int(6);
    m->local_top = m->local_end;  // a choicepoint made before any frame saves the end
    push_choicepoint(m, 0, 0);
    uint32_t *empty_cp = m->B;
    m->E = m->local_top = younger;
    push_choicepoint(m, 0, 0);
    const auto n = m->local_end - m->local_start;
    const auto below_end = [&](const uint32_t *p) { return m->local_end - p; };

    quiet_flag = 0;
    testing::internal::CaptureStderr();
    expand_local_stack(m);
    const std::string noise = testing::internal::GetCapturedStderr();
    EXPECT_EQ(noise.rfind("local stack expansion start " + std::to_string(n) + "\nlocal stack expansion end " +
                              std::to_string(2 * n + 4) + " in ", 0),
              0u) << noise;

    EXPECT_EQ(m->local_end - m->local_start, 2 * n + 4);
    EXPECT_EQ(m->local_limit - m->local_start, 300);
    EXPECT_EQ(below_end(m->E), 7);
    EXPECT_EQ(m->local_top, m->E);
    EXPECT_EQ(m->E[2], make_int(6));
    uint32_t *moved_older = frame_ptr(m->E, ENV_PREVIOUS_E);
    EXPECT_EQ(below_end(moved_older), 4);
    EXPECT_EQ(moved_older[ENV_CP], 0x10000100u);
    EXPECT_EQ(moved_older[3], make_atom(1));
    EXPECT_EQ(frame_ptr(moved_older, ENV_PREVIOUS_E), m->local_end);
    EXPECT_EQ(frame_ptr(m->B, CHP_E), m->E);
    EXPECT_EQ(frame_ptr(m->B, CHP_LOCAL_TOP), m->E);
    EXPECT_EQ(frame_ptr(empty_cp, CHP_LOCAL_TOP), m->local_end);  // the old end became the new end
    EXPECT_EQ(m->local_expansions, 1);
}

// The areas are made one after the other; were the choicepoint stack to start where the local
// stack ends, the oldest choicepoint's link to the choicepoint start would look like the saved
// local top of an empty stack, and moving the local stack would break the chain.
TEST_F(StackGrowth, LocalStackGrowthKeepsTheChoicepointChain) {
    test_machine t;
    machine *m = t.m;
    push_choicepoint(m, 0, 0x10000040);
    uint32_t *oldest = m->B;
    push_choicepoint(m, 0, 0x10000080);
    expand_local_stack(m);
    EXPECT_EQ(frame_ptr(oldest, CHP_PREVIOUS_B), m->choicepoint_start);
    EXPECT_EQ(frame_ptr(m->B, CHP_PREVIOUS_B), oldest);
    EXPECT_EQ(frame_ptr(oldest, CHP_LOCAL_TOP), m->local_end);
}

TEST_F(StackGrowth, ChoicepointMessagesNameTheArea) {
    test_machine t;
    quiet_flag = 0;
    testing::internal::CaptureStderr();
    expand_choicepoint_stack(t.m);
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("choicepoint stack expansion start 4092\n"
                                                           "choicepoint stack expansion end 8188 in ", 0),
              0u);
}

// Past its bound an area grows by a reserve only, and its resource error waits for the next
// heap test; until a throw unwinds past it, further growth takes further reserves.
TEST_F(StackGrowth, AreaPastItsBoundTakesAReserveAndRaisesItsError) {
    struct {
        void (*grow)(machine *);
        exhaustible_area area;
        uint32_t *machine::*start;
        uint32_t *machine::*end;
        const char *name;
    } cases[] = {
        {deal_with_tr_overflow, AREA_TRAIL, &machine::trail_start, &machine::trail_end, "trail"},
        {expand_choicepoint_stack, AREA_CHOICEPOINT, &machine::choicepoint_start, &machine::choicepoint_end,
         "choicepoint_stack"},
        {expand_local_stack, AREA_LOCAL, &machine::local_start, &machine::local_end, "local_stack"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reset_core_state();
        set_stack_bound_words(16384);
        test_machine t;
        machine *m = t.m;
        const auto size = [&] { return m->*c.end - m->*c.start; };
        while (size() * 2 + 4 <= 16384) c.grow(m);
        EXPECT_FALSE(exhaustion_pending());
        const auto n = size();
        c.grow(m);
        EXPECT_EQ(size(), n + 32768);
        EXPECT_TRUE(area_exhausted(c.area));
        EXPECT_EQ(m->live_heap_limit, nullptr);  // the next heap test traps
        EXPECT_EQ(take_pending_exhaustion(), c.area);
        EXPECT_FALSE(exhaustion_pending());
        c.grow(m);
        EXPECT_EQ(size(), n + 2 * 32768);
        EXPECT_FALSE(exhaustion_pending()) << "raised once until a throw unwinds";
        EXPECT_STREQ(exhaustible_area_name(c.area), c.name);
    }
}

// A throw that unwinds to a choicepoint shrinks the exhausted areas back to what that
// choicepoint's state uses, keeping its frames, and the areas may raise again.
TEST_F(StackGrowth, UnwindingShrinksExhaustedAreasAndKeepsTheCatchState) {
    test_machine t;
    machine *m = t.m;
    term_builder b(m);
    uint32_t *frame = m->local_end - 4;
    frame[ENV_PREVIOUS_E] = addr_to_word(m->local_end);
    frame[ENV_CP] = 0x10000100;
    frame[2] = make_int(5);
    frame[3] = make_ref(frame + 3);  // a permanent variable, unbound
    m->E = m->local_top = frame;
    const term_cell old_var = b.var();
    push_choicepoint(m, 0, 0x10000040);
    uint32_t *catcher = m->B;
    const ptrdiff_t catcher_offset = catcher - m->choicepoint_start;
    // The runaway part: deeper frames, choicepoints and a binding of an older variable.
    for (int i = 0; i < 7; ++i) {
        expand_local_stack(m);
        expand_choicepoint_stack(m);
        deal_with_tr_overflow(m);
    }
    catcher = m->choicepoint_start + catcher_offset;
    m->E = m->local_top = m->local_end - 40;
    bind_variable(m, cell_ptr(old_var), make_int(9));
    push_choicepoint(m, 0, 0x10000080);
    for (exhaustible_area a : {AREA_LOCAL, AREA_CHOICEPOINT, AREA_TRAIL}) raise_exhaustion(m, a);
    take_pending_exhaustion();

    settle_exhausted_areas(m, catcher);
    m->B = catcher;
    const machine_sizes start;  // the sizes a machine starts with by default
    EXPECT_EQ(m->local_end - m->local_start, start.local_cells - 4);
    EXPECT_EQ(m->choicepoint_end - m->choicepoint_start, start.choicepoint_cells - 4);
    EXPECT_EQ(m->trail_end - m->trail_start, start.trail_cells - 4);
    EXPECT_EQ(m->local_limit - m->local_start, LOCAL_MARGIN_WORDS);
    EXPECT_EQ(m->choicepoint_end - m->choicepoint_limit, CHOICEPOINT_MARGIN_WORDS);
    EXPECT_EQ(m->trail_end - m->trail_limit, TRAIL_MARGIN_WORDS);
    EXPECT_EQ(*cell_ptr(old_var), old_var) << "the binding made after the catch is undone";
    EXPECT_EQ(m->TR, frame_ptr(catcher, CHP_TR));
    uint32_t *kept = frame_ptr(catcher, CHP_E);
    EXPECT_EQ(kept, m->local_end - 4);
    EXPECT_EQ(frame_ptr(catcher, CHP_LOCAL_TOP), kept);
    EXPECT_EQ(m->E, kept);
    EXPECT_EQ(frame_ptr(kept, ENV_PREVIOUS_E), m->local_end);
    EXPECT_EQ(kept[ENV_CP], 0x10000100u);
    EXPECT_EQ(kept[2], make_int(5));
    EXPECT_EQ(kept[3], make_ref(kept + 3));
    EXPECT_EQ(catcher[CHP_ALTERNATIVE], 0x10000040u);
    for (exhaustible_area a : {AREA_LOCAL, AREA_CHOICEPOINT, AREA_TRAIL}) EXPECT_FALSE(area_exhausted(a));
    // A new frame and a new growth work on the shrunk stack.
    expand_local_stack(m);
    EXPECT_EQ(frame_ptr(catcher, CHP_E), m->local_end - 4);
}

// An area that was never exhausted keeps its size when a throw unwinds.
TEST_F(StackGrowth, UnwindingLeavesAreasThatRanNotOutAlone) {
    test_machine t;
    machine *m = t.m;
    push_choicepoint(m, 0, 0x10000040);
    uint32_t *catcher = m->B;
    for (int i = 0; i < 4; ++i) expand_local_stack(m);
    const auto size = m->local_end - m->local_start;
    settle_exhausted_areas(m, catcher);
    EXPECT_EQ(m->local_end - m->local_start, size);
}

TEST(StackGrowthDeathTest, GrowthBeyondTheArenaEndsTheProcess) {
    const auto exhaust = [] {
        for (size_t size = size_t{64} << 20; size >= 16; size /= 2)
            while (arena_alloc(size) != nullptr) {}
    };
    struct { void (*grow)(machine *); const char *message; } cases[] = {
        {deal_with_tr_overflow, "Exiting because \\.\\.\\. trail expansion failed"},
        {expand_choicepoint_stack, "Exiting because \\.\\.\\. choicepoint stack expansion failed"},
        {expand_local_stack, "Exiting because \\.\\.\\. local stack expansion failed"},
    };
    for (const auto &c : cases) {
        EXPECT_EXIT(
            {
                test_machine t;
                exhaust();
                c.grow(t.m);
            },
            testing::ExitedWithCode(1), c.message);
    }
}

}  // namespace
