// Term access for native code: term references, symbol slots, argument readers, result binding
// and heap builders.
//
// Native code never keeps a raw term cell from one foreign call to the next. Within a call it
// holds terms through term references (indexes into the machine's term-reference array, a
// `long`) and symbols through symbol slots (a heap-allocated int holding a slot index). The
// term-reference array may move when it grows, so nothing ever points into it: fresh variables
// are made on the engine heap.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <utility>
#include <vector>

#include "logicore/logicore.h"

// The machine of the foreign call in progress; null until the bridge's start-up has run.
extern "C" machine *gapic_global_machine;

// ---- Term references ---------------------------------------------------------------------------

inline term_cell &gapic_ref(long t) { return gapic_global_machine->term_refs[t]; }
// Pushes a new term reference holding `value` (the atom [] by default); returns its index.
long gapic_push_ref(term_cell value);
inline long gapic_push_ref() { return gapic_push_ref(nil_atom); }
// The value of a term reference, dereferenced (a structure or float stays a reference to its
// header, an unbound variable is its own address).
inline term_cell gapic_value(long t) { return deref(gapic_ref(t)); }
// Copies argument register n (A1 is the first argument), dereferenced, into a new reference.
inline long gapic_arg(int n) { return gapic_push_ref(deref(gapic_global_machine->A[n])); }

// ---- Symbol slots ------------------------------------------------------------------------------

// Takes a free slot (growing the table through the engine when none is free), sets it to [] and
// returns a new record holding its index.
int *gapic_take_symbol();
// Returns the slot to the free list and frees the record; null is ignored.
void gapic_release_symbol(int *record);
inline term_cell gapic_symbol_cell(const int *record) {
    return gapic_global_machine->symbol_slots[*record];
}
void gapic_set_symbol_atom(int *record, const char *name);
// Arity 0 gives the atom `name`.
void gapic_set_symbol_functor(int *record, const char *name, int arity);
// Name of an atom or functor cell held in a slot.
const char *gapic_symbol_name(term_cell c);
// Arity of a symbol cell: 0 for an atom.
int gapic_symbol_arity(term_cell c);

// ---- Argument readers --------------------------------------------------------------------------
// Each writes "Term has invalid type!\n" to standard error when the term is of another kind and
// returns false; the caller then fails without side effects.

void gapic_report_invalid_type();
bool gapic_get_int(long t, int *out);
bool gapic_get_float(long t, double *out);
bool gapic_get_atom(long t, term_cell *out);
// Argument n (from 1) of a structure into a new reference (left [] on error).
bool gapic_get_arg(long t, int n, long *out);
// Head and tail of a list pair into two new references.
bool gapic_get_list(long t, long *head, long *tail);

// ---- Heap room and builders --------------------------------------------------------------------

// Makes room for `cells` more cells above H through the engine, which may collect the heap and
// move every term: a raw cell or pointer into the heap held across this call is stale afterwards
// (hold terms in term references, or read them again). Term references, symbol slots and the
// argument registers A1 .. A(gapic_live_registers) are kept and rewritten. False after the
// engine's message when the room cannot be had.
bool gapic_heap_room(long cells);
// The argument registers of the foreign predicate in progress that a collection keeps: its
// arity while gapic_foreign_call runs it, 0 outside.
extern int gapic_live_registers;
// Writes a structure with fresh unbound arguments at the heap top; returns the reference to it.
term_cell gapic_build_struct(term_cell header);
term_cell gapic_build_float(double d);
term_cell gapic_build_pair(term_cell head, term_cell tail);
// A fresh unbound variable on the heap, in a new term reference.
long gapic_new_var();

// ---- Binding results ---------------------------------------------------------------------------

// Unifies two values through the engine (every binding trailed). On failure every binding made
// is undone and the woken-goal count is put back as it was; returns the result.
bool gapic_unify(term_cell a, term_cell b);
inline bool gapic_unify_refs(long a, long b) { return gapic_unify(gapic_ref(a), gapic_ref(b)); }
// Direct binding of an immediate result (atom or small integer) to the term in reference t:
// an unbound variable is bound (trailed below HB), a bound value must be the same cell.
bool gapic_bind_cell(long t, term_cell value);
// An integer result; a value outside the small-integer range is refused with a message.
bool gapic_bind_int(long t, long value);
// A float result: built on the heap when t is unbound, compared by value when it is a float.
bool gapic_bind_float(long t, double value);

// ---- Errors raised in the caller ---------------------------------------------------------------

// Thrown by the body of a foreign predicate: gapic_foreign_call makes the call raise
// error(Formal, Name/Arity) (or a ball given whole) in the caller, as throw/1 does, instead of
// failing. Whatever the body changed before throwing must already be undone.
class gapic_error {
public:
    // type_error(Type, Culprit).
    static gapic_error type_error(const char *type, long culprit);
    // representation_error(What).
    static gapic_error representation_error(const char *what);
    // resource_error(What).
    static gapic_error resource_error(const char *what);
    // instantiation_error.
    static gapic_error instantiation_error();
    // The term in reference `term`, raised as it is.
    static gapic_error ball(long term);
    virtual ~gapic_error();

    // Leaves the term to raise for the predicate "name/arity" in A1; false after the engine's
    // message when the heap has no room for it.
    bool put_ball(const char *predicate) const;

private:
    enum class kind { type_error, representation_error, resource_error, instantiation_error, ball };
    gapic_error(kind k, const char *name, long term) : which(k), name(name), term(term) {}
    kind which;
    const char *name;
    long term;
};

// ---- Symbols held by native code ---------------------------------------------------------------

// An atom kept alive in a symbol slot of its own. Copies take a slot of their own.
class GAPIC_atom {
public:
    int *symbol;
    GAPIC_atom();
    explicit GAPIC_atom(const char *name);
    GAPIC_atom(const GAPIC_atom &other);
    GAPIC_atom &operator=(const GAPIC_atom &other);
    GAPIC_atom(GAPIC_atom &&other) noexcept : symbol(other.symbol) { other.symbol = nullptr; }
    GAPIC_atom &operator=(GAPIC_atom &&other) noexcept {
        std::swap(symbol, other.symbol);
        return *this;
    }
    ~GAPIC_atom();

    term_cell cell() const { return gapic_symbol_cell(symbol); }
    const char *name() const { return gapic_symbol_name(cell()); }
    void set(term_cell atom) { gapic_global_machine->symbol_slots[*symbol] = atom; }
    // The atom of term t, or false (with the invalid-type message) when t is no atom.
    bool readFrom(long t);
    // As readFrom, but throws GapicObjectCreationError when t is no atom.
    void mustReadFrom(long t);
    void putInto(long t) const { gapic_ref(t) = cell(); }
    bool operator==(const GAPIC_atom &o) const { return cell() == o.cell(); }
};

// A functor (or, with arity 0, an atom) kept alive in a symbol slot of its own.
class GAPIC_functor {
public:
    int *symbol;
    GAPIC_functor();
    GAPIC_functor(const char *name, int arity);
    GAPIC_functor(const GAPIC_functor &other);
    GAPIC_functor &operator=(const GAPIC_functor &other);
    ~GAPIC_functor();

    term_cell cell() const { return gapic_symbol_cell(symbol); }
    const char *name() const { return gapic_symbol_name(cell()); }
    int arity() const { return gapic_symbol_arity(cell()); }
    void set(term_cell c) { gapic_global_machine->symbol_slots[*symbol] = c; }
};

// ---- Lists and printing ------------------------------------------------------------------------

// The list pairs at the front of the term, walked so that a cyclic list ends the walk: that
// raises type_error(list, L) (gapic_error), as does a list too long to count in an int.
// *tail receives the term after the pairs.
int gapic_list_pairs(term_cell list, term_cell *tail);
// The number of elements of the proper list in reference t. A partial list (or an unbound t)
// raises the instantiation error, a cyclic list or any other term type_error(list, L)
// (gapic_error).
long gapic_proper_list_length(long t);
// The elements of the proper list in reference t, each in a new reference; raises as
// gapic_proper_list_length.
std::vector<long> gapic_proper_list_elements(long t);
// List cells before the first tail that is not a list cell (type_error for a cyclic list).
int listLength(long list);
// As listLength into *n; true only for a proper list (otherwise a message on standard output;
// a cyclic list raises type_error(list, L)).
bool list_length(long list, int *n);
// Integer heads into out[i], at most n cells; returns the cells walked.
int fillIntegerList(long list, int *out, int n);
// Handle heads (gapicgc(Id)) into out[i] as ids, at most n cells; returns the cells walked.
int fillPrologIDList(long list, int *out, int n);
// When t is an atom, a is set to it; true when the name of a's symbol equals s.
bool compareStringAtom(const char *s, long t, GAPIC_atom *a);

// Writes a term in plain notation (unbound variables as [var], names unquoted); a term holding
// a cycle raises type_error(acyclic_term, T) (gapic_error) before anything is written.
std::ostream &print_term(std::ostream &os, term_cell t);
inline std::ostream &print_term(std::ostream &os, long t) { return print_term(os, gapic_ref(t)); }

// ---- List builders -----------------------------------------------------------------------------

// Builds a list back to front: each addHeadToList() puts `head` in front of `list`.
class GapicListCons {
public:
    long list;
    long head;
    GapicListCons();
    bool addHeadToList();
    void newList() { gapic_ref(list) = nil_atom; }
};

// Adds whole lists in front of the list built so far, keeping their order.
class GapicListConsB : public GapicListCons {
public:
    long open_tail;
    long current_tail;
    GapicListConsB();
    bool addListToList(long L);
};

// Builds a list front to back through an open tail.
class GapicListConsC : public GapicListCons {
public:
    long open_tail;
    GapicListConsC();
    bool addHeadToList();
    bool finishList();
};

// A pool of term references reused across recursion levels.
class GapicTermTable {
public:
    std::vector<long> references;
    int cursor = 0;

    // Reference i, pushing new references until i is a valid index.
    long get(int i);
    long get() { return get(cursor); }
    long getInc() {
        long t = get();
        ++cursor;
        return t;
    }
    bool contains(int i) const { return i >= 0 && i < static_cast<int>(references.size()); }
};

// ---- Term views --------------------------------------------------------------------------------

class CTerm {
public:
    virtual void readFrom(long t) = 0;
    virtual void putInto(long t) const = 0;
    virtual bool bindTo(long t) const = 0;
    virtual void print(std::ostream &os) const = 0;
    virtual ~CTerm() = default;
};

class CTermInt : public CTerm {
public:
    int value = 0;
    explicit CTermInt(long t) { CTermInt::readFrom(t); }
    void readFrom(long t) override;
    void putInto(long t) const override;
    bool bindTo(long t) const override;
    void print(std::ostream &os) const override;
};

class CTermAtom : public CTerm {
public:
    GAPIC_atom atom;
    explicit CTermAtom(long t) { CTermAtom::readFrom(t); }
    void readFrom(long t) override;
    void putInto(long t) const override;
    bool bindTo(long t) const override;
    void print(std::ostream &os) const override;
};

// A new view of an integer or atom term (the caller owns it), or null with a message.
CTerm *GAPIC_createCTerm(long t);
