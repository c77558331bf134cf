/*
 * Tests the sorting builtins: sorting with and without removal of duplicates, stable keysort,
 * failure messages for malformed or cyclic lists, and collecting a term's variables. The fixture
 * extends BuiltinMachine. It places the input and output terms as the builtin's arguments through
 * args, calls the builtin with the machine m, and renders the output with show. It returns
 * "failed" when the builtin returns zero. Each call to a builtin must come after args has set that
 * call's arguments.
 */
#include "builtin_machine.h"
#include "services/sorting.h"

namespace {

class Sorting : public BuiltinMachine {
public:
    std::string sort(term_cell list, int keep_duplicates) {
        const term_cell out = var();
        args({list, out});
        // With keep_duplicates 0, equal elements are removed, and with 1 they are kept, so the
        // list b,a,c,a gives "[a,b,c]" and "[a,a,b,c]" in the first test.
        return b_dollar_sort_2(m, keep_duplicates) ? show(out) : "failed";
    }
    std::string keysort(term_cell list) {
        const term_cell out = var();
        args({list, out});
        return b_dollar_keysort_2(m) ? show(out) : "failed";
    }
    // Builds the pair K-V, the shape keysort orders by its first argument.
    term_cell kv(int32_t k, const char *v) { return s("-", {integer(k), atom(v)}); }
    // The elements again and again: the last pair's tail is the first pair.
    term_cell cyclic(std::initializer_list<term_cell> elements) {
        const term_cell tail = var();
        // The list is built with a fresh variable as its tail, so that writing the list into that
        // variable's cell closes the cycle; for {b,a} it reads b,a,b,a and so on.
        const term_cell l = list(elements, tail);
        *cell_ptr(tail) = l;
        return l;
    }
};

TEST_F(Sorting, SortRemovesDuplicatesAndSortdKeepsThem) {
    EXPECT_EQ(sort(list({atom("b"), atom("a"), atom("c"), atom("a")}), 0), "[a,b,c]");
    EXPECT_EQ(sort(list({atom("b"), atom("a"), atom("c"), atom("a")}), 1), "[a,a,b,c]");
    // Standard order: floats, integers, atoms, compound terms.
    EXPECT_EQ(sort(list({s("f", {atom("a")}), atom("z"), integer(3), flt(2.5), integer(-1), list({atom("q")})}), 0),
              "[2.5,-1,3,z,f(a),[q]]");
    EXPECT_EQ(sort(list({integer(2), integer(1), integer(2), integer(1), integer(3)}), 1), "[1,1,2,2,3]");
}

TEST_F(Sorting, ShortListsAreGivenBackAsTheyAre) {
    // The empty list and a one-element list must come back as the very input term, so the
    // dereferenced output equals the input cell.
    for (term_cell input : {nil_atom, list({atom("x")})}) {
        const term_cell out = var();
        args({input, out});
        ASSERT_EQ(b_dollar_sort_2(m, 0), 1);
        EXPECT_EQ(deref(out), input);
    }
}

TEST_F(Sorting, SortedResultSharesElementsAndComparesWithABoundOutput) {
    const term_cell x = var();
    const term_cell out = var();
    args({list({atom("b"), x}), out});
    ASSERT_EQ(b_dollar_sort_2(m, 0), 1);
    EXPECT_TRUE(same_variable(list_pair(deref(out))[0], x));  // variables come first
    // With the output already bound, sort succeeds only when its result matches that output, so
    // [a,b] passes and [b,a] does not.
    args({list({atom("b"), atom("a")}), list({atom("a"), atom("b")})});
    EXPECT_EQ(b_dollar_sort_2(m, 0), 1);
    args({list({atom("b"), atom("a")}), list({atom("b"), atom("a")})});
    EXPECT_EQ(b_dollar_sort_2(m, 0), 0);
}

TEST_F(Sorting, KeysortIsStable) {
    EXPECT_EQ(keysort(list({kv(2, "a"), kv(1, "b"), kv(2, "c"), kv(1, "d")})), "[-(1,b),-(1,d),-(2,a),-(2,c)]");
    std::vector<term_cell> many;
    // Keys cycle through 0,1,2 while values rise with i, so a stable sort leaves the values
    // increasing within each key.
    for (int i = 0; i < 1000; ++i) many.push_back(s("-", {integer(i % 3), integer(i)}));
    term_cell l = nil_atom;
    // The list is built from the back so that it reads in order of i.
    for (auto it = many.rbegin(); it != many.rend(); ++it) l = list({*it}, l);
    const term_cell out = var();
    args({l, out});
    ASSERT_EQ(b_dollar_keysort_2(m), 1);
    int previous_key = -1, previous_value = -1;
    for (term_cell r = deref(out); is_list(r); r = deref(list_pair(r)[1])) {
        const int key = int_value(deref(arg_of(list_pair(r)[0], 1)));
        const int value = int_value(deref(arg_of(list_pair(r)[0], 2)));
        // Each element needs a larger key than the one before, or the same key with a larger
        // value.
        ASSERT_TRUE(key > previous_key || (key == previous_key && value > previous_value));
        previous_key = key;
        previous_value = value;
    }
}

TEST_F(Sorting, MalformedListsFailWithAMessageShowingTheInput) {
    struct {
        term_cell input;
        bool pairs;
        const char *message;
        const char *shown;
    } const cases[] = {
        {list({atom("a")}, var()), false, "Incorrect type for first argument sort: should be list, found ", "[a|_"},
        {atom("notalist"), false, "Incorrect type for first argument sort: should be list, found ", "notalist"},
        {list({kv(1, "a")}, atom("x")), true, "Incorrect type for first argument keysort: should be list, found ", "|x]"},
        {list({kv(1, "a"), atom("b")}), true, "Incorrect type for first argument of keysort/2: ", ",b]"},
        {cyclic({atom("b"), atom("a")}), false, "Incorrect type for first argument sort: should be list, found ", "[b,a,b,a"},
        {cyclic({kv(1, "a")}), true, "Incorrect type for first argument keysort: should be list, found ", "[-(1,a),-(1,a)"},
        {cyclic({kv(1, "a"), atom("b")}), true, "Incorrect type for first argument of keysort/2: ", "[-(1,a),b,-(1,a)"},
    };
    // Each case must fail, print its message at the start of stderr, include part of the input in
    // it, and end with a newline; cyclic inputs print their repeating elements.
    for (const auto &c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.pairs ? keysort(c.input) : sort(c.input, 0), "failed");
        const std::string out = testing::internal::GetCapturedStderr();
        // An rfind starting at position 0 only matches at the start, so this checks for a prefix.
        EXPECT_EQ(out.rfind(c.message, 0), 0u) << out;
        EXPECT_NE(out.find(c.shown), std::string::npos) << out;
        EXPECT_EQ(out.back(), '\n');
    }
}

TEST_F(Sorting, VarlistGivesEachVariableOnceInAddressOrder) {
    const term_cell x = var(), y = var(), z = var();
    const term_cell out = var();
    // z occurs first in the term, but x comes first in the result, so the order does not follow
    // first appearance; x and y each occur twice but are listed once.
    args({s("f", {z, s("g", {y, x}), x, list({y})}), out});
    ASSERT_EQ(b_dollar_varlist_2(m), 1);
    const term_cell l = deref(out);
    ASSERT_EQ(show(l), "[_,_,_]");
    EXPECT_TRUE(same_variable(list_pair(l)[0], x));
    EXPECT_TRUE(same_variable(list_pair(deref(list_pair(l)[1]))[0], y));
    const term_cell none = var();
    // A term without variables gives the empty list.
    args({s("f", {atom("a")}), none});
    ASSERT_EQ(b_dollar_varlist_2(m), 1);
    EXPECT_EQ(deref(none), nil_atom);
}

}  // namespace
