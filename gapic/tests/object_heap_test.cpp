#include <cstdlib>
#include <sstream>

#include "bridge_fixture.h"

namespace bridge_test {
namespace {

struct Shape {
    int sides = 3;
    virtual ~Shape() = default;
    void Print(std::ostream &os) const { os << "shape" << sides; }
};
struct Square : Shape {
    Square() { sides = 4; }
};

gapic_type shape_type("test_shape", DefaultCreateCollectable<GapicCollectable<Shape, &shape_type>>,
                      nullptr, gapic_type::QueueLater);
using ShapeW = GapicCollectable<Shape, &shape_type>;
gapic_type square_type("test_square", nullptr, nullptr, gapic_type::QueueLater);
using SquareW = GapicSubCollectable<Square, &square_type, ShapeW>;

using HeapTest = BridgeTest;

int new_object(Shape *data) {
    Collectable *slot;
    const int id = the_gapic_heap.Register(&slot);
    CreateCollectable<ShapeW>(slot, data);
    return id;
}

TEST_F(HeapTest, SlotsGrowTo1024ThenDoubleAndNeverMove) {
    Gapic_Heap heap;
    Collectable *first;
    EXPECT_EQ(heap.Register(&first), 0);
    EXPECT_EQ(heap.capacity, 1024);
    for (int i = 1; i < 1024; ++i) heap.Register(nullptr);
    EXPECT_EQ(heap.capacity, 1024);
    EXPECT_EQ(heap.Register(nullptr), 1024);
    EXPECT_EQ(heap.capacity, 2048);
    EXPECT_EQ(heap.slot(0), first);
    for (int c = 0; c < heap.capacity / Gapic_Heap_Data::ChunkSlots; ++c) delete[] heap.slots[c];
    std::free(heap.slots);
}

TEST_F(HeapTest, FreedIdsAreReusedLastFreedFirstAndCountStays) {
    int ids[8];
    for (int &id : ids) id = new_object(new Shape);
    const int count = the_gapic_heap.count;
    the_gapic_heap.Del(ids[3]);
    the_gapic_heap.Del(ids[7]);
    the_gapic_heap.Del(ids[7]);  // a second delete frees nothing more
    EXPECT_EQ(new_object(new Shape), ids[7]);
    EXPECT_EQ(new_object(new Shape), ids[3]);
    EXPECT_EQ(new_object(new Shape), count);
    EXPECT_EQ(the_gapic_heap.count, count + 1);
}

TEST_F(HeapTest, SubclassIsFoundAsItsBaseClassButIsTypeIsExact) {
    gapic_type *types[] = {&shape_type, &square_type};
    for (gapic_type *t : types) t->RegisterYourself();
    Collectable *slot;
    const int id = the_gapic_heap.Register(&slot);
    CreateCollectable<SquareW>(slot, new Square);
    EXPECT_FALSE(slot->is_type(&shape_type));
    EXPECT_TRUE(slot->is_type(&square_type));
    ASSERT_NE(HeapGetCollectable<ShapeW>(id), nullptr);
    EXPECT_EQ(HeapGetCollectable<ShapeW>(id)->object()->sides, 4);
    EXPECT_NE(HeapGetCollectable<SquareW>(id), nullptr);
    EXPECT_STREQ(slot->type_name(), "test_square");

    const int plain = new_object(new Shape);
    auto c = capture([&] { EXPECT_EQ(HeapGetCollectable<SquareW>(plain), nullptr); });
    EXPECT_EQ(c.err, "");  // another class: null without a message
}

TEST_F(HeapTest, LookupOfMissingIdsReports) {
    const int id = new_object(new Shape);
    the_gapic_heap.Del(id);
    for (int bad : {-1, id, the_gapic_heap.count + 5}) {
        auto c = capture([&] { EXPECT_EQ(HeapGetCollectable<ShapeW>(bad), nullptr); });
        EXPECT_EQ(c.err, "Invalid cheap id: " + std::to_string(bad) + "\n");
    }
}

TEST_F(HeapTest, FailedCreationLeavesNoLiveSlotAndFreesTheId) {
    const int live_before = the_gapic_heap.LiveCount();
    int id = -1;
    EXPECT_FALSE(square_type.RegisterDefault(&id));  // no default creator: 0
    EXPECT_EQ(the_gapic_heap.LiveCount(), live_before);
    EXPECT_EQ(the_gapic_heap.free_ids.back(), id);
}

TEST_F(HeapTest, PersistenceCountIsKeptOutsideTheData) {
    const int id = new_object(new Shape);
    Collectable *c = the_gapic_heap.slot(id);
    EXPECT_EQ(c->NeededByC(), 0);
    EXPECT_EQ(c->IncRefCount(), 1);
    EXPECT_EQ(HeapGetCollectable<ShapeW>(id)->object()->sides, 3);
    EXPECT_NE(c->NeededByC(), 0);
    EXPECT_EQ(c->DecRefCount(), 1);
    EXPECT_EQ(c->NeededByC(), 0);
    Collectable bare;
    EXPECT_EQ(bare.IncRefCount(), 0);
}

TEST_F(HeapTest, CollectorSweepsUnmarkedObjectsExceptPersistentOnes) {
    const int kept = new_object(new Shape);
    const int persistent = new_object(new Shape);
    const int dropped = new_object(new Shape);
    the_gapic_heap.slot(persistent)->IncRefCount();
    auto c = capture([&] {
        Gapic_Garbage_Collector::Start_Collection(false);
        Gapic_Garbage_Collector::Mark_Collected(kept);
        EXPECT_EQ(Gapic_Garbage_Collector::End_Collection(false), 1);
        Gapic_Garbage_Collector::Reset_Marks();
    });
    EXPECT_NE(the_gapic_heap.live(kept), nullptr);
    EXPECT_NE(the_gapic_heap.live(persistent), nullptr);
    EXPECT_EQ(the_gapic_heap.live(dropped), nullptr);
    EXPECT_EQ(c.err, "");
}

TEST_F(HeapTest, BaseWrapperPrintsAndRefusesWhatItCannotDo) {
    Collectable bare;
    std::ostringstream os;
    bare.Print(os);
    EXPECT_EQ(os.str(), "*unprintable*");
    EXPECT_EQ(bare.Copy(0), 0);
    EXPECT_STREQ(bare.type_name(), "Collectable");
    auto c = capture([&] { bare.Write(os); });
    EXPECT_EQ(c.err, "Collectable::Write : not specialised this c object\n");
}

}  // namespace
}  // namespace bridge_test
