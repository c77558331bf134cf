// The general arithmetic evaluator. Integer results are computed with unsigned 32-bit arithmetic
// so that no operation has undefined behaviour (so are shifts by any count and integer powers),
// then wrapped to 28 bits as a stored integer is; round/1 and ceiling/1 of a float whose result
// the engine's integers cannot hold are arithmetic errors, as are the float operands of // and
// mod past 32 bits.
#include "services/arith_eval.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr double kIntMinAsDouble = -2147483648.0;  // INT32_MIN
constexpr double kIntLimitAsDouble = 2147483648.0;  // INT32_MAX + 1

int32_t wrap(uint32_t bits) { return static_cast<int32_t>(bits); }

// A float without fractional part as one of the engine's integers, if it is one.
bool whole_float_to_int(double whole, int32_t *out) {
    if (!(whole >= SMALL_INT_MIN && whole <= SMALL_INT_MAX)) return false;  // NaN fails too
    *out = static_cast<int32_t>(whole);
    return true;
}

double as_double(const arith_value &v) { return v.kind == ARITH_INT ? v.i : v.f; }

bool both_int(const arith_value &a, const arith_value &b) {
    return a.kind == ARITH_INT && b.kind == ARITH_INT;
}

// Truncates a float operand toward zero; integers pass unchanged.
bool integer_operand(const arith_value &v, int32_t *out) {
    if (v.kind == ARITH_INT) {
        *out = v.i;
        return true;
    }
    return truncate_to_int(v.f, out);
}

arith_value add_sub_mul(const arith_value &l, const arith_value &r, int32_t op) {
    if (both_int(l, r)) {
        uint32_t a = static_cast<uint32_t>(l.i), b = static_cast<uint32_t>(r.i);
        if (op == AOP_ADD) return arith_int(wrap(a + b));
        if (op == AOP_SUB) return arith_int(wrap(a - b));
        return arith_int(wrap(a * b));
    }
    double a = as_double(l), b = as_double(r);
    if (op == AOP_ADD) return arith_float(a + b);
    if (op == AOP_SUB) return arith_float(a - b);
    return arith_float(a * b);
}

arith_value int_divide(const arith_value &l, const arith_value &r, bool remainder) {
    int32_t a, b;
    if (!integer_operand(l, &a) || !integer_operand(r, &b) || b == 0) return arith_error();
    if (b == -1) return arith_int(remainder ? 0 : wrap(0u - static_cast<uint32_t>(a)));
    return arith_int(remainder ? a % b : a / b);
}

arith_value bitwise(const arith_value &l, const arith_value &r, int32_t op) {
    if (!both_int(l, r)) return arith_error();
    uint32_t a = static_cast<uint32_t>(l.i), b = static_cast<uint32_t>(r.i);
    switch (op) {
        case AOP_SHL: return arith_int(shift_left(l.i, r.i));
        case AOP_SHR: return arith_int(shift_right(l.i, r.i));
        case AOP_AND:
        case AOP_BIT_AND: return arith_int(wrap(a & b));
        default: return arith_int(wrap(a | b));
    }
}

// An integer to a power of 0 or more, by squaring, wrapping as a product of that many factors
// does.
int32_t wrapped_power(int32_t base, int32_t exponent) {
    uint32_t result = 1, factor = static_cast<uint32_t>(base);
    for (uint32_t e = static_cast<uint32_t>(exponent); e != 0; e >>= 1) {
        if (e & 1) result *= factor;
        factor *= factor;
    }
    return wrap(result);
}

// Integers to a negative power: 1 and -1 stay integers, 0 is an error (a division by zero),
// any other base gives the float power rather than a truncated 0.
arith_value power(const arith_value &l, const arith_value &r) {
    if (!both_int(l, r)) return arith_float(std::pow(as_double(l), as_double(r)));
    if (r.i >= 0) return arith_int(wrapped_power(l.i, r.i));
    if (l.i == 1) return l;
    if (l.i == -1) return arith_int(r.i % 2 == 0 ? 1 : -1);
    if (l.i == 0) return arith_error();
    return arith_float(std::pow(as_double(l), as_double(r)));
}

// rem, div and xor take integers only; rem and div refuse a zero divisor. div rounds the
// quotient toward minus infinity.
arith_value integer_only(const arith_value &l, const arith_value &r, int32_t op) {
    if (!both_int(l, r)) return arith_error();
    const int32_t a = l.i, b = r.i;
    if (op == AOP_XOR) return arith_int(a ^ b);
    if (b == 0) return arith_error();
    if (b == -1) return arith_int(op == AOP_REM ? 0 : wrap(0u - static_cast<uint32_t>(a)));
    if (op == AOP_REM) return arith_int(a % b);
    const int32_t q = a / b;
    return arith_int(q * b != a && (a < 0) != (b < 0) ? q - 1 : q);
}

// ^: integers to a power of 0 or more stay integers (wrapping); a negative power leaves an
// integer only for 1 and -1, is a division by zero for 0 and an error for any other integer.
// With a float operand it is **.
arith_value caret(const arith_value &l, const arith_value &r) {
    if (!both_int(l, r) || r.i >= 0 || l.i == 1 || l.i == -1) return power(l, r);
    return arith_error();
}

// atan2 of two zeros has no value.
arith_value arc_tangent2(const arith_value &y, const arith_value &x) {
    const double dy = as_double(y), dx = as_double(x);
    if (dy == 0 && dx == 0) return arith_error();
    return arith_float(std::atan2(dy, dx));
}

bool is_nan(const arith_value &x) { return x.kind == ARITH_FLOAT && std::isnan(x.f); }

bool greater(const arith_value &a, const arith_value &b) {
    if (both_int(a, b)) return a.i > b.i;
    return as_double(a) > as_double(b);
}

bool is_negative_zero(const arith_value &x) {
    return x.kind == ARITH_FLOAT && x.f == 0 && std::signbit(x.f);
}

// max (above true) and min: the greater or smaller operand with its own kind, whichever side
// it stands on. A NaN operand makes the result NaN. Of two equal values -0.0 is the smaller
// (below 0 and 0.0); other equal values give the left one for max, the right one for min.
arith_value extreme(const arith_value &l, const arith_value &r, bool above) {
    if (is_nan(l)) return l;
    if (is_nan(r)) return r;
    if (greater(r, l)) return above ? r : l;
    if (greater(l, r)) return above ? l : r;
    if (is_negative_zero(l) != is_negative_zero(r))
        return is_negative_zero(l) == above ? r : l;
    return above ? l : r;
}

arith_value float_of(const arith_value &x, double (*fn)(double)) {
    return arith_float(fn(as_double(x)));
}

// floor and truncate of a float whose result the engine's integers can hold; integers pass.
arith_value float_to_int(const arith_value &x, double (*fn)(double)) {
    if (x.kind == ARITH_INT) return x;
    int32_t v;
    return whole_float_to_int(fn(x.f), &v) ? arith_int(v) : arith_error();
}

arith_value sign_of(const arith_value &x) {
    if (x.kind == ARITH_INT) return arith_int(x.i > 0 ? 1 : x.i < 0 ? -1 : 0);
    if (std::isnan(x.f)) return x;  // NaN has no sign: it stays NaN
    return arith_float(x.f > 0 ? 1.0 : x.f < 0 ? -1.0 : 0.0);
}

// asin and acos outside [-1, 1] have no value.
arith_value arc_sine_or_cosine(const arith_value &x, double (*fn)(double)) {
    const double d = as_double(x);
    if (d > 1 || d < -1) return arith_error();
    return arith_float(fn(d));
}

}  // namespace

arith_value arith_int(int32_t v) {
    arith_value r;
    r.kind = ARITH_INT;
    r.i = wrap_small_int(v);
    return r;
}

arith_value arith_float(double v) {
    arith_value r;
    r.kind = ARITH_FLOAT;
    r.f = v;
    return r;
}

arith_value arith_error() {
    arith_value r;
    r.kind = ARITH_ERROR;
    r.i = 0;
    return r;
}

bool truncate_to_int(double x, int32_t *out) {
    double t = std::trunc(x);
    if (!(t >= kIntMinAsDouble && t < kIntLimitAsDouble)) return false;  // NaN fails too
    *out = static_cast<int32_t>(t);
    return true;
}

bool round_half_up(double x, int32_t *out) {
    // floor(x + 0.5) without rounding the sum: x - floor(x) is exact.
    double f = std::floor(x);
    if (x - f >= 0.5) f += 1.0;
    return whole_float_to_int(f, out);
}

bool ceiling_to_int(double x, int32_t *out) { return whole_float_to_int(std::ceil(x), out); }

arith_value arith_apply_binary(const arith_value &l, const arith_value &r, int32_t op) {
    switch (op) {
        case AOP_ADD:
        case AOP_SUB:
        case AOP_MUL: return add_sub_mul(l, r, op);
        case AOP_DIV: return arith_float(as_double(l) / as_double(r));
        case AOP_IDIV: return int_divide(l, r, false);
        case AOP_MOD: return int_divide(l, r, true);
        case AOP_SHL:
        case AOP_SHR:
        case AOP_AND:
        case AOP_OR:
        case AOP_BIT_AND:
        case AOP_BIT_OR: return bitwise(l, r, op);
        case AOP_MAX: return extreme(l, r, true);
        case AOP_MIN: return extreme(l, r, false);
        case AOP_POW: return power(l, r);
        case AOP_REM:
        case AOP_FLOOR_DIV:
        case AOP_XOR: return integer_only(l, r, op);
        case AOP_CARET: return caret(l, r);
        case AOP_ATAN2: return arc_tangent2(l, r);
        default: fatal_exit("binary arithmetic operation not yet implemented \n", 0);
    }
}

arith_value arith_apply_unary(const arith_value &x, int32_t op) {
    int32_t v;
    switch (op) {
        case AOP_PLUS: return x;
        case AOP_NEG:
            if (x.kind == ARITH_INT) return arith_int(wrap(0u - static_cast<uint32_t>(x.i)));
            return arith_float(-x.f);  // 0.0 - x would turn -(0.0) into 0.0
        case AOP_NOT:
            if (x.kind != ARITH_INT) return arith_error();
            return arith_int(~x.i);
        case AOP_LOG: {
            double r = std::log(as_double(x));
            return std::isnan(r) ? arith_error() : arith_float(r);
        }
        case AOP_ABS:
            if (x.kind == ARITH_INT)
                return x.i < 0 ? arith_int(wrap(0u - static_cast<uint32_t>(x.i))) : x;
            return arith_float(std::fabs(x.f));  // abs(-0.0) is 0.0
        case AOP_EXP: return float_of(x, std::exp);
        case AOP_ROUND:
            if (x.kind == ARITH_INT) return x;
            return round_half_up(x.f, &v) ? arith_int(v) : arith_error();
        case AOP_CEILING:
            if (x.kind == ARITH_INT) return x;
            return ceiling_to_int(x.f, &v) ? arith_int(v) : arith_error();
        case AOP_SQRT: return float_of(x, std::sqrt);
        case AOP_COS: return float_of(x, std::cos);
        case AOP_SIN: return float_of(x, std::sin);
        case AOP_TAN: return float_of(x, std::tan);
        case AOP_FLOAT: return arith_float(as_double(x));
        case AOP_FLOOR: return float_to_int(x, std::floor);
        case AOP_TRUNCATE: return float_to_int(x, std::trunc);
        case AOP_SIGN: return sign_of(x);
        case AOP_FLOAT_INTEGER_PART: return float_of(x, std::trunc);
        case AOP_FLOAT_FRACTIONAL_PART: return arith_float(as_double(x) - std::trunc(as_double(x)));
        case AOP_ATAN: return float_of(x, std::atan);
        case AOP_ASIN: return arc_sine_or_cosine(x, std::asin);
        case AOP_ACOS: return arc_sine_or_cosine(x, std::acos);
        default: fatal_exit("unary arithmetic operation not yet implemented \n", 0);
    }
}

// --- evaluation of terms ----------------------------------------------------------------------
// Nested expressions are evaluated with an explicit stack of pending operations, so that the
// depth of an expression is bounded by memory and not by the native stack.
namespace {

struct evaluable {
    int32_t op;
    bool commutative;
};

// The well-known evaluable functors, in the order in which the functor is matched.
struct well_known_evaluable {
    well_known_slot position;  // in used_atoms
    evaluable e;
};
constexpr well_known_evaluable EVALUABLE[] = {
    {WK_plus_2, {AOP_ADD, true}},
    {WK_minus_2, {AOP_SUB, false}},
    {WK_bit_and_2, {AOP_AND, true}},
    {WK_bit_or_2, {AOP_OR, true}},
    {WK_times_2, {AOP_MUL, true}},
    {WK_divide_2, {AOP_DIV, false}},
    {WK_int_divide_2, {AOP_IDIV, false}},
    {WK_mod_2, {AOP_MOD, false}},
    {WK_shift_left_2, {AOP_SHL, false}},
    {WK_shift_right_2, {AOP_SHR, false}},
    {WK_max_2, {AOP_MAX, false}},
    {WK_min_2, {AOP_MIN, false}},
    {WK_power_2, {AOP_POW, false}},
    {WK_plus_1, {AOP_PLUS, false}},
    {WK_minus_1, {AOP_NEG, false}},
    {WK_bit_not_1, {AOP_NOT, false}},
    {WK_log_1, {AOP_LOG, false}},
    {WK_abs_1, {AOP_ABS, false}},
    {WK_exp_1, {AOP_EXP, false}},
    {WK_round_1, {AOP_ROUND, false}},
    {WK_ceiling_1, {AOP_CEILING, false}},
    {WK_sqrt_1, {AOP_SQRT, false}},
    {WK_cos_1, {AOP_COS, false}},
    {WK_sin_1, {AOP_SIN, false}},
    {WK_tan_1, {AOP_TAN, false}},
};

// The other evaluable functors (module 0), known by name.
struct named_evaluable {
    const char *name;
    int32_t arity;
    evaluable e;
};
constexpr named_evaluable NAMED_EVALUABLE[] = {
    {"float", 1, {AOP_FLOAT, false}},
    {"floor", 1, {AOP_FLOOR, false}},
    {"truncate", 1, {AOP_TRUNCATE, false}},
    {"sign", 1, {AOP_SIGN, false}},
    {"float_integer_part", 1, {AOP_FLOAT_INTEGER_PART, false}},
    {"float_fractional_part", 1, {AOP_FLOAT_FRACTIONAL_PART, false}},
    {"atan", 1, {AOP_ATAN, false}},
    {"asin", 1, {AOP_ASIN, false}},
    {"acos", 1, {AOP_ACOS, false}},
    {"rem", 2, {AOP_REM, false}},
    {"div", 2, {AOP_FLOOR_DIV, false}},
    {"xor", 2, {AOP_XOR, false}},
    {"^", 2, {AOP_CARET, false}},
    {"atan2", 2, {AOP_ATAN2, false}},
};

// The atoms that evaluate to a number (module 0).
struct evaluable_constant {
    const char *name;
    arith_value (*value)();
};
constexpr evaluable_constant EVALUABLE_CONSTANTS[] = {
    {"pi", [] { return arith_float(3.141592653589793); }},
    {"e", [] { return arith_float(2.718281828459045); }},
    {"max_tagged_integer", [] { return arith_int(SMALL_INT_MAX); }},
    {"min_tagged_integer", [] { return arith_int(SMALL_INT_MIN); }},
};

struct pending_op {
    int32_t op;
    bool binary;
    term_cell right;     // evaluated first (the only operand of a one-operand operation)
    term_cell left;
    bool right_done;
    arith_value right_value;
};

std::vector<pending_op> &pending_stack() {
    static std::vector<pending_op> stack;
    return stack;
}

enum class step { value, error, pushed };

const evaluable *find_named_evaluable(int32_t functor) {
    const functor_entry &f = functab[functor];
    if (f.module != 0) return nullptr;
    for (const named_evaluable &n : NAMED_EVALUABLE)
        if (n.arity == f.arity && std::strcmp(n.name, f.name) == 0) return &n.e;
    return nullptr;
}

const evaluable *find_evaluable(int32_t functor) {
    // The operation found last is asked for again most often (the test of a loop).
    static const well_known_evaluable *last = &EVALUABLE[0];
    if (used_atoms[last->position] == functor) return &last->e;
    for (const well_known_evaluable &w : EVALUABLE)
        if (used_atoms[w.position] == functor) {
            last = &w;
            return &w.e;
        }
    return find_named_evaluable(functor);
}

}  // namespace

bool arith_constant(term_cell atom, arith_value *v) {
    if (atom_entry_of(atom_number_of(atom))->module != 0) return false;
    const char *name = atom_cell_name(atom);
    for (const evaluable_constant &c : EVALUABLE_CONSTANTS)
        if (std::strcmp(c.name, name) == 0) {
            *v = c.value();
            return true;
        }
    return false;
}

namespace {

// Pushes the operation of a structure, or reports a functor that is not evaluable (unless
// quiet: a caller that hands the goal on to the predicate on any error reports nothing).
step open_structure(term_cell header, const term_cell *args, bool quiet) {
    if (!is_functor_header(header)) return step::error;
    const int32_t functor = header_functor(header);
    const evaluable *e = find_evaluable(functor);
    if (e == nullptr) {
        if (quiet) return step::error;
        std::fprintf(stderr, "Error in evaluating expression for %s/%ld\n", functab[functor].name,
                     static_cast<long>(functab[functor].arity));
        return step::error;
    }
    pending_op p{};
    p.op = e->op;
    p.binary = is_binary_op(e->op);
    if (!p.binary) {
        p.right = args[0];
    } else if (e->commutative) {
        p.right = args[0];
        p.left = args[1];
    } else {
        p.right = args[1];
        p.left = args[0];
    }
    pending_stack().push_back(p);
    return step::pushed;
}

// Reads one operand: a number gives its value, a structure is pushed, anything else is an error.
step read_operand(term_cell t, arith_value *v, bool quiet) {
    term_cell *where;
    const term_cell w = deref_value(t, &where);
    if (is_int(w)) {
        *v = arith_int(int_value(w));
        return step::value;
    }
    if (is_float_header(w)) {
        *v = arith_float(float_at(where));
        return step::value;
    }
    if (is_functor_header(w)) return open_structure(w, where + 1, quiet);
    if (is_atom(w) && arith_constant(w, v)) return step::value;
    return step::error;
}

// Runs the pending operations above base until the one at base has its value.
arith_value run_pending(size_t base, bool quiet) {
    std::vector<pending_op> &stack = pending_stack();
    arith_value v = arith_error();
    step s = step::pushed;
    for (;;) {
        if (s == step::error) {
            stack.resize(base);
            return arith_error();
        }
        if (s == step::pushed) {
            s = read_operand(stack.back().right, &v, quiet);
            continue;
        }
        pending_op &top = stack.back();
        if (top.binary && !top.right_done) {
            top.right_done = true;
            top.right_value = v;
            s = read_operand(top.left, &v, quiet);
            continue;
        }
        v = top.binary ? arith_apply_binary(v, top.right_value, top.op) : arith_apply_unary(v, top.op);
        stack.pop_back();
        if (v.kind == ARITH_ERROR) s = step::error;  // a failed inner operation fails the whole
        else if (stack.size() == base) return v;
        // v is now an operand of the operation below: keep going with s == value.
    }
}

arith_value eval_operand(term_cell t) {
    arith_value v;
    const size_t base = pending_stack().size();
    const step s = read_operand(t, &v, false);
    if (s == step::value) return v;
    if (s == step::error) return arith_error();
    return run_pending(base, false);
}


}  // namespace

int store_arith_result(const arith_value &v, term_cell *destination, machine *m) {
    if (v.kind == ARITH_INT) {
        *destination = make_int(v.i);
        return 1;
    }
    if (v.kind == ARITH_FLOAT) {
        term_cell *header = m->H;
        store_float(header, v.f);
        m->H += 3;
        *destination = make_ref(header);
        return 1;
    }
    return 0;
}

void eval_arith(arith_value *result, term_cell header, term_cell structure, machine *) {
    const size_t base = pending_stack().size();
    const step s = open_structure(header, cell_ptr(structure) + 1, false);
    *result = s == step::pushed ? run_pending(base, false) : arith_error();
}

// The value of a number; false for any other term.
static inline bool number_value(term_cell t, arith_value *v) {
    term_cell *where;
    const term_cell d = deref_value(t, &where);
    if (is_int(d)) {
        v->kind = ARITH_INT;
        v->i = int_value(d);
        return true;
    }
    if (is_float_header(d)) {
        v->kind = ARITH_FLOAT;
        v->f = float_at(where);
        return true;
    }
    return false;
}

arith_value eval_arith_quiet(term_cell t) {
    arith_value v;
    if (number_value(t, &v)) return v;
    term_cell *where;
    const term_cell d = deref_value(t, &where);
    if (is_functor_header(d)) {
        // One operation over numbers, the usual operand of a test, needs no pending stack.
        const evaluable *e = find_evaluable(header_functor(d));
        if (e == nullptr) return arith_error();
        arith_value x, y;
        if (!is_binary_op(e->op) && number_value(where[1], &x)) return arith_apply_unary(x, e->op);
        if (is_binary_op(e->op) && number_value(where[1], &x) && number_value(where[2], &y))
            return arith_apply_binary(x, y, e->op);
    }
    const size_t base = pending_stack().size();
    const step s = read_operand(t, &v, true);
    if (s == step::value) return v;
    if (s == step::error) return arith_error();
    return run_pending(base, true);
}

void arith_binop(arith_value *result, term_cell right, term_cell left, int32_t op, machine *) {
    if (!is_binary_op(op))
        fatal_exit("binary arithmetic operation not yet implemented \n", 0);
    const arith_value r = eval_operand(right);
    if (r.kind == ARITH_ERROR) {
        *result = r;
        return;
    }
    const arith_value l = eval_operand(left);
    *result = l.kind == ARITH_ERROR ? l : arith_apply_binary(l, r, op);
}

void arith_unop(arith_value *result, term_cell operand, int32_t op, machine *) {
    if (!is_unary_op(op))
        fatal_exit("unary arithmetic operation not yet implemented \n", 0);
    const arith_value x = eval_operand(operand);
    *result = x.kind == ARITH_ERROR ? x : arith_apply_unary(x, op);
}

int eval_arith_binary(term_cell right, term_cell left, term_cell *destination, int32_t op,
                      machine *m) {
    arith_value v;
    arith_binop(&v, right, left, op, m);
    return store_arith_result(v, destination, m);
}

int eval_arith_unary(term_cell operand, term_cell *destination, int32_t op, machine *m) {
    arith_value v;
    arith_unop(&v, operand, op, m);
    return store_arith_result(v, destination, m);
}
