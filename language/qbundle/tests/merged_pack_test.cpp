// Merged packs: merging goal/3 queries along their longest stored prefix.
#include "qbundle_fixture.h"

namespace qbundle_test {
namespace {

// The fixture works on a cadpack_impl pack P that is created fresh for each test.
class MergedPackTest : public QbundleTest {
protected:
    void SetUp() override {
        QbundleTest::SetUp();
        P = new_pack("cadpack_impl");
    }
    // Each literal is goal/3 with fresh variables in its first two arguments and the key third.
    term_cell g(term_cell key) { return s("goal", {var(), var(), key}); }
    // A query of goal literals with these keys.
    term_cell query(std::initializer_list<term_cell> keys) {
        // The list is built back to front so the first key becomes the first element.
        term_cell l = nil_atom;
        std::vector<term_cell> ks(keys);
        for (auto it = ks.rbegin(); it != ks.rend(); ++it) {
            term_cell *pair = m->H;
            pair[0] = g(*it);
            pair[1] = l;
            m->H += 2;
            l = make_list(pair);
        }
        return l;
    }
    // Returns the node id that merge binds for the query.
    int merge(std::initializer_list<term_cell> keys) { return int_out(cadpack_impl_merge, {P, store, query(keys)}); }
    // The keys of a node's literal list, as text.
    std::string keys(int node) {
        std::string r;
        for (term_cell c = out(hierstore_get_literals, {P, store, integer(node)}); is_list(c); c = deref(list_pair(c)[1])) {
            if (!r.empty()) r += ',';
            r += text(deref(cell_ptr(deref(list_pair(c)[0]))[3]));
        }
        return r;
    }
    int nodes() { return object<CADPackImpl>(P)->nodeCount(); }
    term_cell P = 0;
};

// The second query shares only a, so node 1 is split. The new node 2 takes a, node 1 keeps b, and
// c goes to the new node 3. The count of 4 includes root 0.
TEST_F(MergedPackTest, SplitsWhereQueriesPart) {
    EXPECT_EQ(merge({atom("a"), atom("b")}), 1);
    EXPECT_EQ(keys(1), "a,b");
    EXPECT_EQ(merge({atom("a"), atom("c")}), 3);
    EXPECT_EQ(keys(2), "a");
    EXPECT_EQ(keys(1), "b");
    EXPECT_EQ(keys(3), "c");
    const CADPackImpl &p = *object<CADPackImpl>(P);
    EXPECT_EQ(p.getChild(0, 0), 2);
    EXPECT_EQ(p.nodes[2].children, (std::vector<int>{1, 3}));
    // Leaves keep their ids: the queries find them again.
    EXPECT_EQ(merge({atom("a"), atom("b")}), 1);
    EXPECT_EQ(merge({atom("a"), atom("c")}), 3);
    EXPECT_EQ(nodes(), 4);
}

// Node 4 brings the count to 5. Then a,x,y matches a at node 2 and adds leaf 5 holding x,y. a,x
// ends inside node 5, so node 6 takes x above it and node 5 keeps y.
TEST_F(MergedPackTest, ExtensionRepetitionAndEarlyEnd) {
    merge({atom("a"), atom("b")});
    merge({atom("a"), atom("c")});
    // Extending a leaf gives it a child; the leaf keeps its literals.
    EXPECT_EQ(merge({atom("a"), atom("b"), atom("e")}), 4);
    EXPECT_EQ(keys(1), "b");
    EXPECT_EQ(keys(4), "e");
    // Repeating a stored path returns its node and adds nothing.
    EXPECT_EQ(merge({atom("a"), atom("b"), atom("e")}), 4);
    EXPECT_EQ(merge({atom("a")}), 2);
    EXPECT_EQ(nodes(), 5);
    // Ending inside a node splits it there and returns the inner node.
    EXPECT_EQ(merge({atom("a"), atom("x"), atom("y")}), 5);
    EXPECT_EQ(merge({atom("a"), atom("x")}), 6);
    EXPECT_EQ(keys(6), "x");
    EXPECT_EQ(keys(5), "y");
    EXPECT_EQ(object<CADPackImpl>(P)->parentOf(5), 6);
    EXPECT_EQ(merge({atom("a"), atom("x"), atom("y")}), 5);
}

TEST_F(MergedPackTest, EqualHashesAreTriedInFilingOrder) {
    // An atom and an integer whose keys hash alike.
    const term_cell q = atom("q");
    // The integer is built from the atom's own key hash, so both keys file under one hash value.
    const term_cell same_hash = integer(static_cast<int32_t>(qbundle_key_hash(q)));
    ASSERT_EQ(qbundle_key_hash(q), qbundle_key_hash(same_hash));
    merge({atom("a"), atom("z")});
    const int first = merge({atom("a"), q});
    const int second = merge({atom("a"), same_hash});
    // A shared hash still gives distinct nodes, and repeated merges find each by content, not by
    // hash.
    EXPECT_NE(first, second);
    EXPECT_EQ(merge({atom("a"), same_hash}), second);
    EXPECT_EQ(merge({atom("a"), q}), first);
}

TEST_F(MergedPackTest, CompoundKeysMatchByContent) {
    merge({atom("a"), atom("b")});
    const int leaf = merge({atom("a"), s("f", {integer(1), atom("k")})});
    EXPECT_EQ(merge({atom("a"), s("f", {integer(1), atom("k")})}), leaf);
    // Compound keys equal by content return the same leaf; a different argument yields another
    // node.
    EXPECT_NE(merge({atom("a"), s("f", {integer(2), atom("k")})}), leaf);
}

TEST_F(MergedPackTest, BadQueriesAreRefusedAndChangeNothing) {
    merge({atom("a"), atom("b")});
    struct Case {
        term_cell query;
        std::string err;
    } cases[] = {
        {nil_atom, "cadpack_impl_merge/4: the query must be a non-empty list of goal/3 literals\n"},
        {atom("a"), "cadpack_impl_merge/4: the query must be a non-empty list of goal/3 literals\n"},
        {list({g(atom("a"))}, var()), "cadpack_impl_merge/4: the query must be a proper list\n"},
        {list({g(atom("a")), integer(3)}), "Term is not an atom nor a structure\n"},
        {list({g(atom("a")), s("goal", {var(), atom("b")})}), "Not that many arguments in functor\n"},
        {list({g(atom("a")), s("other", {var(), var(), atom("b")})}), "cadpack_impl_merge/4: a query literal must be goal/3\n"},
        {list({g(atom("b"))}), "cadpack_impl_merge/4: the query's first literal does not match the pack's\n"},
    };
    // Each bad query must fail with its exact message and leave the pack as it was: 2 nodes, with
    // node 1 holding a,b. The last case's first key b differs from the stored a.
    for (const Case &c : cases) {
        auto cap = capture([&] { EXPECT_EQ(call(cadpack_impl_merge, {P, store, c.query, var()}), 0); });
        EXPECT_EQ(cap.err, c.err);
        EXPECT_EQ(nodes(), 2);
        EXPECT_EQ(keys(1), "a,b");
    }
    // A query pack is no merged pack.
    const term_cell plain = new_pack();
    auto cap = capture([&] { EXPECT_EQ(call(cadpack_impl_merge, {plain, store, query({atom("a")}), var()}), 0); });
    EXPECT_EQ(cap.err, "cadpack_impl_merge/4 - arg 1: invalid c object ID \n");
}

// Both predicates succeed without changing the node count, and fail on a plain pack.
TEST_F(MergedPackTest, CoverageListPredicatesOnlyCheckTheirArguments) {
    EXPECT_EQ(call(cadpack_impl_add_coverage_list, {P, P, integer(1), integer(2)}), 1);
    EXPECT_EQ(call(cadpack_impl_handle_coverage_lists, {P}), 1);
    EXPECT_EQ(nodes(), 2);
    const term_cell plain = new_pack();
    capture([&] { EXPECT_EQ(call(cadpack_impl_handle_coverage_lists, {plain}), 0); });
}

}  // namespace
}  // namespace qbundle_test
