// Matrices through their predicates: creation from rows, the fill messages, shapes, indices out
// of range, wrapping arithmetic, atom slots, and the bit-packed matrix.
#include <sstream>
#include <string>

#include "bridge_fixture.h"
#include "gapic/matrices.h"
#include "gapic/object_predicates.h"

namespace bridge_test {
namespace {

// Helpers that create matrices through register_c_object and read results through output
// variables, with 0 standing for failure.
class MatricesTest : public BridgeTest {
protected:
    // A new object of the type from the initial term, as a handle; 0 when creation failed.
    term_cell make(const char *type, term_cell init) {
        const term_cell h = var();
        // The handle comes back through the third argument; on failure 0 is returned, which the
        // tests treat as no handle.
        return call(register_c_object, {atom(type), init, h}) == 1 ? deref(h) : 0;
    }
    term_cell rows(std::initializer_list<std::initializer_list<int32_t>> values) {
        term_cell result = nil_atom;
        // Rows and their values are built from the back so that each list keeps its given order:
        // rows({{1, 2}, {3}}) gives [[1,2],[3]].
        for (auto r = std::rbegin(values); r != std::rend(values); ++r) {
            term_cell row = nil_atom;
            for (auto v = std::rbegin(*r); v != std::rend(*r); ++v) row = gapic_build_pair(integer(*v), row);
            result = gapic_build_pair(row, result);
        }
        return result;
    }
    // Arguments are the handle, then args, then a fresh output variable last. Unlike call, the
    // term-reference count is not checked, only restored.
    term_cell get(int (*pred)(machine *), term_cell h, std::initializer_list<term_cell> args) {
        const term_cell out = var();
        std::vector<term_cell> all{h};
        all.insert(all.end(), args);
        all.push_back(out);
        int n = 1;
        for (term_cell a : all) m->A[n++] = a;
        const int32_t saved = m->term_ref_count;
        const int ok = pred(m);
        m->term_ref_count = saved;
        return ok == 1 ? deref(out) : 0;
    }
    std::string printed(term_cell h) {
        return capture([&] { call(print_c_object, {h}); }).out;
    }
    int free_slots() {
        int n = 0;
        // Free symbol slots form a chain: each free slot holds the index of the next one, and -1
        // ends it.
        for (int32_t i = m->symbol_slot_free; i != -1; i = static_cast<int32_t>(m->symbol_slots[i])) ++n;
        return n;
    }
};

TEST_F(MatricesTest, RowsFillTheMatrixRowMajor) {
    // Row-major with 3 columns: (1, 0) is flat index 3, holding 4, and flat index 5 holds 6.
    const term_cell h = make("int_matrix", s("int_matrix", {integer(2), integer(3), rows({{1, 2, 3}, {4, 5, 6}})}));
    ASSERT_NE(h, 0u);
    EXPECT_EQ(get(int_matrix_get, h, {integer(1), integer(0)}), integer(4));
    EXPECT_EQ(get(int_matrix_get_array, h, {integer(5)}), integer(6));
    EXPECT_EQ(get(int_matrix_get_size, h, {}), integer(6));
    EXPECT_EQ(printed(h), "int_array{2,3}[\n[1,2,3]\n[4,5,6]\n]\n");
    // The main functor is not checked; a wrong element kind leaves its position as it was.
    const term_cell g = make("int_matrix", s("m", {integer(1), integer(2), list({list({atom("a"), integer(7)})})}));
    ASSERT_NE(g, 0u);
    // The atom a is not an integer, so position (0, 0) keeps its initial 0.
    EXPECT_EQ(printed(g), "int_array{1,2}[\n[0,7]\n]\n");
    // Data that is no list leaves zeros, or [] for atoms.
    const term_cell a = make("atom_matrix", s("atom_matrix", {integer(1), integer(2), atom("none")}));
    EXPECT_EQ(printed(a), "atom_array{1,2}[\n[[],[]]\n]\n");
}

TEST_F(MatricesTest, RowsThatDoNotFitTheShapeFailCreationWithTheirMessage) {
    struct Case {
        const char *type;
        term_cell init;
        const char *out;  // before "register_c_object/3 (type) : ... fails"
        const char *err_start;
    };
    const term_cell x = atom("x");
    // Every case must fail creation; its output ends with the register_c_object failure line, and
    // only the start of standard error is checked.
    const Case cases[] = {
        {"int_matrix", s("int_matrix", {integer(2), integer(3), rows({{1, 2}, {4, 5, 6}})}),
         "int_matrix::Row_PutPrologList(0,_): not a list ([]/0)[cols=3,rows=2]\n", "Term has invalid type!\n"},
        {"int_matrix", s("int_matrix", {integer(2), integer(3), rows({{1, 2, 3, 4}, {4, 5, 6}})}),
         "int_matrix::Row_PutPrologList(0,_): list ends not with atom (nil) or is too long\n(./2)[cols=3,rows=2]\n", ""},
        {"int_matrix", s("int_matrix", {integer(1), integer(2), list({list({integer(1), integer(2)}, x)})}),
         "int_matrix::Row_PutPrologList(0,_): list ends not with nil or is too long (x/0)[cols=2,rows=1]\n", ""},
        {"int_matrix", s("int_matrix", {integer(2), integer(3), rows({{1, 2, 3}})}),
         "int_matrix::PutPrologListList: not a list ([]/0)\n", "Term has invalid type!\n"},
        {"int_matrix", s("int_matrix", {integer(1), integer(1), rows({{1}, {2}})}),
         "int_matrix::PutPrologListList: list ends not with atom (nil) or is too long (./2)\n", ""},
        {"float_matrix", s("float_matrix", {integer(1), integer(1), list({x})}),
         "float_matrix::Row_PutPrologList(0,_): not a list (x/0)[cols=1,rows=1]\n", "Term has invalid type!\n"},
        {"atom_matrix", s("atom_matrix", {integer(1), integer(1), list({list({x})}, x)}),
         "atom_matrix::PutPrologListList: list ends not with nil or is too long (x/0)\n", ""},
        {"int_matrix", s("int_matrix", {atom("two"), integer(3), nil_atom}), "",
         "int_matrix::init : arg 1,1 : int_matrix(int,_,_) : integer expected\n"},
        {"float_matrix", s("float_matrix", {integer(2), flt(3.0), nil_atom}), "",
         "float_matrix::init : arg 1,2 : float_matrix(_,int,_) : integer expected\n"},
        {"int_matrix", s("int_matrix", {integer(-1), integer(3), nil_atom}), "", "int_matrix::init : shape out of range"},
        {"int_matrix", s("int_matrix", {integer(65536), integer(65536), nil_atom}), "", "int_matrix::init : shape out of range"},
        {"int_matrix", atom("int_matrix"), "", "int_matrix::init : arg 1 (src) is not a functor\n"},
        // Each atom position takes a symbol slot: atom matrices stay far smaller.
        {"atom_matrix", s("atom_matrix", {integer(4096), integer(4097), nil_atom}), "", "atom_matrix::init : shape out of range"},
        {"int_matrix", s("int_matrix", {integer(1), integer(1)}), "", "Not that many arguments in functor\n"},
        {"atom_matrix", s("m", {integer(1), integer(1), nil_atom}), "",
         "atom_matrix::init : arg 1 (src) should have atom_matrix as main functor\n"},
        {"int_array_eff", s("e", {integer(2), integer(2), integer(3)}), "", "IntMatrixEff::IntMatrixEff: bits must be"},
        {"int_array_eff", s("e", {integer(2), atom("c"), integer(4)}), "", "Term has invalid type!\n"},
        {"int_array_eff", s("e", {integer(2), integer(2)}), "", "Not that many arguments in functor\n"},
        {"int_array_eff", s("e", {integer(-2), integer(2), integer(8)}), "", "IntMatrixEff::IntMatrixEff: shape"},
    };
    // Failed creations must leave no object behind on the collectable heap.
    const int before = the_gapic_heap.LiveCount();
    for (const Case &k : cases) {
        // Starts at 1 so the check below sees make really return 0.
        term_cell h = 1;
        auto c = capture([&] { h = make(k.type, k.init); });
        EXPECT_EQ(h, 0u) << k.out << k.err_start;
        EXPECT_EQ(c.out, std::string(k.out) + "register_c_object/3 (type) : " + k.type + " fails\n");
        // rfind with position 0 tests for a prefix; an empty err_start always matches.
        EXPECT_EQ(c.err.rfind(k.err_start, 0), 0u) << c.err;
    }
    EXPECT_EQ(the_gapic_heap.LiveCount(), before);
}

TEST_F(MatricesTest, SetSizeAddRowAndResize) {
    const term_cell h = make("int_matrix", s("int_matrix", {integer(2), integer(3), nil_atom}));
    // The fourth argument fills every position, replacing the earlier contents.
    ASSERT_EQ(call(int_matrix_set_size, {h, integer(2), integer(2), integer(7)}), 1);
    EXPECT_EQ(printed(h), "int_array{2,2}[\n[7,7]\n[7,7]\n]\n");
    ASSERT_EQ(call(int_matrix_set_size, {h, integer(2), integer(2), integer(0)}), 1);
    EXPECT_EQ(printed(h), "int_array{2,2}[\n[0,0]\n[0,0]\n]\n");

    ASSERT_EQ(call(int_matrix_set_size, {h, integer(2), integer(3), integer(5)}), 1);
    // add_row returns the index of the new row, and the new row is filled with zeros, not with the
    // earlier fill value 5.
    EXPECT_EQ(get(int_matrix_add_row, h, {}), integer(2));
    auto *x = HeapGetFromTerm<gapic_int_matrix_collectable>(ref(h));
    EXPECT_EQ(x->capacity, 6);
    EXPECT_EQ(printed(h), "int_array{3,3}[\n[5,5,5]\n[5,5,5]\n[0,0,0]\n]\n");
    EXPECT_EQ(get(int_matrix_add_row, h, {}), integer(3));
    EXPECT_EQ(x->capacity, 6);

    const term_cell r = make("int_matrix", s("int_matrix", {integer(2), integer(2), rows({{1, 2}, {3, 4}})}));
    // Shrinking to one column keeps column 0 of the old rows ([1], [3]), and the added third row
    // is zero.
    ASSERT_EQ(call(int_matrix_resize, {r, integer(3), integer(1)}), 1);
    EXPECT_EQ(printed(r), "int_array{3,1}[\n[1]\n[3]\n[0]\n]\n");

    // Shapes out of range fail and keep the matrix.
    for (auto shape : {std::pair{-1, 2}, std::pair{2, -1}, std::pair{1 << 16, 1 << 16}}) {
        auto c = capture([&] {
            EXPECT_EQ(call(int_matrix_resize, {r, integer(shape.first), integer(shape.second)}), 0);
            EXPECT_EQ(call(int_matrix_set_size, {r, integer(shape.first), integer(shape.second), integer(1)}), 0);
        });
        EXPECT_NE(c.err.find("shape out of range"), std::string::npos);
    }
    EXPECT_EQ(printed(r), "int_array{3,1}[\n[1]\n[3]\n[0]\n]\n");
    // After clear, both dimensions read as 0.
    ASSERT_EQ(call(int_matrix_clear, {r}), 1);
    EXPECT_EQ(get(int_matrix_get_rows, r, {}), integer(0));
    EXPECT_EQ(get(int_matrix_get_cols, r, {}), integer(0));
}

TEST_F(MatricesTest, IndicesOutsideTheShapeFailAndChangeNothing) {
    const term_cell h = make("int_matrix", s("int_matrix", {integer(2), integer(3), rows({{1, 2, 3}, {4, 5, 6}})}));
    struct Case {
        int (*pred)(machine *);
        std::vector<term_cell> args;
        const char *err;
    };
    // Each case must fail with a message starting with its text; the matrix is checked unchanged
    // afterwards.
    const Case cases[] = {
        {int_matrix_get, {h, integer(2), integer(0), var()}, "int_matrix_get/4 - arg 2: index out of range: 2\n"},
        {int_matrix_get, {h, integer(0), integer(-1), var()}, "int_matrix_get/4 - arg 3: index out of range: -1\n"},
        {int_matrix_put, {h, integer(0), integer(3), integer(9)}, "int_matrix_put/4 - arg 3: index out of range: 3\n"},
        {int_matrix_add, {h, integer(-1), integer(0), integer(9)}, "int_matrix_add/4 - arg 2: index out of range: -1\n"},
        {int_matrix_put_array, {h, integer(6), integer(9)}, "int_matrix_put_array/3 - arg 2: index out of range: 6\n"},
        {int_matrix_get_array, {h, integer(-1), var()}, "int_matrix_get_array/3 - arg 2: index out of range: -1\n"},
        {int_matrix_put, {h, integer(0), integer(0), atom("a")}, "Term has invalid type!\n"},
        {int_matrix_put, {handle(99999), integer(0), integer(0), integer(1)}, "Invalid cheap id: 99999\n"},
    };
    for (const Case &k : cases) {
        auto c = capture([&] {
            int n = 1;
            for (term_cell a : k.args) m->A[n++] = a;
            const int32_t saved = m->term_ref_count;
            EXPECT_EQ(k.pred(m), 0) << k.err;
            m->term_ref_count = saved;
        });
        EXPECT_EQ(c.err.rfind(k.err, 0), 0u) << c.err;
    }
    EXPECT_EQ(printed(h), "int_array{2,3}[\n[1,2,3]\n[4,5,6]\n]\n");
}

// The sum is 17 times SMALL_INT_MAX, computed in unsigned 32-bit arithmetic and wrapped; that
// value lies outside the small-integer range, so get fails instead of returning a term.
TEST_F(MatricesTest, IntegerAdditionWrapsInThirtyTwoBitsAndLargeValuesAreNotRead) {
    const term_cell h = make("int_matrix", s("int_matrix", {integer(1), integer(1), nil_atom}));
    ASSERT_EQ(call(int_matrix_put, {h, integer(0), integer(0), integer(SMALL_INT_MAX)}), 1);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(call(int_matrix_add, {h, integer(0), integer(0), integer(SMALL_INT_MAX)}), 1);
    auto *x = HeapGetFromTerm<gapic_int_matrix_collectable>(ref(h));
    EXPECT_EQ(x->at(0, 0), static_cast<int32_t>(17u * static_cast<uint32_t>(SMALL_INT_MAX)));
    auto c = capture([&] { EXPECT_EQ(get(int_matrix_get, h, {integer(0), integer(0)}), 0u); });
    EXPECT_NE(c.err.find("Integer out of range"), std::string::npos);
    // Ordinary values still add normally: -5 + 2 = -3.
    ASSERT_EQ(call(int_matrix_put, {h, integer(0), integer(0), integer(-5)}), 1);
    ASSERT_EQ(call(int_matrix_add, {h, integer(0), integer(0), integer(2)}), 1);
    EXPECT_EQ(get(int_matrix_get, h, {integer(0), integer(0)}), integer(-3));
}

TEST_F(MatricesTest, FloatMatrixTakesOnlyFloats) {
    const term_cell h = make("float_matrix", s("float_matrix", {integer(1), integer(2), list({list({flt(1.5), flt(2.0)})})}));
    ASSERT_EQ(call(float_matrix_add, {h, integer(0), integer(1), flt(0.25)}), 1);
    EXPECT_EQ(text(get(float_matrix_get, h, {integer(0), integer(1)})), "2.25");
    // An integer is refused, not converted, and the position keeps its value.
    auto c = capture([&] { EXPECT_EQ(call(float_matrix_put, {h, integer(0), integer(0), integer(3)}), 0); });
    EXPECT_EQ(c.err, "Term has invalid type!\n");
    // A float fill is accepted and prints without a fraction as -1.
    EXPECT_EQ(call(float_matrix_set_size, {h, integer(1), integer(1), flt(-1.0)}), 1);
    EXPECT_EQ(printed(h), "float_array{1,1}[\n[-1]\n]\n");
}

TEST_F(MatricesTest, AtomMatrixPositionsOwnTheirSlots) {
    const int free_before = free_slots();
    const term_cell h = make("atom_matrix", s("atom_matrix", {integer(3), integer(4), nil_atom}));
    ASSERT_NE(h, 0u);
    // Each of the 3 × 4 positions takes one slot from the free chain.
    EXPECT_EQ(free_before - free_slots(), 12);
    ASSERT_EQ(call(atom_matrix_put, {h, integer(1), integer(2), atom("red")}), 1);
    // A non-atom is refused, so position (1, 2) still holds red.
    auto c = capture([&] { EXPECT_EQ(call(atom_matrix_put, {h, integer(1), integer(2), integer(4)}), 0); });
    EXPECT_EQ(c.err, "Term has invalid type!\n");
    EXPECT_EQ(get(atom_matrix_get, h, {integer(1), integer(2)}), atom("red"));
    // With a bound fourth argument, get unifies: red succeeds and blue fails.
    EXPECT_EQ(call(atom_matrix_get, {h, integer(1), integer(2), atom("red")}), 1);
    EXPECT_EQ(call(atom_matrix_get, {h, integer(1), integer(2), atom("blue")}), 0);
    // 5000 by 5000 is beyond the atom matrix limit, so the resize fails and the matrix stays 3 by
    // 4.
    capture([&] { EXPECT_EQ(call(atom_matrix_resize, {h, integer(5000), integer(5000)}), 0); });
    ASSERT_EQ(call(atom_matrix_resize, {h, integer(2), integer(3)}), 1);
    // Shrinking to 2 by 3 keeps red at (1, 2); every other position is [].
    EXPECT_EQ(printed(h), "atom_array{2,3}[\n[[],[],[]]\n[[],[],red]\n]\n");
    EXPECT_EQ(get(atom_matrix_get_size, h, {}), integer(6));
    // Deleting the object gives every slot back to the free chain.
    ASSERT_EQ(call(delete_c_object, {h}), 1);
    EXPECT_EQ(free_slots(), free_before);
}

TEST_F(MatricesTest, PackedMatrixStoresBitsModuloItsWidth) {
    // 3 by 3 positions of 4 bits each, so every value is kept modulo 16.
    const term_cell h = make("int_array_eff", s("int_array_eff", {integer(3), integer(3), integer(4)}));
    ASSERT_NE(h, 0u);
    EXPECT_EQ(get(int_array_eff_get_size, h, {}), integer(8));  // 9 nibbles in two words
    ASSERT_EQ(call(int_array_eff_put, {h, integer(2), integer(2), integer(14)}), 1);
    // 14 + 3 = 17, and 17 mod 16 = 1.
    ASSERT_EQ(call(int_array_eff_add, {h, integer(2), integer(2), integer(3)}), 1);
    EXPECT_EQ(get(int_array_eff_get, h, {integer(2), integer(2)}), integer(1));
    // Flat index 7 is row 2, column 1; 17 is stored as 1.
    ASSERT_EQ(call(int_array_eff_put_array, {h, integer(7), integer(17)}), 1);
    EXPECT_EQ(get(int_array_eff_get_array, h, {integer(7)}), integer(1));
    // -1 is stored in 4 bits as 15.
    ASSERT_EQ(call(int_array_eff_put, {h, integer(0), integer(1), integer(-1)}), 1);
    // In this output each row is followed by a number equal to the sum of that row: 15, 0 and 2.
    EXPECT_EQ(printed(h), "[0, 15, 0] 15\n[0, 0, 0] 0\n[0, 1, 1] 2\n");
    // Only flat indices 0 to 8 exist, so 9 is out of range.
    auto c = capture([&] { EXPECT_EQ(call(int_array_eff_put_array, {h, integer(9), integer(1)}), 0); });
    EXPECT_EQ(c.err, "int_array_eff_put_array/3 - arg 2: index out of range: 9\n");

    for (int bits : {1, 2, 8, 16}) {
        IntMatrixEff x(ref(s("e", {integer(5), integer(7), integer(bits)})));
        // The size is in bytes of whole 32-bit words: with 8 bits, 35 × 8 = 280 bits needs 9
        // words, giving 36.
        EXPECT_EQ(x.getSize(), 4 * ((35 * bits + 31) / 32)) << bits;
        for (int i = 0; i < 35; ++i) x.putArray(i, i * 37);
        // Only the low bits survive: for i = 7 and 8 bits, 259 & 255 = 3.
        for (int i = 0; i < 35; ++i) EXPECT_EQ(x.getArray(i), (i * 37) & ((1 << bits) - 1)) << bits;
    }
    // A shape with zero rows is accepted and has size 0.
    const term_cell empty = make("int_array_eff", s("e", {integer(0), integer(5), integer(2)}));
    EXPECT_EQ(get(int_array_eff_get_size, empty, {}), integer(0));
}

}  // namespace
}  // namespace bridge_test
