/*
 * Tests the numbervars/3, unnumbervars/3, variant/2 and ground/1 builtins on a BuiltinMachine
 * fixture, whose helpers build terms on the heap and args() places them as the builtin's
 * arguments. Each test calls the builtin directly with the machine and checks its 1 or 0 result
 * and the term as shown. Where bindings matter, a choicepoint is pushed first and untrail_to back
 * to the saved trail mark must undo them. Error cases capture stderr and compare the exact
 * message.
 */
#include <cmath>

#include "builtin_machine.h"
#include "core/builtins.h"
#include "core/opcode_table.h"
#include "services/term_utils.h"

namespace {

using TermUtils = BuiltinMachine;

TEST_F(TermUtils, NumbervarsNumbersInOrderAndBacktrackingUndoesIt) {
    const term_cell x = var(), y = var(), end = var();
    // The choicepoint makes the bindings below get trailed, and tr is the mark to undo them to.
    push_choicepoint(m, 0, 0);
    uint32_t *tr = m->TR;
    const term_cell t = s("f", {x, y, x});
    args({t, integer(0), end});
    ASSERT_EQ(b_dollar_numbervars_3(m), 1);
    EXPECT_EQ(show(t), "f($VAR(0),$VAR(1),$VAR(0))");
    // End is bound to the next unused number: x and y take 0 and 1, so 2.
    EXPECT_EQ(int_value(deref(end)), 2);
    untrail_to(m, tr);
    EXPECT_EQ(show(t), "f(_,_,_)");
    // With an integer end the count must match: one variable from 5 ends at 6, so 7 fails.
    args({s("g", {var()}), integer(5), integer(6)});
    EXPECT_EQ(b_dollar_numbervars_3(m), 1);
    args({s("g", {var()}), integer(5), integer(7)});
    EXPECT_EQ(b_dollar_numbervars_3(m), 0);
}

TEST_F(TermUtils, NumbervarsWithABadStartFailsWithoutEndingTheProcess) {
    testing::internal::CaptureStderr();
    args({s("f", {var()}), atom("zero"), var()});
    EXPECT_EQ(b_dollar_numbervars_3(m), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Bad argument for numbervars/3\n");
}

TEST_F(TermUtils, UnnumbervarsSharesOneVariablePerNumberAndIsUndoneByBacktracking) {
    push_choicepoint(m, 0, 0);
    uint32_t *tr = m->TR;
    const term_cell v0 = s("$VAR", {integer(0)});
    // Two cells hold $VAR(0) and one holds $VAR(1), all within the range 0 to 2.
    const term_cell t = s("f", {v0, s("$VAR", {integer(0)}), s("$VAR", {integer(1)}), atom("a")});
    args({t, integer(0), integer(2)});
    ASSERT_EQ(b_unnumbervars_3(m), 1);
    EXPECT_EQ(show(t), "f(_,_,_,a)");
    // Both $VAR(0) cells become one variable, and $VAR(1) becomes another.
    EXPECT_TRUE(same_variable(arg_of(t, 1), arg_of(t, 2)));
    EXPECT_FALSE(same_variable(arg_of(t, 1), arg_of(t, 3)));
    // Undoing the trail brings back the $VAR terms, so the replacement was trailed.
    untrail_to(m, tr);
    EXPECT_EQ(show(t), "f($VAR(0),$VAR(0),$VAR(1),a)");
}

TEST_F(TermUtils, UnnumbervarsReportsBadArguments) {
    struct {
        term_cell term, start, end;
        const char *message;
    } const cases[] = {
        {s("f", {s("$VAR", {integer(0)})}), integer(0), integer(0), "unnumbervars: third argument to low!"},
        {s("f", {s("$VAR", {integer(0)})}), integer(1), integer(5), "unnumbervars: first argument to large!"},
        {s("f", {s("$VAR", {atom("x")})}), integer(0), integer(5), "buggy $VAR!\n"},
        {atom("a"), atom("x"), integer(5), "Bad second argument for unnumbervars/3\n"},
        {atom("a"), integer(0), var(), "Bad third argument for unnumbervars/3\n"},
    };
    // Each case must fail and print exactly its message; the first two pair $VAR(0) with a range
    // that does not admit it.
    for (const auto &c : cases) {
        testing::internal::CaptureStderr();
        args({c.term, c.start, c.end});
        EXPECT_EQ(b_unnumbervars_3(m), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    }
    // A huge range needs no table of that size.
    args({s("f", {s("$VAR", {integer(100000000)})}), integer(-134217728), integer(134217727)});
    // $VAR(100000000) lies inside the range, so the call succeeds.
    EXPECT_EQ(b_unnumbervars_3(m), 1);
}

TEST_F(TermUtils, VariantComparesUpToRenamingAndBindsNothing) {
    const term_cell x = var(), y = var(), a = var(), b = var();
    struct {
        term_cell t1, t2;
        int expected;
    } const cases[] = {
        {s("f", {x, y}), s("f", {a, b}), 1},
        {s("f", {x, x}), s("f", {a, b}), 0},
        {s("f", {x, y}), s("f", {a, a}), 0},
        {list({x, flt(1.5), integer(2)}), list({a, flt(1.5), integer(2)}), 1},
        {s("f", {x}), s("f", {atom("x")}), 0},
        {s("f", {atom("x")}), s("f", {x}), 0},
        {s("f", {x, atom("k")}), s("g", {x, atom("k")}), 0},
        {flt(std::nan("")), flt(std::nan("")), 0},
    };
    for (const auto &c : cases) {
        args({c.t1, c.t2});
        EXPECT_EQ(b_variant_2(m), c.expected) << show(c.t1) << " " << show(c.t2);
        // Variant must leave every variable unbound, whatever the result.
        for (term_cell v : {x, y, a, b}) EXPECT_TRUE(is_unbound(v));
    }
}

TEST_F(TermUtils, VariantPairsAttributedVariablesWithVariantAttributes) {
    // attvar(A): an attributed variable whose attribute list is made by A from the variable.
    auto attvar = [this](auto attributes) {
        // Two cells are taken: the TAG_ATTVAR header, then the attribute list.
        term_cell *h = m->H;
        h[0] = TAG_ATTVAR;
        // H moves past both cells before the callback runs, so the list it builds lands after
        // them.
        m->H += 2;
        // The callback gets a reference to the variable itself, which is how self1 and self2 name
        // themselves in their attributes.
        h[1] = attributes(make_ref(h));
        return make_ref(h);
    };
    const term_cell x = var();
    const term_cell p = attvar([&](term_cell) { return list({atom("m"), atom("v")}); });
    const term_cell q = attvar([&](term_cell) { return list({atom("m"), atom("v")}); });
    const term_cell r = attvar([&](term_cell) { return list({atom("m"), atom("w")}); });
    const term_cell self1 = attvar([&](term_cell me) { return list({atom("m"), s("f", {me})}); });
    const term_cell self2 = attvar([&](term_cell me) { return list({atom("m"), s("f", {me})}); });
    const struct {
        term_cell t1, t2;
        int expected;
    } cases[] = {
        {p, q, 1},
        {p, r, 0},
        {s("f", {p, q}), s("f", {q, p}), 1},
        {s("f", {p, p}), s("f", {p, q}), 0},
        {p, x, 0},
        {x, p, 0},
        {s("f", {p}), s("f", {atom("v")}), 0},
        {self1, self2, 1},
        {s("f", {self1, self2}), s("f", {self2, p}), 0},
    };
    // The trail must not grow, and every attributed variable must keep its header, after each
    // case.
    const uint32_t *trail = m->TR;
    for (const auto &c : cases) {
        args({c.t1, c.t2});
        EXPECT_EQ(b_variant_2(m), c.expected) << show(c.t1) << " " << show(c.t2);
        for (term_cell v : {p, q, r, self1, self2}) EXPECT_TRUE(is_attvar_header(*cell_ptr(v)));
        EXPECT_TRUE(is_unbound(x));
        EXPECT_EQ(m->TR, trail);
    }
}

}  // namespace

namespace {

TEST_F(TermUtils, GroundRunsThroughItsInstructionFunction) {
    // The function is looked up through the opcode table and checked non-null before the call.
    const builtin_function ground = builtin_function_of(OP_builtin_ground_1);
    ASSERT_NE(ground, nullptr);
    args({s("f", {atom("a"), list({integer(1)})})});
    EXPECT_EQ(ground(m), 1);
    args({s("f", {atom("a"), list({var()})})});
    EXPECT_EQ(ground(m), 0);
}

}  // namespace
