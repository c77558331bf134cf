// A compiled program that allocates far more than its heap: naive reverse of a long list runs
// with many collections, its environments' permanent variables kept through their continuations'
// active-variable words.
#include <gtest/gtest.h>

#include <string>

#include "emulator/tests/engine_harness.h"
#include "logicore/heap_gc.h"

namespace {

class small_heap_program : public engine_test {
protected:
    machine_sizes sizes() override { return machine_sizes{12000, 16384, 16384, 4096}; }
    void SetUp() override
    {
        engine_test::SetUp();
        LOAD_FIXTURE_ONCE("nrev.w");
    }
    void TearDown() override
    {
        reset_core_state();
        engine_test::TearDown();
    }
};

size_t count_of(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST_F(small_heap_program, naive_reverse_runs_through_many_collections)
{
    constexpr int n = 500;  // about n * n cells of lists made and dropped in a heap of 12,000
    m->term_refs[0] = var();  // the result, held where a collection rewrites it
    m->term_ref_count = 1;
    quiet_flag = 0;
    testing::internal::CaptureStderr();
    const int result = run("nrev", {int_list(n), m->term_refs[0]});
    const std::string noise = testing::internal::GetCapturedStderr();
    quiet_flag = 1;
    ASSERT_EQ(result, 0);
    std::vector<int> expected;
    for (int i = n; i >= 1; --i)
        expected.push_back(i);
    EXPECT_EQ(list_ints(m->term_refs[0]), expected);
    EXPECT_GT(count_of(noise, "Finished heap overflow"), 10u);
    EXPECT_EQ(count_of(noise, "decided to expand"), 0u);
}

}  // namespace
