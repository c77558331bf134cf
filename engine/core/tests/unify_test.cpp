/*
 * Tests unify_terms and unify_terms_always_trail on a small test machine. It checks which ground
 * terms unify, that bad words fail, which variable gets bound to which, and when bindings are
 * trailed and undone by untrail_to. It also checks how binding an attributed variable fills the
 * woken queue, which build_wakeup_goal drains into A[1] and A[2]. Tests that reuse one machine
 * undo their bindings and reset woken_count by hand between rounds. Long tests enlarge the heap
 * for terms tens of thousands of levels deep, and a death test uses up the memory arena so the
 * woken queue cannot grow.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/tests/term_builder.h"

namespace {

class Unify : public testing::Test {
protected:
    test_machine t;
    machine *m = t.m;
    term_builder b{m};
};

TEST_F(Unify, GroundTermsUnifyExactlyWhenEqual) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Both flavours must agree on every row. Atoms with the same name but different modules
    // differ. An integer never unifies with an equal float, while 0.0 and -0.0 unify and so do two
    // NaNs. A list pair does not unify with '.'/2, and the atom [] equals the empty list.
    struct { term_cell x, y; int expected; } cases[] = {
        {b.atom("a"), b.atom("a"), 1},
        {b.atom("a"), b.atom("b"), 0},
        {b.atom("a"), b.atom("a", 1), 0},  // same name, other module
        {b.integer(3), b.integer(3), 1},
        {b.integer(3), b.integer(4), 0},
        {b.integer(1), b.floating(1.0), 0},
        {b.floating(0.0), b.floating(-0.0), 1},
        {b.floating(nan), b.floating(nan), 1},
        {b.floating(1.5), b.floating(2.5), 0},
        {b.structure("f", {b.atom("a"), b.integer(1)}), b.structure("f", {b.atom("a"), b.integer(1)}), 1},
        {b.structure("f", {b.atom("a")}), b.structure("g", {b.atom("a")}), 0},
        {b.structure("f", {b.atom("a")}), b.structure("f", {b.atom("a"), b.atom("a")}), 0},
        {b.list({b.integer(1), b.integer(2)}), b.list({b.integer(1), b.integer(2)}), 1},
        {b.list({b.integer(1), b.integer(2)}), b.list({b.integer(1)}), 0},
        {b.list({b.atom("a"), b.atom("b")}), b.structure(".", {b.atom("a"), b.atom("b")}), 0},
        {b.atom("[]"), b.list({}), 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(unify_terms(c.x, c.y, m), c.expected) << std::hex << c.x << " " << c.y;
        EXPECT_EQ(unify_terms_always_trail(c.x, c.y, m), c.expected) << std::hex << c.x << " " << c.y;
    }
}

TEST_F(Unify, InvalidTagsNeverUnify) {
    // Atoms take no heap cells, so H has not moved when cells[0] is written below and then claimed
    // by advancing H.
    term_cell *cells = m->H;
    // Each bad word must fail against a second bad word, 0x10 above it, and against an atom.
    for (term_cell bad : {0x9u, 0xDu}) {
        EXPECT_EQ(unify_terms(bad, bad + 0x10, m), 0);
        EXPECT_EQ(unify_terms(b.atom("a"), bad, m), 0);
    }
    cells[0] = 0xF;  // an invalid header reached through a reference
    m->H += 1;
    EXPECT_EQ(unify_terms(make_ref(cells), b.atom("a"), m), 0);
}

TEST_F(Unify, TwoVariablesBindTheYoungerToTheOlder) {
    // older is built first, so it has the lower address. Binding younger to older leaves older
    // unbound.
    const term_cell older = b.var(), younger = b.var();
    ASSERT_EQ(unify_terms(younger, older, m), 1);
    EXPECT_TRUE(is_unbound(older));
    EXPECT_EQ(*cell_ptr(younger), older);
    // Both sides now lead to the same cell, so nothing is bound and the trail top must not move.
    uint32_t *tr = m->TR;
    EXPECT_EQ(unify_terms(older, younger, m), 1);  // already the same variable: nothing bound
    EXPECT_EQ(m->TR, tr);
    EXPECT_TRUE(is_unbound(older));
}

TEST_F(Unify, StructuresBindTheirVariablesBothWays) {
    const term_cell x = b.var(), y = b.var();
    const term_cell left = b.structure("p", {x, b.atom("b"), b.list({b.integer(1)}, y)});
    const term_cell right = b.structure("p", {b.floating(2.0), b.atom("b"), b.list({b.integer(1), b.integer(2)})});
    ASSERT_EQ(unify_terms(left, right, m), 1);
    term_cell *at;
    EXPECT_EQ(deref_value(x, &at), term_cell{TAG_FLOAT});
    EXPECT_EQ(float_at(at), 2.0);
    EXPECT_EQ(compare_terms(y, b.list({b.integer(2)})), 0);
}

TEST_F(Unify, OnlyBindingsBelowTheBoundaryAreTrailedUnlessAlwaysTrailing) {
    const term_cell old_var = b.var();
    push_choicepoint(m, 0, 0);  // HB = H: cells made from now on are not trailed
    // old_var lies below the boundary set by push_choicepoint, and the two new variables lie above
    // it.
    const term_cell new_var = b.var(), newer_var = b.var();
    uint32_t *tr = m->TR;
    // Binding new_var leaves TR alone. Binding old_var adds one entry holding its address as a
    // word. The always-trailing flavour also trails newer_var, and untrail_to makes both trailed
    // cells unbound again.
    ASSERT_EQ(unify_terms(new_var, b.atom("x"), m), 1);
    EXPECT_EQ(m->TR, tr);
    ASSERT_EQ(unify_terms(old_var, b.atom("x"), m), 1);
    EXPECT_EQ(m->TR, tr + 1);
    EXPECT_EQ(tr[0], addr_to_word(cell_ptr(old_var)));
    ASSERT_EQ(unify_terms_always_trail(newer_var, b.atom("y"), m), 1);
    EXPECT_EQ(m->TR, tr + 2);
    untrail_to(m, tr);
    EXPECT_TRUE(is_unbound(old_var));
    EXPECT_TRUE(is_unbound(newer_var));
}

TEST_F(Unify, BindingAnAttributedVariableQueuesAWakeUp) {
    // The binding writes the value over the header and expects live_heap_limit to be null. It then
    // appends two woken words: the address of the attribute cell, then the value. The trail grows
    // by two, so untrail_to brings back TAG_ATTVAR.
    const term_cell att = b.attvar(b.list({b.atom("m"), b.integer(1)}));
    uint32_t *tr = m->TR;
    ASSERT_EQ(unify_terms(b.atom("v"), att, m), 1);
    EXPECT_EQ(*cell_ptr(att), b.atom("v"));
    EXPECT_EQ(m->live_heap_limit, nullptr);
    ASSERT_EQ(m->woken_count, 2);
    EXPECT_EQ(m->woken[0], addr_to_word(cell_ptr(att) + 1));
    EXPECT_EQ(m->woken[1], b.atom("v"));
    EXPECT_EQ(m->TR, tr + 2);  // a value entry, whatever the address
    untrail_to(m, tr);
    EXPECT_EQ(*cell_ptr(att), term_cell{TAG_ATTVAR});
}

TEST_F(Unify, APlainVariableIsBoundToAnAttributedOne) {
    // The attributed variable keeps its header and attributes and nothing is woken, whichever
    // side it is on, also as an argument and with every binding trailed.
    for (bool always_trail : {false, true}) {
        // Four rounds cover both flavours and both argument orders, each with fresh variables. The
        // exact trail count is checked only for the always-trailing flavour.
        for (bool plain_first : {true, false}) {
            const term_cell plain = b.var();
            const term_cell att = b.attvar(b.list({b.atom("m"), b.integer(1)}));
            const term_cell x = b.structure("f", {plain_first ? plain : att});
            const term_cell y = b.structure("f", {plain_first ? att : plain});
            uint32_t *tr = m->TR;
            ASSERT_EQ(always_trail ? unify_terms_always_trail(x, y, m) : unify_terms(x, y, m), 1);
            EXPECT_EQ(*cell_ptr(plain), att);
            EXPECT_EQ(*cell_ptr(att), term_cell{TAG_ATTVAR});
            EXPECT_EQ(m->woken_count, 0);
            if (always_trail) {
                EXPECT_EQ(m->TR, tr + 1);
            }
            untrail_to(m, tr);
        }
    }
}

TEST_F(Unify, WakeUpGoalListsTheBindingsAndTheGoal) {
    // The two bindings leave four woken words. build_wakeup_goal empties the queue. It puts into
    // A[1] a list of attribute-cell references and values in binding order, and into A[2] the
    // functor applied to the old A[1] and A[2]. With an empty queue and arity 0, A[1] becomes []
    // and A[2] the atom true.
    const term_cell att1 = b.attvar(nil_atom), att2 = b.attvar(nil_atom);
    ASSERT_EQ(unify_terms(att1, b.atom("v"), m), 1);
    ASSERT_EQ(unify_terms(b.integer(7), att2, m), 1);
    ASSERT_EQ(m->woken_count, 4);
    m->A[1] = b.atom("x");
    m->A[2] = b.integer(2);
    build_wakeup_goal(func_lookup(0, 2, "goal"), m);
    EXPECT_EQ(m->woken_count, 0);
    const term_cell expected_list = b.list({make_ref(cell_ptr(att1) + 1), b.atom("v"), make_ref(cell_ptr(att2) + 1), b.integer(7)});
    EXPECT_EQ(compare_terms(m->A[1], expected_list), 0);
    EXPECT_EQ(compare_terms(m->A[2], b.structure("goal", {b.atom("x"), b.integer(2)})), 0);
    build_wakeup_goal(func_lookup(0, 0, "true"), m);
    EXPECT_EQ(m->A[1], nil_atom);
    EXPECT_EQ(m->A[2], b.atom("true"));
}

TEST_F(Unify, OfTwoAttributedVariablesTheYoungerIsBoundToTheOlder) {
    const term_cell older = b.attvar(nil_atom), younger = b.attvar(nil_atom);
    // In both argument orders, the older header stays and the younger variable leads to the same
    // place. The first woken word names the attribute cell of the younger one.
    for (const bool older_left : {true, false}) {
        uint32_t *tr = m->TR;
        ASSERT_EQ(older_left ? unify_terms(older, younger, m) : unify_terms(younger, older, m), 1);
        EXPECT_EQ(*cell_ptr(older), term_cell{TAG_ATTVAR});
        EXPECT_EQ(deref(younger), deref(older));
        ASSERT_EQ(m->woken_count, 2);
        EXPECT_EQ(m->woken[0], addr_to_word(cell_ptr(younger) + 1));
        untrail_to(m, tr);
        m->woken_count = 0;
    }
}

TEST_F(Unify, BindingsAreMadeLeftToRightDepthFirst) {
    // The wake-up queue records the bindings of attributed variables in the order they were made.
    const term_cell a = b.attvar(nil_atom), c = b.attvar(nil_atom), d = b.attvar(nil_atom);
    // Both the nested structure and the list with d as its tail meet a, c and d in that order. So
    // the even woken slots hold their attribute cells in that order.
    struct { term_cell x, y; } cases[] = {
        {b.structure("f", {b.structure("g", {a, c}), d}),
         b.structure("f", {b.structure("g", {b.integer(1), b.integer(2)}), b.integer(3)})},
        {b.list({a, b.structure("g", {c})}, d), b.list({b.integer(1), b.structure("g", {b.integer(2)})}, b.integer(3))},
    };
    for (const auto &k : cases) {
        uint32_t *tr = m->TR;
        ASSERT_EQ(unify_terms(k.x, k.y, m), 1);
        ASSERT_EQ(m->woken_count, 6);
        EXPECT_EQ(m->woken[0], addr_to_word(cell_ptr(a) + 1));
        EXPECT_EQ(m->woken[2], addr_to_word(cell_ptr(c) + 1));
        EXPECT_EQ(m->woken[4], addr_to_word(cell_ptr(d) + 1));
        untrail_to(m, tr);
        m->woken_count = 0;
    }
}

TEST(UnifyLong, LeftNestedTermsResumeEveryPendingArgument) {
    // f(f(...f(end, X1)..., X(n-1)), Xn): each level leaves its second argument pending while the
    // first is walked, far more levels than the walker keeps without allocating.
    constexpr int depth = 50000;
    // Each round takes 7 cells a level, 14 over the two rounds, so 16 * 50000 + 4000 = 804,000
    // cells are enough.
    test_machine t(machine_sizes{16 * depth + 4000, 4096, 4096, 1024});  // 7 cells a level, twice
    machine *m = t.m;
    term_builder b(m);
    for (bool same_end : {true, false}) {
        term_cell vars = b.atom("end"), ints = b.atom(same_end ? "end" : "other");
        std::vector<term_cell> slots;
        for (int i = 0; i < depth; ++i) {
            slots.push_back(b.var());
            vars = b.structure("f", {vars, slots.back()});
            ints = b.structure("f", {ints, b.integer(i)});
        }
        // Only the innermost atoms decide the result. When they match, slot i is bound to integer
        // i, sampled every 50000 / 10 = 5000 levels.
        ASSERT_EQ(unify_terms(vars, ints, m), same_end ? 1 : 0);
        if (same_end)
            for (int i = 0; i < depth; i += depth / 10) EXPECT_EQ(deref(slots[i]), b.integer(i)) << i;
        else
            EXPECT_TRUE(is_unbound(deref(slots.back())));  // the mismatch is met before any binding
    }
}

TEST(UnifyLong, LongListsNeedNoStackAndTrailGrowsOnTheWay) {
    constexpr int length = 200000;
    test_machine t(machine_sizes{5 * length + 4000, 4096, 4096, 1024});  // 5 cells per element
    machine *m = t.m;
    term_builder b(m);
    // Every binding is trailed by the always-trailing flavour: far more than the small trail holds.
    term_cell vars = nil_atom, ints = nil_atom;
    for (int i = 0; i < length; ++i) {
        vars = b.cons(b.var(), vars);
        ints = b.cons(b.integer(i), ints);
    }
    // Reading the count first means only growth during this call is measured. Afterwards the trail
    // holds exactly 200000 entries, one for each variable.
    const int32_t expansions = m->trail_expansions;
    ASSERT_EQ(unify_terms_always_trail(vars, ints, m), 1);
    EXPECT_GT(m->trail_expansions, expansions);
    EXPECT_EQ(m->TR - m->trail_start, length);
    EXPECT_EQ(compare_terms(vars, ints), 0);
}

}  // namespace

namespace {

// After 65 attributed variables are built, every arena block the arena can still give is taken,
// from 64 MiB halving down to 16 bytes. So when the woken array must grow, allocation fails and
// the process exits with code 1 and the message shown.
TEST(UnifyDeathTest, WokenQueueThatCannotGrowEndsTheProcess) {
    EXPECT_EXIT(
        {
            test_machine t;
            term_builder b(t.m);
            std::vector<term_cell> attvars;
            for (int i = 0; i < 65; ++i) attvars.push_back(b.attvar(nil_atom));
            for (size_t size = size_t{64} << 20; size >= 16; size /= 2)
                while (arena_alloc(size) != nullptr) {}
            for (term_cell a : attvars) unify_terms(a, b.integer(1), t.m);  // the 65th needs room
        },
        testing::ExitedWithCode(1), "Exiting because \\.\\.\\. Out of memory while allocating woken goals array");
}

}  // namespace
