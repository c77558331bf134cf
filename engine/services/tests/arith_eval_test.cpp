/*
 * Tests of arithmetic evaluation, each building an expression term on the fixture's machine and
 * comparing the evaluated value, rendered as text, with the expected one. One table covers each
 * evaluable functor on integers, floats and bad operands, through both the reporting evaluator and
 * the quiet one. Further tests check 28-bit wrapping of integer results at the value level and
 * inside nested expressions, range errors when floats become integers, how stored results land in
 * a destination cell and on the heap, which functor an error message names, how an inner error
 * reaches the whole expression, and evaluation of very deep terms.
 */
#include <cmath>
#include <functional>
#include <limits>

#include "builtin_machine.h"
#include "services/arith_eval.h"

namespace {

// Fixture over BuiltinMachine, whose term builders (s, integer, flt, atom, var, list, show) it
// uses; it adds evaluation to text and shorthands for operator terms.
class ArithEval : public BuiltinMachine {
public:
    // A compound goes to eval_arith with its functor header and its cell; anything else, such as a
    // bare number or atom, goes through unary plus, so integer 7 gives "int 7" and an atom gives
    // "error".
    std::string result_of(term_cell expression) {
        arith_value v;
        const term_cell d = deref(expression);
        if (is_ref(d) && is_functor_header(*cell_ptr(d))) eval_arith(&v, *cell_ptr(d), d, m);
        else arith_unop(&v, d, AOP_PLUS, m);
        return text(v);
    }
    // The %.17g format prints a double with enough digits to tell it apart, so pi shows as
    // 3.1415926535897931 and signed zeros, infinities and NaN keep their sign in the text; any
    // kind other than integer or float reads "error".
    static std::string text(const arith_value &v) {
        if (v.kind == ARITH_INT) return "int " + std::to_string(v.i);
        if (v.kind == ARITH_FLOAT) {
            char b[64];
            std::snprintf(b, sizeof b, "float %.17g", v.f);
            return b;
        }
        return "error";
    }
    // Builds the binary or unary structure named by the operator, such as op("+", a, b) for a + b.
    term_cell op(const char *name, term_cell a, term_cell b) { return s(name, {a, b}); }
    term_cell op(const char *name, term_cell a) { return s(name, {a}); }
};

// One table row: its label for failure messages, a builder that needs the fixture because terms
// are made on its machine's heap, and the expected text.
struct arith_case {
    const char *what;
    std::function<term_cell(ArithEval &)> build;
    const char *expected;
};

TEST_F(ArithEval, EveryEvaluableFunctorOnIntegersAndFloats) {
    using I = ArithEval;
    // integer is called through the class without an instance, so this shorthand captures nothing.
    auto i = [](int32_t v) { return I::integer(v); };
    const arith_case cases[] = {
        {"7 + 2", [&](I &t) { return t.op("+", i(7), i(2)); }, "int 9"},
        {"1.5 + 2", [&](I &t) { return t.op("+", t.flt(1.5), i(2)); }, "float 3.5"},
        {"7 - 9", [&](I &t) { return t.op("-", i(7), i(9)); }, "int -2"},
        {"6 /\\ 3", [&](I &t) { return t.op("/\\", i(6), i(3)); }, "int 2"},
        {"6 \\/ 3", [&](I &t) { return t.op("\\/", i(6), i(3)); }, "int 7"},
        {"3 /\\ 1.5", [&](I &t) { return t.op("/\\", i(3), t.flt(1.5)); }, "error"},
        {"1.5 /\\ 3", [&](I &t) { return t.op("/\\", t.flt(1.5), i(3)); }, "error"},
        {"6 * 7", [&](I &t) { return t.op("*", i(6), i(7)); }, "int 42"},
        {"7 / 2", [&](I &t) { return t.op("/", i(7), i(2)); }, "float 3.5"},
        {"4 / 2", [&](I &t) { return t.op("/", i(4), i(2)); }, "float 2"},
        {"1 / 0", [&](I &t) { return t.op("/", i(1), i(0)); }, "float inf"},
        {"-7 // 2", [&](I &t) { return t.op("//", i(-7), i(2)); }, "int -3"},
        {"7 // 0", [&](I &t) { return t.op("//", i(7), i(0)); }, "error"},
        {"7 // 0.5", [&](I &t) { return t.op("//", i(7), t.flt(0.5)); }, "error"},
        {"-7 mod 2", [&](I &t) { return t.op("mod", i(-7), i(2)); }, "int -1"},
        {"7 mod -2", [&](I &t) { return t.op("mod", i(7), i(-2)); }, "int 1"},
        {"7.9 mod 2", [&](I &t) { return t.op("mod", t.flt(7.9), i(2)); }, "int 1"},
        {"7 mod 0", [&](I &t) { return t.op("mod", i(7), i(0)); }, "error"},
        {"1 << 33", [&](I &t) { return t.op("<<", i(1), i(33)); }, "int 0"},
        {"1 << 40", [&](I &t) { return t.op("<<", i(1), i(40)); }, "int 0"},
        {"256 >> 40", [&](I &t) { return t.op(">>", i(256), i(40)); }, "int 0"},
        {"-256 >> 40", [&](I &t) { return t.op(">>", i(-256), i(40)); }, "int -1"},
        {"5 << -1", [&](I &t) { return t.op("<<", i(5), i(-1)); }, "int 2"},
        {"5 >> -1", [&](I &t) { return t.op(">>", i(5), i(-1)); }, "int 10"},
        {"-8 >> 1", [&](I &t) { return t.op(">>", i(-8), i(1)); }, "int -4"},
        {"1.0 << 1", [&](I &t) { return t.op("<<", t.flt(1.0), i(1)); }, "error"},
        {"max(1, 1.0)", [&](I &t) { return t.op("max", i(1), t.flt(1.0)); }, "int 1"},
        {"max(1.0, 2)", [&](I &t) { return t.op("max", t.flt(1.0), i(2)); }, "int 2"},
        {"min(2, 2.0)", [&](I &t) { return t.op("min", i(2), t.flt(2.0)); }, "float 2"},
        {"min(3, 2)", [&](I &t) { return t.op("min", i(3), i(2)); }, "int 2"},
        {"2 ** 3", [&](I &t) { return t.op("**", i(2), i(3)); }, "int 8"},
        {"2 ** 31", [&](I &t) { return t.op("**", i(2), i(31)); }, "int 0"},
        {"2 ** 100", [&](I &t) { return t.op("**", i(2), i(100)); }, "int 0"},
        {"3 ** 21", [&](I &t) { return t.op("**", i(3), i(21)); }, "int -8629581"},
        {"-3 ** 3", [&](I &t) { return t.op("**", i(-3), i(3)); }, "int -27"},
        {"2 ** -1", [&](I &t) { return t.op("**", i(2), i(-1)); }, "float 0.5"},
        {"-2 ** -3", [&](I &t) { return t.op("**", i(-2), i(-3)); }, "float -0.125"},
        {"1 ** -5", [&](I &t) { return t.op("**", i(1), i(-5)); }, "int 1"},
        {"-1 ** -3", [&](I &t) { return t.op("**", i(-1), i(-3)); }, "int -1"},
        {"-1 ** -4", [&](I &t) { return t.op("**", i(-1), i(-4)); }, "int 1"},
        {"0 ** -1", [&](I &t) { return t.op("**", i(0), i(-1)); }, "error"},
        {"0 ** 0", [&](I &t) { return t.op("**", i(0), i(0)); }, "int 1"},
        {"2.0 ** 3", [&](I &t) { return t.op("**", t.flt(2.0), i(3)); }, "float 8"},
        {"+(1.5)", [&](I &t) { return t.op("+", t.flt(1.5)); }, "float 1.5"},
        {"-(5)", [&](I &t) { return t.op("-", i(5)); }, "int -5"},
        {"-(2.5)", [&](I &t) { return t.op("-", t.flt(2.5)); }, "float -2.5"},
        {"\\ 5", [&](I &t) { return t.op("\\", i(5)); }, "int -6"},
        {"\\ 5.0", [&](I &t) { return t.op("\\", t.flt(5.0)); }, "error"},
        {"log(0)", [&](I &t) { return t.op("log", i(0)); }, "float -inf"},
        {"log(-1)", [&](I &t) { return t.op("log", i(-1)); }, "error"},
        {"abs(-3)", [&](I &t) { return t.op("abs", i(-3)); }, "int 3"},
        {"abs(-2.5)", [&](I &t) { return t.op("abs", t.flt(-2.5)); }, "float 2.5"},
        // Zeros keep their sign as IEEE arithmetic gives it.
        {"-(0.0)", [&](I &t) { return t.op("-", t.flt(0.0)); }, "float -0"},
        {"-(-0.0)", [&](I &t) { return t.op("-", t.flt(-0.0)); }, "float 0"},
        {"abs(-0.0)", [&](I &t) { return t.op("abs", t.flt(-0.0)); }, "float 0"},
        {"-0.0 - 0", [&](I &t) { return t.op("-", t.flt(-0.0), i(0)); }, "float -0"},
        {"-0.0 + 0", [&](I &t) { return t.op("+", t.flt(-0.0), i(0)); }, "float 0"},
        {"float_integer_part(-0.5)", [&](I &t) { return t.op("float_integer_part", t.flt(-0.5)); }, "float -0"},
        {"exp(0)", [&](I &t) { return t.op("exp", i(0)); }, "float 1"},
        {"round(2.5)", [&](I &t) { return t.op("round", t.flt(2.5)); }, "int 3"},
        {"round(-2.5)", [&](I &t) { return t.op("round", t.flt(-2.5)); }, "int -2"},
        {"round(-2.6)", [&](I &t) { return t.op("round", t.flt(-2.6)); }, "int -3"},
        {"round(0.49999999999999994)", [&](I &t) { return t.op("round", t.flt(0.49999999999999994)); }, "int 0"},
        {"round(7)", [&](I &t) { return t.op("round", i(7)); }, "int 7"},
        {"ceiling(-0.5)", [&](I &t) { return t.op("ceiling", t.flt(-0.5)); }, "int 0"},
        {"ceiling(1.2)", [&](I &t) { return t.op("ceiling", t.flt(1.2)); }, "int 2"},
        {"sqrt(4)", [&](I &t) { return t.op("sqrt", i(4)); }, "float 2"},
        {"sqrt(-1)", [&](I &t) { return t.op("sqrt", i(-1)); }, "float -nan"},
        {"cos(0)", [&](I &t) { return t.op("cos", i(0)); }, "float 1"},
        {"sin(0)", [&](I &t) { return t.op("sin", i(0)); }, "float 0"},
        {"tan(0)", [&](I &t) { return t.op("tan", i(0)); }, "float 0"},
        {"1 + 2 * (3 - 1)", [&](I &t) { return t.op("+", i(1), t.op("*", i(2), t.op("-", i(3), i(1)))); }, "int 5"},
        {"7 rem -2", [&](I &t) { return t.op("rem", i(7), i(-2)); }, "int 1"},
        {"-7 div 2", [&](I &t) { return t.op("div", i(-7), i(2)); }, "int -4"},
        {"7 rem 0", [&](I &t) { return t.op("rem", i(7), i(0)); }, "error"},
        {"7.0 rem 2", [&](I &t) { return t.op("rem", t.flt(7.0), i(2)); }, "error"},
        {"5 xor 3", [&](I &t) { return t.op("xor", i(5), i(3)); }, "int 6"},
        {"2 ^ 3", [&](I &t) { return t.op("^", i(2), i(3)); }, "int 8"},
        {"-1 ^ -3", [&](I &t) { return t.op("^", i(-1), i(-3)); }, "int -1"},
        {"2 ^ -1", [&](I &t) { return t.op("^", i(2), i(-1)); }, "error"},
        {"2.0 ^ -1", [&](I &t) { return t.op("^", t.flt(2.0), i(-1)); }, "float 0.5"},
        {"floor(-2.5)", [&](I &t) { return t.op("floor", t.flt(-2.5)); }, "int -3"},
        {"truncate(-2.5)", [&](I &t) { return t.op("truncate", t.flt(-2.5)); }, "int -2"},
        {"floor(1.0e12)", [&](I &t) { return t.op("floor", t.flt(1.0e12)); }, "error"},
        {"sign(-3)", [&](I &t) { return t.op("sign", i(-3)); }, "int -1"},
        {"sign(2.5)", [&](I &t) { return t.op("sign", t.flt(2.5)); }, "float 1"},
        {"float(3)", [&](I &t) { return t.op("float", i(3)); }, "float 3"},
        {"float_integer_part(-2.5)", [&](I &t) { return t.op("float_integer_part", t.flt(-2.5)); }, "float -2"},
        {"float_fractional_part(2.75)", [&](I &t) { return t.op("float_fractional_part", t.flt(2.75)); }, "float 0.75"},
        {"atan2(0, 0)", [&](I &t) { return t.op("atan2", i(0), i(0)); }, "error"},
        {"asin(2)", [&](I &t) { return t.op("asin", i(2)); }, "error"},
        {"acos(1)", [&](I &t) { return t.op("acos", i(1)); }, "float 0"},
        {"pi", [&](I &t) { return t.atom("pi"); }, "float 3.1415926535897931"},
        {"max_tagged_integer + 1", [&](I &t) { return t.op("+", t.atom("max_tagged_integer"), i(1)); }, "int -134217728"},
        {"a + 1", [&](I &t) { return t.op("+", t.atom("a"), i(1)); }, "error"},
        {"X + 1", [&](I &t) { return t.op("+", t.var(), i(1)); }, "error"},
        {"[1] + 1", [&](I &t) { return t.op("+", t.list({i(1)}), i(1)); }, "error"},
    };
    // Each case builds its term just before it is evaluated, so every row is checked against a
    // fresh term by result_of and then by the quiet evaluator.
    for (const arith_case &c : cases) {
        const term_cell expression = c.build(*this);
        EXPECT_EQ(result_of(expression), c.expected) << c.what;
        // The quiet evaluation of meta-called tests gives every value alike, and says nothing.
        testing::internal::CaptureStderr();
        EXPECT_EQ(text(eval_arith_quiet(expression)), c.expected) << c.what << ", quiet";
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
    }
}

// Every integer result wraps to 28 bits as a stored one does, without undefined behaviour on
// the way (shifts by any count, powers); an intermediate result wraps too.
TEST_F(ArithEval, IntegersWrapAt28BitsWithoutTrapping) {
    // Applies an operator to two integer values directly, with no terms, so wrapping is seen in
    // arith_apply_binary itself.
    auto binary = [](int32_t l, int32_t r, int32_t op) { return arith_apply_binary(arith_int(l), arith_int(r), op); };
    // The 28-bit bounds, -134217728 and 134217727: max + 1 gives min and min - 1 gives max, as the
    // first two rows expect.
    const int32_t min = SMALL_INT_MIN, max = SMALL_INT_MAX;
    const struct {
        arith_value value;
        int32_t expected;
    } cases[] = {
        {binary(max, 1, AOP_ADD), min},
        {binary(min, 1, AOP_SUB), max},
        {binary(16384, 16384, AOP_MUL), 0},
        {binary(12345, -99999, AOP_MUL), 107689625},  // -1234487655 mod 2^28
        {binary(min, -1, AOP_IDIV), min},
        {binary(min, -1, AOP_MOD), 0},
        {binary(1, 27, AOP_SHL), min},
        {binary(1, 28, AOP_SHL), 0},
        {binary(1, 32, AOP_SHL), 0},
        {binary(-1, 100, AOP_SHR), -1},
        {binary(max, 27, AOP_SHR), 0},
        {binary(min, -32, AOP_SHL), -1},
        {binary(1, min, AOP_SHL), 0},
        {binary(1, min, AOP_SHR), 0},
        {binary(3, max, AOP_POW), -89478485},  // 3^(2^27 - 1) mod 2^28
        {binary(-2, 27, AOP_POW), min},
        {binary(2, 28, AOP_POW), 0},
        {arith_apply_unary(arith_int(min), AOP_NEG), min},
        {arith_apply_unary(arith_int(min), AOP_ABS), min},
        {arith_apply_binary(arith_float(1073741824.5), arith_int(1), AOP_IDIV), 0},  // 2^30
    };
    // Every row must stay an integer, never an error or a float, with the wrapped value expected.
    for (const auto &c : cases) {
        EXPECT_EQ(c.value.kind, ARITH_INT);
        EXPECT_EQ(c.value.i, c.expected);
    }
    // (134217727 + 1) // 2 and (134217727 * -20212656) >> 11 as one evaluation: the inner
    // results wrap before the outer operation sees them.
    EXPECT_EQ(result_of(s("//", {s("+", {integer(max), integer(1)}), integer(2)})), "int -67108864");
    EXPECT_EQ(result_of(s(">>", {s("*", {integer(max), integer(-20212656)}), integer(11)})),
              "int 9869");
    // The product wraps to 107689625 before min sees it, so min picks -1; compared unwrapped,
    // -1234487655 would have been the smaller.
    EXPECT_EQ(result_of(s("min", {integer(-1), s("*", {integer(12345), integer(-99999)})})), "int -1");
}

// round and ceiling give one of the engine's 28-bit integers or an error, never a wrapped
// value; the float operands of // and mod are truncated to 32 bits first.
TEST_F(ArithEval, FloatToIntegerConversionsOutOfRangeAreErrors) {
    // 1e10 lies outside both the 28-bit and the 32-bit range, and NaN has no integer value at all.
    const double big = 1e10, nan = std::nan("");
    const struct {
        double x;
        int32_t op;
        const char *expected;
    } cases[] = {
        {big, AOP_ROUND, "error"},
        {-big, AOP_CEILING, "error"},
        {nan, AOP_ROUND, "error"},
        {1073741824.0, AOP_ROUND, "error"},
        {134217727.49, AOP_ROUND, "int 134217727"},
        {134217727.5, AOP_ROUND, "error"},
        {-134217728.5, AOP_ROUND, "int -134217728"},
        {-134217728.51, AOP_ROUND, "error"},
        {134217727.0, AOP_CEILING, "int 134217727"},
        {134217727.01, AOP_CEILING, "error"},
        {-134217728.99, AOP_CEILING, "int -134217728"},
        {-134217729.0, AOP_CEILING, "error"},
    };
    // On failure the message shows the operand and the operator's code, since the rows carry no
    // label.
    for (const auto &c : cases)
        EXPECT_EQ(text(arith_apply_unary(arith_float(c.x), c.op)), c.expected) << c.x << " " << c.op;
    // 1e10 cannot be truncated to 32 bits, so // on it is an error rather than a wrapped quotient;
    // NaN likewise makes mod fail.
    EXPECT_EQ(arith_apply_binary(arith_float(big), arith_int(2), AOP_IDIV).kind, ARITH_ERROR);
    EXPECT_EQ(arith_apply_binary(arith_int(7), arith_float(nan), AOP_MOD).kind, ARITH_ERROR);
}

// The evaluators that store write into a destination cell and return 1, or return 0 on failure.
TEST_F(ArithEval, StoredIntegersWrapTo28BitsAndFloatsGoToTheHeap) {
    term_cell destination = 0;
    // 1 + 134217727 leaves the 28-bit range and is stored wrapped as -134217728.
    ASSERT_EQ(eval_arith_binary(integer(1), integer(134217727), &destination, AOP_ADD, m), 1);
    EXPECT_EQ(int_value(destination), -134217728);
    // The mark is taken before flt(-2.5) is built, so the 6 cells counted are the operand's 3 and
    // the result's 3.
    term_cell *h = m->H;
    ASSERT_EQ(eval_arith_unary(flt(-2.5), &destination, AOP_ABS, m), 1);
    EXPECT_EQ(m->H, h + 6);  // the operand and the result
    EXPECT_EQ(show(destination), "2.5");
    // Reset so the check below shows that a failed division by zero leaves the destination cell
    // untouched.
    destination = 0;
    EXPECT_EQ(eval_arith_binary(integer(0), integer(7), &destination, AOP_IDIV, m), 0);
    EXPECT_EQ(destination, 0u);
}

// An unknown functor is reported on stderr with its name and arity; which operand's functor is
// named depends on the operator, as the two checks pin down.
TEST_F(ArithEval, RightOperandIsEvaluatedFirstAndNamesTheUnknownFunctor) {
    // foo(1) + bar(2) reports foo/1; foo(1) - bar(2) reports bar/1.
    const term_cell foo = s("foo", {integer(1)}), bar = s("bar", {integer(2)});
    testing::internal::CaptureStderr();
    EXPECT_EQ(result_of(s("+", {foo, bar})), "error");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error in evaluating expression for foo/1\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(result_of(s("-", {foo, bar})), "error");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error in evaluating expression for bar/1\n");
    // An atom that is not an evaluable constant makes the expression fail without any message,
    // unlike an unknown compound.
    testing::internal::CaptureStderr();
    EXPECT_EQ(result_of(s("+", {atom("a"), integer(1)})), "error");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The quiet evaluator takes a number as its own value and refuses unknown functors, nested or not,
// and unknown atoms, with nothing written to stderr.
TEST_F(ArithEval, QuietEvaluationTakesNumbersAndRefusesUnknownFunctorsSilently) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(text(eval_arith_quiet(integer(-4))), "int -4");
    EXPECT_EQ(text(eval_arith_quiet(flt(2.5))), "float 2.5");
    EXPECT_EQ(text(eval_arith_quiet(s("foo", {integer(1)}))), "error");
    EXPECT_EQ(text(eval_arith_quiet(s("+", {integer(1), s("foo", {integer(1)})}))), "error");
    EXPECT_EQ(text(eval_arith_quiet(atom("foo"))), "error");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(ArithEval, AFailedInnerOperationFailsTheWholeExpression) {
    // The error of 2 // 0 must not reach + or - as a value.
    const term_cell zero_div = s("//", {integer(2), integer(0)});
    EXPECT_EQ(result_of(s("+", {integer(1), zero_div})), "error");
    EXPECT_EQ(result_of(s("-", {zero_div, integer(1)})), "error");
    // The failure passes through a unary operator too.
    EXPECT_EQ(result_of(s("abs", {s("mod", {integer(1), integer(0)})})), "error");
    // Here the error, a shift of a float, sits two levels below the top and still fails the whole
    // expression.
    EXPECT_EQ(result_of(s("*", {integer(2), s("+", {integer(1), s("<<", {flt(1.0), integer(1)})})})),
              "error");
}

TEST_F(ArithEval, DeeplyNestedExpressionsNeedNoNativeStack) {
    // Each step wraps the previous expression in a fresh binary structure of 3 cells.
    const int depth = 80000;  // 240,000 heap cells
    term_cell expression = integer(0);
    for (int k = 0; k < depth; ++k) expression = s("+", {expression, integer(1)});
    EXPECT_EQ(result_of(expression), "int 80000");
    // Dropping everything on the heap discards the first expression, so the second one has room.
    m->H = m->heap_start;
    expression = integer(0);
    // The nesting 1 - (1 - (... - 0)) alternates between 1 and 0 with depth (1 at depth 1, 0 at
    // depth 2), so an even depth must give 0.
    for (int k = 0; k < depth; ++k) expression = s("-", {integer(1), expression});
    EXPECT_EQ(result_of(expression), "int 0");
}

TEST_F(ArithEval, TanOfIntegerEqualsTanOfFloat) {
    // The integer operand is turned to a float first, so both results must agree to all 17 printed
    // digits.
    EXPECT_EQ(result_of(s("tan", {integer(1)})), result_of(s("tan", {flt(1.0)})));
}

}  // namespace
