/*
 * Exercises CPrologArray, which stores terms under indices in a tree of heap nodes hanging from a
 * root term, and CPrologVector, a tree with a fixed number of positions. Each test gets a fresh
 * root from create() and one scratch term ref, which add and get pass along. get returns the
 * stored term through a new term ref. Because the nodes live on the Prolog heap, the tests measure
 * growth through m->H and check what choicepoints and backtracking do to them.
 */
#include <sstream>

#include "bridge_fixture.h"
#include "gapic/prolog_array.h"

namespace bridge_test {
namespace {

class PrologArrayTest : public BridgeTest {
protected:
    CPrologArray array;
    long root = 0;
    long scratch = 0;

    void SetUp() override {
        BridgeTest::SetUp();
        root = array.create();
        scratch = gapic_push_ref();
    }
    unsigned add(term_cell t) { return array.add(ref(t), scratch, root); }
    term_cell get(unsigned i) {
        const long out = gapic_push_ref();
        array.get(i, root, out);
        return gapic_ref(out);
    }
    long cells_used(term_cell *from) const { return m->H - from; }
};

TEST_F(PrologArrayTest, FreshIndicesCountUpAndNodesAreMadeOnlyWhereDigitsChange) {
    term_cell *h = m->H;
    EXPECT_EQ(add(atom("a")), 0u);
    EXPECT_EQ(cells_used(h), 3 * 256);  // one node on each of the three lower levels
    EXPECT_EQ(add(atom("b")), 1u);
    EXPECT_EQ(add(s("c", {integer(1)})), 2u);
    // The two extra cells are the structure c(1), its functor and its argument; the atoms took
    // none.
    EXPECT_EQ(cells_used(h), 3 * 256 + 2);
    EXPECT_EQ(text(get(2)), "c(1)");
    for (unsigned i = 3; i < 255; ++i) add(integer(static_cast<int32_t>(i)));
    h = m->H;
    // Indices are base-255 digits over four levels, up to 255^4 = 4228250625 entries. 255 is
    // digits 0,0,1,0, and changing the third digit needs just one new last-level node of 256
    // cells.
    EXPECT_EQ(add(atom("x")), 255u);
    EXPECT_EQ(cells_used(h), 256);  // a second last-level node
    for (unsigned i = 256; i < 65025; ++i) add(integer(1));
    h = m->H;
    // 65025 = 255^2 is digits 0,1,0,0. Changing the second digit needs a fresh node on each of the
    // two levels below it.
    EXPECT_EQ(add(atom("y")), 65025u);
    EXPECT_EQ(cells_used(h), 2 * 256);  // new nodes on two levels
    EXPECT_EQ(get(65025), atom("y"));
    EXPECT_EQ(get(255), atom("x"));
    EXPECT_EQ(get(0), atom("a"));
}

TEST_F(PrologArrayTest, RemovedIndicesAreReusedLastRemovedFirst) {
    for (int i = 0; i < 4; ++i) add(integer(i));
    array.remove(1);
    EXPECT_EQ(add(atom("again")), 1u);
    EXPECT_EQ(array.size, 4u);
    array.remove(0);
    array.remove(2);
    // The repeated removal is refused, so 2 sits on the free list only once. p then gets 2 and q
    // gets 0, the removal before it.
    auto c = capture([&] { array.remove(2); });
    EXPECT_EQ(c.err, "CPrologArray::remove: id already removed: 2\n");
    EXPECT_EQ(add(atom("p")), 2u);
    EXPECT_EQ(add(atom("q")), 0u);
    EXPECT_EQ(get(0), atom("q"));
    EXPECT_EQ(get(1), atom("again"));
}

TEST_F(PrologArrayTest, RemovePutChecksTheIndexAndLeavesNil) {
    for (int i = 0; i < 5; ++i) add(integer(i));
    long refs[2] = {gapic_push_ref(), gapic_push_ref()};
    // Indices 0 to 4 exist, so 5 is refused with the remove message and nothing reaches the free
    // list.
    auto c = capture([&] { array.removePut(5, root, refs); });
    EXPECT_EQ(c.err, "CPrologArray::remove: illegal id: 5\n");
    EXPECT_TRUE(array.freeList.empty());
    array.removePut(3, root, refs);
    // The slot is left holding nil, and the index goes on the free list that printSizeInfo counts.
    EXPECT_EQ(get(3), nil_atom);
    std::ostringstream os;
    array.printSizeInfo(os);
    EXPECT_EQ(os.str(), "5 (free list 1)\n");
}

TEST_F(PrologArrayTest, MissingNodesAreReportedAndGiveAFreshVariable) {
    // With nothing added there is no node below the root, so the lookup reports three times and
    // still yields a fresh variable. After one add, index 1 shares index 0's nodes and reads
    // silently.
    auto c = capture([&] { EXPECT_TRUE(is_unbound(deref(get(70000)))); });
    EXPECT_EQ(c.err, "Term has invalid type!\nTerm has invalid type!\nTerm has invalid type!\n");
    add(atom("a"));
    c = capture([&] { EXPECT_TRUE(is_unbound(deref(get(1)))); });
    EXPECT_EQ(c.err, "");
}

TEST_F(PrologArrayTest, DestructiveStoresRaiseTheHeapFloorOnlyForCompoundTerms) {
    add(atom("a"));
    push_choicepoint();
    const term_cell *saved_h = frame_ptr<term_cell>(m->B, CHP_H);
    // Storing an integer leaves the choicepoint's saved H alone. The compound stored below raises
    // saved H, heap_floor and HB to the current H, so backtracking cannot reclaim its cells.
    array.set(0, root, scratch, ref(integer(5)));
    EXPECT_EQ(frame_ptr<term_cell>(m->B, CHP_H), saved_h);
    const term_cell value = s("kept", {integer(1)});
    array.set(0, root, scratch, ref(value));
    EXPECT_EQ(frame_ptr<term_cell>(m->B, CHP_H), m->H);
    EXPECT_EQ(m->heap_floor, m->H);
    EXPECT_EQ(m->HB, m->H);
}

TEST_F(PrologArrayTest, BacktrackingKeepsDestructivelyStoredTermsButUndoesFreshEntries) {
    add(atom("old"));
    push_choicepoint();
    array.set(0, root, scratch, ref(s("stored", {list({integer(1), integer(2)})})));
    add(atom("fresh"));
    backtrack();
    // Cells built after the choicepoint stay, because the store raised the heap floor.
    s("overwrite", {integer(0), integer(0), integer(0), integer(0), integer(0), integer(0)});
    EXPECT_EQ(text(get(0)), "stored([1,2])");
    EXPECT_TRUE(is_unbound(deref(get(1))));
    // size is a plain field that backtracking does not reset, so it still counts the undone index
    // 1.
    EXPECT_EQ(array.size, 2u);
}

TEST_F(PrologArrayTest, KeptEntriesAndTheNodesMadeForThemSurviveBacktracking) {
    push_choicepoint();
    // Index 255 needs a node of its own below the root's first one.
    for (unsigned i = 0; i < 256; ++i)
        ASSERT_EQ(array.keep(ref(s("kept", {integer(static_cast<int32_t>(i))})), scratch, root), i);
    backtrack();
    s("overwrite", {integer(0), integer(0), integer(0), integer(0), integer(0), integer(0)});
    EXPECT_EQ(text(get(0)), "kept(0)");
    EXPECT_EQ(text(get(255)), "kept(255)");
    // Kept entries move the index counter on for good, so the next fresh index is 256.
    EXPECT_EQ(add(atom("next")), 256u);
    EXPECT_EQ(text(get(256)), "next");
}

TEST_F(PrologArrayTest, AFullArrayIsAnErrorNotAnExit) {
    // Setting size to capacity() makes the next add return AddFailed with the message instead of
    // ending the process.
    array.size = static_cast<unsigned>(array.capacity());
    auto c = capture([&] { EXPECT_EQ(add(atom("z")), CPrologArray::AddFailed); });
    EXPECT_EQ(c.err, "Prolog array size exceeded (branch = 255, depth = 4, size = 4228250625)\n");
}

TEST_F(PrologArrayTest, StoresIntoNonNodesAreRefused) {
    add(atom("a"));
    const long bad_root = ref(list({atom("x")}));
    auto c = capture([&] { array.set(0, bad_root, scratch, ref(atom("b"))); });
    EXPECT_NE(c.err.find("Term has invalid type!"), std::string::npos);
    EXPECT_EQ(get(0), atom("a"));
}

TEST_F(PrologArrayTest, VectorGrowsShrinksAndMarksEmptyPositions) {
    const term_cell t = var();
    CPrologVector v(ref(t), 3, 3);  // 27 positions, last-level nodes of 3
    ASSERT_TRUE(v.resize(ref(t), 7));
    for (unsigned p = 0; p < 7; ++p) {
        EXPECT_TRUE(v.unifyAt(ref(t), p, ref(integer(static_cast<int32_t>(p)))));
        EXPECT_EQ(gapic_ref(v.get(ref(t), p)), integer(static_cast<int32_t>(p)));
    }
    ASSERT_TRUE(v.resize(ref(t), 4));
    EXPECT_EQ(gapic_ref(v.get(ref(t), 3)), integer(3));
    EXPECT_TRUE(v.isEmpty(ref(t), 4));
    int filled = -1;
    v.getIfFilled(ref(t), 3, &filled);
    EXPECT_EQ(filled, 1);
    ASSERT_TRUE(v.resize(ref(t), 9));
    EXPECT_TRUE(v.setAt(ref(t), 8, ref(atom("z"))));
    EXPECT_EQ(gapic_ref(v.get(ref(t), 8)), atom("z"));
    EXPECT_TRUE(v.empty(ref(t), 8));
    EXPECT_TRUE(v.isEmpty(ref(t), 8));
    ASSERT_TRUE(v.resize(ref(t), 0));
    auto c = capture([&] { EXPECT_EQ(gapic_ref(v.get(ref(t), 0)), nil_atom); });
    EXPECT_EQ(c.err, "Term has invalid type!\n");  // the root's subtrees are markers now
    // 28 is one past the 3^3 = 27 positions, so resize refuses it.
    c = capture([&] { EXPECT_FALSE(v.resize(ref(t), 28)); });
    EXPECT_EQ(c.err, "CPrologVector::resize: size out of range: 28\n");
}

}  // namespace
}  // namespace bridge_test
