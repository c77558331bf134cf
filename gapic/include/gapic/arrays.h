// Growable arrays of integers, floats and atoms, and weighted variants whose elements carry a
// float weight, as object-heap types. Each owns one contiguous vector of its elements; atoms
// are held in symbol slots of their own, so copies never share a slot.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "gapic/bridge_predicates.h"  // the foreign predicates
#include "gapic/collectable.h"
#include "gapic/term_access.h"

// Outcome of reading one element: a wrong kind is left to the caller to report, a wrong shape
// (a weighted element that is no compound of two arguments) has been reported already.
enum class gapic_read_result { ok, wrong_kind, bad_shape };

// How one kind of element is read from a term and printed.
struct gapic_int_element {
    using value_type = int32_t;
    static gapic_read_result read(term_cell c, value_type *out);
    static void print(std::ostream &os, const value_type &v);
};

struct gapic_float_element {
    using value_type = double;
    static gapic_read_result read(term_cell c, value_type *out);
    static void print(std::ostream &os, const value_type &v);
};

struct gapic_atom_element {
    using value_type = GAPIC_atom;
    static gapic_read_result read(term_cell c, value_type *out);
    static void print(std::ostream &os, const value_type &v);
};

template <class Element>
struct gapic_weighted {
    double weight = 0.0;
    typename Element::value_type value{};
};

// A weighted element W*V (any compound of two or more arguments: weight first, then value).
template <class Element>
struct gapic_weighted_element {
    using value_type = gapic_weighted<Element>;
    static gapic_read_result read(term_cell c, value_type *out);
    static void print(std::ostream &os, const value_type &v);
};

// The shared body of every array class. `type_name` is the class's registered name.
template <class Element, const char *TypeName>
class gapic_array_of {
public:
    using element = Element;
    using value_type = typename Element::value_type;
    std::vector<value_type> values;

    gapic_array_of() = default;
    // From a proper list of elements; throws GapicObjectCreationError otherwise.
    explicit gapic_array_of(long term);

    int getSize() const { return static_cast<int>(values.size()); }
    // Grows to n elements (never shrinks); new elements are zero.
    void expandTo(int n);
    // Fills positions start .. start+count-1 from a list, growing the array to hold them.
    // All or nothing: on a short list or an element of the wrong kind the array is unchanged.
    bool PutPrologList(long list, int start, int count);
    void Print(std::ostream &os) const;
};

extern const char gapic_int_array_name[];
extern const char gapic_float_array_name[];
extern const char gapic_atom_array_name[];
extern const char gapic_weighted_int_array_name[];
extern const char gapic_weighted_float_array_name[];
extern const char gapic_weighted_atom_array_name[];

class int_array : public gapic_array_of<gapic_int_element, gapic_int_array_name> {
public:
    using gapic_array_of::gapic_array_of;
    void pushback(int v) { values.push_back(v); }
    // The element at i, or 0 for an index outside the array.
    int get(int i) const;
};

class float_array : public gapic_array_of<gapic_float_element, gapic_float_array_name> {
public:
    using gapic_array_of::gapic_array_of;
    void pushback(double v) { values.push_back(v); }
    // The element at i, or 0.0 for an index outside the array.
    double get(int i) const;
};

class atom_array : public gapic_array_of<gapic_atom_element, gapic_atom_array_name> {
public:
    using gapic_array_of::gapic_array_of;
};

class weighted_int_array
    : public gapic_array_of<gapic_weighted_element<gapic_int_element>,
                            gapic_weighted_int_array_name> {
public:
    using gapic_array_of::gapic_array_of;
};

class weighted_float_array
    : public gapic_array_of<gapic_weighted_element<gapic_float_element>,
                            gapic_weighted_float_array_name> {
public:
    using gapic_array_of::gapic_array_of;
};

class weighted_atom_array
    : public gapic_array_of<gapic_weighted_element<gapic_atom_element>,
                            gapic_weighted_atom_array_name> {
public:
    using gapic_array_of::gapic_array_of;
};

extern gapic_type gapic_int_array_type;
extern gapic_type gapic_float_array_type;
extern gapic_type gapic_atom_array_type;
extern gapic_type gapic_weighted_int_array_type;
extern gapic_type gapic_weighted_float_array_type;
extern gapic_type gapic_weighted_atom_array_type;

#define GAPIC_ARRAY_WRAPPER(T)                                                      \
    class gapic_##T##_collectable : public GapicNonExMutCollectable<T, &gapic_##T##_type> { \
    public:                                                                         \
        using GapicNonExMutCollectable::GapicNonExMutCollectable;                   \
    };
GAPIC_ARRAY_WRAPPER(int_array)
GAPIC_ARRAY_WRAPPER(float_array)
GAPIC_ARRAY_WRAPPER(atom_array)
GAPIC_ARRAY_WRAPPER(weighted_int_array)
GAPIC_ARRAY_WRAPPER(weighted_float_array)
GAPIC_ARRAY_WRAPPER(weighted_atom_array)
#undef GAPIC_ARRAY_WRAPPER

