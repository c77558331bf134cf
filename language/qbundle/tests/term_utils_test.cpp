// The order-independent term hash and the renaming of literals.
#include <functional>

#include "qbundle_fixture.h"
#include "qbundle/term_utils.h"

namespace qbundle_test {
namespace {

using TermUtilsTest = QbundleTest;

TEST_F(TermUtilsTest, HashValues) {
    const term_cell X = var();
    struct Case {
        term_cell term;
        int32_t hash;
    } cases[] = {
        {atom("abc"), 6382179},
        {s("f", {atom("a")}), 455},
        {s("f", {atom("a"), atom("a")}), 711},
        {s("p", {X}), 368},
        {list({atom("a"), atom("b"), atom("a")}), 195},
        {atom("hello"), -60004905},     // the 28-bit value as the small integer shows it
        {flt(0.1), -107374182},
        {integer(-5), -5},
        {list({atom("a")}, var()), 97}, // an unbound tail is ignored
    };
    // `compute_term_hash` binds the hash to the unbound second argument. `text(c.term)` names the
    // failing case.
    for (const Case &c : cases) EXPECT_EQ(int_out(compute_term_hash, {c.term}), c.hash) << text(c.term);
}

TEST_F(TermUtilsTest, HashIgnoresOrderAndRepetition) {
    // Swapping arguments or repeating list elements leaves the hash unchanged.
    EXPECT_EQ(int_out(compute_term_hash, {s("f", {atom("a"), atom("b")})}),
              int_out(compute_term_hash, {s("f", {atom("b"), atom("a")})}));
    EXPECT_EQ(int_out(compute_term_hash, {list({atom("a"), atom("a")})}), int_out(compute_term_hash, {list({atom("a")})}));
}

TEST_F(TermUtilsTest, BoundHashIsCompared) {
    // With the hash already bound, the predicate compares it: equal succeeds, different fails, and
    // a non-integer fails with a type error.
    EXPECT_EQ(call(compute_term_hash, {atom("abc"), integer(6382179)}), 1);
    EXPECT_EQ(call(compute_term_hash, {atom("abc"), integer(6382178)}), 0);
    auto c = capture([&] { EXPECT_EQ(call(compute_term_hash, {atom("abc"), atom("h")}), 0); });
    EXPECT_EQ(c.err, "Term has invalid type!\n");
}

TEST_F(TermUtilsTest, StringHashAddsWordsAndTheRest) {
    // "abcdef": the word "abcd" little-endian plus 'e' * 256 + 'f'.
    EXPECT_EQ(qbundle_string_hash("abcdef"), 0x64636261u + 101u * 256u + 102u);
    EXPECT_EQ(qbundle_string_hash(""), 0u);
}

TEST_F(TermUtilsTest, RenameSharesArguments) {
    const term_cell X = var();
    // Atom names and functor names get the `$_` prefix, while integers pass through. The renamed
    // `p` keeps the same variable X rather than a copy.
    const term_cell r = out(dollar_rename_predicates, {list({s("p", {X}), atom("q"), integer(3)})});
    EXPECT_TRUE(same(r, list({s("$_p", {X}), atom("$_q"), integer(3)})));
    // X is shared: binding it shows in the renamed literal.
    ASSERT_TRUE(gapic_unify(X, atom("v")));
    EXPECT_EQ(text(r), "[$_p(v),$_q,3]");
    // The empty list maps to itself. A non-list atom is refused.
    EXPECT_EQ(out(dollar_rename_predicates, {nil_atom}), nil_atom);
    capture([&] { EXPECT_EQ(call(dollar_rename_predicates, {atom("x"), var()}), 0); });
}

// Walks over a cyclic term or list would not end: each predicate that walks one refuses it.
TEST_F(TermUtilsTest, CyclicInputIsRefusedWithAMessage) {
    // `loop` is a one-element list whose tail points back to itself, and `f` is a term whose only
    // argument is `f`.
    const term_cell loop = list({s("goal", {integer(1), atom("x"), atom("a")})});
    list_pair(loop)[1] = loop;
    const term_cell f = s("f", {var()});
    cell_ptr(f)[1] = f;
    const term_cell M = new_pack("cadpack_impl");
    const term_cell merge_store = store;
    // `new_pack` rebinds `store`, so the cadpack's store is saved before P is created.
    const term_cell P = new_pack();
    const int n = int_out(hierstore_add_child, {P, integer(0)});
    struct Case {
        std::function<int()> run;
        const char *message;
    } cases[] = {
        {[&] { return call(compute_term_hash, {f, var()}); }, "compute_term_hash/2: the term is cyclic\n"},
        {[&] { return call(compute_term_hash, {loop, var()}); }, "compute_term_hash/2: the term is cyclic\n"},
        {[&] { return call(dollar_rename_predicates, {loop, var()}); }, "dollar_rename_predicates/2: the list is cyclic\n"},
        {[&] { return call(cadpack_impl_merge, {M, merge_store, loop, var()}); }, "cadpack_impl_merge/4: the query must be a proper list\n"},
        {[&] { return call(hierstore_set_literals, {P, store, integer(n), loop}); }, "hierstore_set_literals/4: the literals must be a proper list\n"},
        {[&] { return call(hierstore_set_literals, {P, store, integer(n), list({atom("a")}, var())}); }, "hierstore_set_literals/4: the literals must be a proper list\n"},
        {[&] { return call(cpack_impl_set_executable_root, {P, store, loop}); }, "cpack_impl_set_executable_root/3: the literals must be a proper list\n"},
    };
    for (const Case &c : cases) {
        const auto cap = capture([&] { EXPECT_EQ(c.run(), 0) << c.message; });
        EXPECT_EQ(cap.err, c.message);
    }
    // None of the refused `set_literals` calls stored anything, so node n keeps its empty literal
    // list.
    EXPECT_EQ(out(hierstore_get_literals, {P, store, integer(n)}), nil_atom);
}

}  // namespace
}  // namespace qbundle_test
