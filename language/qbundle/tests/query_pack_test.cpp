// The query-pack tree: query numbering, node hash, broom prefix, query extraction and the
// refusals of bad arguments.
#include "qbundle_fixture.h"

namespace qbundle_test {
namespace {

// Each test starts with a fresh `c_query_pack` in `P`, whose root is node 0.
class QueryPackTest : public QbundleTest {
protected:
    void SetUp() override {
        QbundleTest::SetUp();
        P = new_pack();
    }
    // Reads attribute 0 of subset 1 for the node. Subset 1 is the Query subset, per the error
    // message checked in the bad-argument table, so this is the query id stored at the node's
    // query end.
    int query_id(int node) { return int_out(hierstore_get_int_attribute, {P, integer(1), integer(node), integer(0)}); }
    // Calls a query-text predicate with pack, store and one integer, and prints the bound result.
    std::string query_text(int (*pred)(machine *), int arg) { return text(out(pred, {P, store, integer(arg)})); }
    term_cell P = 0;
};

// Tree: root has children a and c, and a has child b. Queries are registered in the order c, a, b,
// so c holds id 0 before the update. The depth-first renumbering visits a (0), then b (1), then c
// (2).
TEST_F(QueryPackTest, UpdateRenumbersQueriesDepthFirst) {
    const int a = child(P, 0, list({atom("a")}));
    const int b = child(P, a, list({atom("b")}));
    const int c = child(P, 0, list({atom("c")}));
    for (int n : {c, a, b}) int_out(cpack_impl_set_query, {P, integer(n)});
    EXPECT_EQ(query_id(c), 0);
    EXPECT_EQ(call(cpack_impl_update_queries, {P}), 1);
    EXPECT_EQ(query_id(a), 0);
    EXPECT_EQ(query_id(b), 1);
    EXPECT_EQ(query_id(c), 2);
    EXPECT_EQ(int_out(cpack_impl_get_query_end_node, {P, integer(2)}), c);
    EXPECT_EQ(query_text(cpack_impl_get_query, 1), "[a,b]");
    EXPECT_EQ(call(cpack_impl_clear_queries, {P}), 1);
    EXPECT_EQ(int_out(cpack_impl_get_nb_queries, {P}), 0);
    // After the queries are cleared, a no longer has a query attribute, so the lookup fails.
    capture([&] { EXPECT_EQ(call(hierstore_get_int_attribute, {P, integer(1), integer(a), integer(0), var()}), 0); });
}

// Hash 7 is set on b and c, and `select_from_hash` reports 2 matching nodes. Selecting their paths
// marks root, a, b and c, giving 4 selected nodes. Selecting only the first match, b, leaves root,
// a and b, giving 3.
TEST_F(QueryPackTest, NodeHashSelectsPaths) {
    const int a = child(P, 0, list({atom("a")}));
    const int b = child(P, a, list({atom("b")}));
    const int c = child(P, 0, list({atom("c")}));
    EXPECT_EQ(call(cpack_impl_set_node_hash, {P, integer(b), integer(7)}), 1);
    EXPECT_EQ(call(cpack_impl_set_node_hash, {P, integer(c), integer(7)}), 1);
    EXPECT_EQ(int_out(cpack_impl_select_from_hash, {P, integer(7)}), 2);
    EXPECT_EQ(object<CPackImpl>(P)->getNbSelectedNodes(), 4);
    EXPECT_EQ(int_out(cpack_impl_select_first_node_from_hash, {P, integer(7)}), b);
    EXPECT_EQ(object<CPackImpl>(P)->getNbSelectedNodes(), 3);
    // A key without an entry: 0, and the earlier selection is cleared.
    EXPECT_EQ(int_out(cpack_impl_select_first_node_from_hash, {P, integer(8)}), 0);
    EXPECT_EQ(object<CPackImpl>(P)->getNbSelectedNodes(), 0);
    EXPECT_EQ(call(cpack_impl_clear_node_hash, {P}), 1);
    EXPECT_EQ(int_out(cpack_impl_select_from_hash, {P, integer(7)}), 0);
}

// The tree is the chain root, a, b, c. Called with an integer, the predicate sets the prefix to 9.
// Called with no value, it binds the old value and computes the prefix automatically as the chain
// length, 4.
TEST_F(QueryPackTest, AutomaticBroomPrefix) {
    const int a = child(P, 0, list({atom("a")}));
    const int b = child(P, a, list({atom("b")}));
    child(P, b, list({atom("c")}));
    EXPECT_EQ(call(cpack_impl_set_broom_prefix, {P, integer(9)}), 1);
    EXPECT_EQ(int_out(cpack_impl_set_broom_prefix, {P}), 9);  // a chain of four nodes
    EXPECT_EQ(object<CPackImpl>(P)->broomPrefix, 4);
    // Adding d under the root gives the root two children. The automatic computation then reports
    // this, binds the old value 4, and keeps the prefix at 4.
    child(P, 0, list({atom("d")}));
    auto c = capture([&] { EXPECT_EQ(int_out(cpack_impl_set_broom_prefix, {P}), 4); });
    EXPECT_EQ(c.err, "CPackImpl::setBroomPrefix(): node has to many children: 2\n");
    EXPECT_EQ(object<CPackImpl>(P)->broomPrefix, 4);
    // Setting the prefix from a node binds the old value and uses the node's depth counting the
    // root. b gives 3, and a later gives 2.
    EXPECT_EQ(int_out(cpack_impl_set_broom_prefix_node, {P, integer(b)}), 4);
    EXPECT_EQ(object<CPackImpl>(P)->broomPrefix, 3);
    // A bound Old is ignored.
    EXPECT_EQ(call(cpack_impl_set_broom_prefix_node, {P, integer(a), integer(99)}), 1);
    EXPECT_EQ(object<CPackImpl>(P)->broomPrefix, 2);
    // A non-integer prefix is refused and the prefix stays 2.
    capture([&] { EXPECT_EQ(call(cpack_impl_set_broom_prefix, {P, atom("x")}), 0); });
    EXPECT_EQ(object<CPackImpl>(P)->broomPrefix, 2);
}

TEST_F(QueryPackTest, ExecutableAndSmartQueries) {
    // The executable root's literals `[e]` replace the root's own literals `[r]` in executable
    // queries only. Smart and node queries still start from r.
    EXPECT_EQ(call(cpack_impl_set_executable_root, {P, store, list({atom("e")})}), 1);
    EXPECT_EQ(text(out(cpack_impl_get_executable_root, {P, store})), "[e]");
    EXPECT_EQ(call(hierstore_set_literals, {P, store, integer(0), list({atom("r")})}), 1);
    const int a = child(P, 0, list({atom("a"), atom("a2")}));
    const int b = child(P, a, list({atom("b")}));
    const int q = int_out(cpack_impl_set_query, {P, integer(b)});
    // The path root, a, b has 3 nodes. The prefix groups the literals of its first `prefix` nodes
    // into a leading list: 0 gives an empty group, 2 groups root and a, and 5 covers the whole
    // path. With smart mode 0 the executable query is flat while the smart query stays split.
    struct Case {
        int prefix, smart;
        const char *exec, *smartQ;
    } cases[] = {
        {0, 1, "[[],e,a,a2,b]", "[[],r,a,a2,b]"},
        {2, 1, "[[e,a,a2],b]", "[[r,a,a2],b]"},
        {5, 1, "[[e,a,a2,b]]", "[[r,a,a2,b]]"},
        {2, 0, "[e,a,a2,b]", "[[r,a,a2],b]"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(call(cpack_impl_set_broom_prefix, {P, integer(c.prefix)}), 1);
        EXPECT_EQ(call(cpack_impl_set_smart_mode, {P, integer(c.smart)}), 1);
        EXPECT_EQ(query_text(cpack_impl_get_exec_query, q), c.exec) << c.prefix << ' ' << c.smart;
        EXPECT_EQ(query_text(cpack_impl_get_exec_node_query, b), c.exec);
        EXPECT_EQ(query_text(cpack_impl_get_smart_query, q), c.smartQ);
    }
    EXPECT_EQ(query_text(cpack_impl_get_node_query, b), "[r,a,a2,b]");
    // Prefix mode: the split follows the query's ParentID.
    EXPECT_EQ(call(cpack_impl_mark_query_parent, {P, integer(0)}), 1);
    EXPECT_EQ(call(cpack_impl_set_query_parent, {P, integer(b)}), 1);
    EXPECT_EQ(int_out(hierstore_get_int_attribute, {P, integer(1), integer(b), integer(1)}), 0);
    EXPECT_EQ(call(cpack_impl_set_prefix_mode, {P, integer(1)}), 1);
    EXPECT_EQ(query_text(cpack_impl_get_smart_node_query, b), "[[r],a,a2,b]");
}

TEST_F(QueryPackTest, CoverageListsSetting) {
    // With its value unbound, `coverage_lists` reads the setting, which starts at 0. A non-integer
    // value still succeeds but leaves the setting at 3.
    EXPECT_EQ(int_out(cpack_impl_coverage_lists, {P}), 0);
    EXPECT_EQ(call(cpack_impl_coverage_lists, {P, integer(3)}), 1);
    EXPECT_EQ(call(cpack_impl_coverage_lists, {P, atom("x")}), 1);
    EXPECT_EQ(int_out(cpack_impl_coverage_lists, {P}), 3);
}

// Each case must fail, print exactly the expected error and leave the heap's live-object count
// unchanged. The final checks show that the pack's queries, node hash and a's query id also
// survived every refusal.
TEST_F(QueryPackTest, BadArgumentsAreRefusedAndChangeNothing) {
    const int a = child(P, 0, list({atom("a")}));
    const int other = child(P, 0, list({atom("o")}));
    int_out(cpack_impl_set_query, {P, integer(a)});
    const term_cell merged = new_pack("cadpack_impl");
    struct Case {
        int (*pred)(machine *);
        std::vector<term_cell> args;
        std::string err;
    } cases[] = {
        {cpack_impl_set_query, {merged, integer(1), var()}, "cpack_impl_set_query/3 - arg 1: invalid c object ID \n"},
        {cpack_impl_set_query, {integer(3), integer(1), var()},
         "Illegal prolog id: -1\ncpack_impl_set_query/3 - arg 1: invalid c object ID \n"},
        {cpack_impl_set_query, {P, integer(40), var()}, "cpack_impl_set_query/3: no node 40\n"},
        {cpack_impl_set_query, {P, atom("x"), var()},
         "cpack_impl_set_query/3 - arg 2: Term has invalid type! (an integer is expected, not an atom)\n"},
        {cpack_impl_get_query_end_node, {P, integer(1), var()}, "cpack_impl_get_query_end_node/3: no query 1\n"},
        {cpack_impl_get_query, {P, store, integer(-1), var()}, "cpack_impl_get_query/4: no query -1\n"},
        {cpack_impl_set_query_parent, {P, integer(a)}, "cpack_impl_set_query_parent/2: no parent node is marked\n"},
        {cpack_impl_set_query_parent, {P, integer(other)},
         "cpack_impl_set_query_parent/2: node " + std::to_string(other) + " ends no query\n"},
        {cpack_impl_set_node_hash, {P, integer(a), flt(1.5)},
         "cpack_impl_set_node_hash/3 - arg 3: Term has invalid type! (an integer is expected, not a float)\n"},
        {hierstore_child, {P, integer(a), integer(0), var()}, "hierstore_child/4: node 1 has no child 0\n"},
        // an argument is checked before the next one is read
        {hierstore_child, {P, integer(40), atom("x"), var()}, "hierstore_child/4: no node 40\n"},
        {hierstore_get_int_attribute, {P, integer(5), integer(a), integer(0), var()},
         "hierstore_get_int_attribute/5: no subset 5\n"},
        {hierstore_get_double_attribute, {P, integer(1), integer(a), integer(0), var()},
         "hierstore attribute: attribute 0 of subset Query holds int values, not double\n"},
    };
    for (const Case &c : cases) {
        const int live = the_gapic_heap.LiveCount();
        auto cap = capture([&] {
            int n = 1;
            // The predicate is called directly rather than through `out`, so a failing call does
            // not trigger `out`'s own success expectation.
            for (term_cell t : c.args) m->A[n++] = t;
            const int32_t saved = m->term_ref_count;
            EXPECT_EQ(c.pred(m), 0) << c.err;
            m->term_ref_count = saved;
        });
        EXPECT_EQ(cap.err, c.err);
        EXPECT_EQ(the_gapic_heap.LiveCount(), live);
    }
    EXPECT_EQ(object<CPackImpl>(P)->queries, std::vector<int>{a});
    EXPECT_EQ(object<CPackImpl>(P)->nodeHash.size(), 0u);
    EXPECT_EQ(query_id(a), 0);
}

}  // namespace
}  // namespace qbundle_test

namespace qbundle_test {
namespace {

// After `copy_c_object`, Q has P's two nodes and query end but keeps its own empty query list,
// smart mode and heap id. Later changes to P's tree do not reach Q. Copying a query pack into a
// `cadpack_impl` is refused.
TEST_F(QueryPackTest, CopyTakesTheTreeAndKeepsThePackFields) {
    const int a = child(P, 0, list({atom("a")}));
    int_out(cpack_impl_set_query, {P, integer(a)});
    // `new_pack` below rebinds `store` to Q's store, so P's store is kept here.
    const term_cell ownStore = store;
    const term_cell Q = new_pack();
    EXPECT_EQ(call(cpack_impl_set_smart_mode, {Q, integer(0)}), 1);
    EXPECT_EQ(call(copy_c_object, {integer(id_of(Q)), integer(id_of(P))}), 1);
    CPackImpl &q = *object<CPackImpl>(Q);
    EXPECT_EQ(q.nodeCount(), 2);
    EXPECT_TRUE(q.isQueryEnd(a));
    EXPECT_TRUE(q.queries.empty());  // pack fields stay
    EXPECT_EQ(q.smartMode, 0);
    EXPECT_EQ(q.id, id_of(Q));
    // The copy reads its literals from the source's store.
    EXPECT_EQ(text(out(hierstore_get_literals, {Q, ownStore, integer(a)})), "[a]");
    EXPECT_EQ(call(hierstore_add_child, {P, integer(a), var()}), 1);
    EXPECT_EQ(q.nodeCount(), 2);
    const term_cell merged = new_pack("cadpack_impl");
    // Only the failure and the phrase in the message are checked, not the whole error text.
    auto c = capture([&] { EXPECT_EQ(call(copy_c_object, {integer(id_of(merged)), integer(id_of(P))}), 0); });
    EXPECT_NE(c.err.find("packs of different classes"), std::string::npos);
}

}  // namespace
}  // namespace qbundle_test
