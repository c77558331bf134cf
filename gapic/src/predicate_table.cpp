// The driver of table-driven foreign predicates: arguments read by their forms before the body.
#include "gapic/predicate_table.h"

#include <cmath>
#include <iostream>

#include "gapic/foreign.h"

namespace {

// The object of a handle term of the type named type_name, or null.
void *handle_object(long term, const char *type_name) {
    // Yields the collectable's data when the term names an object of type_name, and null when the
    // lookup finds none.
    Collectable *c = gapic_heap_get_kind_from_term(term, type_name);
    return c != nullptr ? c->data : nullptr;
}

// What kind of term c (dereferenced) is, as a refusal names it.
const char *kind_of_term(term_cell c) {
    // The tests run in this order and the first match names the kind; attributed variables are
    // reported as unbound, and anything unmatched is called a compound term.
    if (is_int(c)) return "an integer";
    if (is_atom(c)) return "an atom";
    if (is_list(c)) return "a list";
    if (is_float_term(c)) return "a float";
    if (is_unbound(c) || is_attvar_term(c)) return "an unbound variable";
    return "a compound term";
}

void report_bad_handle(const char *who, int n, bool quiet) {
    // quiet suppresses only the lookup-failed report; the invalid-ID line is written either way.
    if (!quiet) gapic_report_term_lookup_failed();
    std::cerr << who << " - arg " << n << ": invalid c object ID " << std::endl;
}

}  // namespace

// The caller must test the result: null means the message has already been written.
void *gapic_handle_arg(const char *who, int n, long term, const char *type_name, bool quiet) {
    void *object = handle_object(term, type_name);
    if (object == nullptr) report_bad_handle(who, n, quiet);
    return object;
}

bool gapic_report_range(const char *who, int n, const char *what, long value) {
    std::cerr << who << " - arg " << n << ": " << what << " out of range: " << value << std::endl;
    // Always false, so that a caller can write `return ok || gapic_report_range(...)`.
    return false;
}

namespace gapic {

// Like bad_arg, it returns false so a failing check can be the value of a return.
bool Call::fail(const std::string &why) const {
    std::cerr << row.name << ": " << why << std::endl;
    return false;
}

bool Call::bad_arg(int i, const std::string &why) const {
    std::cerr << row.name << " - arg " << i << ": " << why << std::endl;
    return false;
}

// Meant only for non-finite x: NaN gives "nan", +inf gives "inf", and anything else "-inf".
std::string non_finite_text(double x) { return std::isnan(x) ? "nan" : x > 0 ? "inf" : "-inf"; }

bool Call::finite(double x, const char *what) const {
    return std::isfinite(x) || fail(std::string(what) + " is not a finite number: " + non_finite_text(x));
}

bool Call::out_of_range(int i, const char *what, long value) const {
    return gapic_report_range(row.name, i, what, value);
}

bool Call::wrong_kind(int i, const char *expected, term_cell found) const {
    // For example: "Term has invalid type! (an integer is expected, not an atom)".
    return bad_arg(i, std::string("Term has invalid type! (") + expected + " is expected, not " + kind_of_term(found) + ")");
}

// *out is written only when the dereferenced term is an integer; on a wrong kind it is left as it
// was.
bool Call::int_in(int i, long t, int *out) const {
    const term_cell c = gapic_value(t);
    if (!is_int(c)) return wrong_kind(i, "an integer", c);
    *out = int_value(c);
    return true;
}

bool Call::float_in(int i, long t, double *out) const {
    const term_cell c = gapic_value(t);
    if (!is_float_term(c)) return wrong_kind(i, "a float", c);
    // The kind is checked here, and gapic_get_float does the conversion and decides the result.
    return gapic_get_float(t, out);
}

bool Call::atom_in(int i, long t, term_cell *out) const {
    const term_cell c = gapic_value(t);
    if (!is_atom(c)) return wrong_kind(i, "an atom", c);
    *out = c;
    return true;
}

// Tests ints_[i], so argument i must already have been read into it (Int, Reader, Ranged or
// Numbered). The range is [0, count): with count 3, 0 to 2 pass and 3 is reported.
bool Call::below(int i, int count, const char *what) const {
    const int v = ints_[i];
    return (v >= 0 && v < count) || out_of_range(i, what, v);
}

bool Call::read_handle(int i, const ArgForm &form) {
    // Three filters in turn: lookup by type name, the optional narrowing, then the optional kind
    // test. Null after any of them is one refusal, and objects_[i] is written only on success.
    void *object = handle_object(refs_[i], form.type->name);
    if (object != nullptr && form.narrow != nullptr) object = form.narrow(object);
    if (object != nullptr && form.kind != nullptr && !form.has_kind(object, form.kind)) object = nullptr;
    if (object == nullptr) {
        report_bad_handle(row.name, i, form.quiet);
        return false;
    }
    objects_[i] = object;
    return true;
}

// The integer first, then its range or the object it names.
bool Call::read_number(int i, const ArgForm &form) {
    if (!int_in(i, refs_[i], &ints_[i])) return false;
    const int n = ints_[i];
    // Ranged bounds are inclusive: lo 1 and hi 3 accept 1, 2 and 3. A Numbered form asks find for
    // the object numbered n, and null is reported as out of range.
    if (form.form == Form::Ranged) return (n >= form.lo && n <= form.hi) || out_of_range(i, form.what, n);
    objects_[i] = form.find(n);
    return objects_[i] != nullptr || out_of_range(i, form.what, n);
}

bool Call::read_arguments() {
    // refs_, ints_, floats_, objects_ and callers_ are indexed from 1 like the arguments, while
    // row.args is indexed from 0.
    for (int i = 1; i <= row.arity; ++i) refs_[i] = gapic_arg(i);
    int outputs = 0;
    for (int i = 0; i < row.arity; ++i) outputs += row.args[static_cast<size_t>(i)].form == Form::Out;
    // Heap room for the outputs is taken once, before any argument is read, so the fresh variables
    // made below need no check of their own.
    if (outputs > 0 && !gapic_heap_room(outputs)) return false;
    for (int i = 1; i <= row.arity; ++i) {
        const ArgForm &form = row.args[static_cast<size_t>(i - 1)];
        bool ok = true;
        switch (form.form) {
        // A Term argument stays as its raw reference for the body to read.
        case Form::Term: break;
        case Form::Int: ok = int_in(i, refs_[i], &ints_[i]); break;
        case Form::Float: ok = float_in(i, refs_[i], &floats_[i]); break;
        case Form::Reader: ok = form.reader(row.name, refs_[i], &ints_[i]); break;
        case Form::Handle: ok = read_handle(i, form); break;
        case Form::Ranged:
        case Form::Numbered: ok = read_number(i, form); break;
        case Form::Out:
            // The body binds the fresh variable, and unify_outputs joins it to the caller's term
            // only after the body has succeeded.
            callers_[i] = refs_[i];
            refs_[i] = gapic_new_var();
            break;
        }
        // The per-argument check runs only after a successful read, and the first failure ends the
        // whole read.
        if (ok && form.check != nullptr) ok = form.check(*this, i);
        if (!ok) return false;
    }
    return true;
}

// Outputs are unified left to right, stopping at the first that fails.
bool Call::unify_outputs() const {
    for (int i = 1; i <= row.arity; ++i)
        if (row.args[static_cast<size_t>(i - 1)].form == Form::Out &&
            !gapic_unify(gapic_ref(callers_[i]), gapic_ref(refs_[i])))
            return false;
    return true;
}

int run_predicate(machine *m, const PredicateRow &row) {
    return gapic_foreign_call(m, row.name, [m, &row] {
        // A call that fails leaves no binding behind (the outputs unified before one that did
        // not, the body's own), as backtracking would undo them anyway.
        const long trail_mark = m->TR - m->trail_start;  // an offset: the trail may move as it grows
        // The woken count is put back together with the trail, so it agrees with the bindings that
        // untrail_to undoes.
        const int32_t woken = m->woken_count;
        Call call(row);
        // The order matters: the body never runs on unread arguments, and outputs are unified only
        // after the body succeeds.
        if (call.read_arguments() && row.body(call) && call.unify_outputs()) return true;
        untrail_to(m, m->trail_start + trail_mark);
        m->woken_count = woken;
        return false;
    });
}

}  // namespace gapic
