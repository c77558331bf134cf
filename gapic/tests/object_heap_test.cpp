/*
 * Exercises the object heap and its collectable wrappers through two test classes: a base Shape
 * whose type has a default creator, and a Square subtype whose type has none. new_object follows
 * the bridge's own path: register a slot, then build the wrapper in place in it. Each id encodes a
 * slot index and a generation. The tests cover growth, the order of reuse, retirement of slots
 * whose generations are used up, rejection of stale ids, typed lookup, reference counts and
 * sweeping. Tests that build a private Gapic_Heap free its chunked slot storage by hand.
 */
#include <algorithm>
#include <cstdlib>
#include <vector>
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

// Only the base type gets a default creator; square_type passes null, and that is why
// RegisterDefault fails in the creation test below.
gapic_type shape_type("test_shape", DefaultCreateCollectable<GapicCollectable<Shape, &shape_type>>,
                      nullptr, gapic_type::QueueLater);
using ShapeW = GapicCollectable<Shape, &shape_type>;
gapic_type square_type("test_square", nullptr, nullptr, gapic_type::QueueLater);
using SquareW = GapicSubCollectable<Square, &square_type, ShapeW>;

using HeapTest = BridgeTest;

// The returned value is the heap id, which carries a generation as well as the slot index, so it
// can differ from the bare index.
int new_object(Shape *data) {
    Collectable *slot;
    const int id = the_gapic_heap.Register(&slot);
    CreateCollectable<ShapeW>(slot, data);
    return id;
}

// The slot storage of a heap made by a test (the process-wide heap keeps its own).
void free_slots(Gapic_Heap &heap) {
    // Slots are allocated in chunks of ChunkSlots, so capacity / ChunkSlots gives the number of
    // chunk arrays to delete before the pointer table itself is freed with std::free.
    for (int c = 0; c < heap.capacity / Gapic_Heap_Data::ChunkSlots; ++c) delete[] heap.slots[c];
    std::free(heap.slots);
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
    // Growth adds chunks rather than reallocating them, so the pointer handed out for id 0 still
    // names slot 0 after the table doubled.
    EXPECT_EQ(heap.slot(0), first);
    free_slots(heap);
}

TEST_F(HeapTest, FreedSlotsAreReusedLastFreedFirstAndCountStays) {
    int ids[8];
    for (int &id : ids) id = new_object(new Shape);
    const int count = the_gapic_heap.count;
    the_gapic_heap.Del(ids[3]);
    the_gapic_heap.Del(ids[7]);
    the_gapic_heap.Del(ids[7]);  // a second delete frees nothing more
    // Reuse is last freed first: index 7 was freed after index 3, so it comes back first, and the
    // third new object takes the next fresh index, equal to the old count.
    const int again7 = new_object(new Shape), again3 = new_object(new Shape);
    EXPECT_EQ(Gapic_Heap_Data::index_of(again7), Gapic_Heap_Data::index_of(ids[7]));
    EXPECT_EQ(Gapic_Heap_Data::index_of(again3), Gapic_Heap_Data::index_of(ids[3]));
    EXPECT_EQ(Gapic_Heap_Data::index_of(new_object(new Shape)), count);
    EXPECT_EQ(the_gapic_heap.count, count + 1);
}

// A deleted object's id names nothing, even once its slot holds a newer object: the new object
// has an id of its own, and the old one is reported as any invalid id.
TEST_F(HeapTest, StaleIdsNameNoObjectAfterTheirSlotIsReused) {
    const int old_id = new_object(new Shape);
    the_gapic_heap.Del(old_id);
    auto *square = new Square;
    const int new_id = new_object(square);
    // The freed slot is taken by the next registration, so both ids share an index but carry
    // different generations.
    ASSERT_EQ(Gapic_Heap_Data::index_of(new_id), Gapic_Heap_Data::index_of(old_id));
    EXPECT_NE(new_id, old_id);
    EXPECT_EQ(the_gapic_heap.live(old_id), nullptr);
    auto c = capture([&] { EXPECT_EQ(HeapGetCollectable<ShapeW>(old_id), nullptr); });
    EXPECT_EQ(c.err, "Invalid cheap id: " + std::to_string(old_id) + "\n");
    the_gapic_heap.Del(old_id);  // a stale id frees nothing
    ASSERT_NE(HeapGetCollectable<ShapeW>(new_id), nullptr);
    EXPECT_EQ(HeapGetCollectable<ShapeW>(new_id)->object(), square);
    // gapic_heap_id_of maps a wrapper back to its current id, and gives -1 for a Collectable that
    // sits in no heap slot.
    EXPECT_EQ(gapic_heap_id_of(the_gapic_heap.slot(new_id)), new_id);
    Collectable elsewhere;
    EXPECT_EQ(gapic_heap_id_of(&elsewhere), -1);
}

// Each reuse of a slot gives a new id, all of them small integers; a slot whose generations are
// used up is retired, so that no id ever comes back while fresh slots remain.
TEST_F(HeapTest, ASlotRetiresRatherThanGiveAnIdTwice) {
    Gapic_Heap heap;
    std::vector<int> ids{heap.Register(nullptr)};
    // Generations - 1 delete-and-register cycles on index 0 use up all of its generations, each
    // cycle yielding a new id on the same index.
    for (int i = 1; i < Gapic_Heap_Data::Generations; ++i) {
        heap.Del(ids.back());
        ids.push_back(heap.Register(nullptr));
        EXPECT_EQ(Gapic_Heap_Data::index_of(ids.back()), 0);
    }
    heap.Del(ids.back());
    // Once its last generation is freed, index 0 is retired rather than reused, so the next
    // registration takes fresh index 1.
    EXPECT_EQ(heap.Register(nullptr), 1);
    for (int id : ids) EXPECT_FALSE(heap.valid_id(id)) << id;
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    EXPECT_LE(ids.back(), SMALL_INT_MAX);
    free_slots(heap);
}

// Once every index has been handed out and no slot has generations left, the slot retired longest
// ago is reused from its first generation (said once); with every slot holding an object,
// registration is refused with a message.
TEST_F(HeapTest, AFullHeapReusesTheOldestRetiredSlotThenRefuses) {
    Gapic_Heap heap;
    int last = -1;
    for (int i = 0; i < Gapic_Heap_Data::MaxSlots; ++i) last = heap.Register(nullptr);
    ASSERT_EQ(last, Gapic_Heap_Data::MaxSlots - 1);
    ASSERT_EQ(heap.count, Gapic_Heap_Data::MaxSlots);
    // Runs one index through all of its generations and frees the last, leaving that index
    // retired; returns every id it used.
    const auto cycle_until_retired = [&](int id) {
        std::vector<int> ids{id};
        for (int i = 1; i < Gapic_Heap_Data::Generations; ++i) {
            heap.Del(ids.back());
            ids.push_back(heap.Register(nullptr));
            EXPECT_EQ(Gapic_Heap_Data::index_of(ids.back()), Gapic_Heap_Data::index_of(id));
        }
        heap.Del(ids.back());
        return ids;
    };
    const std::vector<int> ids5 = cycle_until_retired(5);
    cycle_until_retired(9);
    for (int id : ids5) EXPECT_FALSE(heap.valid_id(id)) << id;
    // Index 5 was retired before index 9, so it is reused first; the notice about reusing retired
    // slots appears only on this first occasion, as the empty error output for index 9 shows.
    auto first = capture([&] { EXPECT_EQ(heap.Register(nullptr), 5); });
    EXPECT_NE(first.err.find("retired slots are used again"), std::string::npos) << first.err;
    auto second = capture([&] { EXPECT_EQ(heap.Register(nullptr), 9); });
    EXPECT_EQ(second.err, "");
    Collectable *slot = nullptr;
    // With every index holding an object, Register returns -1, leaves the out-pointer as it was
    // and reports the limit.
    auto full = capture([&] { EXPECT_EQ(heap.Register(&slot), -1); });
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(full.err, "Gapic_Heap: the object heap is full (" + std::to_string(Gapic_Heap_Data::MaxSlots) +
                            " objects)\n");
    // A freed slot with generations left is taken before any retired one.
    heap.Del(7);
    // Index 7 was never cycled, so its reuse gets generation 1, stored above the IndexBits index
    // bits: the id is (1 << IndexBits) | 7.
    EXPECT_EQ(heap.Register(nullptr), 1 << Gapic_Heap_Data::IndexBits | 7);
    free_slots(heap);
}

TEST_F(HeapTest, SubclassIsFoundAsItsBaseClassButIsTypeIsExact) {
    gapic_type *types[] = {&shape_type, &square_type};
    for (gapic_type *t : types) t->RegisterYourself();
    Collectable *slot;
    const int id = the_gapic_heap.Register(&slot);
    CreateCollectable<SquareW>(slot, new Square);
    // is_type matches the exact type only, yet a lookup through the base wrapper ShapeW still
    // accepts the Square.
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
    // Three ways to miss: a negative id, a freed id, and an index beyond any handed out. Each one
    // produces the same message.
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
    // The failed creation had already taken an id; its index goes back on the free list, so the
    // next registration reuses it.
    EXPECT_EQ(the_gapic_heap.free_ids.back(), Gapic_Heap_Data::index_of(id));
    EXPECT_FALSE(the_gapic_heap.valid_id(id));
}

TEST_F(HeapTest, PersistenceCountIsKeptOutsideTheData) {
    const int id = new_object(new Shape);
    Collectable *c = the_gapic_heap.slot(id);
    // The count is kept in the wrapper, not in the Shape it wraps. NeededByC turns nonzero after
    // one IncRefCount and back to zero after one DecRefCount.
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
        // Only kept is marked. The collection returns 1 and removes just dropped, because
        // persistent survives unmarked through its reference count. Reset_Marks then clears the
        // marks for later collections.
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
    // The base wrapper has no data of its own. Print writes a placeholder, Copy returns 0, and
    // Write reports on standard error instead of writing anything.
    bare.Print(os);
    EXPECT_EQ(os.str(), "*unprintable*");
    EXPECT_EQ(bare.Copy(0), 0);
    EXPECT_STREQ(bare.type_name(), "Collectable");
    auto c = capture([&] { bare.Write(os); });
    EXPECT_EQ(c.err, "Collectable::Write : not specialised this c object\n");
}

}  // namespace
}  // namespace bridge_test
