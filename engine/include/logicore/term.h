// Term cells: every term is made of 32-bit tagged words. The low bits give the kind:
//   xx00 reference to a cell (an unbound variable refers to itself)
//   x10  list pointer: address of a (head, tail) pair plus 2
//   0001 atom          number << 4
//   0101 small integer value << 4, 28-bit signed
//   0011 functor header of a structure: functor number << 11 | arity << 4 (arity field 0 when
//        the arity is 128 or more; the functor table then holds it)
//   0111 float header (exactly 7), followed by an 8-byte double in the next two cells
//   1011 attributed-variable header (exactly 11), followed by its attribute cell
//   1001, 1101, 1111 are never built; unification fails on them.
// Structures, floats and attributed variables are always reached through a reference to their
// header cell; atoms, integers and list pointers are immediate.
#pragma once

#include <cstdint>
#include <cstring>

#include "logicore/arena.h"

using term_cell = uint32_t;

enum : uint32_t {
    TAG_REF = 0x0,      // low two bits
    TAG_LIST = 0x2,     // low two bits
    TAG_ATOM = 0x1,     // low four bits
    TAG_FUNCTOR = 0x3,  // low four bits
    TAG_INT = 0x5,      // low four bits
    TAG_FLOAT = 0x7,    // the whole header word
    TAG_ATTVAR = 0xB,   // the whole header word
};

constexpr int32_t SMALL_INT_MIN = -134217728;  // -2^27
constexpr int32_t SMALL_INT_MAX = 134217727;   // 2^27 - 1
constexpr int32_t MAX_CELL_ATOM_NUMBER = (1 << 27) - 1;
constexpr int32_t MAX_HEADER_FUNCTOR = (1 << 20) - 1;
constexpr uint32_t HEADER_ARITY_LIMIT = 128;  // arities at or above it keep 0 in the header

// --- kind tests -------------------------------------------------------------------------------
constexpr bool is_ref(term_cell c) { return (c & 3u) == TAG_REF; }
constexpr bool is_list(term_cell c) { return (c & 3u) == TAG_LIST; }
constexpr bool is_atom(term_cell c) { return (c & 15u) == TAG_ATOM; }
constexpr bool is_int(term_cell c) { return (c & 15u) == TAG_INT; }
constexpr bool is_functor_header(term_cell c) { return (c & 15u) == TAG_FUNCTOR; }
constexpr bool is_float_header(term_cell c) { return c == TAG_FLOAT; }
constexpr bool is_attvar_header(term_cell c) { return c == TAG_ATTVAR; }
// Any header word (functor, float, attributed variable, or an invalid 1111): low bits 11.
constexpr bool is_header(term_cell c) { return (c & 3u) == 3u; }

// --- immediate values -------------------------------------------------------------------------
// The value wraps to 28 bits, as every tagged integer result does.
constexpr term_cell make_int(int32_t v) { return (static_cast<uint32_t>(v) << 4) | TAG_INT; }
constexpr int32_t int_value(term_cell c) { return static_cast<int32_t>(c) >> 4; }
constexpr bool fits_small_int(int64_t v) { return v >= SMALL_INT_MIN && v <= SMALL_INT_MAX; }

constexpr term_cell make_atom(int32_t atom_number) {
    return (static_cast<uint32_t>(atom_number) << 4) | TAG_ATOM;
}
constexpr int32_t atom_number_of(term_cell c) { return static_cast<int32_t>(c) >> 4; }

constexpr term_cell make_functor_header(int32_t functor_number, uint32_t arity) {
    const uint32_t field = arity < HEADER_ARITY_LIMIT ? arity : 0;
    return (static_cast<uint32_t>(functor_number) << 11) | (field << 4) | TAG_FUNCTOR;
}
constexpr int32_t header_functor(term_cell c) { return static_cast<int32_t>(c) >> 11; }
// The arity field of a header; 0 means "read it from the functor table" (see structure_arity).
constexpr uint32_t header_arity_field(term_cell c) { return (c >> 4) & 127u; }

// --- pointers ---------------------------------------------------------------------------------
inline term_cell *cell_ptr(term_cell ref) { return word_to_addr<term_cell>(ref); }
inline term_cell make_ref(const term_cell *p) { return addr_to_word(p); }
inline term_cell *list_pair(term_cell c) { return word_to_addr<term_cell>(c & ~2u); }
inline term_cell make_list(const term_cell *pair) { return addr_to_word(pair) + TAG_LIST; }

// An unbound variable is a cell that holds its own address.
inline void make_unbound(term_cell *p) { *p = make_ref(p); }

// Floats: the header cell, then the double in the next two cells (only 4-byte aligned).
inline double float_at(const term_cell *header) {
    double d;
    std::memcpy(&d, header + 1, sizeof d);
    return d;
}
inline void store_float(term_cell *header, double d) {
    header[0] = TAG_FLOAT;
    std::memcpy(header + 1, &d, sizeof d);
}

// --- dereferencing ----------------------------------------------------------------------------
// Form (a): follow references until an unbound variable (its address, as a reference) or a
// reference to a header cell; immediate words are returned as they are.
inline term_cell deref(term_cell c) {
    while (is_ref(c)) {
        const term_cell v = *cell_ptr(c);
        if (v == c || is_header(v)) return c;
        c = v;
    }
    return c;
}

// Form (b): follow references until the word read is not a reference or is a self-reference;
// returns that word and stores the address of the cell that held it in *where (null when c
// itself was immediate).
inline term_cell deref_value(term_cell c, term_cell **where) {
    term_cell *at = nullptr;
    while (is_ref(c)) {
        at = cell_ptr(c);
        const term_cell v = *at;
        if (v == c) break;
        c = v;
    }
    *where = at;
    return c;
}

// --- tests on a dereferenced term ------------------------------------------------------------
// Form (a) terms, as deref returns them: an unbound variable is a reference to itself, and
// structures, floats and attributed variables are references to their header cell.
inline bool is_unbound(term_cell d) { return is_ref(d) && *cell_ptr(d) == d; }
inline bool is_structure(term_cell d) { return is_ref(d) && is_functor_header(*cell_ptr(d)); }
inline bool is_float_term(term_cell d) { return is_ref(d) && is_float_header(*cell_ptr(d)); }
inline bool is_attvar_term(term_cell d) { return is_ref(d) && is_attvar_header(*cell_ptr(d)); }
// The header a form (a) term refers to, or 0 for an immediate word.
inline term_cell header_word(term_cell d) { return is_ref(d) ? *cell_ptr(d) : 0; }

// Form (b) pairs, as deref_value gives them (the word read and the cell that held it).
inline bool is_unbound(term_cell value, const term_cell *at) { return at && value == make_ref(at); }
// The term that stands for a form (b) pair: a header is named by a reference to its cell.
inline term_cell term_of(term_cell value, term_cell *at) { return is_header(value) ? make_ref(at) : value; }
