// Term references, symbol slots, argument readers, result binding and heap builders.
#include "gapic/term_access.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "gapic/collectable.h"
#include "logicore/heap_gc.h"

namespace {

// Every entry point in this file works on the one machine that gapic_global_machine points to.
machine *M() { return gapic_global_machine; }

// Two values are equal when == holds, or when both are NaN (a != a is true only for NaN), so
// binding a NaN to a stored NaN succeeds where plain == would fail.
bool floats_equal(double a, double b) { return a == b || (a != a && b != b); }

}  // namespace

// ---- Term references ---------------------------------------------------------------------------

long gapic_push_ref(term_cell value) {
    machine *m = M();
    // When the table is full its capacity doubles (60, 120, 240, ...), starting at 60 slots when
    // none were allocated.
    if (m->term_ref_count >= m->term_ref_capacity) {
        const int32_t capacity = m->term_ref_capacity > 0 ? 2 * m->term_ref_capacity : 60;
        auto *grown = static_cast<term_cell *>(
            std::realloc(m->term_refs, sizeof(term_cell) * static_cast<size_t>(capacity)));
        // A failed realloc leaves the old block in place, but the process exits instead of going
        // on without the new slot.
        if (grown == nullptr) {
            std::cerr << "bridgelib: out of memory while growing the term references\n";
            std::exit(1);
        }
        m->term_refs = grown;
        m->term_ref_capacity = capacity;
    }
    m->term_refs[m->term_ref_count] = value;
    // The handle is the index of the new slot; the count is read before it is raised, so the first
    // handle is 0.
    return m->term_ref_count++;
}

// ---- Symbol slots ------------------------------------------------------------------------------

int *gapic_take_symbol() {
    machine *m = M();
    // Free slots form a list threaded through symbol_slots, ended by -1; an empty list is refilled
    // by expand_symbol_refs before a slot is taken.
    if (m->symbol_slot_free == -1) expand_symbol_refs(m);
    const int32_t index = m->symbol_slot_free;
    // Pops the head: a free slot holds the index of the next free slot.
    m->symbol_slot_free = static_cast<int32_t>(m->symbol_slots[index]);
    // The taken slot is set to nil_atom so that it holds a term and not a free-list link.
    m->symbol_slots[index] = nil_atom;
    // The caller owns the returned int and gives it back through gapic_release_symbol.
    return new int(index);
}

void gapic_release_symbol(int *record) {
    if (record == nullptr) return;
    machine *m = M();
    if (m != nullptr) {
        // Pushes the slot back as the new head, storing the old head in it. When the machine is
        // gone the slot is left alone, but the record is still deleted.
        m->symbol_slots[*record] = static_cast<uint32_t>(m->symbol_slot_free);
        m->symbol_slot_free = *record;
    }
    delete record;
}

void gapic_set_symbol_atom(int *record, const char *name) {
    M()->symbol_slots[*record] = atom_cell(0, name);
}

void gapic_set_symbol_functor(int *record, const char *name, int arity) {
    // Arity 0 is stored as a plain atom and not as a functor header, so gapic_symbol_arity reports
    // 0 for it either way.
    M()->symbol_slots[*record] =
        arity == 0 ? atom_cell(0, name) : functor_header_cell(0, arity, name);
}

const char *gapic_symbol_name(term_cell c) {
    if (is_atom(c)) return atom_cell_name(c);
    // A functor header keeps only an index into functab, so its name is read from there; any other
    // kind of cell gives "".
    if (is_functor_header(c)) return functab[header_functor(c)].name;
    return "";
}

int gapic_symbol_arity(term_cell c) {
    return is_functor_header(c) ? static_cast<int>(structure_arity(c)) : 0;
}

// ---- Readers -----------------------------------------------------------------------------------

void gapic_report_invalid_type() { std::cerr << "Term has invalid type!\n"; }

namespace {

// The value of t into *c when it is of the kind asked for; reports the mismatch otherwise.
bool gapic_value_of_kind(long t, bool (*is_kind)(term_cell), term_cell *c) {
    *c = gapic_value(t);
    // *c is written before the check, so the caller also gets the value on a mismatch.
    if (is_kind(*c)) return true;
    gapic_report_invalid_type();
    return false;
}

}  // namespace

bool gapic_get_int(long t, int *out) {
    term_cell c;
    // On a mismatch *out is left unchanged.
    if (!gapic_value_of_kind(t, is_int, &c)) return false;
    *out = int_value(c);
    return true;
}

bool gapic_get_float(long t, double *out) {
    term_cell c;
    if (!gapic_value_of_kind(t, is_float_term, &c)) return false;
    *out = float_at(cell_ptr(c));
    return true;
}

bool gapic_get_atom(long t, term_cell *out) {
    term_cell c;
    if (!gapic_value_of_kind(t, is_atom, &c)) return false;
    *out = c;
    return true;
}

bool gapic_get_arg(long t, int n, long *out) {
    *out = gapic_push_ref();
    term_cell c;
    if (!gapic_value_of_kind(t, is_structure, &c)) return false;
    const term_cell *s = cell_ptr(c);
    // Arguments are numbered from 1 because s[0] is the header: for f(a,b), n=2 reads s[2], while
    // n=0 or n=3 fails.
    if (n < 1 || static_cast<uint32_t>(n) > structure_arity(*s)) {
        std::cerr << "Not that many arguments in functor\n";
        return false;
    }
    gapic_ref(*out) = deref(s[n]);
    return true;
}

bool gapic_get_list(long t, long *head, long *tail) {
    *head = gapic_push_ref();
    *tail = gapic_push_ref();
    term_cell c;
    if (!gapic_value_of_kind(t, is_list, &c)) return false;
    const term_cell *pair = list_pair(c);
    gapic_ref(*head) = deref(pair[0]);
    gapic_ref(*tail) = deref(pair[1]);
    return true;
}

// ---- Builders ----------------------------------------------------------------------------------

int gapic_live_registers = 0;

int gapic_name_arity(const char *name) {
    // The text after the last slash: "a/b/3" gives 3, a name with no slash gives 0, and non-digits
    // after the slash give 0 from atoi.
    const char *slash = std::strrchr(name, '/');
    return slash != nullptr ? std::atoi(slash + 1) : 0;
}

bool gapic_heap_room(long cells) {
    // Only a result of exactly 1 counts as room. Terms may move here, so callers read their values
    // again afterwards, as gapic_bind_float does.
    return heap_ensure_free(M(), gapic_live_registers, cells) == 1;
}

term_cell gapic_build_struct(term_cell header) {
    machine *m = M();
    term_cell *s = m->H;
    // Takes arity + 1 cells (f/2 takes 3), which the caller must have reserved with
    // gapic_heap_room; the arguments start unbound.
    const uint32_t arity = structure_arity(header);
    s[0] = header;
    for (uint32_t i = 1; i <= arity; ++i) make_unbound(s + i);
    m->H = s + arity + 1;
    return make_ref(s);
}

term_cell gapic_build_float(double d) {
    machine *m = M();
    term_cell *f = m->H;
    store_float(f, d);
    // A float takes 3 heap cells.
    m->H = f + 3;
    return make_ref(f);
}

term_cell gapic_build_pair(term_cell head, term_cell tail) {
    machine *m = M();
    term_cell *p = m->H;
    p[0] = head;
    p[1] = tail;
    m->H = p + 2;
    // A pair takes 2 cells and is returned as a list cell, not as a ref.
    return make_list(p);
}

long gapic_new_var() {
    // Without room, the reference is made with no variable in it.
    if (!gapic_heap_room(1)) return gapic_push_ref();
    machine *m = M();
    term_cell *v = m->H++;
    make_unbound(v);
    return gapic_push_ref(make_ref(v));
}

// ---- Binding -----------------------------------------------------------------------------------

bool gapic_unify(term_cell a, term_cell b) {
    machine *m = M();
    // The trail offset and the woken count are saved so that a failed unification can be undone
    // completely.
    const long mark = m->TR - m->trail_start;
    const int32_t woken = m->woken_count;
    if (unify_terms_always_trail(a, b, m)) return true;
    // Every binding was trailed, so untrailing to the mark removes the partial bindings of the
    // failed attempt.
    untrail_to(m, m->trail_start + mark);
    m->woken_count = woken;
    return false;
}

bool gapic_bind_cell(long t, term_cell value) {
    const term_cell c = gapic_value(t);
    // A plain variable is bound directly; an attributed one goes through full unification.
    if (is_unbound(c)) {
        bind_variable(M(), cell_ptr(c), value);
        return true;
    }
    if (is_attvar_term(c)) return gapic_unify(c, value);
    // A bound term matches only the identical cell word, such as the same atom or the same small
    // integer.
    return c == value;
}

bool gapic_bind_int(long t, long value) {
    // Values that do not fit a small integer are rejected before anything is bound.
    if (!fits_small_int(value)) {
        std::cerr << "Integer out of range: " << value << "\n";
        return false;
    }
    return gapic_bind_cell(t, make_int(static_cast<int32_t>(value)));
}

bool gapic_bind_float(long t, double value) {
    term_cell c = gapic_value(t);
    // A stored float is compared by value, so 1.0 matches 1.0 without building anything; any other
    // bound term fails.
    if (is_float_term(c)) return floats_equal(float_at(cell_ptr(c)), value);
    if (!is_unbound(c) && !is_attvar_term(c)) return false;
    // The 3 cells for the new float are reserved before it is built.
    if (!gapic_heap_room(3)) return false;
    c = gapic_value(t);  // the variable may have moved
    const term_cell f = gapic_build_float(value);
    if (is_attvar_term(c)) return gapic_unify(c, f);
    bind_variable(M(), cell_ptr(c), f);
    return true;
}

// ---- Errors raised in the caller ---------------------------------------------------------------

gapic_error gapic_error::type_error(const char *type, long culprit) {
    // The culprit is a reference handle that put_ball reads when it builds the term.
    return gapic_error(kind::type_error, type, culprit);
}

gapic_error gapic_error::representation_error(const char *what) {
    return gapic_error(kind::representation_error, what, 0);
}

gapic_error gapic_error::resource_error(const char *what) {
    return gapic_error(kind::resource_error, what, 0);
}

gapic_error gapic_error::instantiation_error() {
    // The name doubles as the atom that put_ball places as the formal term.
    return gapic_error(kind::instantiation_error, "instantiation_error", 0);
}

gapic_error gapic_error::ball(long t) { return gapic_error(kind::ball, "", t); }

gapic_error::~gapic_error() = default;

namespace {

term_cell build_struct2(const char *functor, term_cell a, term_cell b) {
    // Takes 3 cells that the caller has reserved.
    const term_cell s = gapic_build_struct(functor_header_cell(0, 2, functor));
    cell_ptr(s)[1] = a;
    cell_ptr(s)[2] = b;
    return s;
}

// Name/Arity of "name/arity".
term_cell build_indicator(const char *predicate) {
    const char *slash = std::strrchr(predicate, '/');
    const std::string name = slash != nullptr ? std::string(predicate, slash) : predicate;
    // "foo/2" gives foo/2; "foo" with no slash gives foo/0.
    return build_struct2("/", atom_cell(0, name.c_str()), make_int(gapic_name_arity(predicate)));
}

}  // namespace

bool gapic_error::put_ball(const char *predicate) const {
    machine *m = M();
    // A ball is thrown as it stands, taken from its reference.
    if (which == kind::ball) {
        m->A[1] = gapic_ref(term);
        return true;
    }
    // At most 9 cells are built: 3 for error/2, 3 for Name/Arity and at most 3 for the formal
    // term.
    if (!gapic_heap_room(12)) return false;  // error/2, its formal term and Name/Arity
    term_cell formal;
    if (which == kind::type_error) {
        // For example, type_error("list", T) raised by "foo/2" becomes
        // error(type_error(list,T),foo/2) in A[1].
        formal = build_struct2("type_error", atom_cell(0, name), gapic_ref(term));
    } else if (which == kind::instantiation_error) {
        formal = atom_cell(0, name);
    } else {
        const char *formal_name = which == kind::resource_error ? "resource_error" : "representation_error";
        formal = gapic_build_struct(functor_header_cell(0, 1, formal_name));
        cell_ptr(formal)[1] = atom_cell(0, name);
    }
    m->A[1] = build_struct2("error", formal, build_indicator(predicate));
    return true;
}

// ---- GAPIC_atom and GAPIC_functor --------------------------------------------------------------

GAPIC_atom::GAPIC_atom() : symbol(gapic_take_symbol()) {}

// Each object owns its own symbol slot, taken at construction and released by the destructor.
GAPIC_atom::GAPIC_atom(const char *name) : symbol(gapic_take_symbol()) {
    gapic_set_symbol_atom(symbol, name);
}

// A copy takes a new slot and copies the cell into it, so the two objects never share a slot.
GAPIC_atom::GAPIC_atom(const GAPIC_atom &other) : symbol(gapic_take_symbol()) {
    set(other.cell());
}

// Assignment keeps this object's own slot and overwrites its cell.
GAPIC_atom &GAPIC_atom::operator=(const GAPIC_atom &other) {
    set(other.cell());
    return *this;
}

GAPIC_atom::~GAPIC_atom() { gapic_release_symbol(symbol); }

// On a mismatch the stored atom is left as it was.
bool GAPIC_atom::readFrom(long t) {
    term_cell a;
    if (!gapic_get_atom(t, &a)) return false;
    set(a);
    return true;
}

void GAPIC_atom::mustReadFrom(long t) {
    const term_cell c = gapic_value(t);
    // Unlike readFrom, a non-atom is reported by throwing.
    if (!is_atom(c)) throw GapicObjectCreationError("GAPIC_atom:term is not an atom");
    set(c);
}

GAPIC_functor::GAPIC_functor() : symbol(gapic_take_symbol()) {}

GAPIC_functor::GAPIC_functor(const char *name, int arity) : symbol(gapic_take_symbol()) {
    gapic_set_symbol_functor(symbol, name, arity);
}

GAPIC_functor::GAPIC_functor(const GAPIC_functor &other) : symbol(gapic_take_symbol()) {
    set(other.cell());
}

GAPIC_functor &GAPIC_functor::operator=(const GAPIC_functor &other) {
    set(other.cell());
    return *this;
}

GAPIC_functor::~GAPIC_functor() { gapic_release_symbol(symbol); }

// ---- Lists -------------------------------------------------------------------------------------

int gapic_list_pairs(term_cell list, term_cell *tail) {
    // Counts the pairs along the tails and returns the tail where the walk stopped.
    const list_skip walked = skip_list_pairs(list);
    *tail = deref(walked.tail);
    // A tail that is still a pair means the walk stopped on a cycle; that case, and a count beyond
    // INT32_MAX, are raised as type_error(list).
    if (is_list(*tail) || walked.pairs > INT32_MAX)
        throw gapic_error::type_error("list", gapic_push_ref(list));
    return static_cast<int>(walked.pairs);
}

long gapic_proper_list_length(long t) {
    // The walk stops at a cycle, so a cyclic list ends on one of its own pairs.
    const list_skip walked = skip_list_pairs(gapic_value(t));
    const term_cell tail = deref(walked.tail);
    // A partial list such as [a,b|T] raises instantiation_error; [a|b] or a cyclic list raises
    // type_error(list).
    if (is_unbound(tail) || is_attvar_term(tail)) throw gapic_error::instantiation_error();
    if (tail != nil_atom) throw gapic_error::type_error("list", t);
    return static_cast<long>(walked.pairs);
}

std::vector<long> gapic_proper_list_elements(long t) {
    std::vector<long> elements;
    // The length is checked first, so the loop below walks only a proper list, making one
    // reference per element.
    elements.reserve(static_cast<size_t>(gapic_proper_list_length(t)));
    for (term_cell c = gapic_value(t); is_list(c); c = deref(list_pair(c)[1]))
        elements.push_back(gapic_push_ref(deref(list_pair(c)[0])));
    return elements;
}

int listLength(long list) {
    term_cell rest;
    // The tail is ignored, so [a|T] gives 1.
    return gapic_list_pairs(gapic_value(list), &rest);
}

bool list_length(long list, int *n) {
    term_cell rest;
    *n = gapic_list_pairs(gapic_value(list), &rest);
    if (rest == nil_atom) return true;
    // The message depends on whether the tail is an atom.
    std::cout << (is_atom(rest)
                      ? "bridgelib: list_length: arg 1 is not a list (last element is not nil; "
                        "failing ..."
                      : "bridgelib: list_length: arg 1 is not a list (last element is not a "
                        "functor; failing ...")
              << std::endl;
    return false;
}

int fillIntegerList(long list, int *out, int n) {
    term_cell c = gapic_value(list);
    int i = 0;
    for (; i < n; ++i) {
        // The walk stops at the first cell that is not a pair, which reports the type and ends the
        // count.
        if (!is_list(c)) {
            gapic_report_invalid_type();
            break;
        }
        const term_cell head = deref(list_pair(c)[0]);
        // A head that is not an integer leaves out[i] unchanged, but i still advances.
        if (is_int(head)) out[i] = int_value(head);
        c = deref(list_pair(c)[1]);
    }
    // The number of pairs walked, at most n.
    return i;
}

int fillPrologIDList(long list, int *out, int n) {
    term_cell c = gapic_value(list);
    int i = 0;
    for (; i < n; ++i) {
        if (!is_list(c)) {
            gapic_report_invalid_type();
            break;
        }
        int id;
        // out[i] is written only when the conversion returns 1.
        if (PrologIDToInt(gapic_push_ref(deref(list_pair(c)[0])), &id) == 1) out[i] = id;
        c = deref(list_pair(c)[1]);
    }
    return i;
}

bool compareStringAtom(const char *s, long t, GAPIC_atom *a) {
    const term_cell c = gapic_value(t);
    // A non-atom leaves a unchanged, so s is compared against a's previous name.
    if (is_atom(c)) a->set(c);
    return std::strcmp(a->name(), s) == 0;
}

// ---- Printing ----------------------------------------------------------------------------------

namespace {

// Prints the elements of a list after its "[" (iterating along the tails).
void print_list_body(std::ostream &os, term_cell c);

// Prints t; the last argument of a structure is handled by the loop, not by recursion, so that
// long right-nested terms need no deep stack.
void print_value(std::ostream &os, term_cell t) {
    // Counts the parentheses still to be closed. For f(a,g(b,c)), "f(a," and "g(b," are printed,
    // the loop moves to c, and then 2 closing parentheses follow.
    int closing = 0;
    for (;;) {
        const term_cell c = deref(t);
        // Attributed variables print like plain ones.
        if (is_unbound(c) || is_attvar_term(c)) {
            os << "[var]";
        } else if (is_int(c)) {
            os << int_value(c);
        } else if (is_float_term(c)) {
            os << float_at(cell_ptr(c));
        } else if (is_atom(c)) {
            os << atom_cell_name(c);
        } else if (is_list(c)) {
            os << '[';
            print_list_body(os, c);
        } else if (is_structure(c)) {
            const term_cell *s = cell_ptr(c);
            const uint32_t arity = structure_arity(*s);
            os << functab[header_functor(*s)].name << '(';
            for (uint32_t i = 1; i < arity; ++i) {
                print_value(os, s[i]);
                os << ',';
            }
            ++closing;
            t = s[arity];
            continue;
        } else {
            std::cerr << "Strange term\n";
            os << "????";
        }
        break;
    }
    for (; closing > 0; --closing) os << ')';
}

void print_list_body(std::ostream &os, term_cell c) {
    // [a,b|T] prints a,b|[var] followed by "]".
    for (bool first = true; is_list(c); first = false) {
        if (!first) os << ',';
        print_value(os, list_pair(c)[0]);
        c = deref(list_pair(c)[1]);
    }
    if (c != nil_atom) {
        os << '|';
        print_value(os, c);
    }
    os << ']';
}

}  // namespace

std::ostream &print_term(std::ostream &os, term_cell t) {
    // A cyclic term is rejected before printing, because the loops above would never end on one.
    if (!is_acyclic_term(t)) throw gapic_error::type_error("acyclic_term", gapic_push_ref(t));
    print_value(os, t);
    return os;
}

// ---- Term views --------------------------------------------------------------------------------

void CTermInt::readFrom(long t) { gapic_get_int(t, &value); }
// Overwrites the reference with the integer without binding; bindTo binds instead.
void CTermInt::putInto(long t) const { gapic_ref(t) = make_int(value); }
bool CTermInt::bindTo(long t) const { return gapic_bind_int(t, value); }
void CTermInt::print(std::ostream &os) const { os << value; }

void CTermAtom::readFrom(long t) { atom.readFrom(t); }
void CTermAtom::putInto(long t) const { atom.putInto(t); }
bool CTermAtom::bindTo(long t) const { return gapic_bind_cell(t, atom.cell()); }
void CTermAtom::print(std::ostream &os) const { os << atom.name(); }

CTerm *GAPIC_createCTerm(long t) {
    const term_cell c = gapic_value(t);
    // Only integers and atoms get a view. Any other term gives nullptr, and the caller owns the
    // object returned.
    if (is_int(c)) return new CTermInt(t);
    if (is_atom(c)) return new CTermAtom(t);
    std::cerr << "No CTerm available for this type of term" << std::endl;
    return nullptr;
}
