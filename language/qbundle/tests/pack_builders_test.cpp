// The goal built from a pack: the shapes of the worked example for each builder class.
#include "qbundle_fixture.h"

namespace qbundle_test {
namespace {

class PackBuildersTest : public QbundleTest {
protected:
    // [p(X), q(X,Y)] (query 0) and [p(X), r(X)] (query 1) sharing the node of [p(X)].
    void SetUp() override {
        QbundleTest::SetUp();
        P = new_pack();
        X = var();
        Y = var();
        // The tree is root→shared→{qn, rn}, with X shared by all three literals and Y only by q.
        shared = child(P, 0, list({s("p", {X})}));
        qn = child(P, shared, list({s("q", {X, Y})}));
        rn = child(P, shared, list({s("r", {X})}));
        // The query ids are assigned 0 and 1 in call order.
        EXPECT_EQ(int_out(cpack_impl_set_query, {P, integer(qn)}), 0);
        EXPECT_EQ(int_out(cpack_impl_set_query, {P, integer(rn)}), 1);
        // Only selected paths are written into the built goal.
        select(qn);
        select(rn);
    }
    void select(int n) { EXPECT_EQ(call(hierstore_select_path, {P, integer(n)}), 1); }
    // The third query [p(X)] ending at the shared node.
    void third_query() {
        // The shared inner node becomes query 2, so one query ends above two others.
        EXPECT_EQ(int_out(cpack_impl_set_query, {P, integer(shared)}), 2);
        select(shared);
    }
    // flags is a bit set; each test below checks one bit or a combination.
    term_cell build(int flags) { return out(cpack_impl_create_prolog_pack, {P, store, integer(flags)}); }
    term_cell conj(term_cell a, term_cell b) { return s(",", {a, b}); }
    term_cell disj(term_cell a, term_cell b) { return s(";", {a, b}); }
    term_cell p() { return s("p", {X}); }
    term_cell q() { return s("q", {X, Y}); }
    term_cell r() { return s("r", {X}); }
    // Head pack_call(S, W) or pack_call(A) of a clause; its arguments become the variables.
    void clause_parts(term_cell clause, term_cell *head, term_cell *body) {
        ASSERT_TRUE(is_structure(clause));
        ASSERT_EQ(std::string(gapic_symbol_name(*cell_ptr(clause))), ":-");
        *head = deref(cell_ptr(clause)[1]);
        *body = deref(cell_ptr(clause)[2]);
    }
    term_cell arg(term_cell t, int i) { return deref(cell_ptr(t)[i]); }

    term_cell P = 0, X = 0, Y = 0;
    int shared = 0, qn = 0, rn = 0;
};

TEST_F(PackBuildersTest, PlainGoalSharesThePrefix) {
    // With no flags, the shared literal appears once and the selected children become a
    // disjunction.
    EXPECT_TRUE(same(build(0), conj(p(), disj(q(), r()))));
}

TEST_F(PackBuildersTest, QueryIdsAtTheLeaves) {
    // 0x40 appends id(query id + 1), so query 0 gives id(1).
    EXPECT_TRUE(same(build(0x40), conj(p(), disj(conj(q(), s("id", {integer(1)})), conj(r(), s("id", {integer(2)}))))));
}

TEST_F(PackBuildersTest, LeafIdsNameTheNodes) {
    // 0x20 appends $id with node ids instead of query ids.
    EXPECT_TRUE(same(build(0x20), conj(p(), disj(conj(q(), s("$id", {integer(qn)})), conj(r(), s("$id", {integer(rn)}))))));
}

TEST_F(PackBuildersTest, UpdateStatsClause) {
    term_cell head = 0, body = 0;
    clause_parts(build(0x02), &head, &body);
    const term_cell S = arg(head, 1), W = arg(head, 2);
    // 0x02 makes a clause whose head has two distinct fresh variables, passed to each leaf's
    // es_update_pack with its query id.
    EXPECT_TRUE(is_unbound(S) && is_unbound(W) && S != W);
    auto upd = [&](int q) { return s("es_update_pack", {S, W, integer(q)}); };
    EXPECT_TRUE(same(body, conj(p(), disj(conj(q(), upd(0)), conj(r(), upd(1))))));
}

TEST_F(PackBuildersTest, UpdateStatsWithAQueryEndingAtTheSharedNode) {
    third_query();
    term_cell head = 0, body = 0;
    clause_parts(build(0x02), &head, &body);
    const term_cell S = arg(head, 1), W = arg(head, 2);
    auto upd = [&](int q) { return s("es_update_pack", {S, W, integer(q)}); };
    // The update for the query ending at the shared node comes first, as an alternative before the
    // children's disjunction.
    EXPECT_TRUE(same(body, conj(p(), disj(upd(2), disj(conj(q(), upd(0)), conj(r(), upd(1)))))));
}

// A failure-driven loop: nodes and literals stored under a choicepoint, with a variable bound
// there, then backtracking. The pack keeps the literals as they were stored.
TEST_F(PackBuildersTest, LiteralsStoredUnderAChoicepointSurviveBacktracking) {
    const term_cell V = var();
    const term_cell literals = list({s("v", {V}), s("w", {V, Y})});
    const term_cell loop = new_pack();
    push_choicepoint();
    // The binding is made after the choicepoint, so backtrack undoes it, yet the built goal still
    // shows 1.
    ASSERT_TRUE(gapic_unify(V, integer(1)));
    const int n = child(loop, 0, literals);
    EXPECT_EQ(int_out(cpack_impl_set_query, {loop, integer(n)}), 0);
    EXPECT_EQ(call(hierstore_select_path, {loop, integer(n)}), 1);
    backtrack();
    ASSERT_TRUE(is_unbound(value_of(V)));
    const auto c = capture([&] {
        EXPECT_TRUE(same(out(cpack_impl_create_prolog_pack, {loop, store, integer(0)}),
                         conj(s("v", {integer(1)}), s("w", {integer(1), Y}))));
    });
    EXPECT_EQ(c.err, "");
}

TEST_F(PackBuildersTest, AddTrueAtInnerEnds) {
    third_query();
    // 0x10 puts true as an alternative at an inner node that ends a query.
    EXPECT_TRUE(same(build(0x10), conj(p(), disj(atom("true"), disj(q(), r())))));
}

TEST_F(PackBuildersTest, RenamedLiteralsShareTheirArguments) {
    // 0x04 adds the "$_" prefix to functors while keeping the same X and Y.
    EXPECT_TRUE(same(build(0x04), conj(s("$_p", {X}), disj(s("$_q", {X, Y}), s("$_r", {X})))));
}

TEST_F(PackBuildersTest, NothingSelectedFails) {
    EXPECT_EQ(call(hierstore_unselect_all, {P}), 1);
    // With nothing selected, the result is fail, both as a plain goal and as a clause body.
    EXPECT_EQ(build(0), atom("fail"));
    term_cell head = 0, body = 0;
    clause_parts(build(0x08 | 0x02), &head, &body);
    EXPECT_EQ(body, atom("fail"));
}

TEST_F(PackBuildersTest, SuccessArrayWinsOverUpdateStats) {
    term_cell head = 0, body = 0;
    clause_parts(build(0x08 | 0x02), &head, &body);
    // Head arity 1 shows 0x08 replaces the update-stats head. Leaves push node ids, not query ids.
    ASSERT_EQ(structure_arity(*cell_ptr(head)), 1u);
    const term_cell A = arg(head, 1);
    auto push = [&](int n) { return s("int_array_pushback", {A, integer(n)}); };
    EXPECT_TRUE(same(body, conj(p(), disj(conj(q(), push(qn)), conj(r(), push(rn))))));
}

TEST_F(PackBuildersTest, OneSelectedChildWritesNoAlternative) {
    EXPECT_EQ(call(hierstore_unselect_all, {P}), 1);
    select(qn);
    // With a single selected child, no ; is written.
    EXPECT_TRUE(same(build(0), conj(p(), q())));
}

TEST_F(PackBuildersTest, SelectedLeafWithoutLiterals) {
    const int empty = int_out(hierstore_add_child, {P, integer(shared)});
    EXPECT_EQ(call(hierstore_unselect_all, {P}), 1);
    select(empty);
    // An empty selected leaf contributes true, or only its $id under 0x20.
    EXPECT_TRUE(same(build(0), conj(p(), atom("true"))));
    EXPECT_TRUE(same(build(0x20), conj(p(), s("$id", {integer(empty)}))));
}

TEST_F(PackBuildersTest, ExecutableRootReplacesTheRootsLiterals) {
    EXPECT_EQ(call(cpack_impl_set_executable_root, {P, store, list({atom("start")})}), 1);
    // 0x01 puts the executable root list before the rest of the goal.
    EXPECT_TRUE(same(build(0x01), conj(atom("start"), conj(p(), disj(q(), r())))));
}

TEST_F(PackBuildersTest, QueryIdHookOnANodeThatEndsNoQueryIsRefused) {
    const int extra = child(P, shared, list({atom("z")}));
    select(extra);
    // Under 0x40, a selected leaf that is no query makes the build fail with a message naming the
    // node.
    auto c = capture([&] { EXPECT_EQ(call(cpack_impl_create_prolog_pack, {P, store, integer(0x40), var()}), 0); });
    EXPECT_EQ(c.err, "cpack_impl_create_prolog_pack/4: node " + std::to_string(extra) + " ends no query\n");
}

}  // namespace
}  // namespace qbundle_test
