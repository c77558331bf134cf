/*
 * Exercises compare_terms, is_ground_term and term_size on terms that term_builder builds on a
 * fresh small test machine for each test. Most ordering cases are checked in both directions, so
 * each expected sign also tests antisymmetry. A second group builds terms 200000 levels deep to
 * check that comparison, groundness, sizing and unification all finish at that nesting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/tests/term_builder.h"

namespace {

// Reduces a comparison to -1, 0 or 1, because the tests check only the sign of compare_terms.
int sign(int v) { return (v > 0) - (v < 0); }

class TermOrder : public testing::Test {
protected:
    // Declared first because members are initialized in declaration order, so the machine exists
    // before m and b read it.
    test_machine t;
    machine *m = t.m;
    term_builder b{m};
};

TEST_F(TermOrder, PairsCompareAsTheStandardOrderSays) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const term_cell v1 = b.var(), v2 = b.var();
    // The rows follow the standard order: variables, then floats, integers, atoms and compounds.
    // Variables compare by age, and v1 is built before v2. Integers compare by value, not by raw
    // word, so SMALL_INT_MAX follows SMALL_INT_MIN. Two NaNs compare equal, and so do 0.0 and
    // -0.0. Compounds compare by arity first, then by name, then argument by argument from the
    // left. So the one-element list '.'/2 precedes f/2 by name but follows g/1 by arity.
    struct { term_cell x, y; int expected; } cases[] = {
        {v1, v2, -1},                                   // the older variable first
        {v1, b.via_ref(v1), 0},
        {b.var(), b.floating(-inf), -1},
        {b.floating(1.0), b.integer(0), -1},           // every float precedes every integer
        {b.floating(nan), b.floating(inf), 1},         // NaN follows every other float
        {b.floating(nan), b.floating(nan), 0},
        {b.floating(0.0), b.floating(-0.0), 0},
        {b.integer(-5), b.integer(3), -1},
        {b.integer(SMALL_INT_MAX), b.integer(SMALL_INT_MIN), 1},
        {b.integer(7), b.atom("a"), -1},
        {b.atom("abc"), b.atom("abd"), -1},
        {b.atom("zzz"), b.structure("a", {b.atom("x")}), -1},
        {b.list({b.atom("a")}), b.structure("f", {b.atom("x"), b.atom("y")}), -1},  // "." before "f"
        {b.list({b.atom("a")}), b.structure("g", {b.atom("x")}), 1},               // arity first
        {b.list({b.atom("a")}), b.structure("h", {b.atom("x"), b.atom("y"), b.atom("z")}), -1},
        {b.structure("f", {b.integer(1), b.integer(2)}), b.structure("f", {b.integer(1), b.integer(3)}), -1},
        {b.structure("f", {b.integer(2), b.integer(0)}), b.structure("f", {b.integer(1), b.integer(3)}), 1},
        {b.structure("f", {b.integer(1)}), b.via_ref(b.structure("f", {b.integer(1)})), 0},
        {b.list({b.integer(1), b.integer(2)}), b.list({b.integer(1), b.integer(3)}), -1},
        {b.list({b.integer(1)}), b.list({b.integer(1), b.integer(0)}), -1},  // [] is an atom, [_|_] compound
    };
    // Checking the reversed pair catches a wrong sign in only one direction.
    for (const auto &c : cases) {
        EXPECT_EQ(sign(compare_terms(c.x, c.y)), c.expected) << std::hex << c.x << " " << c.y;
        EXPECT_EQ(sign(compare_terms(c.y, c.x)), -c.expected) << std::hex << c.y << " " << c.x;
    }
}

TEST_F(TermOrder, DistinctTermsThatLookAlikeNeverCompareEqual) {
    // Equal names in different modules, and a list pair next to an explicit '.'/2 structure, must
    // never compare equal. The last row has a first element 'z' that follows 'a', yet the list
    // must still come first.
    struct { term_cell x, y; } cases[] = {
        {b.atom("same"), b.atom("same", 1)},
        {b.structure("g", {b.integer(1)}), b.structure("g", {b.integer(1)}, 1)},
        {b.list({b.atom("a"), b.atom("b")}), b.structure(".", {b.atom("a"), b.atom("b")})},
        {b.list({b.atom("z")}), b.structure(".", {b.atom("a"), b.atom("b")})},
    };
    for (const auto &c : cases) {
        const int forward = sign(compare_terms(c.x, c.y)), backward = sign(compare_terms(c.y, c.x));
        EXPECT_NE(forward, 0) << std::hex << c.x << " " << c.y;
        EXPECT_EQ(forward, -backward) << std::hex << c.x << " " << c.y;
    }
    // A list pair precedes the structure '.'/2 from both sides.
    EXPECT_LT(compare_terms(cases[3].x, cases[3].y), 0);
}

// An attributed variable is ordered by address like a plain one. The plain variable built earlier
// precedes it, and it precedes even a float of -1e300.
TEST_F(TermOrder, AttributedVariablesOrderAsVariables) {
    const term_cell plain = b.var();
    const term_cell att = b.attvar(nil_atom);
    EXPECT_LT(compare_terms(plain, att), 0);  // by address, the older first
    EXPECT_GT(compare_terms(att, plain), 0);
    EXPECT_EQ(compare_terms(att, b.via_ref(att)), 0);
    for (term_cell other : {b.floating(-1e300), b.integer(0), b.atom("a"), b.structure("f", {b.atom("a")})}) {
        EXPECT_LT(compare_terms(att, other), 0);
        EXPECT_GT(compare_terms(other, att), 0);
    }
}

TEST_F(TermOrder, OrderIsTransitiveOverAMixedSet) {
    // Fourteen terms give 14 * 14 * 14 = 2744 ordered triples. They include module duplicates and
    // a list beside its '.'/2 twin. The test uses <= so that ties must chain as well.
    std::vector<term_cell> terms = {
        b.var(), b.attvar(nil_atom), b.floating(2.0), b.floating(std::nan("")), b.integer(-1), b.integer(4),
        b.atom("a"), b.atom("a", 2), b.atom("b"), b.list({b.atom("a")}), b.structure(".", {b.atom("a"), nil_atom}),
        b.structure("f", {b.atom("a")}), b.structure("f", {b.atom("a")}, 1), b.structure("f", {b.atom("b"), b.atom("c")}),
    };
    for (term_cell x : terms)
        for (term_cell y : terms)
            for (term_cell z : terms)
                if (compare_terms(x, y) <= 0 && compare_terms(y, z) <= 0) {
                    EXPECT_LE(compare_terms(x, z), 0) << std::hex << x << " " << y << " " << z;
                }
}

TEST_F(TermOrder, GroundTest) {
    // An attributed variable counts as ground, but a plain variable as an argument or as a list
    // tail does not. The word 0x9 also gives 0.
    struct { term_cell t; int expected; } cases[] = {
        {b.atom("a"), 1},
        {b.floating(1.0), 1},
        {b.attvar(nil_atom), 1},
        {b.var(), 0},
        {b.structure("f", {b.atom("a"), b.list({b.integer(1)})}), 1},
        {b.structure("f", {b.var(), b.atom("a")}), 0},
        {b.list({b.atom("a")}, b.var()), 0},
        {0x9, 0},
    };
    for (const auto &c : cases) EXPECT_EQ(is_ground_term(c.t), c.expected) << std::hex << c.t;
}

TEST_F(TermOrder, TermSizeCountsCellsAndTheReferencesLeadingThere) {
    // The count is four per cell visited. An atom is 4, a float is 4 + 12 for its reference and
    // three cells, and a one-element list is 4 for the list cell plus 8 for its pair.
    struct { term_cell t; int32_t expected; } cases[] = {
        {b.atom("a"), 4},
        {b.floating(1.0), 16},                             // the reference and three cells
        {b.structure("f", {b.atom("a")}), 20},             // 4 + 8 + (4 + 4)
        {b.via_ref(b.structure("f", {b.atom("a")})), 24},  // one more reference
        {b.var(), 4},
        {b.list({b.atom("a")}), 12},
        {b.attvar(nil_atom), 16},  // the reference, header and attribute cells, then the attribute
    };
    for (const auto &c : cases) EXPECT_EQ(term_size(c.t), c.expected) << std::hex << c.t;
}

TEST_F(TermOrder, TermSizeReportsAnIllegalWord) {
    // An illegal word gives size 0 and prints a message to standard output. The output is captured
    // and compared exactly, newline included.
    testing::internal::CaptureStdout();
    EXPECT_EQ(term_size(0x9), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "term_size: illegal term\n");
}

}  // namespace

namespace {

// f(f(f(...f(leaf, 0)..., 0), 0), 0): nested in the first argument, which walkers cannot take
// as their last step.
term_cell left_nested(term_builder &b, int depth, term_cell leaf) {
    term_cell t = leaf;
    // Each level adds three heap cells, a header and two arguments, because integer(0) needs no
    // heap cell. The leaf goes in first, so it ends up deepest.
    for (int i = 0; i < depth; ++i) t = b.structure("f", {t, b.integer(0)});
    return t;
}

TEST(DeepTerms, WalkersNeedNoNativeStackDepth) {
    constexpr int depth = 200000;
    // The three terms take 9 cells a level. With a depth of 200000, the heap gets 10 * 200000 +
    // 10000 = 2,010,000 cells.
    test_machine t(machine_sizes{10 * depth + 10000, 4096, 4096, 1024});  // three terms of 3 cells a level
    term_builder b(t.m);
    const term_cell x = left_nested(b, depth, b.atom("a"));
    const term_cell y = left_nested(b, depth, b.atom("a"));
    const term_cell v = b.var();
    const term_cell z = left_nested(b, depth, v);
    // x and y are separate copies, so equality can only come from walking every level.
    EXPECT_EQ(compare_terms(x, y), 0);
    EXPECT_EQ(is_ground_term(x), 1);
    EXPECT_EQ(is_ground_term(z), 0);
    // With a depth of 200000 this is 200000 * 24 + 4 = 4,800,004, where the last 4 is the leaf
    // atom.
    EXPECT_EQ(term_size(x), depth * (4 + 8 + 4 + 4 + 4) + 4);  // reference, header, two arguments, 0
    EXPECT_LT(compare_terms(z, x), 0);  // the variable inside precedes the atom
    // The only variable lies at the very bottom of z, so success means it was reached and bound to
    // a.
    ASSERT_EQ(unify_terms(z, x, t.m), 1);
    EXPECT_EQ(deref(v), b.atom("a"));
    EXPECT_EQ(unify_terms(x, y, t.m), 1);
}

}  // namespace
