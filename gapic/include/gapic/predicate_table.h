// A plug-in's foreign predicates driven from one list: each row gives the name, the arity and
// the forms of the arguments, and the driver reads every argument by its form, looks up and
// checks the objects, and only then runs the predicate's body on what it read. A body returns
// whether the predicate succeeds. An output argument (Out) reaches the body as a fresh variable
// that the body binds (or sets); once the body succeeded the driver unifies each output with the
// caller's term, and the predicate fails when one does not unify.
//
// A plug-in writes its list as rows P(name, arity, forms...), its bodies as
// bool body::name(gapic::Call &) (declared by GAPIC_DECLARE_BODIES), and expands
// GAPIC_PREDICATE_TABLE(LIST) once for the rows and the exported C functions.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "gapic/collectable.h"
#include "gapic/term_access.h"

// The object of handle argument n of the predicate `who` ("name/arity"), looked up by the class
// named type_name (or one derived from it); null after "<who> - arg <n>: invalid c object ID "
// (preceded by the look-up's own line unless quiet).
void *gapic_handle_arg(const char *who, int n, long term, const char *type_name, bool quiet = false);
template <class W>
typename W::basic_type *gapic_handle_arg(const char *who, int n, long term) {
    return static_cast<typename W::basic_type *>(gapic_handle_arg(who, n, term, W::descriptor()->name));
}

// Writes "<who> - arg <n>: <what> out of range: <value>"; false.
bool gapic_report_range(const char *who, int n, const char *what, long value);

namespace gapic {

enum class Form : uint8_t {
    Term,    // any term, read as it is (outputs included)
    Int,
    Float,
    Reader,  // an integer read by the form's own reader
    Handle,  // an object of the form's type, or of a class derived from it
    Ranged,  // an integer from lo to hi
    Numbered,  // an integer that names an object through the form's finder (a table's id...)
    Out,     // an output: a fresh variable for the body, unified with the caller's term after it
};

// Reads the term t into *out for the predicate `who`; false after a message.
using IntReader = bool (*)(const char *who, long t, int *out);
// Whether the object is of the class named kind (a finer class than the handle's type).
using KindTest = bool (*)(void *object, const char *kind);
// The object as the finer class of the form, or null when it is not of that class.
using Narrow = void *(*)(void *object);
class Call;
// A check of argument i once it is read, which may look at the arguments before it; false after
// a message.
using ArgCheck = bool (*)(const Call &call, int i);
// The object that number n names, or null.
using Finder = void *(*)(int n);

struct ArgForm {
    Form form = Form::Term;
    bool quiet = false;           // a failed look-up without the line "HeapGetFromTerm returns 0"
    const char *kind = nullptr;   // the class the object must be of (a type name), or any
    const gapic_type *type = nullptr;  // Handle: the type the object is looked up by
    KindTest has_kind = nullptr;  // Handle: the test of `kind`
    bool narrowable = false;      // Handle: has_kind is set (a flag, so that of(...) tests it when compiling)
    IntReader reader = nullptr;   // Reader
    Narrow narrow = nullptr;      // Handle: taken only when the object is of the finer class
    ArgCheck check = nullptr;     // run right after the argument is read, before the next
    const char *what = nullptr;   // Ranged, Numbered: what the number is, as its refusal names it
    int lo = 0, hi = 0;           // Ranged: the bounds, both allowed
    Finder find = nullptr;        // Numbered
};

constexpr ArgForm quiet(ArgForm a) {
    a.quiet = true;
    return a;
}
// Narrows a handle form to objects of the class named kind; a row narrowing a handle whose class
// has no has_kind does not compile.
constexpr ArgForm of(ArgForm a, const char *kind) {
    if (!a.narrowable) throw "of(...) needs a handle whose class answers has_kind";
    a.kind = kind;
    return a;
}

constexpr ArgForm Term{Form::Term};
constexpr ArgForm Out{Form::Out};
constexpr ArgForm Int{Form::Int};
constexpr ArgForm Float{Form::Float};

constexpr ArgForm read_by(IntReader reader) {
    ArgForm a{Form::Reader};
    a.reader = reader;
    return a;
}

// An integer from lo to hi; another is refused as "<who> - arg <n>: <what> out of range: <value>".
constexpr ArgForm in_range(const char *what, int lo, int hi) {
    ArgForm a{Form::Ranged};
    a.what = what;
    a.lo = lo;
    a.hi = hi;
    return a;
}

// An integer naming the object that find gives for it; a number that names none is refused as
// "<who> - arg <n>: <what> out of range: <value>".
constexpr ArgForm numbered(const char *what, Finder find) {
    ArgForm a{Form::Numbered};
    a.what = what;
    a.find = find;
    return a;
}

template <class T>
bool object_has_kind(void *object, const char *kind) {
    return static_cast<T *>(object)->has_kind(kind);
}
// A handle of an object of class T found through the type `type`.
template <class T>
constexpr ArgForm handle(const gapic_type *type) {
    ArgForm a{Form::Handle};
    a.type = type;
    if constexpr (requires(T *t, const char *k) { t->has_kind(k); }) {
        a.has_kind = object_has_kind<T>;
        a.narrowable = true;
    }
    return a;
}

template <class Base, class T>
void *narrow_object(void *object) {
    return dynamic_cast<T *>(static_cast<Base *>(object));
}
// A handle found through `type`, whose objects are of class Base, taken only when the object is
// of class T, derived from Base; the body sees it as a T.
template <class Base, class T>
constexpr ArgForm handle_as(const gapic_type *type) {
    ArgForm a = handle<T>(type);
    a.narrow = narrow_object<Base, T>;
    return a;
}

// The form a, its argument then checked by check (one check a form).
constexpr ArgForm checked(ArgForm a, ArgCheck check) {
    if (a.check != nullptr) throw "a form takes one check";
    a.check = check;
    return a;
}

// A value that is not a finite number as a message gives it: "nan" (whatever its sign bit),
// "inf" or "-inf".
std::string non_finite_text(double x);

using Body = bool (*)(Call &);

constexpr int MaxArity = 8;

struct PredicateRow {
    const char *name;  // name/arity, as the messages give it
    Body body;
    int arity;
    std::array<ArgForm, MaxArity> args;
};

constexpr PredicateRow make_row(const char *name, Body body, int arity, std::initializer_list<ArgForm> forms) {
    if (static_cast<int>(forms.size()) != arity || arity > MaxArity) throw "a row's forms do not match its arity";
    PredicateRow row{name, body, arity, {}};
    int i = 0;
    for (ArgForm f : forms) row.args[static_cast<size_t>(i++)] = f;
    return row;
}

// The arguments of one call as the driver read them (argument numbers from 1).
class Call {
public:
    explicit Call(const PredicateRow &row) : row(row) {}

    const PredicateRow &row;

    // The term of argument i; for an Out argument, the fresh variable the body binds.
    long ref(int i) const { return refs_[i]; }
    // The value of an Int, Reader, Ranged or Numbered argument.
    int integer(int i) const { return ints_[i]; }
    double real(int i) const { return floats_[i]; }
    // The object of a Handle or Numbered argument as its class T, which the row's form has checked.
    template <class T>
    T *as(int i) const {
        return static_cast<T *>(objects_[i]);
    }

    // Writes "<name/arity>: <why>" to the error stream; false.
    bool fail(const std::string &why) const;
    // Writes "<name/arity> - arg <i>: <why>" to the error stream; false.
    bool bad_arg(int i, const std::string &why) const;
    // Whether x is a finite number; false after "<name/arity>: <what> is not a finite number: <x>"
    // otherwise (a NaN or an infinity would spoil every result it reaches).
    bool finite(double x, const char *what) const;
    // Writes "<name/arity> - arg <i>: <what> out of range: <value>"; false.
    bool out_of_range(int i, const char *what, long value) const;
    // Whether the Int argument i is below count (from 0); false after
    // "<name/arity> - arg <i>: <what> out of range: <value>" otherwise.
    bool below(int i, int count, const char *what) const;
    // below(i, count, "index").
    bool index_below(int i, int count) const { return below(i, count, "index"); }
    // The integer (float, atom) in term t, given as argument i, into *out; false after
    // "<name/arity> - arg <i>: Term has invalid type! (an integer is expected, not <kind>)".
    bool int_in(int i, long t, int *out) const;
    bool float_in(int i, long t, double *out) const;
    bool atom_in(int i, long t, term_cell *out) const;

    // Reads every argument; false after the message of the first that does not fit its form.
    bool read_arguments();
    // Unifies every Out argument with the caller's term; false when one does not unify.
    bool unify_outputs() const;

private:
    // "<name/arity> - arg <i>: Term has invalid type! (<expected> is expected, not <kind>)"; false.
    bool wrong_kind(int i, const char *expected, term_cell found) const;
    bool read_handle(int i, const ArgForm &form);
    bool read_number(int i, const ArgForm &form);
    std::array<long, MaxArity + 1> refs_{};
    std::array<long, MaxArity + 1> callers_{};  // Out: the caller's term
    std::array<int, MaxArity + 1> ints_{};
    std::array<double, MaxArity + 1> floats_{};
    std::array<void *, MaxArity + 1> objects_{};
};

// Runs a row as the foreign predicate of the call on machine m; a call that fails undoes every
// binding it made.
int run_predicate(machine *m, const PredicateRow &row);

}  // namespace gapic

// The bodies' declarations, in the plug-in's namespace: body::<name>.
#define GAPIC_DECLARE_BODY(name, arity, ...) bool name(::gapic::Call &call);
#define GAPIC_DECLARE_BODIES(LIST) \
    namespace body {               \
    LIST(GAPIC_DECLARE_BODY)       \
    }

// The rows gapic_row_<name> and the exported C functions running them. Expanded in the plug-in's
// own named namespace (not an unnamed one), where its forms and bodies are seen; the functions
// keep C linkage and their plain names there.
#define GAPIC_PREDICATE_ROW(name, arity, ...)                                \
    constexpr ::gapic::PredicateRow gapic_row_##name =                      \
        ::gapic::make_row(#name "/" #arity, body::name, arity, {__VA_ARGS__});
#define GAPIC_PREDICATE_EXPORT(name, ...) \
    int name(machine *m) { return ::gapic::run_predicate(m, gapic_row_##name); }
#define GAPIC_PREDICATE_TABLE(LIST)  \
    LIST(GAPIC_PREDICATE_ROW)        \
    extern "C" {                     \
    LIST(GAPIC_PREDICATE_EXPORT)     \
    }
