/*
 * Drives the Prolog-facing object predicates through the fixture's call helper. It checks their
 * return codes, their messages on captured standard output and error, and their effect on the
 * object heap. Objects are made with new_c_object/2 or register_c_object/3 and are named by handle
 * terms or by plain integer ids, depending on the predicate. The tests cover bad and stale
 * handles, cleanup when the output cannot take the handle, deep copies, heap and type listings,
 * persistence, and a few service and test predicates.
 */
#include "bridge_fixture.h"
#include "gapic/arrays.h"
#include "gapic/object_predicates.h"

namespace bridge_test {
namespace {

class ObjectPredicatesTest : public BridgeTest {
protected:
    // Creates an object of the type through new_c_object/2 and returns its id.
    int create(const char *type) {
        // The output starts unbound so the predicate can bind it to the new handle; PrologIDToInt
        // then reads the id back from it.
        const term_cell h = var();
        EXPECT_EQ(call(new_c_object, {atom(type), h}), 1);
        int id = -1;
        PrologIDToInt(ref(h), &id);
        return id;
    }
    // Like create, but register_c_object/3 builds the object from an initial term such as a list.
    int create_from(const char *type, term_cell init) {
        const term_cell h = var();
        EXPECT_EQ(call(register_c_object, {atom(type), init, h}), 1);
        int id = -1;
        PrologIDToInt(ref(h), &id);
        return id;
    }
};

TEST_F(ObjectPredicatesTest, NewObjectRejectsUnknownTypesAndNonAtoms) {
    auto c = capture([&] {
        // Each bad type argument is reported on standard error in call order, and a non-atom gets
        // a different message from an unknown atom.
        EXPECT_EQ(call(new_c_object, {atom("no_such_type"), var()}), 0);
        EXPECT_EQ(call(new_c_object, {integer(42), var()}), 0);
        EXPECT_EQ(call(register_c_object, {integer(42), nil_atom, var()}), 0);
    });
    EXPECT_EQ(c.err,
              "new_c_object/2 : arg 1 (type) : no_such_type is not a registered type\n"
              "new_c_object/2 : arg 1 (type) should be an atom\n"
              "register_c_object/3 : arg 1 (type) should be an atom\n");
    // Collectable passes the type-name check but cannot be created, and that failure is reported
    // on standard output rather than on standard error.
    c = capture([&] { EXPECT_EQ(call(new_c_object, {atom("Collectable"), var()}), 0); });
    EXPECT_EQ(c.out, "new_c_object/2 fails\n");
}

// A handle deleted already, or one no object ever had, is reported and fails; nothing more is
// freed.
TEST_F(ObjectPredicatesTest, DeletingABadHandleReportsAndFails) {
    const int id = create("int_array");
    const term_cell h = handle(id);
    EXPECT_EQ(call(delete_c_object, {h}), 1);
    const size_t free_ids = the_gapic_heap.free_ids.size();
    // The bad handles are the id just deleted, an unused large id, a negative id, and the next
    // unused index. None of them changes the free list.
    for (const int bad : {id, 5000, -1, the_gapic_heap.count}) {
        auto c = capture([&] { EXPECT_EQ(call(delete_c_object, {handle(bad)}), 0) << bad; });
        EXPECT_EQ(c.err, "delete_c_object/1 : invalid ID " + std::to_string(bad) + "\n");
    }
    EXPECT_EQ(the_gapic_heap.free_ids.size(), free_ids);
    // A term that is not a handle at all gets its own message.
    auto c = capture([&] { EXPECT_EQ(call(delete_c_object, {atom("x")}), 0); });
    EXPECT_EQ(c.err, "delete_c_object/1 : arg 1 should be c object ID\n");
}

// An output that cannot take the new handle fails the call and frees the object made for it:
// a thousand such calls leave the heap as it was.
TEST_F(ObjectPredicatesTest, FailedHandleUnificationFreesTheNewObject) {
    const int live = the_gapic_heap.LiveCount();
    const int count = the_gapic_heap.count;
    // None of these can take the new handle: an atom, a different handle, an integer, a gapicgc
    // term with a non-integer argument, and a structure with another functor.
    const term_cell outputs[] = {atom("foo"), handle(999), integer(0), s("gapicgc", {atom("x")}), s("f", {var()})};
    for (int i = 0; i < 1000; ++i) {
        const term_cell out = outputs[i % 5];
        EXPECT_EQ(call(new_c_object, {atom("int_array"), out}), 0) << text(out);
        EXPECT_EQ(call(register_c_object, {atom("int_array"), list({integer(1)}), out}), 0) << text(out);
    }
    EXPECT_EQ(the_gapic_heap.LiveCount(), live);
    // Each failed call frees its object, so the next call reuses the same slot and count grows by
    // at most one index.
    EXPECT_LE(the_gapic_heap.count, count + 1);
    // The trail back at its start shows that the failed unifications left no bindings behind.
    EXPECT_EQ(m->TR, m->trail_start);
    // A partly bound output still takes the handle.
    const term_cell id = var();
    // A gapicgc term with an unbound argument unifies, binding that variable to the new id.
    EXPECT_EQ(call(new_c_object, {atom("int_array"), s("gapicgc", {id})}), 1);
    EXPECT_NE(the_gapic_heap.live(int_value(deref(id))), nullptr);
}

// A handle kept after its object was deleted is refused by every predicate, even once a new
// object took the slot; the new object has a handle of its own and is not touched.
TEST_F(ObjectPredicatesTest, StaleHandlesAreRefusedAfterTheirSlotIsReused) {
    const int stale = create("int_array");
    ASSERT_EQ(call(delete_c_object, {handle(stale)}), 1);
    const int fresh = create("int_array");
    ASSERT_EQ(Gapic_Heap_Data::index_of(fresh), Gapic_Heap_Data::index_of(stale));
    ASSERT_NE(fresh, stale);
    // A stale handle fails in layers: the heap's message first, then HeapGetFromTerm's, then the
    // predicate's own.
    const std::string lookup = "Invalid cheap id: " + std::to_string(stale) + "\n";
    auto c = capture([&] { EXPECT_EQ(call(int_array_pushback, {handle(stale), integer(9)}), 0); });
    EXPECT_EQ(c.err, lookup + "HeapGetFromTerm returns 0\nint_array_pushback/2 - arg 1: invalid c object ID \n");
    c = capture([&] {
        EXPECT_EQ(call(print_c_object, {handle(stale)}), 0);
        EXPECT_EQ(call(delete_c_object, {handle(stale)}), 0);
        // The persistence and copy predicates take bare integer ids, not handles.
        EXPECT_EQ(call(make_c_object_persistent, {integer(stale)}), 0);
        EXPECT_EQ(call(copy_c_object, {integer(fresh), integer(stale)}), 0);
    });
    EXPECT_EQ(c.err, "print_c_object/1 : invalid c object ID " + std::to_string(stale) +
                         "\ndelete_c_object/1 : invalid ID " + std::to_string(stale) +
                         "\nmake_c_object_persistent/1 : invalid ID\ncopy_c_object/2 : arg 2 : invalid c object id " +
                         std::to_string(stale) + "\n");
    const term_cell size = var();
    ASSERT_EQ(call(int_array_get_size, {handle(fresh), size}), 1);
    EXPECT_EQ(deref(size), integer(0));
    EXPECT_EQ(call(int_array_pushback, {handle(fresh), integer(9)}), 1);
    EXPECT_EQ(call(delete_c_object, {handle(fresh)}), 1);
}

TEST_F(ObjectPredicatesTest, RegisterBuildsFromTheInitialTermOrReportsTheFailure) {
    const int id = create_from("int_array", list({integer(1), integer(2), integer(3)}));
    auto c = capture([&] { EXPECT_EQ(call(print_c_object, {handle(id)}), 1); });
    // Printing gives the type, the element count in braces and then the elements, with no trailing
    // newline.
    EXPECT_EQ(c.out, "int_array{3}[1,2,3]");
    const int live = the_gapic_heap.LiveCount();
    c = capture([&] {
        EXPECT_EQ(call(register_c_object, {atom("int_array"), list({integer(1), atom("a")}), var()}), 0);
    });
    EXPECT_EQ(c.out, "register_c_object/3 (type) : int_array fails\n");
    EXPECT_EQ(the_gapic_heap.LiveCount(), live);
}

TEST_F(ObjectPredicatesTest, CopyChecksIdsAndTypesAndCopiesDeeply) {
    const int ints = create_from("int_array", list({integer(4)}));
    const int atoms = create_from("atom_array", list({atom("p"), atom("q")}));
    const int target = create("atom_array");
    auto c = capture([&] {
        // Each message names the failing argument; a type mismatch shows both ids with their type
        // names.
        EXPECT_EQ(call(copy_c_object, {integer(ints), integer(atoms)}), 0);
        EXPECT_EQ(call(copy_c_object, {integer(ints), integer(9999)}), 0);
        EXPECT_EQ(call(copy_c_object, {integer(9999), integer(ints)}), 0);
        EXPECT_EQ(call(copy_c_object, {atom("x"), integer(ints)}), 0);
    });
    EXPECT_EQ(c.err, "copy_c_object/2 : args have different types (" + std::to_string(ints) +
                         ":int_array=" + std::to_string(atoms) + ":atom_array)\n"
                         "copy_c_object/2 : arg 2 : invalid c object id 9999\n"
                         "copy_c_object/2 : arg 1 : invalid c object id 9999\n"
                         "copy_c_object/2 - arg 1: Term has invalid type! (an integer is expected, not an atom)\n");
    EXPECT_EQ(call(copy_c_object, {integer(target), integer(atoms)}), 1);
    // Copying an object onto itself also succeeds.
    EXPECT_EQ(call(copy_c_object, {integer(target), integer(target)}), 1);
    // The copy owns its own symbol slots: deleting the source leaves it intact.
    EXPECT_EQ(call(delete_c_object, {handle(atoms)}), 1);
    c = capture([&] { call(print_c_object, {handle(target)}); });
    EXPECT_EQ(c.out, "atom_array{2}[p,q]");
}

TEST_F(ObjectPredicatesTest, HeapListingsAndCount) {
    // With the heap and its free list emptied, the three objects take increasing fresh indices, so
    // the listing order below is fixed.
    the_gapic_heap.ClearAll();
    the_gapic_heap.free_ids.clear();  // fresh ids, in increasing order
    const int a = create("int_array");
    const int b = create("float_array");
    const int d = create("atom_array");
    call(delete_c_object, {handle(b)});
    const term_cell heap = var();
    EXPECT_EQ(call(gapic_get_heap, {heap}), 1);
    // One (handle : type) pair per live object; the deleted float_array is absent.
    EXPECT_EQ(text(heap), "[:(gapicgc(" + std::to_string(a) + "),int_array),:(gapicgc(" +
                              std::to_string(d) + "),atom_array)]");
    auto c = capture([&] { call(gapic_list_heap, {}); });
    EXPECT_EQ(c.out, std::to_string(a) + ": int_array\n" + std::to_string(d) + ": atom_array\n");
    const term_cell size = var();
    EXPECT_EQ(call(gapic_get_heapsize, {size}), 1);
    EXPECT_EQ(deref(size), integer(the_gapic_heap.count));
    // The size argument must unify with count, so any other integer fails.
    EXPECT_EQ(call(gapic_get_heapsize, {integer(the_gapic_heap.count + 1)}), 0);
    EXPECT_EQ(call(gapic_heap_clear, {}), 1);
    EXPECT_EQ(the_gapic_heap.LiveCount(), 0);
}

TEST_F(ObjectPredicatesTest, ListTypesShowsTheRegistry) {
    auto c = capture([&] { call(gapic_list_types, {}); });
    // rfind from position 0 checks that the output starts with the type-count line followed by the
    // entry for index 0.
    EXPECT_EQ(c.out.rfind("#types:" + std::to_string(the_gapic_type_registry.size()) + "\n0 ", 0), 0u);
    EXPECT_NE(c.out.find(" int_array\n"), std::string::npos);
    std::vector<gapic_type *> saved;
    // Swapping in an empty vector empties the registry for this one call only, and the second swap
    // restores it.
    saved.swap(the_gapic_type_registry);
    c = capture([&] { call(gapic_list_types, {}); });
    saved.swap(the_gapic_type_registry);
    EXPECT_EQ(c.out, "#types:0\n");
}

TEST_F(ObjectPredicatesTest, PrintReportsNonHandlesAndInvalidIds) {
    auto c = capture([&] {
        EXPECT_EQ(call(print_c_object, {integer(3)}), 0);
        // print_c_object_file/2 reports a bad id under the print_c_object/1 name.
        EXPECT_EQ(call(print_c_object_file, {handle(9999), atom("user")}), 0);
    });
    EXPECT_EQ(c.err, "print_c_object/1 : arg 1 should be c object ID\n"
                     "print_c_object/1 : invalid c object ID 9999\n");
    const int id = create("int_array");
    c = capture([&] { EXPECT_EQ(call(print_c_object_file, {handle(id), atom("user")}), 1); });
    EXPECT_EQ(c.out, "");
}

TEST_F(ObjectPredicatesTest, PersistenceOfValidObjectsOnly) {
    const int id = create("int_array");
    // Persistence shows as a nonzero NeededByC on the slot, and unmaking it brings that back to
    // zero.
    EXPECT_EQ(call(make_c_object_persistent, {integer(id)}), 1);
    EXPECT_NE(the_gapic_heap.slot(id)->NeededByC(), 0);
    EXPECT_EQ(call(unmake_c_object_persistent, {integer(id)}), 1);
    EXPECT_EQ(the_gapic_heap.slot(id)->NeededByC(), 0);
    auto c = capture([&] {
        EXPECT_EQ(call(make_c_object_persistent, {integer(9999)}), 0);
        EXPECT_EQ(call(unmake_c_object_persistent, {atom("x")}), 0);
    });
    EXPECT_EQ(c.err,
              "make_c_object_persistent/1 : invalid ID\n"
              "unmake_c_object_persistent/1 - arg 1: Term has invalid type! (an integer is expected, not an atom)\n");
}

TEST_F(ObjectPredicatesTest, ServicePredicates) {
    // A non-integer argument fails and leaves _gapic_talking unchanged. The global is reset to 0
    // afterwards because later tests share it.
    EXPECT_EQ(call(gapic_set_ctalking, {integer(2)}), 1);
    EXPECT_EQ(_gapic_talking, 2);
    auto c = capture([&] { EXPECT_EQ(call(gapic_set_ctalking, {atom("x")}), 0); });
    EXPECT_EQ(_gapic_talking, 2);
    _gapic_talking = 0;
    // f(a) is a header and one argument cell, reached through a reference: 5 cells.
    const term_cell size = var();
    EXPECT_EQ(call(gapic_term_size, {s("f", {atom("a")}), size}), 1);
    // The predicate reports term_size of the term divided by 4; a plain atom gives 1.
    EXPECT_EQ(deref(size), integer(term_size(s("f", {atom("a")})) / 4));
    EXPECT_EQ(call(gapic_term_size, {atom("a"), integer(1)}), 1);
}

TEST_F(ObjectPredicatesTest, TestTermArrayPredicates) {
    const term_cell array = var();
    EXPECT_EQ(call(gapic_test_parray_create, {array}), 1);
    for (int i = 0; i < 3; ++i) {
        const term_cell index = var();
        // Each add binds its third argument to the new element's index, counting from 0.
        EXPECT_EQ(call(gapic_test_parray_add, {array, s("item", {integer(i)}), index}), 1);
        EXPECT_EQ(deref(index), integer(i));
    }
    // After three adds the next index is 3, so a given index of 7 cannot unify and the call fails.
    EXPECT_EQ(call(gapic_test_parray_add, {array, atom("x"), integer(7)}), 0);
    // A new array starts from index 0 again.
    const term_cell fresh = var();
    EXPECT_EQ(call(gapic_test_parray_create, {fresh}), 1);
    EXPECT_EQ(call(gapic_test_parray_add, {fresh, atom("y"), integer(0)}), 1);
}

}  // namespace
}  // namespace bridge_test
