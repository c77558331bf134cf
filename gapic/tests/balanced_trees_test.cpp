// Balanced trees: rotations, deletes, the validity checks, bad trees, and random runs against
// std::map with the height flags checked at every step; CAvl stores across backtracking and
// heap collections.
#include <algorithm>
#include <map>
#include <random>
#include <string>

#include "bridge_fixture.h"
#include "gapic/balanced_trees.h"
#include "logicore/heap_gc.h"

namespace bridge_test {
namespace {

class BalancedTreesTest : public BridgeTest {
protected:
    // Shorthand for an integer key or value.
    term_cell v(int i) { return integer(i); }
    // The empty avl tree is a node holding the nokey and notree markers with balance 0 and no
    // subtrees, while the empty assoc tree is the bare atom assoc.
    term_cell avl_empty() { return s("avl", {atom("nokey"), atom("notree"), integer(0), atom("noleft"), atom("noright")}); }

    // Puts into the CAssoc tree held in reference t; the new tree replaces it.
    int put(long t, term_cell key, term_cell value, int *grew = nullptr) {
        const long out = ref(var());
        int g = -1;
        const int r = CAssoc::pui_assoc(t, ref(key), ref(value), out, &g);
        // On success the new tree replaces the one held in t; the flag stays -1 if the call never
        // sets it.
        if (r == 1) gapic_ref(t) = gapic_value(out);
        if (grew != nullptr) *grew = g;
        return r;
    }
    int del(long t, term_cell key, term_cell value, int *shrank = nullptr) {
        const long out = ref(var());
        int s = -1;
        const int r = CAssoc::del_assoc(t, ref(key), ref(value), out, &s);
        if (r == 1) gapic_ref(t) = gapic_value(out);
        if (shrank != nullptr) *shrank = s;
        return r;
    }
    // Counts nodes on the longest path; the assoc atom and the empty avl node count 0, so the
    // result can be compared with the grow and shrink flags.
    int height(term_cell t) {
        t = deref(t);
        if (!is_structure(t)) return 0;
        const term_cell *n = cell_ptr(t);
        if (deref(n[1]) == atom("nokey") && deref(n[2]) == atom("notree")) return 0;
        return 1 + std::max(height(n[4]), height(n[5]));
    }
    long assoc_of(std::initializer_list<int> keys) {
        const long t = ref(atom("assoc"));
        // Each key k goes in with the atom vk as its value, starting from the empty tree.
        for (int k : keys) EXPECT_EQ(put(t, v(k), atom(("v" + std::to_string(k)).c_str())), 1);
        return t;
    }
};

TEST_F(BalancedTreesTest, ThreePutsRotateIntoABalancedTree) {
    // All four insertion orders of 1, 2 and 3 must end in the same tree, rooted at 2 with every
    // balance 0.
    const std::string balanced = "assoc(2,v2,0,assoc(1,v1,0,assoc,assoc),assoc(3,v3,0,assoc,assoc))";
    EXPECT_EQ(text(gapic_ref(assoc_of({1, 2, 3}))), balanced);  // single rotation
    EXPECT_EQ(text(gapic_ref(assoc_of({3, 1, 2}))), balanced);  // double rotation
    EXPECT_EQ(text(gapic_ref(assoc_of({3, 2, 1}))), balanced);
    EXPECT_EQ(text(gapic_ref(assoc_of({1, 3, 2}))), balanced);
}

TEST_F(BalancedTreesTest, PutIsPersistentAndReplacingDoesNotGrow) {
    const long t = assoc_of({1, 2, 3});
    const term_cell before = gapic_ref(t);
    int grew = -1;
    // Replacing the value of an existing key keeps the shape, so the grew flag is 0 and the
    // earlier term still shows the old value.
    ASSERT_EQ(put(t, v(2), atom("new"), &grew), 1);
    EXPECT_EQ(grew, 0);
    EXPECT_EQ(text(gapic_ref(t)), "assoc(2,new,0,assoc(1,v1,0,assoc,assoc),assoc(3,v3,0,assoc,assoc))");
    EXPECT_EQ(text(before), "assoc(2,v2,0,assoc(1,v1,0,assoc,assoc),assoc(3,v3,0,assoc,assoc))");
    // Only the bare atom assoc counts as empty.
    EXPECT_EQ(CAssoc::empty_assoc(ref(atom("assoc"))), 1);
    EXPECT_EQ(CAssoc::empty_assoc(t), 0);
}

TEST_F(BalancedTreesTest, DeletingTheRootMovesTheLeftEntryUp) {
    const long t = assoc_of({1, 2, 3});
    const long value = ref(var());
    int shrank = -1;
    // Deleting root 2 moves entry 1 up; its balance becomes 1 since only the right subtree
    // remains, and the height stays 2, so shrank is 0.
    ASSERT_EQ(del(t, v(2), gapic_ref(value), &shrank), 1);
    EXPECT_EQ(shrank, 0);
    EXPECT_EQ(text(gapic_ref(value)), "v2");  // the removed value
    EXPECT_EQ(text(gapic_ref(t)), "assoc(1,v1,1,assoc,assoc(3,v3,0,assoc,assoc))");
    EXPECT_EQ(del(t, v(7), var()), 0);              // absent
    EXPECT_EQ(del(t, v(3), atom("other")), 0);      // the value does not match
    EXPECT_EQ(text(gapic_ref(t)), "assoc(1,v1,1,assoc,assoc(3,v3,0,assoc,assoc))");

    const long key = ref(var()), val = ref(var()), out = ref(var());
    // del_max_assoc hands back the largest key and value and the tree without them, and fails on
    // an empty tree.
    ASSERT_EQ(CAssoc::del_max_assoc(t, key, val, out), 1);
    EXPECT_EQ(text(gapic_ref(key)) + text(gapic_ref(val)), "3v3");
    EXPECT_EQ(text(gapic_ref(out)), "assoc(1,v1,0,assoc,assoc)");
    EXPECT_EQ(CAssoc::del_max_assoc(ref(atom("assoc")), key, val, ref(var())), 0);
}

TEST_F(BalancedTreesTest, LookupBindsTheValueOrFailsLeavingTheArgument) {
    const long t = assoc_of({1, 2, 3});
    const long out = ref(var());
    EXPECT_EQ(CAssoc::get_assoc(ref(v(3)), t, out), 1);
    EXPECT_EQ(text(gapic_ref(out)), "v3");
    const term_cell pattern = s("f", {var()});
    // When the stored value does not unify with the third argument, get_assoc fails and leaves the
    // pattern's variable unbound.
    EXPECT_EQ(CAssoc::get_assoc(ref(v(3)), t, ref(pattern)), 0);
    EXPECT_TRUE(is_unbound(deref(cell_ptr(pattern)[1])));
    EXPECT_EQ(CAssoc::get_assoc(ref(v(4)), t, ref(var())), 0);
}

TEST_F(BalancedTreesTest, BadTreesGiveTheirMessagesAndZero) {
    // The balance field holds the atom zero instead of an integer, so both the insert and the
    // validity check refuse the tree.
    const term_cell bad_balance = s("assoc", {v(1), v(1), atom("zero"), atom("assoc"), atom("assoc")});
    auto c = capture([&] { EXPECT_EQ(put(ref(bad_balance), v(2), v(2)), 0); });
    EXPECT_EQ(c.err, "CAssoc :: get_assoc_B :: arg 3 of assoc is not integer\nCAssoc::pui_assoc: arg 1 is not a valid assoc\n");
    c = capture([&] { EXPECT_EQ(CAssoc::valid_assoc(ref(bad_balance)), 0); });
    EXPECT_EQ(c.err, "CAssoc :: get_assoc_B :: arg 3 of assoc is not integer\n");
    c = capture([&] { EXPECT_EQ(CAssoc::get_assoc(ref(v(1)), ref(s("tree", {v(1)})), ref(var())), 0); });
    EXPECT_EQ(c.err, "CAssoc::get_assoc : arg 2 is not a valid assoc\n");
    const term_cell avl_bad = s("avl", {v(1), v(1), atom("zero"), avl_empty(), avl_empty()});
    c = capture([&] { EXPECT_EQ(CAvl::put_avl(ref(v(2)), ref(avl_bad), ref(v(2))), 0); });
    // Only the start of the error output is checked.
    EXPECT_EQ(c.err.rfind("CAvl :: get_avl_B :: arg 3 of avl is not integer\n", 0), 0u);

    // A bad node met deep down stops an insert before anything has changed.
    const term_cell damaged = s("avl", {v(5), atom("a"), integer(1), avl_empty(),
                                        s("avl", {v(8), atom("b"), integer(0), atom("junk"), avl_empty()})});
    const std::string before = text(damaged);
    // Key 7 goes into the right child, whose left subtree is the atom junk instead of an avl node;
    // the text afterwards must match the text before.
    c = capture([&] { EXPECT_EQ(CAvl::put_avl(ref(v(7)), ref(damaged), ref(v(7))), 0); });
    EXPECT_EQ(c.err, "CAvl::insert : arg 1 is not a valid avl\n");
    EXPECT_EQ(text(damaged), before);

    // A chain deeper than 128 levels is no tree, whatever its balances say.
    term_cell chain = atom("assoc");
    // 200 nodes chained to the right with balance 0, key 1 at the top and key 200 at the bottom.
    for (int i = 200; i > 0; --i) chain = s("assoc", {v(i), v(i), integer(0), atom("assoc"), chain});
    c = capture([&] { EXPECT_EQ(CAssoc::get_assoc(ref(v(199)), ref(chain), ref(var())), 0); });
    EXPECT_EQ(c.err, "CAssoc::get_assoc : arg 2 is not a valid assoc\n");
    EXPECT_EQ(CAssoc::valid_assoc(ref(chain)), 0);
}

TEST_F(BalancedTreesTest, EqualNeighboursPassOnlyTheAvlCheck) {
    // A duplicate key as the right child is rejected by valid_assoc, but valid_avl accepts the
    // same shape and height_avl reports 2.
    const term_cell a = s("assoc", {v(1), atom("a"), integer(1), atom("assoc"),
                                    s("assoc", {v(1), atom("b"), integer(0), atom("assoc"), atom("assoc")})});
    EXPECT_EQ(CAssoc::valid_assoc(ref(a)), 0);
    const term_cell b = s("avl", {v(1), atom("a"), integer(1), avl_empty(),
                                  s("avl", {v(1), atom("b"), integer(0), avl_empty(), avl_empty()})});
    EXPECT_EQ(CAvl::valid_avl(ref(b)), 1);
    EXPECT_EQ(CAvl::height_avl(ref(b)), 2);
    // A lone node with balance 1 but no children also fails the assoc check.
    EXPECT_EQ(CAssoc::valid_assoc(ref(s("assoc", {v(1), atom("a"), integer(1), atom("assoc"), atom("assoc")}))), 0);
}

TEST_F(BalancedTreesTest, AvlTreeKeepsItsRootAndTreatsNokeyAsAKey) {
    const long t = ref(avl_empty());
    // put_avl changes the tree in place, so after all inserts the reference must still hold this
    // same root term.
    const term_cell root = gapic_ref(t);
    for (int k : {5, 3, 8, 1, 4}) ASSERT_EQ(CAvl::put_avl(ref(v(k)), t, ref(v(10 * k))), 1);
    // The marker atom nokey is stored and found like any other key.
    ASSERT_EQ(CAvl::put_avl(ref(atom("nokey")), t, ref(atom("found"))), 1);
    EXPECT_EQ(gapic_value(t), root);
    EXPECT_EQ(CAvl::valid_avl(t), 1);
    const long out = ref(var());
    ASSERT_EQ(CAvl::get_avl(ref(atom("nokey")), t, out), 1);
    EXPECT_EQ(gapic_value(out), atom("found"));
    // No replacement under the no-replace flag; replacement checks the old value.
    const std::string before = text(root);
    EXPECT_EQ(CAvl::put_new_avl(ref(v(3)), t, ref(v(0))), 0);
    EXPECT_EQ(text(root), before);
    // The third argument must equal the stored value: key 3 holds 30, so 31 fails and 30 lets 33
    // replace it.
    EXPECT_EQ(CAvl::replace_avl(ref(v(3)), t, ref(v(31)), ref(v(0))), 0);
    EXPECT_EQ(CAvl::replace_avl(ref(v(3)), t, ref(v(30)), ref(v(33))), 1);
    const long k = ref(var()), val = ref(var());
    ASSERT_EQ(CAvl::min_avl(t, k, val), 1);
    EXPECT_EQ(text(gapic_ref(k)) + "=" + text(gapic_ref(val)), "1=10");
    ASSERT_EQ(CAvl::max_avl(t, ref(var()), ref(var())), 1);
    const long mk = ref(var());
    ASSERT_EQ(CAvl::del_max_avl(t, mk, ref(var())), 1);
    EXPECT_EQ(gapic_value(mk), atom("nokey"));  // atoms follow numbers
    EXPECT_EQ(CAvl::del_min_avl(t, ref(v(1)), ref(v(99))), 0);  // the value does not match
    ASSERT_EQ(CAvl::del_min_avl(t, ref(v(1)), ref(v(10))), 1);
    // After the deletes the tree must still be valid, and deleting 3 a second time fails.
    EXPECT_EQ(CAvl::del_avl(ref(v(3)), t, ref(var())), 1);
    EXPECT_EQ(CAvl::valid_avl(t), 1);
    EXPECT_EQ(CAvl::del_avl(ref(v(3)), t, ref(var())), 0);
    EXPECT_EQ(CAvl::min_avl(ref(avl_empty()), ref(var()), ref(var())), 0);
}

TEST_F(BalancedTreesTest, RandomRunsAgreeWithAMapAndReportHeightChanges) {
    std::mt19937 rng(21);
    const long assoc = ref(atom("assoc"));
    const long avl = ref(avl_empty());
    std::map<int, int> model;
    for (int step = 0; step < 3000; ++step) {
        // 60 possible keys over 3000 steps, about two puts for each delete, with a fixed seed so
        // failures repeat.
        const int k = static_cast<int>(rng() % 60);
        const int value = static_cast<int>(rng() % 1000);
        const int ha = height(gapic_ref(assoc)), hv = height(gapic_ref(avl));
        int flag_a = -1, flag_v = -1;
        if (rng() % 3 != 0) {
            ASSERT_EQ(put(assoc, v(k), v(value), &flag_a), 1);
            ASSERT_EQ(CAvl::insert_avl(avl, ref(v(k)), ref(v(value)), &flag_v, 0), 1);
            model[k] = value;
            // The assoc put flag must equal the growth in height.
            EXPECT_EQ(flag_a, height(gapic_ref(assoc)) - ha) << step;
        } else {
            const bool present = model.count(k) != 0;
            const long removed = ref(var());
            ASSERT_EQ(del(assoc, v(k), var(), &flag_a), present ? 1 : 0) << step;
            ASSERT_EQ(CAvl::del_avl(avl, ref(v(k)), removed, &flag_v), present ? 1 : 0) << step;
            if (present) {
                EXPECT_EQ(gapic_value(removed), v(model[k]));
                EXPECT_EQ(flag_a, ha - height(gapic_ref(assoc))) << step;
                // del_avl reports a shrink, so its flag is negated to compare with the height
                // difference; an absent key changes nothing, so the flag is set to 0.
                flag_v = -flag_v;
            } else {
                flag_v = 0;
            }
            model.erase(k);
        }
        EXPECT_EQ(flag_v, height(gapic_ref(avl)) - hv) << step;
        ASSERT_EQ(CAssoc::valid_assoc(assoc), 1) << step;
        ASSERT_EQ(CAvl::valid_avl(avl), 1) << step;
        // Every 50 steps all 60 keys are looked up in both trees and compared with the map.
        if (step % 50 == 0) {
            for (int key = 0; key < 60; ++key) {
                const long a = ref(var()), b = ref(var());
                const int expected = model.count(key) != 0 ? 1 : 0;
                ASSERT_EQ(CAssoc::get_assoc(ref(v(key)), assoc, a), expected);
                ASSERT_EQ(CAvl::get_avl(ref(v(key)), avl, b), expected);
                if (expected == 1) {
                    EXPECT_EQ(gapic_value(a), v(model[key]));
                    EXPECT_EQ(gapic_value(b), v(model[key]));
                }
            }
        }
    }
}

TEST_F(BalancedTreesTest, AvlStoresSurviveBacktrackingAndCollections) {
    const long t = ref(avl_empty());
    push_choicepoint();
    // Each entry holds an unbound variable made after the choicepoint; after backtracking the tree
    // must still be a valid avl of height 6 holding all 40 keys.
    for (int k = 0; k < 40; ++k) ASSERT_EQ(CAvl::put_avl(ref(v(k)), t, ref(s("entry", {v(k), var()}))), 1);
    backtrack();
    EXPECT_EQ(CAvl::valid_avl(t), 1);
    EXPECT_EQ(CAvl::height_avl(t), 6);
    // A collection in the middle of the next inserts moves the tree; all of it is kept.
    m->H = m->heap_limit - 20;
    // With H 20 cells below the heap limit, the next 20 inserts must run at least one collection,
    // seen in the collection counter.
    const int32_t before = m->heap_collections;
    for (int k = 40; k < 60; ++k) ASSERT_EQ(CAvl::put_avl(ref(v(k)), t, ref(v(k))), 1);
    EXPECT_GT(m->heap_collections, before);
    // heap_verify must report nothing wrong after the collection.
    EXPECT_EQ(heap_verify(m, 0), "");
    EXPECT_EQ(CAvl::valid_avl(t), 1);
    for (int k = 0; k < 60; ++k) {
        const long out = ref(var());
        ASSERT_EQ(CAvl::get_avl(ref(v(k)), t, out), 1) << k;
        if (k < 40) {
            // Entries stored before the backtrack print their variable as [var].
            EXPECT_EQ(text(gapic_ref(out)), "entry(" + std::to_string(k) + ",[var])");
        }
    }
}

}  // namespace
}  // namespace bridge_test
