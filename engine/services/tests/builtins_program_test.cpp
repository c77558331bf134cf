// Built-ins called from loaded code: the instructions find their functions, read their
// arguments from the registers their operand bytes name, and make the error call.
#include "core/builtins.h"
#include "emulator/tests/engine_harness.h"
#include "services/records.h"

namespace {

class BuiltinPrograms : public engine_test {
protected:
    void SetUp() override {
        engine_test::SetUp();
        record_table_init(m);
        LOAD_FIXTURE_ONCE("builtins.w");
    }
    void TearDown() override {
        record_table_release(m);
        engine_test::TearDown();
    }
};

TEST_F(BuiltinPrograms, SortRunsAsAnInstruction) {
    const term_cell sorted = var();
    ASSERT_EQ(run("do_sort", {list({make_int(3), make_int(1), make_int(2), make_int(1)}), sorted}), 0);
    EXPECT_EQ(list_ints(sorted), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(run("do_sort", {atom("notalist"), var()}), 2);  // fails, the process goes on
}

TEST_F(BuiltinPrograms, RecordsLiveAcrossRuns) {
    ASSERT_EQ(run("do_record", {atom("k"), atom("x"), structure("f", {make_int(1)})}), 0);
    const term_cell v = var();
    ASSERT_EQ(run("do_getval", {atom("k"), atom("x"), v}), 0);
    EXPECT_EQ(deref(cell_ptr(deref(v))[1]), make_int(1));
    EXPECT_EQ(run("do_getval", {atom("k"), atom("absent"), var()}), 2);
}

TEST_F(BuiltinPrograms, ArgumentsComeFromTheRegistersTheOperandsName) {
    const term_cell name = var();
    ASSERT_EQ(run("name_swap", {list({make_int(104), make_int(105)}), name}), 0);
    EXPECT_EQ(deref(name), atom("hi"));
}

TEST_F(BuiltinPrograms, ZeroFromAnErrorBuiltinEntersErrorBuiltin) {
    // op/3 with a bad type: error number 300 - 225, the caller bad_op/3.
    testing::internal::CaptureStdout();
    ASSERT_EQ(run("bad_op", {make_int(700), atom("abc"), atom("foo")}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid type argument for op/3: abc\n");
    EXPECT_EQ(m->A[1], make_int(700));
    EXPECT_EQ(m->A[2], atom("abc"));
    EXPECT_EQ(m->A[3], atom("foo"));
    EXPECT_EQ(m->A[4], make_int(75));
    EXPECT_EQ(m->A[5], atom("bad_op"));
    EXPECT_EQ(m->A[6], make_int(3));
    // internal_statistic/4 with a non-integer operation: error number 38, error_builtin/7.
    ASSERT_EQ(run("do_statistic", {atom("x"), var(), var(), var()}), 0);
    EXPECT_EQ(m->A[5], make_int(38));
    EXPECT_EQ(m->A[6], atom("do_statistic"));
    EXPECT_EQ(m->A[7], make_int(4));
}

}  // namespace
