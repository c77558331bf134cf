// The array classes: element kinds, filling from lists, printing, and their descriptors.
#include "gapic/arrays.h"

#include <iostream>
#include <string>

// Each name is the text Print writes before an array's contents, the prefix of its error messages,
// and the name given to its gapic_type descriptor below. As character arrays with static storage,
// they can serve as the TypeName template argument.
const char gapic_int_array_name[] = "int_array";
const char gapic_float_array_name[] = "float_array";
const char gapic_atom_array_name[] = "atom_array";
const char gapic_weighted_int_array_name[] = "weighted_int_array";
const char gapic_weighted_float_array_name[] = "weighted_float_array";
const char gapic_weighted_atom_array_name[] = "weighted_atom_array";

// ---- Element kinds: a wrong kind is reported by the caller, a wrong shape here -------------------------

gapic_read_result gapic_int_element::read(term_cell c, value_type *out) {
    // Only an integer cell is accepted. A float term such as 2.0 is wrong_kind here and is not
    // converted.
    if (!is_int(c)) return gapic_read_result::wrong_kind;
    *out = int_value(c);
    return gapic_read_result::ok;
}

void gapic_int_element::print(std::ostream &os, const value_type &v) { os << v; }

gapic_read_result gapic_float_element::read(term_cell c, value_type *out) {
    // The float is not held in the cell itself; it is read through the cell's pointer.
    if (!is_float_term(c)) return gapic_read_result::wrong_kind;
    *out = float_at(cell_ptr(c));
    return gapic_read_result::ok;
}

void gapic_float_element::print(std::ostream &os, const value_type &v) { os << v; }

gapic_read_result gapic_atom_element::read(term_cell c, value_type *out) {
    if (!is_atom(c)) return gapic_read_result::wrong_kind;
    // The atom cell itself is stored through set, and print recovers the text with name().
    out->set(c);
    return gapic_read_result::ok;
}

void gapic_atom_element::print(std::ostream &os, const value_type &v) { os << v.name(); }

// A weighted element is a compound of at least two arguments whose first is the float weight.
// The structural messages are written here; a wrong kind is left to the caller.
template <class Element>
gapic_read_result gapic_weighted_element<Element>::read(term_cell c, value_type *out) {
    // A non-compound is reported here and returned as bad_shape, so PutPrologList does not report
    // it a second time.
    if (!is_structure(c)) {
        gapic_report_invalid_type();
        return gapic_read_result::bad_shape;
    }
    const term_cell *s = cell_ptr(c);
    // Neither the functor's name nor any argument past the second is looked at, so w(0.5, a, b)
    // reads as weight 0.5 and value a.
    if (structure_arity(s[0]) < 2) {
        std::cerr << "Not that many arguments in functor\n";
        return gapic_read_result::bad_shape;
    }
    // Both parts are read into locals and copied to out only when both succeed. The weight must be
    // a float term, so w(1, 3) fails as wrong_kind, while w(1.0, 3) gives weight 1.0 and value 3.
    double weight;
    typename Element::value_type value{};
    if (gapic_float_element::read(deref(s[1]), &weight) != gapic_read_result::ok ||
        Element::read(deref(s[2]), &value) != gapic_read_result::ok)
        return gapic_read_result::wrong_kind;
    out->weight = weight;
    out->value = std::move(value);
    return gapic_read_result::ok;
}

template <class Element>
void gapic_weighted_element<Element>::print(std::ostream &os, const value_type &v) {
    // A weighted element prints as (weight*value), for example (0.5*3).
    os << '(' << v.weight << '*';
    Element::print(os, v.value);
    os << ')';
}

// ---- The shared array body ---------------------------------------------------------------------

namespace {

// "(name/arity)" of the term that stood where a list cell was expected.
void print_offending_term(std::ostream &os, term_cell c) {
    // Atoms print with arity 0 and compounds with their functor's name and arity. Any other term
    // is reported as an invalid type and printed as ([]/0).
    if (is_atom(c)) {
        os << '(' << atom_cell_name(c) << "/0)";
    } else if (is_structure(c)) {
        const term_cell h = *cell_ptr(c);
        os << '(' << functab[header_functor(h)].name << '/' << structure_arity(h) << ')';
    } else {
        gapic_report_invalid_type();
        os << "([]/0)";
    }
}

}  // namespace

template <class Element, const char *TypeName>
gapic_array_of<Element, TypeName>::gapic_array_of(long term) {
    // The array is sized by the list and filled from index 0. Either failure throws, so no
    // half-filled array is ever returned.
    int n;
    if (!list_length(term, &n))
        throw GapicObjectCreationError((std::string(TypeName) + ": initial term is not a proper list").c_str());
    if (!PutPrologList(term, 0, n))
        throw GapicObjectCreationError(
            (std::string(TypeName) + ": initial list holds an element of the wrong kind").c_str());
}

template <class Element, const char *TypeName>
void gapic_array_of<Element, TypeName>::expandTo(int n) {
    // The array never shrinks: a smaller or equal n does nothing, and new slots are
    // value-initialized, so an int array grows with zeros.
    if (n <= getSize()) return;
    values.reserve(static_cast<size_t>(n));
    values.resize(static_cast<size_t>(n));
}

template <class Element, const char *TypeName>
bool gapic_array_of<Element, TypeName>::PutPrologList(long list, int start, int count) {
    // A negative start or count is rejected before anything is copied.
    if (start < 0 || count < 0) return false;
    // The update is made on a copy that is swapped in only at the end, so any failure leaves
    // values exactly as it was.
    std::vector<value_type> staged(values);
    // The copy grows to start + count when needed and never shrinks. For example, size 2 with
    // start 1 and count 3 gives size 4, keeping slot 0 and overwriting slots 1 to 3.
    if (staged.size() < static_cast<size_t>(start) + static_cast<size_t>(count)) {
        staged.reserve(static_cast<size_t>(start) + static_cast<size_t>(count));
        staged.resize(static_cast<size_t>(start) + static_cast<size_t>(count));
    }
    term_cell c = gapic_value(list);
    // Exactly count cells are consumed. A longer list leaves its tail unread, and a shorter one
    // reaches a non-list cell such as [] and fails with that term printed.
    for (int i = 0; i < count; ++i) {
        if (!is_list(c)) {
            gapic_report_invalid_type();
            std::cout << TypeName << "::PutPrologList: not a list ";
            print_offending_term(std::cout, c);
            std::cout << std::endl;
            return false;
        }
        const term_cell head = deref(list_pair(c)[0]);
        const gapic_read_result r = Element::read(head, &staged[static_cast<size_t>(start + i)]);
        if (r != gapic_read_result::ok) {
            // bad_shape was already reported inside the element's read, so only wrong_kind is
            // reported here.
            if (r == gapic_read_result::wrong_kind) gapic_report_invalid_type();
            return false;
        }
        c = deref(list_pair(c)[1]);
    }
    values.swap(staged);
    return true;
}

template <class Element, const char *TypeName>
void gapic_array_of<Element, TypeName>::Print(std::ostream &os) const {
    // The form is name{size}[e1,e2,...], for example int_array{2}[1,2]; an empty array prints as
    // int_array{0}[].
    os << TypeName << '{' << values.size() << "}[";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) os << ',';
        Element::print(os, values[i]);
    }
    os << ']';
}

// These explicit instantiations make the six array classes and three weighted kinds available to
// code in other files that sees only the header.
template class gapic_array_of<gapic_int_element, gapic_int_array_name>;
template class gapic_array_of<gapic_float_element, gapic_float_array_name>;
template class gapic_array_of<gapic_atom_element, gapic_atom_array_name>;
template class gapic_array_of<gapic_weighted_element<gapic_int_element>, gapic_weighted_int_array_name>;
template class gapic_array_of<gapic_weighted_element<gapic_float_element>,
                              gapic_weighted_float_array_name>;
template class gapic_array_of<gapic_weighted_element<gapic_atom_element>,
                              gapic_weighted_atom_array_name>;
template struct gapic_weighted_element<gapic_int_element>;
template struct gapic_weighted_element<gapic_float_element>;
template struct gapic_weighted_element<gapic_atom_element>;

// An index outside 0..size-1 yields 0 instead of failing, so it looks the same as a stored zero.
int int_array::get(int i) const { return i >= 0 && i < getSize() ? values[static_cast<size_t>(i)] : 0; }

// Same rule as the int accessor: an index out of range gives 0.0.
double float_array::get(int i) const {
    return i >= 0 && i < getSize() ? values[static_cast<size_t>(i)] : 0.0;
}

// ---- Descriptors: queued by the bridge's start-up ----------------------------------------------

#define GAPIC_ARRAY_TYPE(T)                                                                    \
    gapic_type gapic_##T##_type(gapic_##T##_name,                                              \
                                DefaultCreateCollectable<gapic_##T##_collectable>,             \
                                InitCreateCollectable<gapic_##T##_collectable>,                \
                                gapic_type::QueueLater,                                        \
                                PtrCreateCollectable<gapic_##T##_collectable>);
// Each expansion defines gapic_<T>_type from the name string above, the three creation templates
// instantiated for gapic_<T>_collectable, and the QueueLater flag.
GAPIC_ARRAY_TYPE(int_array)
GAPIC_ARRAY_TYPE(float_array)
GAPIC_ARRAY_TYPE(atom_array)
GAPIC_ARRAY_TYPE(weighted_int_array)
GAPIC_ARRAY_TYPE(weighted_float_array)
GAPIC_ARRAY_TYPE(weighted_atom_array)
#undef GAPIC_ARRAY_TYPE
