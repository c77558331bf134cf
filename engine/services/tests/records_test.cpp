/*
 * Tests the record database and global-variable builtins (record, nb_setval and nb_getval, erase,
 * current_key_i, add-to-list) and the term copier behind them, on a machine from BuiltinMachine.
 * Each Records helper loads the argument registers with args and calls one b_ function, giving
 * back its int result or the shown term. Keys are pairs, and the two-argument forms use '$default'
 * as the second key. The tests cover how keys are classed, variable sharing against copying,
 * backtracking through the trail and heap boundary, hash-chain erasure and table growth, and heap
 * collection when a copy or key list does not fit.
 */
#include "builtin_machine.h"
#include <string>
#include <vector>
#include "services/records.h"

namespace {

class Records : public BuiltinMachine {
public:
    // Builds an attributed variable on the heap as two cells, the TAG_ATTVAR header and an
    // attribute slot set to nil. It returns a reference to the header, and tests later overwrite
    // cell_ptr(a)[1] with the attribute list.
    term_cell attvar() {
        term_cell *h = m->H;
        h[0] = TAG_ATTVAR;
        h[1] = nil_atom;
        // Both cells are reserved before the reference is made, so later heap builders cannot
        // overwrite them.
        m->H += 2;
        return make_ref(h);
    }
    int setval(term_cell k1, term_cell k2, term_cell v) {
        args({k1, k2, v});
        return b_nb_setval_3(m);
    }
    int record(term_cell k1, term_cell k2, term_cell v) {
        args({k1, k2, v});
        return b_d_brecord_3(m);
    }
    // The stored term as text, or "absent".
    std::string getval(term_cell k1, term_cell k2) {
        const term_cell v = var();
        args({k1, k2, v});
        const int result = b_nb_getval_3(m);
        // The builtin's three outcomes are kept apart: -1 is the instruction's error call, 0 is a
        // missing pair, and any other value means v was bound to the stored term.
        return result == -1 ? "error call" : result ? show(v) : "absent";
    }
    int erase(term_cell k1, term_cell k2) {
        args({k1, k2});
        return b_erase_2(m);
    }
    std::string keys(term_cell k1, term_cell k2) {
        const term_cell l = var();
        args({k1, k2, l});
        // The list bound by current_key_i flattens the pairs as [K1,K2,K1,K2,...]. The builtin
        // failing gives "failed".
        return b_current_key_i_3(m) ? show(l) : "failed";
    }
};

// The two-argument forms work on the same entry as the three-argument forms with '$default'.
// record refuses a pair already in use, but nb_setval replaces its value.
TEST_F(Records, RecordSetAndGetShareTheDefaultSecondKey) {
    args({atom("k"), atom("a")});
    ASSERT_EQ(b_d_brecord_2(m), 1);
    EXPECT_EQ(getval(atom("k"), atom("$default")), "a");
    args({atom("k"), atom("b")});
    ASSERT_EQ(b_nb_setval_2(m), 1);
    const term_cell v = var();
    args({atom("k"), v});
    ASSERT_EQ(b_nb_getval_2(m), 1);
    EXPECT_EQ(show(v), "b");
    testing::internal::CaptureStderr();
    args({atom("k"), atom("c")});
    // The pair already holds "b", so record fails with the message, where nb_setval above
    // overwrote the value.
    EXPECT_EQ(b_d_brecord_2(m), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Pair of keys already in use\n");
    args({atom("k"), atom("b")});
    EXPECT_EQ(b_nb_getval_2(m), 1);  // a bound value is compared
    args({atom("k"), atom("z")});
    // A bound second argument that differs from the stored "b" fails.
    EXPECT_EQ(b_nb_getval_2(m), 0);
}

// A structure key depends only on its functor: f(1) and f(2) are one key, while f/2 is another.
// Every list, whatever its elements, is a single key.
TEST_F(Records, StructureKeysByFunctorAndAllListsAreOneKeyDistinctFromEveryAtom) {
    ASSERT_EQ(record(s("f", {integer(1)}), atom("x"), atom("t")), 1);
    EXPECT_EQ(getval(s("f", {integer(2)}), atom("x")), "t");
    EXPECT_EQ(getval(s("f", {integer(2), integer(3)}), atom("x")), "absent");
    ASSERT_EQ(setval(list({integer(2)}), atom("x"), atom("z")), 1);
    EXPECT_EQ(getval(list({atom("a"), atom("b")}), atom("x")), "z");
    // The atom whose number equals the functor number of '.'/2 is a key of its own.
    int32_t n = atom_count();
    while (n <= used_atoms[WK_dot_2]) n = atom_lookup(0, ("filler" + std::to_string(n)).c_str());
    // The loop above adds filler atoms until the table holds an atom numbered like the '.'/2
    // functor. That atom must not meet the list entry stored under x.
    EXPECT_EQ(getval(checked_atom_cell(used_atoms[WK_dot_2]), atom("x")), "absent");
}

TEST_F(Records, KeyErrorsAreReportedAndFailOrMakeTheErrorCall) {
    struct {
        term_cell k1, k2;
        const char *message;
    } const cases[] = {
        {var(), atom("x"), "First key for record not bound\n"},
        {atom("x"), var(), "Second key for record not bound\n"},
        {flt(1.5), atom("x"), "real cannot be a key"},
        {atom("x"), flt(1.5), "real cannot be a key"},
        {attvar(), atom("x"), "real cannot be a key in record-database\n"},
    };
    for (const auto &c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(record(c.k1, c.k2, atom("v")), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    }
    // nb_getval/2,3 as nb_setval/2,3: a key that is a variable is the instruction's error call,
    // without a message; a float key is reported and fails.
    for (const auto &c : cases) {
        // A key counts as a variable when it is unbound or an attributed variable, in either
        // position. Such a key makes getval the error call with no output, while a float key
        // prints its message and reads as absent.
        const bool variable = is_unbound(deref(c.k1)) || is_unbound(deref(c.k2)) ||
                              is_attvar_term(deref(c.k1)) || is_attvar_term(deref(c.k2));
        testing::internal::CaptureStderr();
        EXPECT_EQ(getval(c.k1, c.k2), variable ? "error call" : "absent");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), variable ? "" : c.message);
    }
    testing::internal::CaptureStderr();
    // A pair of atoms never stored reads as absent and prints nothing.
    EXPECT_EQ(getval(atom("never"), atom("set")), "absent");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// nb_setval: a key that is a variable makes the instruction's error call (0) without a message;
// a float key is reported and the instruction goes on (1), storing nothing.
TEST_F(Records, GlobalVariableKeyThatIsAVariableIsAnErrorCall) {
    // Both kinds of variable key are tried in each key position. Every call returns 0 and prints
    // nothing.
    for (term_cell key : {var(), attvar()}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(setval(key, atom("x"), atom("v")), 0);
        EXPECT_EQ(setval(atom("x"), key, atom("v")), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    testing::internal::CaptureStderr();
    // A float key prints its message but returns 1, so execution goes on.
    EXPECT_EQ(setval(flt(1.5), atom("x"), atom("v")), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "real cannot be a key");
}

// Backtracking to the newest choicepoint: undo the trail, take back the heap down to its saved H.
void backtrack(machine *m, uint32_t *trail_at_choice) {
    // Bindings made since the choicepoint are undone first. restore_heap_boundary runs before H is
    // reset, so H drops to the HB it leaves and every cell built since the choicepoint is taken
    // back.
    untrail_to(m, trail_at_choice);
    restore_heap_boundary(m);
    m->H = m->HB;
}

// record keeps the caller's variables, so binding X after the store shows as f(1). nb_setval
// stores a copy, which stays f(_,_).
TEST_F(Records, RecordedTermSharesItsVariablesAndAGlobalVariableHoldsACopy) {
    const term_cell x = var();
    push_choicepoint(m, 0, 0);
    uint32_t *trail_at_choice = m->TR;
    ASSERT_EQ(record(atom("r"), atom("$default"), s("f", {x})), 1);
    ASSERT_EQ(setval(atom("g"), atom("$default"), s("f", {x, x})), 1);
    // Both stores leave heap_floor and HB at H, so backtrack(), which sets H to HB, keeps the
    // cells the stores made.
    EXPECT_EQ(m->heap_floor, m->H);
    EXPECT_EQ(m->HB, m->H);
    // X = 1 after the record: trailed, since X is older than HB.
    ASSERT_EQ(unify_terms(x, integer(1), m), 1);
    EXPECT_EQ(getval(atom("r"), atom("$default")), "f(1)");
    EXPECT_EQ(getval(atom("g"), atom("$default")), "f(_,_)");
    backtrack(m, trail_at_choice);
    // This builds new cells at H after backtracking. If the recorded term had lain above HB, these
    // cells would land on it and the next check would fail.
    s("g", {atom("overwrites"), atom("nothing")});
    EXPECT_EQ(getval(atom("r"), atom("$default")), "f(_)");
    // The copy keeps the sharing of its variables.
    const term_cell v = var();
    args({atom("g"), atom("$default"), v});
    ASSERT_EQ(b_nb_getval_3(m), 1);
    const term_cell *f = cell_ptr(deref(v));
    // f(X,X) was copied as f(_,_) with both arguments the same fresh variable.
    EXPECT_TRUE(is_unbound(deref(f[1])) && deref(f[1]) == deref(f[2]));
}

// old is bound to the stored [a] after the choicepoint, and [b|old] is stored. After backtracking
// undoes that binding, the stored value is still [b,a], so nb_setval copied through the binding.
TEST_F(Records, ValueBuiltFromTheOldValueKeepsItAfterBacktracking) {
    ASSERT_EQ(setval(atom("k"), atom("$default"), list({atom("a")})), 1);
    const term_cell old = var();  // older than the choicepoint: its binding is trailed
    push_choicepoint(m, 0, 0);
    uint32_t *trail_at_choice = m->TR;
    args({atom("k"), atom("$default"), old});
    ASSERT_EQ(b_nb_getval_3(m), 1);
    ASSERT_EQ(setval(atom("k"), atom("$default"), list({atom("b")}, old)), 1);
    backtrack(m, trail_at_choice);
    EXPECT_TRUE(is_unbound(deref(old)));
    EXPECT_EQ(getval(atom("k"), atom("$default")), "[b,a]");
}

TEST_F(Records, EraseKeepsTheRestOfAChainAndBucketZeroWorks) {
    // Five second keys whose pairs with the integer 0 fall in bucket 0: one chain.
    std::vector<int> k;
    // Second keys i are picked for which the pair (0,i) hashes to bucket 0 under the current mask.
    // The five entries then form a single chain.
    for (int i = 0; k.size() < 5; ++i)
        if (record_bucket(record_key(integer(0)), record_key(integer(i)), m->record_index_mask) == 0) k.push_back(i);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(record(integer(0), integer(k[i]), integer(10 + i)), 1);
    // Erasing the chain head, an inner entry, an absent pair and an unknown key all succeed.
    EXPECT_EQ(erase(integer(0), integer(k[0])), 1);  // the head of the chain
    EXPECT_EQ(erase(integer(0), integer(k[3])), 1);  // inside the chain
    EXPECT_EQ(erase(integer(0), integer(-1)), 1);    // absent
    EXPECT_EQ(erase(atom("nothing"), atom("here")), 1);
    // Entries k[0] and k[3] were erased, and the rest keep their values 10 + i.
    const char *expected[] = {"absent", "11", "12", "absent", "14"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(getval(integer(0), integer(k[i])), expected[i]) << i;
    // The chain is walked newest first. Records k[0]..k[4] minus the two erased give k[4], k[2],
    // k[1].
    const std::string chain = "[0," + std::to_string(k[4]) + ",0," + std::to_string(k[2]) + ",0," +
                              std::to_string(k[1]) + "]";
    EXPECT_EQ(keys(integer(0), var()), chain);
}

// 300 entries keyed by 0 and then 30000 keyed by atom key push the table past 16384 buckets, that
// is, a mask above 16383.
TEST_F(Records, TableGrowsWhenTheOverflowAreaRunsOutAndLosesNothing) {
    const int pairs = 30000;
    for (int i = 0; i < 300; ++i) ASSERT_EQ(setval(integer(0), integer(i), integer(-i)), 1);
    for (int i = 0; i < pairs; ++i) ASSERT_EQ(setval(atom("key"), integer(i), integer(i)), 1);
    EXPECT_GT(m->record_index_mask, 16383);
    for (int i = 0; i < pairs; ++i) ASSERT_EQ(getval(atom("key"), integer(i)), std::to_string(i)) << i;
    // The entries stored before the growth must survive the rehash with their own values.
    for (int i = 0; i < 300; ++i) ASSERT_EQ(getval(integer(0), integer(i)), std::to_string(-i)) << i;
    for (int i = 0; i < pairs; i += 2) ASSERT_EQ(erase(atom("key"), integer(i)), 1);
    // After erasing every even i, only odd i remain.
    for (int i = 0; i < pairs; ++i)
        ASSERT_EQ(getval(atom("key"), integer(i)), i % 2 ? std::to_string(i) : "absent") << i;
    record_iterator it;
    record_iter_init(&it);
    int stored = 0;
    while (record_iter_next(&it, m) != nullptr) ++stored;
    EXPECT_EQ(stored, pairs / 2 + 300);
}

// With both keys bound, current_key_i gives [K1,K2] or [] for a missing pair. When the second key
// is unbound, second keys starting with '$' are left out. Structure and list keys are shown as
// skeletons such as f(_,_) and [_|_].
TEST_F(Records, CurrentKeyListsPairsAndHidesDollarSecondKeys) {
    ASSERT_EQ(setval(atom("k"), atom("$default"), integer(1)), 1);
    ASSERT_EQ(setval(s("f", {integer(1), integer(2)}), atom("x"), integer(2)), 1);
    ASSERT_EQ(setval(list({atom("a")}), atom("y"), integer(3)), 1);
    EXPECT_EQ(keys(atom("k"), atom("$default")), "[k,$default]");
    EXPECT_EQ(keys(atom("k"), atom("other")), "[]");
    const std::string all = keys(var(), var());
    EXPECT_EQ(all.find("$default"), std::string::npos);
    EXPECT_NE(all.find("f(_,_),x"), std::string::npos) << all;
    EXPECT_NE(all.find("[_|_],y"), std::string::npos) << all;
    EXPECT_EQ(keys(atom("k"), var()), "[]");
    EXPECT_EQ(keys(var(), atom("$default")), "[k,$default]");
    // A bound third argument is reported on stdout rather than stderr, and the call fails.
    testing::internal::CaptureStdout();
    args({var(), var(), atom("bound")});
    EXPECT_EQ(b_current_key_i_3(m), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Third argument of current_key_i/3 must be variable\n");
}

// Each add puts the element in front of the stored list, so a then b gives [b,a]. The heap floor
// is raised to H afterwards, and a missing entry fails with a message.
TEST_F(Records, AddToListPrependsAndNeedsAnEntry) {
    ASSERT_EQ(setval(atom("l"), atom("x"), nil_atom), 1);
    for (const char *e : {"a", "b"}) {
        args({atom("l"), atom("x"), atom(e)});
        ASSERT_EQ(b_d_brerecord_add_to_list_3(m), 1);
    }
    EXPECT_EQ(m->heap_floor, m->H);
    EXPECT_EQ(getval(atom("l"), atom("x")), "[b,a]");
    testing::internal::CaptureStderr();
    args({atom("none"), atom("x"), atom("a")});
    EXPECT_EQ(b_d_brerecord_add_to_list_3(m), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Invalid use of brerecord_add_to_list\n");
}

TEST_F(Records, CopyRenamesVariablesAndLeavesTheSourceAlone) {
    const term_cell x = var(), y = var();
    const term_cell source = s("f", {x, y, x, list({flt(2.5), atom("a")}, y)});
    const term_cell copy = var();
    // b_dollar_copy_2 takes the source in A[1] and unifies the copy with A[2].
    m->A[1] = source;
    m->A[2] = copy;
    uint32_t *tr = m->TR;
    ASSERT_EQ(b_dollar_copy_2(m, 1), 1);
    EXPECT_EQ(show(copy), "f(_,_,_,[2.5,a|_])");
    // Variables are renamed consistently: x at arguments 1 and 3 maps to one fresh variable,
    // distinct from y's copy and from x.
    EXPECT_TRUE(same_variable(arg_of(copy, 1), arg_of(copy, 3)));
    EXPECT_FALSE(same_variable(arg_of(copy, 1), arg_of(copy, 2)));
    EXPECT_FALSE(same_variable(arg_of(copy, 1), x));
    EXPECT_TRUE(is_unbound(x) && is_unbound(y));
    EXPECT_EQ(m->TR, tr);  // copy is newer than HB: no trail entry
    // A lone unbound source copies to a fresh unbound variable.
    m->A[1] = x;
    m->A[2] = var();
    ASSERT_EQ(b_dollar_copy_2(m, 1), 1);
    EXPECT_TRUE(is_unbound(deref(m->A[2])));
    EXPECT_FALSE(same_variable(m->A[2], x));
}

TEST_F(Records, CopyGivesAnAttributedVariableOneCopyWithItsAttributes) {
    // A's attribute refers to A itself and to Y: the copy's attribute refers to the copies.
    const term_cell y = var();
    const term_cell a = attvar();
    cell_ptr(a)[1] = list({atom("m"), s("v", {a, y})});
    const term_cell attributes = cell_ptr(a)[1];
    const term_cell source = s("g", {a, a, y});
    // The count includes the cell that refers to the copy: 1 for it, 4 for g/3, 2 for the
    // attributed variable counted once, 4 for the two list pairs of [m,v(...)], and 3 for v/2,
    // which totals 14. Y's copy lives in its argument cell.
    EXPECT_EQ(copy_size(source), 14);
    m->A[1] = source;
    m->A[2] = var();
    term_cell *before = m->H;
    ASSERT_EQ(b_dollar_copy_2(m, 1), 1);
    // 14 minus the referring cell gives 13, since A[2] already holds that reference.
    EXPECT_EQ(m->H - before, 13);  // what copy_size promised, less the cell that refers to it
    const term_cell copy = deref(m->A[2]);
    const term_cell c1 = deref(arg_of(copy, 1));
    ASSERT_TRUE(is_attvar_header(*cell_ptr(c1)));
    EXPECT_EQ(c1, deref(arg_of(copy, 2)));
    EXPECT_NE(c1, deref(a));
    const term_cell c3 = deref(arg_of(copy, 3));
    EXPECT_TRUE(is_unbound(c3));
    EXPECT_FALSE(same_variable(c3, y));
    const term_cell copied_attributes = deref(cell_ptr(c1)[1]);
    EXPECT_EQ(show(copied_attributes), "[m,v(<attvar>,_)]");
    // This takes the second list element, v(A,Y), from the copied attributes.
    const term_cell v = deref(list_pair(deref(list_pair(copied_attributes)[1]))[0]);
    EXPECT_EQ(deref(arg_of(v, 1)), c1);
    EXPECT_TRUE(same_variable(arg_of(v, 2), c3));
    // The source is as it was.
    EXPECT_TRUE(is_attvar_header(*cell_ptr(a)) && cell_ptr(a)[1] == attributes);
    EXPECT_TRUE(is_unbound(y));
}

// A's goal names B, whose goal names A: both keep their goal in the copy, a cycle through the
// goals; C has an attribute other than a frozen goal and copies as one plain variable.
TEST_F(Records, CopyKeepsTheFrozenGoalsOfVariablesMetInGoals) {
    const term_cell a = attvar(), b = attvar(), c = attvar();
    cell_ptr(a)[1] = list({atom("m"), integer(1), atom("freeze"), s("g", {b})});
    cell_ptr(b)[1] = list({atom("freeze"), s("h", {a})});
    cell_ptr(c)[1] = list({atom("m"), integer(2)});
    const term_cell source = s("f", {a, c, c});
    // Neither mode may use more heap than copy_size promised, less the referring cell.
    const int64_t promised = copy_size(source) - 1;
    for (const attvar_copy mode : {attvar_copy::frozen_goal, attvar_copy::plain}) {
        term_cell copy;
        term_cell slot = source;
        term_cell *before = m->H;
        // The source is passed through slot, and copy receives the copied term.
        ASSERT_TRUE(copy_onto_heap(m, &slot, {0, false}, "test", nullptr, &copy, mode));
        EXPECT_LE(m->H - before, promised);
        const term_cell c1 = deref(arg_of(copy, 1)), c2 = deref(arg_of(copy, 2));
        EXPECT_TRUE(is_unbound(c2));
        EXPECT_EQ(c2, deref(arg_of(copy, 3)));
        if (mode == attvar_copy::plain) {
            EXPECT_EQ(show(copy), "f(_,_,_)");
            EXPECT_TRUE(is_unbound(c1));
            continue;
        }
        ASSERT_TRUE(is_attvar_header(*cell_ptr(c1)));
        EXPECT_EQ(show(cell_ptr(c1)[1]), "[freeze,g(<attvar>)]");
        // This takes g(B') out of [freeze,g(B')] and then its argument B', the copy of B.
        const term_cell b1 = deref(arg_of(deref(list_pair(deref(list_pair(deref(cell_ptr(c1)[1]))[1]))[0]), 1));
        ASSERT_TRUE(is_attvar_header(*cell_ptr(b1)));
        EXPECT_NE(b1, deref(b));
        EXPECT_EQ(show(cell_ptr(b1)[1]), "[freeze,h(<attvar>)]");
        const term_cell goal = deref(list_pair(deref(list_pair(deref(cell_ptr(b1)[1]))[1]))[0]);
        // B's copied goal h(...) refers back to c1, so the cycle A to B to A is closed among the
        // copies.
        EXPECT_EQ(deref(arg_of(goal, 1)), c1);
    }
}

TEST_F(Records, CopySizeCountsTheCellsOfTheCopy) {
    // An atom is one cell. f(a,_) is 4 cells, the referring cell, the header and two arguments.
    // [1,2] is 5 cells, the referring cell and two pairs of two cells.
    EXPECT_EQ(copy_size(atom("a")), 1);
    EXPECT_EQ(copy_size(flt(1.0)), 4);
    EXPECT_EQ(copy_size(s("f", {atom("a"), var()})), 4);
    EXPECT_EQ(copy_size(list({integer(1), integer(2)})), 5);
}

}  // namespace

namespace {

// Once the heap is filled to 3000 free cells, the copy of a 2000-item list does not fit, since
// each item needs a pair and an item/1 structure, about 8000 cells. The copy must collect the
// heap, keeping the list and the stored global variable.
TEST_F(Records, CopyCollectsTheHeapWhenFullAndRecordsSurviveTheCollection) {
    const term_cell x = var();
    ASSERT_EQ(setval(atom("kept"), atom("$default"), s("f", {x, list({atom("a"), flt(2.5)})})), 1);
    std::vector<term_cell> items;
    for (int i = 0; i < 2000; ++i) items.push_back(s("item", {integer(i)}));
    term_cell source = nil_atom;
    for (auto it = items.rbegin(); it != items.rend(); ++it) source = list({*it}, source);
    // Fill the heap with garbage: nothing refers to it.
    while (m->heap_limit - m->H > 3000) s("garbage", {integer(0), integer(1), integer(2)});
    const term_cell copy = var();
    args({source, copy});
    ASSERT_EQ(b_dollar_copy_2(m, 1), 1);
    EXPECT_GT(m->heap_limit - m->H, 3000);  // the garbage is gone
    term_cell l = deref(m->A[2]);
    // The copy is read through A[2], since the collection may have moved the term that copy first
    // referred to.
    for (int i = 0; i < 2000; ++i, l = deref(list_pair(l)[1])) ASSERT_EQ(show(list_pair(l)[0]), "item(" + std::to_string(i) + ")");
    EXPECT_EQ(getval(atom("kept"), atom("$default")), "f(_,[a,2.5])");
}

// Same as above, but the copy that does not fit is nb_setval's. The value stored earlier under
// kept must survive the collection.
TEST_F(Records, GlobalVariableCopyCollectsTheHeapWhenFull) {
    ASSERT_EQ(setval(atom("kept"), atom("$default"), s("f", {atom("old")})), 1);
    term_cell value = nil_atom;
    for (int i = 1999; i >= 0; --i) value = list({s("item", {integer(i)})}, value);
    while (m->heap_limit - m->H > 3000) s("garbage", {integer(0), integer(1), integer(2)});
    ASSERT_EQ(setval(atom("big"), atom("$default"), value), 1);
    EXPECT_GT(m->heap_limit - m->H, 3000);  // the garbage is gone
    const term_cell v = var();
    args({atom("big"), atom("$default"), v});
    ASSERT_EQ(b_nb_getval_3(m), 1);
    term_cell l = deref(v);
    for (int i = 0; i < 2000; ++i, l = deref(list_pair(l)[1])) ASSERT_EQ(show(list_pair(l)[0]), "item(" + std::to_string(i) + ")");
    EXPECT_EQ(l, nil_atom);
    EXPECT_EQ(getval(atom("kept"), atom("$default")), "f(old)");
}

}  // namespace

namespace {

// The key list of current_key_i/3 collects the heap when it does not fit in what is free, for
// every form of the call; the garbage that fills the heap is gone afterwards.
TEST_F(Records, CurrentKeyCollectsTheHeapWhenTheListDoesNotFit) {
    constexpr int pairs = 600;
    for (int i = 0; i < pairs; ++i)
        ASSERT_EQ(setval(s(("key" + std::to_string(i)).c_str(), {integer(0), integer(1)}), atom("x"), integer(i)), 1);
    auto fill_heap = [this](int64_t left) {
        while (m->heap_limit - m->H > left) s("garbage", {integer(0)});
    };
    // The keys are built after the heap is filled: a collection moves every cell the call does
    // not hold in its registers.
    enum class given { neither, second, both };
    struct {
        given keys;
        int64_t left;  // free cells when the call is made
    } const cases[] = {
        {given::neither, 100},
        {given::second, 4},
        {given::both, 1},
    };
    for (const auto &c : cases) {
        // The heap is first left 16 cells above the target, so the keys built next lie near its
        // top and are moved by the collection.
        fill_heap(c.left + 16);
        const term_cell k1 = c.keys == given::both ? s("key7", {atom("a"), atom("b")}) : var();
        const term_cell k2 = c.keys == given::neither ? var() : atom("x");
        const term_cell l = var();
        fill_heap(c.left);
        args({k1, k2, l});
        // Only the registers are sure to be updated by a collection, so the result is read through
        // A[3] rather than the local l.
        ASSERT_EQ(b_current_key_i_3(m), 1);
        EXPECT_GT(m->heap_limit - m->H, 1000);  // the garbage is gone
        const std::string text = show(deref(m->A[3]));
        if (c.keys == given::both) {
            EXPECT_EQ(text, "[key7(a,b),x]");
            continue;
        }
        int listed = 0;
        for (term_cell t = deref(m->A[3]); is_list(t); t = deref(list_pair(t)[1])) ++listed;
        // Each of the 600 pairs gives two elements, the structure key and x, so 1200 in all.
        EXPECT_EQ(listed, 2 * pairs) << text.substr(0, 200);
        EXPECT_NE(text.find("key7(_,_),x"), std::string::npos);
    }
}

}  // namespace
