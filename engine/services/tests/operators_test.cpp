/*
 * Checks the operator table through its lookup and add calls: the standard entries with a priority
 * for each class (prefix, infix, postfix) and a set of type bits, reset back to the standard set,
 * redefinition, removal by priority 0, and the table's capacity. The `lookup` helper wraps the
 * output-parameter form of `lookup_operator`, and `lookup_defined_operator` gives the view the
 * reader and the writer use. The table is shared state: each change made here stays until
 * `reset_operators` is called.
 */
#include "text_fixture.h"

namespace {

using operators_test = text_test;

// The info comes back whether or not the name is found; for an unknown name the tests expect its
// types to be 0.
operator_info lookup(const char* name) {
    operator_info info;
    lookup_operator(name, info);
    return info;
}

// One entry holds every class of a name: "-" is prefix fy at 200 and infix yfx at 500, and its
// types are the OR of both bits.
TEST_F(operators_test, StandardTable) {
    operator_info minus = lookup("-");
    EXPECT_EQ(minus.prefix, 200);
    EXPECT_EQ(minus.infix, 500);
    EXPECT_EQ(minus.postfix, 0);
    EXPECT_EQ(minus.types, op_type::fy | op_type::yfx);
    EXPECT_EQ(lookup("*->").infix, 1050);
    EXPECT_EQ(lookup("div").types, op_type::yfx);
    EXPECT_EQ(lookup("initialization").prefix, 1150);
    EXPECT_EQ(lookup("&").postfix, 950);
    EXPECT_EQ(lookup("&").types, op_type::yf);
    EXPECT_EQ(lookup(":-").types, op_type::xfx | op_type::fx);
    EXPECT_EQ(lookup("=..").infix, 700);
    // The four-pointer form returns 0 for "=.", which is only the start of "=..", and the zero sum
    // shows that it sets all four outputs to 0 rather than leaving them unset.
    int p, i, s, t;
    EXPECT_EQ(lookup_operator("=.", &p, &i, &s, &t), 0);
    EXPECT_EQ(p + i + s + t, 0);
}

// Reset removes added names and also undoes changes to standard ones: "-", set to 300, is back at
// 500 with both of its types.
TEST_F(operators_test, ResetKeepsOnlyTheStandardTable) {
    add_operator(300, op_type::yfx, "-");
    add_operator(650, op_type::xfx, "=reset_probe=");
    reset_operators();
    EXPECT_EQ(lookup("=reset_probe=").types, 0);
    EXPECT_EQ(lookup("-").infix, 500);
    EXPECT_EQ(lookup("-").types, op_type::fy | op_type::yfx);
}

// A type the name already holds only changes that class's priority (yfx at 300 keeps fy). A type
// it does not hold replaces the whole type set: fx drops yfx, yet the stored infix 300 is still
// reported.
TEST_F(operators_test, RedefinitionReplacesOrAddsTypes) {
    add_operator(300, op_type::yfx, "-");
    EXPECT_EQ(lookup("-").infix, 300);
    EXPECT_EQ(lookup("-").types, op_type::fy | op_type::yfx);
    add_operator(500, op_type::fx, "-");
    EXPECT_EQ(lookup("-").types, op_type::fx);
    EXPECT_EQ(lookup("-").prefix, 500);
    EXPECT_EQ(lookup("-").infix, 300);
    // The same rule applies to postfix: "=" keeps only xf, while `lookup` still shows the old
    // infix 700.
    add_operator(100, op_type::xf, "=");
    EXPECT_EQ(lookup("=").types, op_type::xf);
    EXPECT_EQ(lookup("=").postfix, 100);
    EXPECT_EQ(lookup("=").infix, 700);
}

// Priority 0 removes a class from what the reader and the writer see, though the table keeps
// the entry: a name with no class left is no operator.
TEST_F(operators_test, PriorityZeroRemovesTheClass) {
    add_operator(300, op_type::fy, "qq_probe");
    add_operator(0, op_type::fy, "qq_probe");
    operator_info info;
    EXPECT_FALSE(lookup_defined_operator("qq_probe", info));
    EXPECT_EQ(info.types, 0);
    // Removing yfx from "-" leaves fy. The defined view reports 0 for the infix priority of the
    // class that is gone.
    add_operator(0, op_type::yfx, "-");
    ASSERT_TRUE(lookup_defined_operator("-", info));
    EXPECT_EQ(info.types, op_type::fy);
    EXPECT_EQ(info.prefix, 200);
    EXPECT_EQ(info.infix, 0);
    add_operator(100, op_type::xf, "=");
    ASSERT_TRUE(lookup_defined_operator("=", info));
    EXPECT_EQ(info.types, op_type::xf);
    EXPECT_EQ(info.infix, 0);
    EXPECT_EQ(info.postfix, 100);
    // The raw table keeps the priority of the lost class, which the defined view hid above.
    EXPECT_EQ(lookup("=").infix, 700);
}

TEST_F(operators_test, TableHoldsEightyNames) {
    // The standard operators take 50 of the 80 entries.
    for (int n = 0; n < 30; ++n)
        ASSERT_EQ(add_operator(100, op_type::xfx, ("op" + std::to_string(n)).c_str()), 1);
    // The 31st new name is refused with a printed message. Redefining "op3" still succeeds when
    // the table is full, because it needs no new entry.
    testing::internal::CaptureStdout();
    EXPECT_EQ(add_operator(100, op_type::xfx, "one_too_many"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Operator table full\n");
    EXPECT_EQ(add_operator(600, op_type::xfx, "op3"), 1);
    EXPECT_EQ(lookup("op3").infix, 600);
}

}  // namespace
