// A collection at the heap test of dealloc_proceed reads the live permanent variables of the
// frame it returns to from that frame's own continuation, not from the continuation of the
// last call made by the clause that returns.
//
// The fixture (compiled from):
//   walk(0, S, S) :- !.
//   walk(N, S0, S) :- wide(N, K), S1 is S0 + K, N1 is N - 1, walk(N1, S1, S).
//   wide(N, K) :- A = f(N), ..., G = l(N), id(N, M), T = t(A, ..., G, M, ..., M), arg(8, T, K).
//   id(X, X).
// wide/2 has nine permanent variables, all live at its call of id/2; walk/2 has four. wide/2
// builds 21 cells after that call and ends with dealloc_proceed, where collections happen.
#include <gtest/gtest.h>

#include <string>

#include "emulator/tests/engine_harness.h"
#include "logicore/heap_gc.h"

namespace {

class dealloc_proceed_collection : public engine_test {
protected:
    machine_sizes sizes() override { return machine_sizes{3000, 16384, 16384, 4096}; }
    void SetUp() override
    {
        engine_test::SetUp();
        LOAD_FIXTURE_ONCE("dealloc_proceed_gc.w");
    }
    void TearDown() override
    {
        reset_core_state();
        engine_test::TearDown();
    }
};

TEST_F(dealloc_proceed_collection, the_returned_to_frame_keeps_its_own_live_variables)
{
    constexpr int n = 2000;  // 2,000 rounds of 38 cells each in a heap of 3,000 cells
    m->term_refs[0] = var();
    m->term_ref_count = 1;
    quiet_flag = 0;
    testing::internal::CaptureStderr();
    const int result = run("walk", {make_int(n), make_int(0), m->term_refs[0]});
    const std::string noise = testing::internal::GetCapturedStderr();
    ASSERT_EQ(result, 0);
    EXPECT_EQ(int_value(deref(m->term_refs[0])), n * (n + 1) / 2);
    EXPECT_EQ(noise.find("scream"), std::string::npos) << noise;
    EXPECT_NE(noise.find("Finished heap overflow"), std::string::npos) << noise;
}

}  // namespace
