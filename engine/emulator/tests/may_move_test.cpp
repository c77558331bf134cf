#include <gtest/gtest.h>

#include "emulator/may_move.h"

namespace {

// A call that moves the code holding P: it relocates saved P, as both collectors do.
TEST(MayMove, PFollowsTheRelocationOfSavedP)
{
    machine w{};
    uint32_t code[8] = {};
    uint32_t moved[8] = {};
    uint32_t *P = code + 3;
    uint32_t *seen_by_call = nullptr;
    may_move(w, P, [&] {
        seen_by_call = w.saved_P;
        w.saved_P = moved + (w.saved_P - code);
    });
    EXPECT_EQ(seen_by_call, code + 3);
    EXPECT_EQ(P, moved + 3);
}

TEST(MayMove, WriteModeHoldsNothingToPoison)
{
    term_cell *S = nullptr;
    poison_cached(S);
    EXPECT_EQ(S, nullptr);
}

#ifndef NDEBUG
// A handler that read through S after a collection would read a moved cell; the poisoned S
// makes that read fault instead.
TEST(MayMoveDeathTest, ReadingThroughAPoisonedStructurePointerFaults)
{
    term_cell cells[2] = {make_int(1), make_int(2)};
    term_cell *S = cells;
    poison_cached(S);
    EXPECT_NE(S, cells);
    EXPECT_DEATH(
        {
            volatile term_cell v = *S;
            (void)v;
        },
        "");
}
#endif

} // namespace
