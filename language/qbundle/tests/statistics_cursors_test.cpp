// Pack statistics and cursors: weights and coverage lists in the tree, walks that count each
// query once, and the objects they hold.
#include "gapic/arrays.h"
#include "nodemetrics/predicates.h"
#include "qbundle_fixture.h"

namespace qbundle_test {
namespace {

// Queries 0, 1 and 2 end at a, b and c, and their paths are selected so the cursors walk the whole
// tree.
class StatisticsCursorsTest : public QbundleTest {
protected:
    // Root -> a -> {b, c}; queries end at a (0), b (1), c (2); all selected.
    void SetUp() override {
        QbundleTest::SetUp();
        P = new_pack();
        a = child(P, 0, list({atom("a")}));
        b = child(P, a, list({atom("b")}));
        c = child(P, a, list({atom("c")}));
        for (int n : {a, b, c}) {
            int_out(cpack_impl_set_query, {P, integer(n)});
            EXPECT_EQ(call(hierstore_select_path, {P, integer(n)}), 1);
        }
    }
    double weight(int node, int attr = 0) {
        // Subset 0 holds the per-node values that the statistics write.
        const term_cell v = out(hierstore_get_double_attribute, {P, integer(0), integer(node), integer(attr)});
        // `out` yields the integer 0 when the read fails, so -1.0 marks a node with no value for
        // that attribute.
        return is_float_term(v) ? float_at(cell_ptr(v)) : -1.0;
    }
    // A statistic cursor counting into a weight statistic on attribute 0 of this pack.
    term_cell stat_cursor() {
        // The weight statistic targets attribute 0 of `P`. The stat cursor must be given it, built
        // from the pack and selected before `after` or the child predicates can use it.
        const term_cell stat = create("cpack_weight_stat", s("f", {P, integer(0)}));
        const term_cell cur = create("cpack_meta_stat", P);
        EXPECT_EQ(call(cpack_meta_stat_set_pos_stat, {cur, stat}), 1);
        EXPECT_EQ(call(cpack_meta_impl_update_pack, {cur}), 1);
        EXPECT_EQ(call(cpack_meta_impl_select, {cur}), 1);
        return cur;
    }
    // Returns 1 when record r and the records below it are done, and 0 otherwise.
    int after(int r) { return call(cpack_meta_impl_after_children, {integer(r)}); }
    term_cell P = 0;
    int a = 0, b = 0, c = 0;
};

// Both updates name query 1, which ends at b, so b's attribute 2 gets 1.5 + 1.0 = 2.5. c never
// received a value, so reading its attribute 2 fails. Only queries 0 to 2 exist, so query 3 is
// refused.
TEST_F(StatisticsCursorsTest, WeightStatisticAddsToTheQueryEndNode) {
    const term_cell stat = create("cpack_weight_stat", s("f", {P, integer(2)}));
    EXPECT_EQ(call(es_update_pack, {stat, flt(1.5), integer(1)}), 1);
    EXPECT_EQ(call(es_update_pack, {stat, flt(1.0), integer(1)}), 1);
    EXPECT_DOUBLE_EQ(weight(b, 2), 2.5);
    capture([&] { EXPECT_EQ(call(hierstore_get_double_attribute, {P, integer(0), integer(c), integer(2), var()}), 0); });
    auto cap = capture([&] { EXPECT_EQ(call(es_update_pack, {stat, flt(1.0), integer(3)}), 0); });
    EXPECT_EQ(cap.err, "CPackWeightStat::update: no query 3 in the pack\n");
}

TEST_F(StatisticsCursorsTest, CoverageListStatisticAppendsTheCurrentExample) {
    // A fourth query, numbered 3, ends at c as well.
    for (int i = 0; i < 1; ++i) int_out(cpack_impl_set_query, {P, integer(c)});  // query 3 ends at c too
    const term_cell target = create("stored_nominal_attribute", s("f", {list({atom("x"), atom("y")}), integer(10)}));
    // Weights go to attribute 0 and coverage lists to attribute 1. Each update appends the
    // target's currently selected value, 6 and then 2, while the weights add to 2.5 + 1.0 = 3.5.
    const term_cell stat = create("cpack_covlist_stat", s("f", {P, target, integer(0), integer(1)}));
    EXPECT_EQ(call(sa_select_target, {target, integer(6), var()}), 1);
    EXPECT_EQ(call(es_update_pack, {stat, flt(2.5), integer(3)}), 1);
    EXPECT_EQ(call(sa_select_target, {target, integer(2), var()}), 1);
    EXPECT_EQ(call(es_update_pack, {stat, flt(1.0), integer(3)}), 1);
    EXPECT_DOUBLE_EQ(weight(c), 3.5);
    EXPECT_EQ(text(out(hierstore_get_int_vector_attribute, {P, integer(0), integer(c), integer(1)})), "[6,2]");
}

TEST_F(StatisticsCursorsTest, EmptyCopyKeepsClassPackAndAttributes) {
    const term_cell target = create("stored_nominal_attribute", s("f", {list({atom("x")}), integer(4)}));
    const term_cell stat = create("cpack_covlist_stat", s("f", {P, target, integer(2), integer(5)}));
    // The clone prints the same pack and attribute numbers. Updating it for query 1 writes weight
    // 0.5 and coverage `[3]` into b's attributes 2 and 5 of the original pack.
    const term_cell copy = out(exdistr_statistic_clone, {stat});
    auto c = capture([&] { EXPECT_EQ(call(print_c_object, {copy}), 1); });
    EXPECT_EQ(c.out, "cpack_covlist_stat(pack " + std::to_string(id_of(P)) + ", attribute 2, coverage attribute 5)");
    EXPECT_EQ(call(sa_select_target, {target, integer(3), var()}), 1);
    EXPECT_EQ(call(es_update_pack, {copy, flt(0.5), integer(1)}), 1);
    EXPECT_DOUBLE_EQ(weight(b, 2), 0.5);
    EXPECT_EQ(text(out(hierstore_get_int_vector_attribute, {P, integer(0), integer(b), integer(5)})), "[3]");
}

TEST_F(StatisticsCursorsTest, RefusedConstructionsCreateNothing) {
    // A `cpack_meta_array` is a valid heap object but not a pack. It is used below where a pack id
    // is required.
    const term_cell cursor = create("cpack_meta_array", P);
    struct Case {
        const char *type;
        term_cell init;
        std::string err;
    } cases[] = {
        {"cpack_weight_stat", s("f", {cursor, integer(0)}),
         "HeapGetFromTerm returns 0\nCPackWeightStat::CPackWeightStat: incorrect cpack id\n"},
        {"cpack_weight_stat", s("f", {P, atom("w")}),
         "Term has invalid type!\nCPackWeightStat::CPackWeightStat: attribute 1 must be a non-negative integer\n"},
        {"cpack_covlist_stat", s("f", {P, P, integer(0), integer(1)}),
         "HeapGetFromTerm returns 0\nCPackCovlistStat::CPackCovlistStat: incorrect target id\n"},
        {"cpack_meta_stat", atom("nopack"),
         "Illegal prolog id: -1\nHeapGetFromTerm returns 0\nCPackMetaImpl::CPackMetaImpl: incorrect cpack id\n"},
    };
    // Each refused construction fails, prints the lookup message followed by the constructor's
    // message, and leaves the live-object count unchanged.
    for (const Case &k : cases) {
        const int live = the_gapic_heap.LiveCount();
        auto cap = capture([&] { EXPECT_EQ(call(register_c_object, {atom(k.type), k.init, var()}), 0); });
        EXPECT_EQ(cap.err, k.err) << k.type;
        EXPECT_EQ(the_gapic_heap.LiveCount(), live);
    }
}

TEST_F(StatisticsCursorsTest, WalkCountsEachQueryOncePerReset) {
    const term_cell cur = stat_cursor();
    // Record 0 is the root. Child indices given to `get_child` start at 1, so `(1, 0)` is a's
    // record.
    EXPECT_EQ(int_out(cpack_meta_impl_child_count, {integer(0)}), 1);
    const int ra = int_out(cpack_meta_impl_get_child, {integer(1), integer(0)});
    EXPECT_EQ(text(out(cpack_meta_impl_main_conjunction, {store, integer(ra)})), "[a]");
    EXPECT_EQ(int_out(cpack_meta_impl_child_count, {integer(ra)}), 2);
    const int rb = int_out(cpack_meta_impl_get_child, {integer(1), integer(ra)});
    const int rc = int_out(cpack_meta_impl_get_child, {integer(2), integer(ra)});
    // The second `after(rb)` also succeeds, but b's weight below is still 1.0, so b's query was
    // counted once.
    EXPECT_EQ(after(rb), 1);
    EXPECT_EQ(after(rb), 1);                      // counted once
    // a cannot close while c is open. `after(ra)` fails, and a's child list shrinks to the one
    // unfinished child, c.
    EXPECT_EQ(after(ra), 0);                      // c is not done: a stays open, c offered
    EXPECT_EQ(int_out(cpack_meta_impl_child_count, {integer(ra)}), 1);
    EXPECT_EQ(int_out(cpack_meta_impl_get_child, {integer(1), integer(ra)}), rc);
    EXPECT_EQ(after(rc), 1);
    EXPECT_EQ(after(ra), 1);
    EXPECT_EQ(int_out(cpack_meta_impl_child_count, {integer(ra)}), 0);
    EXPECT_DOUBLE_EQ(weight(b), 1.0);
    EXPECT_DOUBLE_EQ(weight(a), 1.0);
    // `reset` clears the done marks, so b's query is counted again and its weight goes from 1.0 to
    // 2.0.
    EXPECT_EQ(call(cpack_meta_impl_reset, {cur}), 1);
    EXPECT_EQ(after(rb), 1);
    EXPECT_DOUBLE_EQ(weight(b), 2.0);
}

TEST_F(StatisticsCursorsTest, OnlyTheRootSelected) {
    // With nothing selected, the cursor holds only the root record, with no children and state 2.
    // Selecting the root's own path changes that state to 0.
    EXPECT_EQ(call(hierstore_unselect_all, {P}), 1);
    const term_cell cur = create("cpack_meta_array", P);
    EXPECT_EQ(call(cpack_meta_impl_update_pack, {cur}), 1);
    auto *cursor = static_cast<CPackMetaImpl *>(the_gapic_heap.live(id_of(cur))->data);
    ASSERT_EQ(cursor->recordCount(), 1);
    EXPECT_EQ(cursor->records[0].childCount, 0);
    EXPECT_EQ(cursor->records[0].state, 2);
    EXPECT_EQ(call(hierstore_select_path, {P, integer(0)}), 1);  // the root ends a path
    EXPECT_EQ(call(cpack_meta_impl_update_pack, {cur}), 1);
    EXPECT_EQ(cursor->records[0].state, 0);
}

TEST_F(StatisticsCursorsTest, ArrayCursorRecordsNodesAndNeverUsesADeletedArray) {
    const term_cell arr = create("int_array", nil_atom);
    const term_cell cur = create("cpack_meta_array", P);
    EXPECT_EQ(call(cpack_meta_array_set_array, {cur, arr}), 1);
    EXPECT_EQ(call(cpack_meta_impl_update_pack, {cur}), 1);
    EXPECT_EQ(call(cpack_meta_impl_select, {cur}), 1);
    // `after(1)` fails because b and c are still open, but a's node number has already been
    // appended to the array.
    EXPECT_EQ(after(1), 0);  // record 1 is a's; b and c not done
    EXPECT_EQ(int_out(int_array_get_size, {arr}), 1);
    EXPECT_EQ(int_out(int_array_get, {arr, integer(0)}), a);
    // Once the array is deleted and the walk reset, the cursor reports that it has no array
    // instead of writing to it.
    EXPECT_EQ(call(delete_c_object, {arr}), 1);
    EXPECT_EQ(call(cpack_meta_impl_reset, {cur}), 1);
    auto cap = capture([&] { EXPECT_EQ(after(1), 0); });
    EXPECT_EQ(cap.err, "cpack_meta_array: the cursor has no array\n");
}

TEST_F(StatisticsCursorsTest, HeldPackOutlivesItsHandle) {
    const term_cell stat = create("cpack_weight_stat", s("f", {P, integer(0)}));
    const term_cell cur = stat_cursor();
    // The statistic and the cursor both hold the pack. After its handle is deleted, an update for
    // query 0 and a rebuild of the cursor still work, and a's literals can still be read.
    EXPECT_EQ(call(delete_c_object, {P}), 1);
    EXPECT_EQ(call(es_update_pack, {stat, flt(4.0), integer(0)}), 1);
    EXPECT_EQ(call(cpack_meta_impl_update_pack, {cur}), 1);
    EXPECT_EQ(text(out(cpack_meta_impl_main_conjunction, {store, integer(1)})), "[a]");
}

TEST_F(StatisticsCursorsTest, DeletingTheCurrentCursorStopsTheWalk) {
    const term_cell cur = stat_cursor();
    // Deleting the selected cursor leaves no cursor selected, so the record predicates fail.
    EXPECT_EQ(call(delete_c_object, {cur}), 1);
    auto cap = capture([&] { EXPECT_EQ(call(cpack_meta_impl_child_count, {integer(0), var()}), 0); });
    EXPECT_EQ(cap.err, "cpack_meta_impl_child_count/2: no cursor is selected\n");
}

TEST_F(StatisticsCursorsTest, BadCursorArgumentsAreRefused) {
    const term_cell statCursor = stat_cursor();
    const term_cell arr = create("int_array", nil_atom);
    struct Case {
        int (*pred)(machine *);
        std::vector<term_cell> args;
        std::string err;
    } cases[] = {
        {cpack_meta_impl_reset, {P}, "cpack_meta_impl_reset/1 - arg 1: invalid c object ID \n"},
        {cpack_meta_array_set_array, {statCursor, arr}, "cpack_meta_array_set_array/2 - arg 1: invalid c object ID \n"},
        {cpack_meta_array_set_array, {P, arr}, "cpack_meta_array_set_array/2 - arg 1: invalid c object ID \n"},
        {cpack_meta_stat_set_pos_stat, {arr, arr}, "cpack_meta_stat_set_pos_stat/2 - arg 1: invalid c object ID \n"},
        {cpack_meta_stat_set_pos_stat, {statCursor, arr},
         "cpack_meta_stat_set_pos_stat/2 - arg 2: invalid c object ID \n"},
        {cpack_meta_impl_set_new_pack, {statCursor, new_pack("cadpack_impl")},
         "cpack_meta_impl_set_new_pack/2 - arg 2: invalid c object ID \n"},
        {cpack_meta_impl_child_count, {integer(9), var()}, "cpack_meta_impl_child_count/2: no record 9\n"},
        {cpack_meta_impl_get_child, {integer(2), integer(0), var()}, "cpack_meta_impl_get_child/3: record 0 has no live child 2\n"},
        {cpack_meta_impl_after_children, {integer(-1)}, "cpack_meta_impl_after_children/1: no record -1\n"},
    };
    for (const Case &k : cases) {
        auto cap = capture([&] {
            int n = 1;
            for (term_cell t : k.args) m->A[n++] = t;
            const int32_t saved = m->term_ref_count;
            EXPECT_EQ(k.pred(m), 0) << k.err;
            m->term_ref_count = saved;
        });
        EXPECT_EQ(cap.err, k.err);
    }
}

TEST_F(StatisticsCursorsTest, CopyDuplicatesTheRecords) {
    const term_cell cur = stat_cursor();
    const term_cell copy = create("cpack_meta_stat", P);
    // The copy has as many records as the source but in its own storage, and record 1 still names
    // node a.
    EXPECT_EQ(call(copy_c_object, {integer(id_of(copy)), integer(id_of(cur))}), 1);
    auto *from = static_cast<CPackMetaImpl *>(the_gapic_heap.live(id_of(cur))->data);
    auto *to = static_cast<CPackMetaImpl *>(the_gapic_heap.live(id_of(copy))->data);
    ASSERT_EQ(to->recordCount(), from->recordCount());
    EXPECT_NE(to->records.data(), from->records.data());
    EXPECT_EQ(to->records[1].node, a);
}

}  // namespace
}  // namespace qbundle_test
