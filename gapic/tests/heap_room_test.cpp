// Builders that find the heap full collect it through the engine: what they build is whole,
// and the terms they were given (term references, live argument registers) follow the move.
#include "bridge_fixture.h"
#include "gapic/object_predicates.h"
#include "gapic/prolog_array.h"

namespace bridge_test {
namespace {

class HeapRoomTest : public BridgeTest {
protected:
    // Two unreachable cells under a long live list: a collection slides every live term made
    // after them down by two cells, so a stale pointer into the old places reads a neighbour.
    void garbage() {
        m->H += 2;
        term_cell items = nil_atom;
        for (int i = 0; i < 300; ++i) items = gapic_build_pair(integer(i), items);
        ref(items);
    }
    // Leaves `cells` free cells below the heap limit; everything above the live terms is garbage.
    void fill_heap_leaving(long cells) { m->H = m->heap_limit - cells; }
};

TEST_F(HeapRoomTest, HandleIsBuiltAfterACollectionAndTheOutputArgumentFollows) {
    garbage();
    const int32_t before = m->heap_collections;
    fill_heap_leaving(1);
    const term_cell output = var();  // the last free cell: the handle needs two more
    ASSERT_EQ(call(new_c_object, {atom("int_array"), output}), 1);
    EXPECT_GT(m->heap_collections, before);
    // A2 is a live register: it now names the variable's new place, bound to the handle.
    EXPECT_LT(cell_ptr(m->A[2]), m->heap_start + 1000);
    const term_cell bound = deref(m->A[2]);
    int id = -1;
    ASSERT_EQ(PrologIDToInt(ref(bound), &id), 1);
    EXPECT_EQ(text(bound), "gapicgc(" + std::to_string(id) + ")");
}

TEST_F(HeapRoomTest, FloatResultIsBoundToTheVariableWhereItMovedTo) {
    garbage();
    const long t = ref(var());
    fill_heap_leaving(2);
    ASSERT_TRUE(gapic_bind_float(t, 2.5));
    double d = 0;
    ASSERT_TRUE(gapic_get_float(t, &d));
    EXPECT_EQ(d, 2.5);
}

TEST_F(HeapRoomTest, VectorGrowsAcrossCollectionsAndKeepsEveryPosition) {
    garbage();
    const long t = ref(var());
    CPrologVector v(t, 3, 3);  // 27 positions; growing to all of them makes 12 nodes of 4 cells
    ASSERT_TRUE(v.resize(t, 1));
    ASSERT_TRUE(v.unifyAt(t, 0, ref(s("first", {integer(0)}))));
    fill_heap_leaving(10);
    const int32_t before = m->heap_collections;
    ASSERT_TRUE(v.resize(t, 27));
    EXPECT_GT(m->heap_collections, before);
    EXPECT_EQ(text(gapic_ref(v.get(t, 0))), "first(0)");
    for (unsigned p = 1; p < 27; ++p) {
        fill_heap_leaving(1);
        ASSERT_TRUE(v.unifyAt(t, p, ref(integer(static_cast<int32_t>(p)))));
    }
    for (unsigned p = 1; p < 27; ++p)
        EXPECT_EQ(gapic_ref(v.get(t, p)), integer(static_cast<int32_t>(p))) << p;
}

TEST_F(HeapRoomTest, ListsCopiedIntoAFullHeapKeepTheirElementsAndOrder) {
    garbage();
    GapicListConsB l;
    const long source = ref(list({integer(1), flt(0.5), atom("c")}));
    fill_heap_leaving(3);
    ASSERT_TRUE(l.addListToList(source));
    gapic_ref(l.head) = atom("z");
    fill_heap_leaving(1);
    ASSERT_TRUE(l.addHeadToList());
    EXPECT_EQ(text(gapic_ref(l.list)), "[z,1,0.5,c]");
}

}  // namespace
}  // namespace bridge_test
