// Arithmetic evaluation: the value of an expression term built from small integers, floats and
// the evaluable functors. Every integer value, intermediate ones included, is wrapped to the 28
// bits of a stored integer, so that an expression has one value whether it is evaluated whole,
// by the compiled instructions, or one operation at a time. Every arithmetic error is a result
// of kind 0.
#pragma once

#include <cstdint>

#include "logicore/logicore.h"

enum arith_kind : int32_t { ARITH_ERROR = 0, ARITH_INT = 1, ARITH_FLOAT = 2 };

struct arith_value {
    int32_t kind;  // arith_kind
    union {
        int32_t i;  // kind ARITH_INT
        double f;   // kind ARITH_FLOAT
    };
};

// Operation codes, shared with the arithmetic instructions (0 to 26). The codes from 27 on are
// the evaluator's own: the functors it knows by name beyond the well-known ones, so that an
// expression is evaluated alike whether it is compiled or comes bound at run time.
enum arith_op : int32_t {
    AOP_ADD = 0, AOP_SUB = 1, AOP_AND = 2, AOP_OR = 3, AOP_MUL = 4, AOP_DIV = 5, AOP_IDIV = 6,
    AOP_MOD = 7, AOP_SHL = 8, AOP_SHR = 9, AOP_MAX = 10, AOP_MIN = 11, AOP_POW = 12,
    AOP_PLUS = 13, AOP_NEG = 14, AOP_NOT = 15, AOP_LOG = 16, AOP_ABS = 17, AOP_EXP = 18,
    AOP_ROUND = 19, AOP_CEILING = 20, AOP_SQRT = 21, AOP_BIT_AND = 22, AOP_BIT_OR = 23,
    AOP_COS = 24, AOP_SIN = 25, AOP_TAN = 26,
    // one operand
    AOP_FLOAT = 27, AOP_FLOOR = 28, AOP_TRUNCATE = 29, AOP_SIGN = 30, AOP_FLOAT_INTEGER_PART = 31,
    AOP_FLOAT_FRACTIONAL_PART = 32, AOP_ATAN = 33, AOP_ASIN = 34, AOP_ACOS = 35,
    // two operands
    AOP_REM = 36, AOP_FLOOR_DIV = 37, AOP_XOR = 38, AOP_CARET = 39, AOP_ATAN2 = 40
};

constexpr bool is_binary_op(int32_t op) {
    return (op >= AOP_ADD && op <= AOP_POW) || op == AOP_BIT_AND || op == AOP_BIT_OR ||
           (op >= AOP_REM && op <= AOP_ATAN2);
}
constexpr bool is_unary_op(int32_t op) {
    return op >= AOP_PLUS && op <= AOP_ACOS && op != AOP_BIT_AND && op != AOP_BIT_OR;
}

// An integer as a stored one holds it: reduced modulo 2^28 into the small-integer range, as
// make_int does.
constexpr int32_t wrap_small_int(int32_t v) { return int_value(make_int(v)); }

// An integer value; it is wrapped to 28 bits (wrap_small_int).
arith_value arith_int(int32_t v);
arith_value arith_float(double v);
arith_value arith_error();

// The operations on values already evaluated (left op right; op x).
arith_value arith_apply_binary(const arith_value &left, const arith_value &right, int32_t op);
arith_value arith_apply_unary(const arith_value &x, int32_t op);

// Float to integer conversions; false (also for NaN) when the result does not fit in the
// engine's integers (round, ceiling) or in 32 bits (truncation, of the operands of // and mod).
bool round_half_up(double x, int32_t *out);
bool ceiling_to_int(double x, int32_t *out);
bool truncate_to_int(double x, int32_t *out);

// Shifts by any count, as x * 2^n and floor(x / 2^n) wrapped to 32 bits; a negative count
// shifts the other way. Counts of 32 or more leave 0 to the left and the sign to the right.
inline int32_t shift_right(int32_t x, int32_t n);
inline int32_t shift_left(int32_t x, int32_t n) {
    if (n < 0) return n <= -32 ? (x < 0 ? -1 : 0) : shift_right(x, -n);
    return n >= 32 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(x) << n);
}
inline int32_t shift_right(int32_t x, int32_t n) {
    if (n < 0) return n <= -32 ? 0 : shift_left(x, -n);
    return n >= 32 ? (x < 0 ? -1 : 0) : x >> n;  // an arithmetic shift
}

// The value of an atom that names a constant (pi, e, max_tagged_integer, min_tagged_integer);
// false for any other atom.
bool arith_constant(term_cell atom, arith_value *v);

// Term-level evaluation.
void eval_arith(arith_value *result, term_cell header, term_cell structure, machine *m);
void arith_binop(arith_value *result, term_cell right, term_cell left, int32_t op, machine *m);
void arith_unop(arith_value *result, term_cell operand, int32_t op, machine *m);
// The value of any term, without a message on error (a term that is not evaluable, an unbound
// variable, a failed operation all give a result of kind 0).
arith_value eval_arith_quiet(term_cell t);

// Evaluate and store: an integer as a small-integer cell, a float as a new float at H.
// Return 1, or 0 on an arithmetic error (nothing stored).
int eval_arith_binary(term_cell right, term_cell left, term_cell *destination, int32_t op,
                                            machine *m);
int eval_arith_unary(term_cell operand, term_cell *destination, int32_t op, machine *m);
int store_arith_result(const arith_value &v, term_cell *destination, machine *m);
