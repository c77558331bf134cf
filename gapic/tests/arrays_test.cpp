/*
 * Drives the array predicates through the BridgeTest fixture: arrays of int, float, atom and
 * weighted elements are created with new_c_object or register_c_object, changed and read through
 * their predicates, and checked by their printed form. Failing calls must return 0, write the
 * expected message to stderr or stdout, and leave the array as it was. The last test uses
 * int_array and float_array directly from C++.
 */
#include <sstream>

#include "bridge_fixture.h"
#include "gapic/arrays.h"
#include "gapic/object_predicates.h"

namespace bridge_test {
namespace {

class ArraysTest : public BridgeTest {
protected:
    // With no initial list the object is made empty by new_c_object; otherwise register_c_object
    // builds it from init. The bound handle is returned dereferenced.
    term_cell make(const char *type, term_cell init = 0) {
        const term_cell h = var();
        if (init == 0)
            EXPECT_EQ(call(new_c_object, {atom(type), h}), 1);
        else
            EXPECT_EQ(call(register_c_object, {atom(type), init, h}), 1);
        return deref(h);
    }
    std::string printed(term_cell h) {
        // Only what print_c_object writes to stdout is kept.
        return capture([&] { call(print_c_object, {h}); }).out;
    }
};

TEST_F(ArraysTest, SetGrowsWithZerosAndExpandNeverShrinks) {
    const term_cell h = make("int_array");
    // Setting index 5 on an empty array grows it to six entries, the new ones zero.
    EXPECT_EQ(call(int_array_set, {h, integer(5), integer(7)}), 1);
    EXPECT_EQ(printed(h), "int_array{6}[0,0,0,0,0,7]");
    // Expanding to 2 keeps all six entries; add_value then adds -2 at index 5 (7-2=5) and grows
    // the array by one when it writes index 6.
    EXPECT_EQ(call(int_array_expand_to, {h, integer(2)}), 1);
    EXPECT_EQ(call(int_array_add_value, {h, integer(5), integer(-2)}), 1);
    EXPECT_EQ(call(int_array_add_value, {h, integer(6), integer(3)}), 1);
    EXPECT_EQ(printed(h), "int_array{7}[0,0,0,0,0,5,3]");
    const term_cell size = var();
    EXPECT_EQ(call(int_array_get_size, {h, size}), 1);
    EXPECT_EQ(deref(size), integer(7));
    EXPECT_EQ(call(int_array_remove_all, {h}), 1);
    EXPECT_EQ(printed(h), "int_array{0}[]");
}

TEST_F(ArraysTest, GetBindsOrComparesAndChecksTheIndex) {
    const term_cell h = make("int_array", list({integer(4)}));
    // A bound third argument is compared with the stored value instead of being bound.
    EXPECT_EQ(call(int_array_get, {h, integer(0), integer(5)}), 0);
    EXPECT_EQ(call(int_array_get, {h, integer(0), integer(4)}), 1);
    auto c = capture([&] {
        // Index 1 is past the single entry; negative indices are refused by get, set and expand_to
        // alike.
        EXPECT_EQ(call(int_array_get, {h, integer(1), var()}), 0);
        EXPECT_EQ(call(int_array_get, {h, integer(-1), var()}), 0);
        EXPECT_EQ(call(int_array_set, {h, integer(-1), integer(1)}), 0);
        EXPECT_EQ(call(int_array_expand_to, {h, integer(-3)}), 0);
    });
    EXPECT_EQ(c.err, "int_array_get/3 - arg 2: index out of range: 1\n"
                     "int_array_get/3 - arg 2: index out of range: -1\n"
                     "int_array_set/3 - arg 2: index out of range: -1\n"
                     "int_array_expand_to/2 - arg 2: index out of range: -3\n");
    EXPECT_EQ(printed(h), "int_array{1}[4]");
}

TEST_F(ArraysTest, WrongKindsAreRefusedWithoutChangingTheArray) {
    const term_cell f = make("float_array", list({flt(1.5)}));
    auto c = capture([&] {
        // An integer is not accepted where a float is, nor an atom where an index is.
        EXPECT_EQ(call(float_array_pushback, {f, integer(3)}), 0);
        EXPECT_EQ(call(float_array_set, {f, atom("x"), flt(1.0)}), 0);
    });
    EXPECT_EQ(c.err,
              "float_array_pushback/2 - arg 2: Term has invalid type! (a float is expected, not an integer)\n"
              "float_array_set/3 - arg 2: Term has invalid type! (an integer is expected, not an atom)\n");
    EXPECT_EQ(printed(f), "float_array{1}[1.5]");
    EXPECT_EQ(call(float_array_pushback, {f, flt(-2.25)}), 1);
    const term_cell v = var();
    EXPECT_EQ(call(float_array_get, {f, integer(1), v}), 1);
    EXPECT_EQ(text(v), "-2.25");
    EXPECT_EQ(call(float_array_get, {f, integer(1), flt(-2.25)}), 1);
}

TEST_F(ArraysTest, CreationNeedsAProperListOfTheRightKind) {
    // The heap's live count must be unchanged after every refused creation, so a failed
    // register_c_object leaves no object behind.
    const int live = the_gapic_heap.LiveCount();
    struct Case {
        const char *type;
        term_cell init;
    } cases[] = {
        {"int_array", list({integer(1), atom("a"), integer(3)})},
        {"float_array", list({flt(1.0), atom("a")})},
        {"atom_array", list({atom("a")}, var())},
        {"weighted_int_array", list({s("*", {integer(1), integer(2)})})},
    };
    for (const Case &k : cases) {
        capture([&] { EXPECT_EQ(call(register_c_object, {atom(k.type), k.init, var()}), 0) << k.type; });
    }
    EXPECT_EQ(the_gapic_heap.LiveCount(), live);
}

TEST_F(ArraysTest, SetListReplacesAllOrNothing) {
    const term_cell h = make("int_array", list({integer(9)}));
    EXPECT_EQ(call(int_array_set_list, {h, list({integer(1), integer(2)})}), 1);
    EXPECT_EQ(printed(h), "int_array{2}[1,2]");
    auto c = capture([&] {
        // A partial list fails in the length check and one bad element fails the whole call;
        // either way the earlier content stays.
        EXPECT_EQ(call(int_array_set_list, {h, list({integer(5)}, atom("b"))}), 0);
        EXPECT_EQ(call(int_array_set_list, {h, list({integer(5), atom("z")})}), 0);
    });
    EXPECT_EQ(c.out,
              "bridgelib: list_length: arg 1 is not a list (last element is not nil; failing ...\n");
    EXPECT_EQ(printed(h), "int_array{2}[1,2]");
}

TEST_F(ArraysTest, WeightedAndAtomArrays) {
    const term_cell w = make("weighted_float_array", list({s("*", {flt(0.5), flt(2.5)})}));
    EXPECT_EQ(printed(w), "weighted_float_array{1}[(0.5*2.5)]");
    const term_cell wa = make("weighted_atom_array");
    // Weighted entries are written Weight*Value with a float weight; the failing calls try a wrong
    // value kind, an integer weight, another functor and a bare atom.
    EXPECT_EQ(call(weighted_atom_array_pushback, {wa, s("*", {flt(1.5), atom("k")})}), 1);
    auto c = capture([&] {
        EXPECT_EQ(call(weighted_atom_array_pushback, {wa, s("*", {flt(1.5), integer(3)})}), 0);
        EXPECT_EQ(call(weighted_atom_array_pushback, {wa, s("*", {integer(1), atom("k")})}), 0);
        EXPECT_EQ(call(weighted_atom_array_pushback, {wa, s("w", {flt(1.5)})}), 0);
        EXPECT_EQ(call(weighted_atom_array_pushback, {wa, atom("k")}), 0);
    });
    EXPECT_EQ(c.err, "weighted_atom_array::pushback: arg 1,2 is not of correct type\n"
                     "weighted_atom_array::pushback: arg 1,2 is not of correct type\n"
                     "Not that many arguments in functor\n"
                     "Term has invalid type!\n");
    EXPECT_EQ(printed(wa), "weighted_atom_array{1}[(1.5*k)]");

    const term_cell a = make("atom_array");
    EXPECT_EQ(call(atom_array_pushback, {a, atom("x")}), 1);
    c = capture([&] { EXPECT_EQ(call(atom_array_pushback, {a, integer(3)}), 0); });
    EXPECT_EQ(c.err, "atom_array::pushback: arg 1 is not of correct type\n");
    EXPECT_EQ(printed(a), "atom_array{1}[x]");
}

TEST_F(ArraysTest, HandlesOfAnotherTypeAreRefused) {
    const term_cell f = make("float_array");
    auto c = capture([&] { EXPECT_EQ(call(int_array_pushback, {f, integer(1)}), 0); });
    // A float_array handle is not accepted by an int_array predicate, and an atom is no handle at
    // all.
    EXPECT_EQ(c.err, "HeapGetFromTerm returns 0\nint_array_pushback/2 - arg 1: invalid c object ID \n");
    c = capture([&] { EXPECT_EQ(call(int_array_get_size, {atom("x"), var()}), 0); });
    EXPECT_EQ(c.err, "Illegal prolog id: -1\nHeapGetFromTerm returns 0\n"
                     "int_array_get_size/2 - arg 1: invalid c object ID \n");
}

TEST_F(ArraysTest, ExportedMembersForOtherLibraries) {
    int_array a;
    a.pushback(3);
    a.pushback(-4);
    EXPECT_EQ(a.getSize(), 2);
    EXPECT_EQ(a.get(1), -4);
    // Out-of-range reads from C++ give 0 or 0.0 rather than failing.
    EXPECT_EQ(a.get(2), 0);
    float_array f;
    f.pushback(0.5);
    EXPECT_EQ(f.get(0), 0.5);
    EXPECT_EQ(f.get(-1), 0.0);
}

}  // namespace
}  // namespace bridge_test
