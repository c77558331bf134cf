// The node tree: structure operations, selection, literal lists in the store, subset attributes
// and copies.
#include <sstream>

#include "bridge_fixture.h"
#include "hierstore/hierstore.h"

namespace {

using bridge_test::capture;

class HierstoreTest : public bridge_test::BridgeTest {
protected:
    // A tree whose store is bound to the variable `store`.
    std::unique_ptr<HierstoreImpl> make_tree() {
        // A fresh variable, which the constructor binds to the term array's root; the tests then
        // pass ref(store) as the store.
        store = var();
        return std::make_unique<HierstoreImpl>(ref(s("store", {store})));
    }
    term_cell store = 0;
};

TEST_F(HierstoreTest, ChildrenInsertAndDepth) {
    HierstoreImpl t;
    // Ids come in creation order: a = 1, b = 2, c = 3.
    const int a = t.addChild(0), b = t.addChild(a), c = t.addChild(a);
    EXPECT_EQ(t.getNbChildren(a), 2);
    EXPECT_EQ(t.getChild(a, 1), c);
    EXPECT_EQ(t.getDepth(c), 2);
    // m takes a's place under the root; a becomes m's only child.
    const int m = t.insertNode(static_cast<unsigned>(a));
    EXPECT_EQ(t.getChild(0, 0), m);
    EXPECT_EQ(t.getNbChildren(m), 1);
    EXPECT_EQ(t.getChild(m, 0), a);
    EXPECT_EQ(t.parentOf(a), m);
    EXPECT_EQ(t.nodes[static_cast<size_t>(a)].indexInParent, 0);
    // b now sits under root, m, a, so its depth is 3.
    EXPECT_EQ(t.getDepth(b), 3);
    EXPECT_EQ(t.getDepth(0), 0);
}

// Root children are [1, 2, 3]; inserting at 2 puts the new node 4 into slot 1.
TEST_F(HierstoreTest, InsertKeepsThePositionAmongSiblings) {
    HierstoreImpl t;
    t.addChild(0);
    const int second = t.addChild(0);
    t.addChild(0);
    const int m = t.insertNode(static_cast<unsigned>(second));
    EXPECT_EQ(t.getChild(0, 1), m);
    EXPECT_EQ(t.nodes[static_cast<size_t>(m)].indexInParent, 1);
}

// a = 1, b = 2, c = 3; the root gets 1, a and b get 2, c stays 0, so three nodes are selected.
TEST_F(HierstoreTest, SelectionMarksPathsAndKeepsQueryEnds) {
    HierstoreImpl t;
    const int a = t.addChild(0), b = t.addChild(a), c = t.addChild(0);
    t.selectPath(a);
    t.selectPath(b);
    EXPECT_EQ(t.nodes[static_cast<size_t>(a)].mark, 2);  // an end stays an end under a longer path
    EXPECT_EQ(t.nodes[static_cast<size_t>(b)].mark, 2);
    EXPECT_EQ(t.nodes[0].mark, 1);
    EXPECT_EQ(t.nodes[static_cast<size_t>(c)].mark, 0);
    EXPECT_EQ(t.getNbSelectedNodes(), 3);
    t.unSelectAll();
    EXPECT_EQ(t.getNbSelectedNodes(), 0);
    t.selectRoot();
    EXPECT_EQ(t.getNbSelectedNodes(), 1);
    EXPECT_EQ(t.nodes[0].mark, 1);
}

TEST_F(HierstoreTest, LiteralListsLiveInTheStore) {
    auto t = make_tree();
    const int a = t->addChild(0);
    // The variable inside p is still unbound, so the stored copy shares it, and the text of both
    // sides matches.
    const term_cell lits = list({s("p", {var()}), atom("q")});
    t->setMainTerm(static_cast<unsigned>(a), ref(lits), ref(store));
    // out starts as [] and is overwritten by each getMainTerm call.
    const long out = ref(nil_atom);
    t->getMainTerm(ref(store), a, out);
    EXPECT_EQ(text(gapic_ref(out)), text(lits));
    t->getMainTerm(ref(store), 0, out);  // no list: []
    EXPECT_EQ(gapic_ref(out), nil_atom);
    // A second list replaces the first.
    t->setMainTerm(static_cast<unsigned>(a), ref(list({atom("r")})), ref(store));
    t->getMainTerm(ref(store), a, out);
    EXPECT_EQ(text(gapic_ref(out)), "[r]");
}

TEST_F(HierstoreTest, InitialisationTermMustBeStoreOfAVariable) {
    // Refused in turn: not a structure, an argument that is bound, a functor other than store.
    for (term_cell init : {atom("store"), s("store", {atom("x")}), s("other", {var()})}) {
        EXPECT_THROW(HierstoreImpl(ref(init)), GapicObjectCreationError) << text(init);
    }
}

// a = 1 and b = 2; the two adds give 1.5 + 1.0 = 2.5. b joins through the vector add, so its
// double cell is 0.0, and a's vector cell was never appended to, so it reads as empty.
TEST_F(HierstoreTest, AutomaticColumnsAreTypedAndKeepRowsWhenAdded) {
    HierstoreImpl t;
    const int a = t.addChild(0), b = t.addChild(0);
    HierstoreNodeSubset &s0 = *t.subset(0);
    ASSERT_TRUE(s0.addDoubleAttributeExpand(a, 0, 1.5));
    ASSERT_TRUE(s0.addDoubleAttributeExpand(a, 0, 1.0));
    // A new vector column is added while rows exist: the table is rebuilt, the doubles kept.
    ASSERT_TRUE(s0.addIntVectorAttributeExpand(b, 2, 7));
    ASSERT_TRUE(s0.addIntVectorAttributeExpand(b, 2, 9));
    EXPECT_EQ(s0.getAttributeRowExpand(a), 1);
    EXPECT_EQ(s0.getAttributeRowExpand(b), 2);
    EXPECT_DOUBLE_EQ(s0.getDoubleAttribute(static_cast<unsigned>(a), 0), 2.5);
    EXPECT_DOUBLE_EQ(s0.getDoubleAttribute(static_cast<unsigned>(b), 0), 0.0);
    EXPECT_EQ(s0.getIntVectorAttribute(static_cast<unsigned>(b), 2), (std::vector<int>{7, 9}));
    EXPECT_TRUE(s0.getIntVectorAttribute(static_cast<unsigned>(a), 2).empty());
    // Another kind on an existing column is refused and changes nothing.
    auto c = capture([&] { EXPECT_FALSE(s0.addIntVectorAttributeExpand(a, 0, 1)); });
    EXPECT_EQ(c.err, "Hierstore::addIntVectorAttributeExpand: attribute 0 of subset Default holds double values, not int vector\n");
    EXPECT_DOUBLE_EQ(s0.getDoubleAttribute(static_cast<unsigned>(a), 0), 2.5);
    // Node 0 never joined, so it has no row.
    EXPECT_EQ(s0.getAttributeRowExpand(0), 0);
}

// Subset 1 declares two int columns; column 0 is never set and reads 0.
TEST_F(HierstoreTest, DeclaredSubsetKeepsItsColumns) {
    HierstoreImpl t;
    const int a = t.addChild(0);
    t.defineSubset("Query", 1);
    ASSERT_TRUE(t.defineAttribute("QueryID", "int", 1, 0));
    ASSERT_TRUE(t.defineAttribute("ParentID", "int", 1, 1));
    t.addToSubset(a, 1);
    t.addToSubset(a, 1);  // once only
    HierstoreNodeSubset &q = *t.subset(1);
    EXPECT_EQ(q.memberCount(), 1);
    q.setIntAttribute(static_cast<unsigned>(a), 1, 42);
    EXPECT_EQ(q.getIntAttribute(static_cast<unsigned>(a), 1), 42);
    EXPECT_EQ(q.getIntAttribute(static_cast<unsigned>(a), 0), 0);
    // A declared subset makes no column on first use, so column 3 is reported as missing.
    auto c = capture([&] { EXPECT_FALSE(q.addDoubleAttributeExpand(a, 3, 1.0)); });
    EXPECT_EQ(c.err, "Hierstore::addDoubleAttributeExpand: subset Query has no attribute 3\n");
    c = capture([&] { EXPECT_FALSE(t.defineAttribute("X", "text", 1, 2)); });
    EXPECT_NE(c.err.find("unknown type: text"), std::string::npos);
    q.removeAllElements(&t.terms);
    EXPECT_EQ(q.memberCount(), 0);
    EXPECT_FALSE(q.isMember(a));
    // Emptying kept the header, so a new member gets typed columns at zero.
    t.addToSubset(a, 1);  // the columns survive emptying
    EXPECT_EQ(q.attributeKind(1), HierstoreAttrKind::Int);
    EXPECT_EQ(q.getIntAttribute(static_cast<unsigned>(a), 1), 0);
}

// Assignment copies deeply: later changes to t (a vector append, a child) leave u with 2 nodes and
// {1}.
TEST_F(HierstoreTest, CopyOwnsItsNodesTablesAndVectors) {
    HierstoreImpl t;
    t.id = 7;
    const int a = t.addChild(0);
    t.subset(0)->addIntVectorAttributeExpand(a, 0, 1);
    HierstoreImpl u;
    u.id = 9;
    u = t;
    EXPECT_EQ(u.id, 9);
    t.subset(0)->addIntVectorAttributeExpand(a, 0, 2);
    t.addChild(a);
    EXPECT_EQ(u.nodeCount(), 2);
    EXPECT_EQ(u.subset(0)->getIntVectorAttribute(static_cast<unsigned>(a), 0), (std::vector<int>{1}));
    EXPECT_EQ(t.subset(0)->getIntVectorAttribute(static_cast<unsigned>(a), 0), (std::vector<int>{1, 2}));
}

// The root is marked 1 and a 2 by the path; no node has a list; Default has no members.
TEST_F(HierstoreTest, PrintShowsTheTree) {
    HierstoreImpl t;
    const int a = t.addChild(0);
    t.addChild(a);
    t.selectPath(a);
    std::ostringstream os;
    t.Print(os);
    EXPECT_EQ(os.str(), "node 0 mark 1 literals -1\n  node 1 mark 2 literals -1\n    node 2 mark 0 literals -1\n"
                        "subset Default (0 members)\n");
}

}  // namespace
