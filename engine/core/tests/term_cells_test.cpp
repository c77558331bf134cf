/*
 * Checks the bit-level term cell helpers without a machine. It covers exact encodings of small
 * integers, atoms and functor headers, decoding that keeps the sign, the kind predicates for each
 * tag, and how deref and deref_value follow reference chains. Cells for the pointer tests come
 * from arena_calloc and go back through arena_free, so no test depends on another.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "logicore/logicore.h"

namespace {

// Each case pairs a constructor result with the exact word expected, and a failure prints the
// expected word in hex. The last two rows expect one word for both arity 200 and arity 128, while
// 127 gets its own word.
TEST(TermCells, EncodingsAreExact) {
    struct { term_cell actual, expected; } cases[] = {
        {make_int(5), 0x00000055},
        {make_int(-1), 0xFFFFFFF5},
        {make_int(SMALL_INT_MAX), 0x7FFFFFF5},
        {make_int(SMALL_INT_MIN), 0x80000005},
        {make_atom(1), 0x00000011},
        {make_functor_header(3, 2), 0x00001823},
        {make_functor_header(3, 127), 0x00001FF3},
        {make_functor_header(3, 200), 0x00001803},
        {make_functor_header(3, 128), 0x00001803},
    };
    for (const auto &c : cases) EXPECT_EQ(c.actual, c.expected) << std::hex << c.expected;
}

TEST(TermCells, DecodingKeepsTheSign) {
    // Round trips over zero, both signs and both ends of the range must give back the same
    // int32_t, so decoding has to sign-extend.
    for (int32_t v : {0, 1, -1, 12345, -12345, SMALL_INT_MAX, SMALL_INT_MIN}) EXPECT_EQ(int_value(make_int(v)), v);
    // 28-bit wrap-around: one past the maximum becomes the minimum.
    EXPECT_EQ(int_value(make_int(SMALL_INT_MAX + 1)), SMALL_INT_MIN);
    // The largest functor number and the largest atom number must survive encoding unchanged.
    EXPECT_EQ(header_functor(make_functor_header(MAX_HEADER_FUNCTOR, 1)), MAX_HEADER_FUNCTOR);
    EXPECT_EQ(atom_number_of(make_atom(MAX_CELL_ATOM_NUMBER)), MAX_CELL_ATOM_NUMBER);
}

TEST(TermCells, KindTestsSeparateEveryTag) {
    // Sixteen zeroed cells give real addresses for the ref and list cells. The first cell is made
    // unbound so the reference points at a valid variable.
    auto *cells = static_cast<term_cell *>(arena_calloc(16 * sizeof(term_cell)));
    make_unbound(cells);
    // A functor header counts both as a functor header and as a header, while the bare float and
    // attributed variable tags count only as headers.
    struct { term_cell c; bool ref, list, atom, integer, functor, header; } cases[] = {
        {make_ref(cells), true, false, false, false, false, false},
        {make_list(cells), false, true, false, false, false, false},
        {make_atom(7), false, false, true, false, false, false},
        {make_int(7), false, false, false, true, false, false},
        {make_functor_header(7, 1), false, false, false, false, true, true},
        {TAG_FLOAT, false, false, false, false, false, true},
        {TAG_ATTVAR, false, false, false, false, false, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(is_ref(c.c), c.ref) << c.c;
        EXPECT_EQ(is_list(c.c), c.list) << c.c;
        EXPECT_EQ(is_atom(c.c), c.atom) << c.c;
        EXPECT_EQ(is_int(c.c), c.integer) << c.c;
        EXPECT_EQ(is_functor_header(c.c), c.functor) << c.c;
        EXPECT_EQ(is_header(c.c), c.header) << c.c;
    }
    // list_pair must return the exact pair address, here four cells into the block rather than its
    // start.
    EXPECT_EQ(list_pair(make_list(cells + 4)), cells + 4);
    arena_free(cells);
}

TEST(TermCells, DereferenceFormsStopWhereTheyShould) {
    auto *c = static_cast<term_cell *>(arena_calloc(16 * sizeof(term_cell)));
    // Layout: c[0] is unbound and c[1] leads to it; c[4..6] hold a float, with c[3] leading to
    // c[2] and c[2] to c[4]; c[8] leads to c[7], which holds 9.
    make_unbound(&c[0]);
    c[1] = make_ref(&c[0]);   // chain to an unbound variable
    store_float(&c[4], 2.5);  // a float header
    c[2] = make_ref(&c[4]);
    c[3] = make_ref(&c[2]);   // chain to the float
    c[7] = make_int(9);
    c[8] = make_ref(&c[7]);

    // deref returns a reference to an unbound variable or to a header, not the header word itself,
    // and returns any other value as is.
    EXPECT_EQ(deref(make_ref(&c[1])), make_ref(&c[0]));
    EXPECT_EQ(deref(make_ref(&c[3])), make_ref(&c[4]));
    EXPECT_EQ(deref(make_ref(&c[8])), make_int(9));
    // deref_value returns the word found at the end and reports its cell: the float tag with where
    // at c[4], a reference with where at c[0], or nullptr when the input was already a value.
    term_cell *where;
    EXPECT_EQ(deref_value(make_ref(&c[3]), &where), term_cell{TAG_FLOAT});
    EXPECT_EQ(where, &c[4]);
    EXPECT_EQ(float_at(where), 2.5);
    EXPECT_EQ(deref_value(make_ref(&c[1]), &where), make_ref(&c[0]));
    EXPECT_EQ(where, &c[0]);
    EXPECT_EQ(deref_value(make_int(3), &where), make_int(3));
    EXPECT_EQ(where, nullptr);
    arena_free(c);
}

}  // namespace
