// Arithmetic instructions, tests and inline built-ins run through the emulator: results, the
// error reports to the error predicates, and bad input that must fail without harm.
#include <cmath>
#include <functional>
#include <vector>

#include <unistd.h>

#include "core/builtins.h"
#include "logicore/heap_gc.h"
#include "core/emulator_state.h"
#include "emulator/tests/engine_harness.h"

namespace {

// Packs up to four byte operands into one instruction word, b0 in the low byte. For example,
// bytes4(3, 1, 2) is 3 | 1 << 8 | 2 << 16 = 0x020103. The tests use the first byte as the result
// register and the later bytes as the source registers.
constexpr uint32_t bytes4(uint32_t b0, uint32_t b1 = 0, uint32_t b2 = 0, uint32_t b3 = 0)
{
    return b0 | b1 << 8 | b2 << 16 | b3 << 24;
}
// The handler word that stands for opcode op in a code block. label_to_opcode maps such a word
// back to its opcode, which is how the loops below name a failing case.
uint32_t h(int op) { return opcode_handler(op); }
// The first of the two 32-bit words of d, in memory order. Together with high_word it splits a
// float constant into the two instruction words that follow the operand byte word.
uint32_t low_word(double d)
{
    uint32_t w[2];
    std::memcpy(w, &d, 8);
    return w[0];
}
// The second of the two 32-bit words of d, in memory order, as the counterpart of low_word.
uint32_t high_word(double d)
{
    uint32_t w[2];
    std::memcpy(w, &d, 8);
    return w[1];
}

// Exit values of the runs: the code halts with 0 after the instruction_run, failure halts with 2,
// and each error predicate halts with its own value.
constexpr int SUCCEEDED = 0, FAILED = 2, ARITH5 = 5, ARITH4 = 4, BUILTIN_ERROR = 20;

// Runs hand-written instruction words as the body of caller/2. It replaces the error predicates
// with blocks that halt with known values, so the exit value tells which report was made. TearDown
// puts back every entry it changed.
class instruction_run : public engine_test {
protected:
    // Functor of caller/2. Every exec makes it the owner of the code that runs, so error reports
    // name caller and 2.
    int32_t caller = 0;
    // Pairs of (functor, entry before this test), recorded before each overwrite so TearDown can
    // write the old entries back. Entries and code blocks outlive the machine, so a replaced entry
    // would otherwise carry over into later tests.
    std::vector<std::pair<int32_t, uint32_t>> saved_entries;

    void SetUp() override
    {
        // Runs first because it starts the engine on the first test and creates m, which every
        // later step here uses.
        engine_test::SetUp();
        caller = func_lookup(0, 2, "caller");
        // Saved although SetUp leaves it alone, because each exec overwrites entries[caller].
        saved_entries.push_back({caller, entries[caller]});
        // Binary arithmetic errors end in exit 5 and unary ones in exit 4. The reported values
        // stay in the registers for the test to read.
        define(func_lookup(0, 5, "error_builtin_arith5"), ARITH5);
        define(func_lookup(0, 4, "error_builtin_arith4"), ARITH4);
        // error_builtin/n halts with 20 + n, so the exit value gives the arity of the report. For
        // example, callable/1 on an integer calls error_builtin/4 with the operand, the error
        // number, and the caller's name and arity, which gives exit 24.
        for (int n = 3; n <= 9; ++n)
            define(func_lookup(0, n, "error_builtin"), BUILTIN_ERROR + n);
    }
    void TearDown() override
    {
        // Restores in the order saved. Caller's entry is saved only once, in SetUp, so it goes
        // back to its value from before the test.
        for (auto &[f, entry] : saved_entries)
            entries[f] = entry;
        // The machine is destroyed only after the entries are back, matching the reverse of
        // SetUp's order.
        engine_test::TearDown();
    }
    // f halts the run with value.
    void define(int32_t f, int value)
    {
        // The old entry is recorded before the overwrite so TearDown can restore it.
        saved_entries.push_back({f, entries[f]});
        // Same put_int/halt_1 pair as failure_code, with value in place of 2. The block's owner
        // field is 0, not f.
        entries[f] = addr_to_word(block(0, {h(OP_put_int), 249, make_int(value), h(OP_builtin_halt_1), 249}));
    }
    // A code block owned by functor f.
    static uint32_t *block(int32_t f, const std::vector<uint32_t> &words)
    {
        size_t bytes = BLOCK_HEADER_BYTES + 4 * words.size();
        // The size is the header plus four bytes per word. When the zone lacks that much room, it
        // is reserved first. Otherwise the block could run past the zone's top.
        if (!code_room(bytes))
            reserve_code(bytes);
        char *start = codezone.top;
        char *top = start;
        // The header's link word is the address just past the block. Each block is bump-allocated
        // at codezone.top and never reused, so every exec adds a fresh block.
        emit_block_header(top, BLOCK_PREDICATE, addr_to_word(start + bytes), f);
        auto *code = reinterpret_cast<uint32_t *>(top);
        std::memcpy(code, words.data(), 4 * words.size());
        // Moving the top past the block keeps later blocks from overwriting this one.
        codezone.top = start + bytes;
        return code;
    }
    // Runs the words (owned by caller/2) and then halts with 0; failure halts with 2.
    uint32_t *code = nullptr;
    // Without catch_failure, failure goes to the choicepoint the test pushed itself.
    int exec(std::vector<uint32_t> words, bool catch_failure = true)
    {
        // words is taken by value, so appending the tail leaves the caller's vector untouched.
        words.insert(words.end(), {h(OP_put_int), 249, make_int(0), h(OP_builtin_halt_1), 249});
        code = block(caller, words);
        entries[caller] = addr_to_word(code);  // the error reports name the owner of the code
        if (catch_failure)
            push_choicepoint(m, 0, addr_to_word(failure_code));
        // Execution starts at the new block, and CP is pointed at it as well.
        m->saved_P = m->CP = code;
        return execute_machine(m, 0);
    }
    // Dereferences a result, so an integer bound through a reference still compares equal to
    // make_int.
    term_cell value_of(term_cell t) { return deref(t); }
    // A float is a reference to a cell holding TAG_FLOAT. floating() builds it in three heap
    // cells, and float_at reads the double stored after that tag.
    double float_of(term_cell t)
    {
        term_cell d = deref(t);
        EXPECT_TRUE(is_ref(d) && *cell_ptr(d) == TAG_FLOAT);
        return float_at(cell_ptr(d));
    }
    // Error reports pass the owner's name and arity after the operands and the operator. The
    // registers used depend on the report's arity: 4 and 5 for the five-argument report, 3 and 4
    // for the four-argument one.
    void expect_caller_in(int name_register, int arity_register)
    {
        EXPECT_EQ(m->A[name_register], atom("caller"));
        EXPECT_EQ(m->A[arity_register], make_int(2));
    }
    // A compound term op(a, b) on the heap. As a source operand it forces the instruction to go
    // through the evaluator instead of its integer fast path.
    term_cell expr(const char *op, term_cell a, term_cell b) { return structure(op, {a, b}); }
};

// --- arithmetic ---------------------------------------------------------------------------------

struct expected_number {
    // Chooses the comparison: float results are compared as doubles, exactly; integer results are
    // compared as tagged cells built from the value cast to int32_t.
    bool is_float;
    double value;
};
expected_number I(double v) { return {false, v}; }
expected_number F(double v) { return {true, v}; }

TEST_F(instruction_run, two_register_operations_compute_through_fast_path_and_evaluator)
{
    // Integers wrap within 28 bits. For example, 134217727 + 1 gives -134217728, 65536 * 65536
    // (2^32) gives 0, and 134217727 * 2 gives -2. // truncates toward zero, so -7 // 2 is -3. The
    // C-style mod takes the dividend's sign, so -7 mod 2 is -1. Shifts of 28 or more clear the
    // value, negative counts shift the other way (8 << -2 is 2), and a right shift of a negative
    // value keeps the sign.
    struct {
        int op;
        term_cell left, right;
        expected_number result;
    } cases[] = {
        {OP_add, make_int(134217727), make_int(1), I(-134217728)},
        {OP_subtr, make_int(-134217728), make_int(1), I(134217727)},
        {OP_add, expr("+", make_int(1), make_int(2)), make_int(3), I(6)},
        {OP_add, floating(1.5), make_int(2), F(3.5)},
        {OP_idivision, make_int(-7), make_int(2), I(-3)},
        {OP_c_modulo, make_int(-7), make_int(2), I(-1)},
        {OP_c_modulo, make_int(7), make_int(-2), I(1)},
        // Shifts by any count, in the fast path as in the evaluator (a float operand).
        {OP_logshiftl, make_int(1), make_int(33), I(0)},
        {OP_logshiftl, make_int(1), make_int(40), I(0)},
        {OP_logshiftl, make_int(1), make_int(32), I(0)},
        {OP_logshiftl, make_int(1), make_int(28), I(0)},
        {OP_logshiftl, make_int(1), make_int(26), I(67108864)},
        {OP_logshiftl, make_int(1), make_int(27), I(-134217728)},
        {OP_logshiftl, make_int(8), make_int(-2), I(2)},
        {OP_logshiftr, make_int(256), make_int(40), I(0)},
        {OP_logshiftr, make_int(-256), make_int(40), I(-1)},
        {OP_logshiftr, make_int(3), make_int(-2), I(12)},
        {OP_logshiftl, make_int(1), make_int(-134217728), I(0)},
        {OP_logshiftr, make_int(1), make_int(-134217728), I(0)},
        {OP_logshiftr, make_int(-8), make_int(1), I(-4)},
        {OP_multiply, make_int(6), make_int(7), I(42)},
        {OP_multiply, make_int(65536), make_int(65536), I(0)},
        {OP_division, make_int(7), make_int(2), F(3.5)},
        {OP_division, make_int(1), make_int(0), F(INFINITY)},
        {OP_maximum, make_int(1), floating(1.0), I(1)},
        {OP_maximum, floating(1.0), make_int(2), I(2)},
        {OP_bit_and, make_int(6), make_int(3), I(2)},
        {OP_bit_or, make_int(6), make_int(3), I(7)},
        {OP_idivision, make_int(-134217728), make_int(-1), I(-134217728)},
        {OP_idivision, make_int(7), make_int(-2), I(-3)},
        {OP_multiply, make_int(-3), make_int(5), I(-15)},
        {OP_multiply, make_int(134217727), make_int(2), I(-2)},
        {OP_maximum, make_int(-5), make_int(-2), I(-2)},
        {OP_logshiftl, make_int(-1), make_int(4), I(-16)},
    };
    // Each case writes its operands into registers 1 and 2 and runs the instruction in a new
    // block, with the result sent to register 3.
    for (auto &c : cases) {
        m->A[1] = c.left;
        m->A[2] = c.right;
        // The operand word names result register 3, left register 1 and right register 2. ASSERT
        // stops at the first case that does not succeed. The opcode's name tags every message.
        ASSERT_EQ(exec({h(c.op), bytes4(3, 1, 2)}), SUCCEEDED) << opcode_table[c.op].name;
        // Float cases include 1 / 0, which is expected to give INFINITY; exact equality holds for
        // it. max(1, 1.0) is expected to keep the integer 1.
        if (c.result.is_float)
            EXPECT_EQ(float_of(m->A[3]), c.result.value) << opcode_table[c.op].name;
        else
            EXPECT_EQ(value_of(m->A[3]), make_int(static_cast<int32_t>(c.result.value))) << opcode_table[c.op].name;
    }
}

// A zero keeps its sign: X - 0 (which the compiler emits to evaluate a whole expression) leaves
// -0.0 as it is, on the instruction's own path and through the evaluator, and -(0.0) is -0.0.
TEST_F(instruction_run, zero_keeps_its_sign)
{
    // Each case's words write register 3 from register 1. In IEEE arithmetic -0.0 - 0 is -0.0 but
    // -0.0 + 0 is +0.0, and negating 0.0 gives -0.0 while negating -0.0 gives 0.0.
    // float_integer_part(-0.5) reaches the instruction as -0.0 through the evaluator.
    struct {
        std::vector<uint32_t> words;
        term_cell source;
        bool negative;
    } cases[] = {
        {{h(OP_sub_integer), bytes4(3, 1), 0}, floating(-0.0), true},
        {{h(OP_sub_integer), bytes4(3, 1), 0}, structure("float_integer_part", {floating(-0.5)}), true},
        {{h(OP_sub_integer), bytes4(3, 1), 0}, floating(0.0), false},
        {{h(OP_add_integer), bytes4(3, 1), 0}, floating(-0.0), false},
        {{h(OP_sub_float), bytes4(3, 1), low_word(0.0), high_word(0.0)}, floating(-0.0), true},
        {{h(OP_min1), bytes4(3, 1)}, floating(0.0), true},
        {{h(OP_min1), bytes4(3, 1)}, floating(-0.0), false},
    };
    for (auto &c : cases) {
        // The opcode is recovered from the handler word only to name the case in messages.
        int op = label_to_opcode(c.words[0]);
        m->A[1] = c.source;
        ASSERT_EQ(exec(c.words), SUCCEEDED) << opcode_table[op].name;
        // -0.0 == 0.0 holds, so this check passes for both zeros. The signbit check below is what
        // tells them apart.
        EXPECT_EQ(float_of(m->A[3]), 0.0) << opcode_table[op].name;
        EXPECT_EQ(std::signbit(float_of(m->A[3])), c.negative) << opcode_table[op].name;
    }
}

// The constant follows the operand word: an integer in one word (negative constants through
// static_cast), a float in two. For integer_sub and float_sub, the constant comes before the
// source byte and is the left operand. For example, 10 - 4 gives 6.
TEST_F(instruction_run, constant_operand_forms)
{
    struct {
        std::vector<uint32_t> words;
        term_cell source;
        expected_number result;
    } cases[] = {
        {{h(OP_add_integer), bytes4(3, 1), 1}, make_int(134217727), I(-134217728)},
        {{h(OP_idiv_integer), bytes4(3, 1), 2}, make_int(-7), I(-3)},
        {{h(OP_modulo_integer), bytes4(3, 1), 2}, make_int(-7), I(-1)},
        {{h(OP_modulo_integer), bytes4(3, 1), static_cast<uint32_t>(-1)}, make_int(-134217728), I(0)},
        {{h(OP_idiv_integer), bytes4(3, 1), 2}, floating(7.9), I(3)},
        {{h(OP_add_integer), bytes4(3, 1), 2}, floating(1.5), F(3.5)},
        {{h(OP_add_integer), bytes4(3, 1), 3}, expr("+", make_int(1), make_int(2)), I(6)},
        {{h(OP_sub_integer), bytes4(3, 1), 1}, make_int(-134217728), I(134217727)},
        {{h(OP_sub_integer), bytes4(3, 1), 2}, floating(1.5), F(-0.5)},
        {{h(OP_sub_integer), bytes4(3, 1), 1}, expr("+", make_int(1), make_int(2)), I(2)},
        {{h(OP_integer_sub), bytes4(3), 1, bytes4(1)}, floating(0.5), F(0.5)},
        {{h(OP_integer_sub), bytes4(3), 10, bytes4(1)}, make_int(4), I(6)},
        {{h(OP_float_sub), bytes4(3), low_word(1.5), high_word(1.5), bytes4(1)}, make_int(1), F(0.5)},
        {{h(OP_add_float), bytes4(3, 1), low_word(0.25), high_word(0.25)}, make_int(1), F(1.25)},
        {{h(OP_sub_float), bytes4(3, 1), low_word(0.25), high_word(0.25)}, make_int(1), F(0.75)},
        {{h(OP_sub_float), bytes4(3, 1), low_word(0.25), high_word(0.25)}, floating(2.0), F(1.75)},
        {{h(OP_sub_float), bytes4(3, 1), low_word(0.25), high_word(0.25)}, expr("+", make_int(1), make_int(2)), F(2.75)},
        {{h(OP_negate), bytes4(3, 1)}, make_int(5), I(-6)},
        {{h(OP_min1), bytes4(3, 1)}, floating(2.5), F(-2.5)},
    };
    for (auto &c : cases) {
        // The opcode is read back from the first word so messages can name it.
        int op = label_to_opcode(c.words[0]);
        m->A[1] = c.source;
        ASSERT_EQ(exec(c.words), SUCCEEDED) << opcode_table[op].name;
        // Some cases switch between kinds: idiv_integer on float 7.9 is expected to give integer
        // 3, while add_integer on 1.5 gives float 3.5. negate is a bitwise complement, so 5 gives
        // -6.
        if (c.result.is_float)
            EXPECT_EQ(float_of(m->A[3]), c.result.value) << opcode_table[op].name;
        else
            EXPECT_EQ(value_of(m->A[3]), make_int(static_cast<int32_t>(c.result.value))) << opcode_table[op].name;
    }
}

// On an error the report gets the operands as they were, not evaluated, and the result register is
// not written.
TEST_F(instruction_run, binary_errors_report_raw_operands_operator_and_caller)
{
    // The result register is also the left register (bytes4(1, 1, 2)). A1 is still the same
    // unbound variable afterwards, which shows nothing was stored there before the report.
    term_cell unbound = var();
    m->A[1] = unbound;
    m->A[2] = make_int(4);
    ASSERT_EQ(exec({h(OP_add), bytes4(1, 1, 2)}), ARITH5);
    EXPECT_EQ(m->A[1], unbound);
    EXPECT_EQ(m->A[2], make_int(4));
    EXPECT_EQ(m->A[3], atom("+"));
    expect_caller_in(4, 5);

    // Registers 2 and 1 as left and right: the report keeps the operand order.
    m->A[1] = make_int(3);
    m->A[2] = atom("a");
    // Result register 1, left register 2 (a), right register 1 (3). The report lists a and then 3,
    // in the instruction's operand order.
    ASSERT_EQ(exec({h(OP_bit_and), bytes4(1, 2, 1)}), ARITH5);
    EXPECT_EQ(m->A[1], atom("a"));
    EXPECT_EQ(m->A[2], make_int(3));
    EXPECT_EQ(m->A[3], atom("/\\"));

    // For constant forms, the integer constant is reported as an integer cell in A2. 1e20 is a
    // float too large for the integer path of //, and foo(1) and foo are not evaluable.
    struct {
        std::vector<uint32_t> words;
        term_cell source;
        term_cell right;
        const char *op;
    } errors[] = {
        {{h(OP_idiv_integer), bytes4(3, 1), 0}, make_int(7), make_int(0), "//"},
        {{h(OP_modulo_integer), bytes4(3, 1), 0}, make_int(7), make_int(0), "mod"},
        {{h(OP_idiv_integer), bytes4(3, 1), 1}, floating(1e20), make_int(1), "//"},
        {{h(OP_add_integer), bytes4(3, 1), 1}, structure("foo", {make_int(1)}), make_int(1), "+"},
        {{h(OP_sub_integer), bytes4(3, 1), 1}, atom("foo"), make_int(1), "-"},
    };
    for (auto &e : errors) {
        m->A[1] = e.source;
        // Any stderr output of these error runs is captured and thrown away so it stays out of the
        // test output.
        testing::internal::CaptureStderr();
        ASSERT_EQ(exec(e.words), ARITH5) << e.op;
        testing::internal::GetCapturedStderr();
        // Register 1 still holds the original source term, not an evaluated form.
        EXPECT_EQ(m->A[1], e.source);
        EXPECT_EQ(m->A[2], e.right);
        EXPECT_EQ(m->A[3], atom(e.op));
    }

    // Two integer registers with a zero divisor.
    for (int op : {OP_idivision, OP_c_modulo}) {
        m->A[1] = make_int(7);
        m->A[2] = make_int(0);
        ASSERT_EQ(exec({h(op), bytes4(3, 1, 2)}), ARITH5) << opcode_table[op].name;
        EXPECT_EQ(m->A[1], make_int(7));
        EXPECT_EQ(m->A[2], make_int(0));
        EXPECT_EQ(m->A[3], atom(op == OP_idivision ? "//" : "mod"));
    }

    // A float constant is reported as a new float; the constant comes first for float_sub.
    m->A[1] = atom("x");
    // The float constant is boxed on the heap as a new float so it can be passed as a term.
    ASSERT_EQ(exec({h(OP_float_sub), bytes4(3), low_word(1.5), high_word(1.5), bytes4(1)}), ARITH5);
    EXPECT_EQ(float_of(m->A[1]), 1.5);
    EXPECT_EQ(m->A[2], atom("x"));
    EXPECT_EQ(m->A[3], atom("-"));

    // X - F is reported as a subtraction of the constant, not an addition of its negation.
    m->A[1] = atom("x");
    // For sub_float the source comes first and the constant second, with the operator -.
    ASSERT_EQ(exec({h(OP_sub_float), bytes4(3, 1), low_word(1.5), high_word(1.5)}), ARITH5);
    EXPECT_EQ(m->A[1], atom("x"));
    EXPECT_EQ(float_of(m->A[2]), 1.5);
    EXPECT_EQ(m->A[3], atom("-"));
}

// Bitwise complement of the float 5.0 is reported with the operand in A1, the operator in A2 and
// the caller in A3 and A4.
TEST_F(instruction_run, unary_errors_report_to_the_four_argument_predicate)
{
    term_cell five = floating(5.0);
    m->A[1] = five;
    ASSERT_EQ(exec({h(OP_negate), bytes4(3, 1)}), ARITH4);
    EXPECT_EQ(m->A[1], five);
    EXPECT_EQ(m->A[2], atom("\\"));
    expect_caller_in(3, 4);
}

TEST_F(instruction_run, arithmetic_tests_continue_branch_or_fail)
{
    // The branch target, which halts with 9. A failed test jumps to this label when the label is
    // non-zero and fails (exit 2) when it is 0. A test that holds falls through to the halt-0
    // tail.
    uint32_t *target = block(caller, {h(OP_put_int), 249, make_int(9), h(OP_builtin_halt_1), 249});
    uint32_t label = addr_to_word(target);
    // NaN compares unequal to everything, so =\= with NaN holds while =:= and < fail.
    double nan = std::nan("");
    struct {
        std::vector<uint32_t> words;
        term_cell x, y;
        int exit;
    } cases[] = {
        {{h(OP_test_smaller), bytes4(1, 2), label}, make_int(1), floating(2.5), SUCCEEDED},
        {{h(OP_test_smaller), bytes4(1, 2), label}, floating(2.5), make_int(1), 9},
        {{h(OP_test_smaller), bytes4(1, 2), 0}, floating(2.5), make_int(1), FAILED},
        {{h(OP_test_equal), bytes4(1, 2), 0}, make_int(2), floating(2.0), SUCCEEDED},
        {{h(OP_test_smaller_or_equal), bytes4(1, 2), 0}, expr("*", make_int(2), make_int(3)), make_int(6), SUCCEEDED},
        {{h(OP_test_inequal_fail), bytes4(1, 2)}, make_int(3), make_int(3), FAILED},
        {{h(OP_test_inequal_float), bytes4(1), low_word(1.0), high_word(1.0), 0}, floating(nan), 0, SUCCEEDED},
        {{h(OP_test_equal_float), bytes4(1), low_word(nan), high_word(nan), 0}, floating(nan), 0, FAILED},
        {{h(OP_test_smaller_float), bytes4(1), low_word(nan), high_word(nan), 0}, make_int(1), 0, FAILED},
        {{h(OP_test_larger_or_equal_float), bytes4(1), low_word(2.0), high_word(2.0), label}, make_int(2), 0, SUCCEEDED},
        {{h(OP_test_larger_int), bytes4(1), 2, 0}, make_int(3), 0, SUCCEEDED},
        {{h(OP_test_larger_int), bytes4(1), 3, label}, make_int(3), 0, 9},
        {{h(OP_test_smaller_int), bytes4(1), 3, 0}, floating(2.5), 0, SUCCEEDED},
        {{h(OP_test_equal_int), bytes4(1), static_cast<uint32_t>(-5), 0}, make_int(-5), 0, SUCCEEDED},
        {{h(OP_test_term_smaller), bytes4(1, 2), 0}, make_int(1), atom("a"), SUCCEEDED},
        {{h(OP_test_term_equal), bytes4(1, 2), 0}, var(), var(), FAILED},
        {{h(OP_test_term_not_equal), bytes4(1, 2), 0}, atom("a"), atom("a"), FAILED},
        {{h(OP_test_term_smaller_or_equal), bytes4(1, 2), 0}, atom("a"), atom("a"), SUCCEEDED},
    };
    // Failures here use EXPECT, so every case runs and reports even after one goes wrong.
    for (auto &c : cases) {
        m->A[1] = c.x;
        m->A[2] = c.y;
        // Term-order tests follow the standard order: 1 @< a holds, two distinct variables are not
        // ==, and a @=< a holds.
        EXPECT_EQ(exec(c.words), c.exit) << opcode_table[label_to_opcode(c.words[0])].name;
    }
}

// Test instructions report to the five-argument predicate with both operands, the comparison's
// operator atom, and the caller.
TEST_F(instruction_run, arithmetic_test_errors_name_the_comparison)
{
    m->A[1] = atom("a");
    // The integer constant 2 is reported as A2. The operator expected here is <, not >.
    ASSERT_EQ(exec({h(OP_test_larger_int), bytes4(1), 2, 0}), ARITH5);
    EXPECT_EQ(m->A[1], atom("a"));
    EXPECT_EQ(m->A[2], make_int(2));
    EXPECT_EQ(m->A[3], atom("<"));
    expect_caller_in(4, 5);

    term_cell unbound = var();
    m->A[1] = make_int(1);
    m->A[2] = unbound;
    // The unbound right operand is passed on as it was, in A2.
    ASSERT_EQ(exec({h(OP_test_inequal), bytes4(1, 2), 0}), ARITH5);
    EXPECT_EQ(m->A[2], unbound);
    EXPECT_EQ(m->A[3], atom("=\\="));

    m->A[1] = atom("a");
    // The float constant of test_equal_float is boxed and reported in A2.
    ASSERT_EQ(exec({h(OP_test_equal_float), bytes4(1), low_word(0.5), high_word(0.5), 0}), ARITH5);
    EXPECT_EQ(float_of(m->A[2]), 0.5);
    EXPECT_EQ(m->A[3], atom("=:="));
}

// f(A) and f(1) unify, so the \= test fails. The trial binding must be undone and the trail left
// where it started, with A still unbound.
TEST_F(instruction_run, not_unify_test_leaves_no_binding)
{
    term_cell a = var();
    m->A[1] = structure("f", {a});
    m->A[2] = structure("f", {make_int(1)});
    EXPECT_EQ(exec({h(OP_test_term_not_unify), bytes4(1, 2), 0}), FAILED);
    EXPECT_TRUE(is_unbound(a));
    EXPECT_EQ(m->TR, m->trail_start);

    // f(A) and g(1) cannot unify, so the test succeeds, still without binding A.
    m->A[2] = structure("g", {make_int(1)});
    EXPECT_EQ(exec({h(OP_test_term_not_unify), bytes4(1, 2), 0}), SUCCEEDED);
    EXPECT_TRUE(is_unbound(a));
}

// Adds the arithmetic.w program, loaded once per process after the base SetUp has installed its
// blocks.
class arithmetic_program : public instruction_run {
protected:
    void SetUp() override
    {
        instruction_run::SetUp();
        LOAD_FIXTURE_ONCE("arithmetic.w");
    }
};

// run returns 0 when the goal succeeds and 2 when it fails. Other values come from halting
// predicates.
TEST_F(arithmetic_program, loaded_programs_compute_classify_and_report)
{
    term_cell y = var();
    ASSERT_EQ(run("calc", {make_int(3), y}), 0);
    EXPECT_EQ(deref(y), make_int(24));

    term_cell c = var();
    ASSERT_EQ(run("classify", {make_int(-4), c}), 0);
    EXPECT_EQ(deref(c), atom("neg"));
    // A fresh variable for the second call, because c was already bound by the first.
    ASSERT_EQ(run("classify", {make_int(4), c = var()}), 0);
    EXPECT_EQ(deref(c), atom("nonneg"));

    // The fixture's own error_builtin_arith5/5 halts with 7; the report names calc/2.
    EXPECT_EQ(run("calc", {atom("x"), var()}), 7);
    EXPECT_EQ(m->A[1], atom("x"));
    EXPECT_EQ(m->A[4], atom("calc"));
    EXPECT_EQ(m->A[5], make_int(2));

    term_cell l = var();
    // shape on abc(x, y, z) binds a list whose head is abc. On ab(x) it fails.
    ASSERT_EQ(run("shape", {structure("abc", {atom("x"), atom("y"), atom("z")}), l}), 0);
    EXPECT_EQ(deref(list_pair(deref(l))[0]), atom("abc"));
    EXPECT_EQ(run("shape", {structure("ab", {atom("x")}), var()}), 2);
}

// --- inline built-ins -------------------------------------------------------------------------

TEST_F(instruction_run, type_tests)
{
    // put_attr runs first, so the variable is both var and attvar for the cases below.
    term_cell attributed = var();
    m->A[1] = attributed;
    m->A[2] = atom("m");
    m->A[3] = make_int(1);
    ASSERT_EQ(exec({h(OP_builtin_put_attr_3), bytes4(1, 2, 3)}), SUCCEEDED);
    struct {
        int op;
        term_cell x;
        bool holds;
    } cases[] = {
        {OP_builtin_var_1, attributed, true},   {OP_builtin_nonvar_1, attributed, false},
        {OP_builtin_attvar_1, attributed, true}, {OP_builtin_attvar_1, var(), false},
        {OP_builtin_atom_1, nil_atom, true},     {OP_builtin_atom_1, make_int(1), false},
        {OP_builtin_integer_1, make_int(1), true}, {OP_builtin_float_1, floating(1), true},
        {OP_builtin_number_1, floating(1), true}, {OP_builtin_number_1, atom("a"), false},
        {OP_builtin_atomic_1, floating(1), true}, {OP_builtin_atomic_1, list({atom("a")}), false},
        {OP_builtin_compound_1, list({atom("a")}), false},
        {OP_builtin_compound_1, structure("f", {atom("a")}), true},
        {OP_builtin_is_list_1, cons(atom("a"), atom("b")), true},
        {OP_builtin_is_list_1, nil_atom, false},
        {OP_builtin_callable_1, list({atom("a")}), true},
        {OP_builtin_callable_1, atom("never_defined_here"), false},
        {OP_builtin_callable_1, structure("no_such_pred", {atom("a"), atom("b")}), false},
    };
    // Each type test reads only register 1. Exit 0 means it held and 2 means it failed.
    for (auto &c : cases) {
        m->A[1] = c.x;
        EXPECT_EQ(exec({h(c.op), bytes4(1)}), c.holds ? SUCCEEDED : FAILED) << opcode_table[c.op].name;
    }
    // callable on an integer calls error_builtin/4 with error number 22 in A2.
    m->A[1] = make_int(3);
    ASSERT_EQ(exec({h(OP_builtin_callable_1), bytes4(1)}), BUILTIN_ERROR + 4);
    EXPECT_EQ(m->A[2], make_int(22));
    expect_caller_in(3, 4);
}

// Decomposing gives the name and arity: f(a, b) gives f and 2, [x] gives '.' and 2, and 7 gives 7
// and 0.
TEST_F(instruction_run, functor_decomposes_and_constructs)
{
    struct {
        term_cell t, n, a;
        term_cell name, arity;
    } decompositions[] = {
        {structure("f", {atom("a"), atom("b")}), var(), var(), atom("f"), make_int(2)},
        {list({atom("x")}), var(), var(), atom("."), make_int(2)},
        {make_int(7), var(), var(), make_int(7), make_int(0)},
    };
    for (auto &d : decompositions) {
        m->A[1] = d.t;
        m->A[2] = d.n;
        m->A[3] = d.a;
        ASSERT_EQ(exec({h(OP_builtin_functor_3), bytes4(1, 2, 3)}), SUCCEEDED);
        EXPECT_EQ(deref(d.n), d.name);
        EXPECT_EQ(deref(d.a), d.arity);
    }
    term_cell t = var();
    m->A[1] = t;
    m->A[2] = atom("g");
    m->A[3] = make_int(3);
    // Building with arity 3 leaves a structure whose header cell is g/3.
    ASSERT_EQ(exec({h(OP_builtin_functor_3), bytes4(1, 2, 3)}), SUCCEEDED);
    EXPECT_EQ(*cell_ptr(deref(t)), functor_header_cell(0, 3, "g"));

    m->A[1] = t = var();
    m->A[3] = make_int(0);
    // Arity 0 builds the atom itself, not a structure.
    ASSERT_EQ(exec({h(OP_builtin_functor_3), bytes4(1, 2, 3)}), SUCCEEDED);
    EXPECT_EQ(deref(t), atom("g"));

    m->A[1] = var();
    // Arity 300 and arity -1 fail in this form. large_functor/3 below handles wide structures.
    m->A[3] = make_int(300);
    EXPECT_EQ(exec({h(OP_builtin_functor_3), bytes4(1, 2, 3)}), FAILED);
    m->A[3] = make_int(-1);
    EXPECT_EQ(exec({h(OP_builtin_functor_3), bytes4(1, 2, 3)}), FAILED);

    // Operands in registers 3, 1, 2: the error call passes them in argument order.
    m->A[3] = var();
    m->A[1] = var();
    m->A[2] = make_int(2);
    term_cell r3 = m->A[3], r1 = m->A[1];
    // The report has 6 arguments: three operands (the contents of registers 3, 1 and 2, in
    // argument order), error number 28, and the caller's name and arity.
    ASSERT_EQ(exec({h(OP_builtin_functor_3), bytes4(3, 1, 2)}), BUILTIN_ERROR + 6);
    EXPECT_EQ(m->A[1], r3);
    EXPECT_EQ(m->A[2], r1);
    EXPECT_EQ(m->A[3], make_int(2));
    EXPECT_EQ(m->A[4], make_int(28));
    expect_caller_in(5, 6);
}

// The standard's forms make the error call (with their own error number) where the images'
// forms fail, and fail alike where the standard wants a failure.
TEST_F(instruction_run, standard_term_builtins_raise_where_the_image_forms_fail)
{
    // One f(a) term is shared by all cases. Each run reloads the registers from args because an
    // error call overwrites them.
    const term_cell f_a = structure("f", {atom("a")});
    struct {
        int image_op, standard_op;
        std::vector<term_cell> args;
        int image_exit, standard_exit;
    } cases[] = {
        {OP_builtin_functor_3, OP_builtin_iso_functor_3, {var(), atom("g"), make_int(300)}, FAILED, BUILTIN_ERROR + 6},
        {OP_builtin_functor_3, OP_builtin_iso_functor_3, {var(), atom("g"), make_int(-1)}, FAILED, BUILTIN_ERROR + 6},
        {OP_builtin_functor_3, OP_builtin_iso_functor_3, {var(), make_int(1), make_int(1)}, FAILED, BUILTIN_ERROR + 6},
        {OP_builtin_functor_3, OP_builtin_iso_functor_3, {f_a, atom("g"), make_int(1)}, FAILED, FAILED},
        {OP_builtin_arg_3, OP_builtin_iso_arg_3, {make_int(1), atom("a"), var()}, FAILED, BUILTIN_ERROR + 6},
        {OP_builtin_arg_3, OP_builtin_iso_arg_3, {make_int(1), var(), var()}, FAILED, BUILTIN_ERROR + 6},
        {OP_builtin_arg_3, OP_builtin_iso_arg_3, {make_int(-1), f_a, var()}, FAILED, BUILTIN_ERROR + 6},
        {OP_builtin_arg_3, OP_builtin_iso_arg_3, {make_int(2), f_a, var()}, FAILED, FAILED},
        {OP_builtin_univ_2, OP_builtin_iso_univ_2, {f_a, cons(atom("f"), atom("b"))}, FAILED, BUILTIN_ERROR + 5},
        {OP_builtin_univ_2, OP_builtin_iso_univ_2, {atom("a"), atom("[]")}, BUILTIN_ERROR + 5, FAILED},
        {OP_builtin_callable_1, OP_builtin_iso_callable_1, {atom("never_defined_here")}, FAILED, SUCCEEDED},
    };
    for (const auto &c : cases) {
        for (int op : {c.image_op, c.standard_op}) {
            for (size_t k = 0; k < c.args.size(); ++k)
                m->A[k + 1] = c.args[k];
            // One- and two-argument ops are given the same three-byte operand word.
            const int exit = exec({h(op), bytes4(1, 2, 3)});
            EXPECT_EQ(exit, op == c.image_op ? c.image_exit : c.standard_exit) << opcode_table[op].name;
            if (exit >= BUILTIN_ERROR) {
                // The error number is the built-in's offset from FIRST_BUILTIN_OPCODE, placed
                // right after the operands. For example, a three-argument form puts it in A4 and
                // exits 26.
                EXPECT_EQ(m->A[c.args.size() + 1], make_int(op - FIRST_BUILTIN_OPCODE)) << opcode_table[op].name;
            }
        }
    }
}

// An unbound order is bound to the answer. A bound order atom must match, or compare fails.
// Anything else is an error with compare's own number.
TEST_F(instruction_run, compare_checks_the_order_then_answers_it)
{
    struct {
        term_cell order, x, y;
        int exit;
        const char *answer;
    } cases[] = {
        {var(), atom("a"), atom("b"), SUCCEEDED, "<"},
        {var(), make_int(2), make_int(2), SUCCEEDED, "="},
        {atom(">"), make_int(2), make_int(1), SUCCEEDED, ">"},
        {atom("<"), make_int(2), make_int(1), FAILED, nullptr},
        {atom("less"), make_int(1), make_int(2), BUILTIN_ERROR + 6, nullptr},
        {make_int(0), make_int(1), make_int(1), BUILTIN_ERROR + 6, nullptr},
    };
    for (const auto &c : cases) {
        m->A[1] = c.order;
        m->A[2] = c.x;
        m->A[3] = c.y;
        // ASSERT ends the test at the first case whose exit value differs.
        ASSERT_EQ(exec({h(OP_builtin_compare_3), bytes4(1, 2, 3)}), c.exit);
        if (c.answer) {
            EXPECT_EQ(deref(c.order), atom(c.answer));
        }
        if (c.exit >= BUILTIN_ERROR) {
            EXPECT_EQ(m->A[4], make_int(OP_builtin_compare_3 - FIRST_BUILTIN_OPCODE));
        }
    }
}

// large_functor builds arity 300 with every argument unbound. The last argument cell is at offset
// 300 from the header.
TEST_F(instruction_run, large_functor_builds_wide_structures)
{
    term_cell t = var();
    m->A[1] = t;
    m->A[2] = atom("f");
    m->A[3] = make_int(300);
    ASSERT_EQ(exec({h(OP_builtin_large_functor_3), bytes4(1, 2, 3)}), SUCCEEDED);
    term_cell built = deref(t);
    EXPECT_EQ(structure_arity(*cell_ptr(built)), 300u);
    EXPECT_TRUE(is_unbound(make_ref(cell_ptr(built) + 300)));

    m->A[1] = t = var();
    m->A[3] = make_int(0);
    ASSERT_EQ(exec({h(OP_builtin_large_functor_3), bytes4(1, 2, 3)}), SUCCEEDED);
    // Unlike functor/3, arity 0 here still yields a functor header, not an atom.
    EXPECT_TRUE(is_functor_header(*cell_ptr(deref(t))));

    m->A[1] = var();
    // 500001 arguments is beyond what large_functor accepts, so it fails.
    m->A[3] = make_int(500001);
    EXPECT_EQ(exec({h(OP_builtin_large_functor_3), bytes4(1, 2, 3)}), FAILED);
}

// arg binds the variable in register 3. arg_spec stores its result straight into the register
// named by its third byte (4). Index 0 and indexes past the arity fail, and a list pair has arity
// 2.
TEST_F(instruction_run, arg_and_arg_spec_select_arguments)
{
    term_cell s = structure("f", {atom("a"), atom("b")});
    term_cell pair = cons(atom("h"), atom("t"));
    struct {
        term_cell n, t;
        int exit;
        term_cell expected;
    } cases[] = {
        {make_int(2), s, SUCCEEDED, atom("b")},  {make_int(0), s, FAILED, 0},
        {make_int(3), s, FAILED, 0},             {make_int(2), pair, SUCCEEDED, atom("t")},
        {make_int(3), pair, FAILED, 0},          {make_int(1), atom("a"), FAILED, 0},
    };
    for (auto &c : cases) {
        // A fresh result variable for each case, so a binding from an earlier case cannot match by
        // accident.
        term_cell x = var();
        m->A[1] = c.n;
        m->A[2] = c.t;
        m->A[3] = x;
        ASSERT_EQ(exec({h(OP_builtin_arg_3), bytes4(1, 2, 3)}), c.exit);
        if (c.exit == SUCCEEDED) {
            EXPECT_EQ(deref(x), c.expected);
        }
        // Register 3 is overwritten before the arg_spec run.
        m->A[3] = make_int(0);
        ASSERT_EQ(exec({h(OP_builtin_arg_spec_3), bytes4(1, 2, 4)}), c.exit);
        if (c.exit == SUCCEEDED) {
            EXPECT_EQ(m->A[4], c.expected);
        }
    }
    // A non-integer index makes either form call error_builtin/6 with error number 30.
    for (int op : {OP_builtin_arg_3, OP_builtin_arg_spec_3}) {
        m->A[1] = atom("a");
        m->A[2] = s;
        m->A[3] = var();
        ASSERT_EQ(exec({h(op), bytes4(1, 2, 3)}), BUILTIN_ERROR + 6);
        EXPECT_EQ(m->A[4], make_int(30));
    }
}

TEST_F(instruction_run, setarg_is_undone_by_backtracking_and_usetarg_is_not)
{
    // The resumption block: trust_me_else 0 and then halt with 3. Reaching exit 3 shows the run
    // backtracked into this choicepoint.
    uint32_t *undo = block(caller, {h(OP_trust_me_else), 0, h(OP_put_int), 249, make_int(3),
                                    h(OP_builtin_halt_1), 249});
    term_cell s = structure("f", {atom("old"), atom("old")});
    push_choicepoint(m, 0, addr_to_word(undo));
    // With HB at H, structure s is older than the choicepoint, so a trailed write to it can be
    // undone on backtracking.
    m->HB = m->H;
    m->A[1] = make_int(1);
    m->A[2] = s;
    m->A[3] = atom("new");
    m->A[4] = make_int(2);
    // setarg writes argument 1 twice and usetarg writes argument 2, then fail backtracks into the
    // choicepoint. exec runs with false so no second choicepoint sits above it. Argument 1 must be
    // back at old after two trailed writes, while argument 2 keeps new.
    EXPECT_EQ(exec({h(OP_builtin_setarg_3), bytes4(1, 2, 3), h(OP_builtin_setarg_3), bytes4(1, 2, 3),
                    h(OP_builtin_usetarg_3), bytes4(4, 2, 3), h(OP_fail)}, false),
              3);
    EXPECT_EQ(deref(cell_ptr(s)[1]), atom("old"));
    EXPECT_EQ(deref(cell_ptr(s)[2]), atom("new"));

    testing::internal::CaptureStderr();
    // A list pair is not accepted by setarg, which fails and prints the message to stderr.
    m->A[2] = cons(atom("a"), nil_atom);
    EXPECT_EQ(exec({h(OP_builtin_setarg_3), bytes4(1, 2, 3)}), FAILED);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Illegal argument for setarg/3\n");
}

TEST_F(instruction_run, univ_both_ways)
{
    term_cell x = var();
    // Converts a list into the term in register 1, with a fresh variable each time so bindings do
    // not carry over.
    auto to_term = [&](term_cell l) {
        m->A[1] = x = var();
        m->A[2] = l;
        return exec({h(OP_builtin_univ_2), bytes4(1, 2)});
    };
    ASSERT_EQ(to_term(list({atom("foo")})), SUCCEEDED);
    EXPECT_EQ(deref(x), atom("foo"));
    ASSERT_EQ(to_term(list({atom("f"), atom("a")})), SUCCEEDED);
    EXPECT_EQ(compare_terms(x, structure("f", {atom("a")})), 0);
    // ['.', a, b] builds the pair [a|b], and a one-element list of a float builds the float
    // itself.
    ASSERT_EQ(to_term(list({atom("."), atom("a"), atom("b")})), SUCCEEDED);
    EXPECT_EQ(compare_terms(x, cons(atom("a"), atom("b"))), 0);
    term_cell half = floating(1.5);
    ASSERT_EQ(to_term(list({half})), SUCCEEDED);
    EXPECT_EQ(float_of(x), 1.5);

    // Each of these lists calls error_builtin/5 with error number 33: [], a partial list, a list
    // of 257 integers, and an integer head with arguments.
    for (term_cell bad : {nil_atom, cons(atom("f"), var()), int_list(257), list({make_int(1), atom("a")})}) {
        EXPECT_EQ(to_term(bad), BUILTIN_ERROR + 5);
        EXPECT_EQ(m->A[3], make_int(33));
    }

    term_cell l = var();
    m->A[1] = structure("f", {atom("a")});
    m->A[2] = l;
    ASSERT_EQ(exec({h(OP_builtin_univ_2), bytes4(1, 2)}), SUCCEEDED);
    EXPECT_EQ(compare_terms(l, list({atom("f"), atom("a")})), 0);

    // An atom against the partial list [H|_] binds H to k. Against [j], it fails.
    term_cell head = var();
    m->A[1] = atom("k");
    m->A[2] = cons(head, var());
    ASSERT_EQ(exec({h(OP_builtin_univ_2), bytes4(1, 2)}), SUCCEEDED);
    EXPECT_EQ(deref(head), atom("k"));
    m->A[2] = list({atom("j")});
    EXPECT_EQ(exec({h(OP_builtin_univ_2), bytes4(1, 2)}), FAILED);
}

// Between two heap tests compiled code may build into the reserve above the heap limit:
// taking a term apart there still works.
TEST_F(instruction_run, univ_decomposes_inside_the_heap_reserve)
{
    term_cell l = var();
    m->A[1] = structure("f", {atom("a"), atom("b")});
    m->A[2] = l;
    // H is set 10 cells past heap_limit before the run. The list built there must still be
    // complete.
    m->H = m->heap_limit + 10;
    ASSERT_EQ(exec({h(OP_builtin_univ_2), bytes4(1, 2)}), SUCCEEDED);
    EXPECT_EQ(compare_terms(l, list({atom("f"), atom("a"), atom("b")})), 0);
}

TEST_F(instruction_run, atom_index_and_atomlen)
{
    term_cell i = var();
    m->A[1] = atom("abc");
    m->A[2] = i;
    // atom_index binds the atom's index in the atom table for module 0.
    ASSERT_EQ(exec({h(OP_builtin_atom_index_2), bytes4(1, 2)}), SUCCEEDED);
    EXPECT_EQ(deref(i), make_int(atom_lookup(0, "abc")));
    m->A[2] = make_int(5);
    // A bound, non-matching second argument is reported through error_builtin/5 with error number
    // 43.
    ASSERT_EQ(exec({h(OP_builtin_atom_index_2), bytes4(1, 2)}), BUILTIN_ERROR + 5);
    EXPECT_EQ(m->A[3], make_int(43));

    term_cell n = var();
    m->A[2] = n;
    ASSERT_EQ(exec({h(OP_builtin_atomlen_2), bytes4(1, 2)}), SUCCEEDED);
    EXPECT_EQ(deref(n), make_int(3));
    m->A[1] = make_int(1);
    // atomlen fails on a non-atom and does not report it.
    EXPECT_EQ(exec({h(OP_builtin_atomlen_2), bytes4(1, 2)}), FAILED);
}

TEST_F(instruction_run, metacall_enters_the_goal_or_reports)
{
    // meta_target(a, b) halts with 11.
    int32_t f = func_lookup(0, 2, "meta_target");
    // The entry is saved by hand, not in saved_entries, and written back at the end of this test.
    uint32_t saved = entries[f];
    entries[f] = addr_to_word(block(f, {h(OP_get_atom), bytes4(1), atom("a"), h(OP_get_atom),
                                        bytes4(2), atom("b"), h(OP_put_int), 249, make_int(11),
                                        h(OP_builtin_halt_1), 249}));
    m->A[3] = structure("meta_target", {atom("a"), atom("b")});
    m->A[4] = nil_atom;
    // metacall on meta_target(a, b) enters the block, which checks both arguments and halts with
    // 11.
    EXPECT_EQ(exec({h(OP_builtin_metacall_2), bytes4(3, 4)}), 11);

    m->A[3] = make_int(7);
    // A non-callable goal is reported with the goal and the second argument in A1 and A2 and error
    // number 39.
    ASSERT_EQ(exec({h(OP_builtin_metacall_2), bytes4(3, 4)}), BUILTIN_ERROR + 5);
    EXPECT_EQ(m->A[1], make_int(7));
    EXPECT_EQ(m->A[2], nil_atom);
    EXPECT_EQ(m->A[3], make_int(39));

    // A goal of 250 arguments does not fit in the registers: no compiled predicate takes it, so
    // it is undefined; a dynamic predicate gets the goal term whole through dynamic_execute/1
    // (here a block that halts with 12).
    term_cell wide = var();
    m->A[1] = wide;
    m->A[2] = atom("wide");
    m->A[3] = make_int(250);
    ASSERT_EQ(exec({h(OP_builtin_large_functor_3), bytes4(1, 2, 3)}), SUCCEEDED);
    // Under this undefined-predicate mode an unknown goal fails. The mode stays set for the rest
    // of the test.
    m->undefined_predicate_mode = 1;
    m->A[3] = wide;
    EXPECT_EQ(exec({h(OP_builtin_metacall_2), bytes4(3, 4)}), FAILED);
    const int32_t wide_f = func_lookup(0, 250, "wide");
    const int32_t runner = used_atoms[WK_dynamic_execute_1];
    const uint32_t saved_runner = entries[runner];
    // wide/250 becomes a dynamic predicate. Its block hands the goal to dynamic_execute/1, which
    // is replaced here by a block that halts with 12.
    entries[wide_f] = addr_to_word(block(wide_f, {h(OP_dyn_execute), static_cast<uint32_t>(wide_f),
                                                  h(OP_end_clauses)}));
    entries[runner] =
        addr_to_word(block(runner, {h(OP_put_int), 249, make_int(12), h(OP_builtin_halt_1), 249}));
    m->A[3] = wide;
    EXPECT_EQ(exec({h(OP_builtin_metacall_2), bytes4(3, 4)}), 12);
    // The whole goal term reaches A1.
    EXPECT_EQ(deref(m->A[1]), deref(wide));
    // Both entries are set back so later tests see wide/250 undefined and the runner as before.
    entries[runner] = saved_runner;
    entries[wide_f] = 0;

    m->A[3] = atom("nothing_by_this_name");
    // With the mode still set from above, a goal with no predicate fails.
    EXPECT_EQ(exec({h(OP_builtin_metacall_2), bytes4(3, 4)}), FAILED);
    entries[f] = saved;
}

// The collector's argument points at the last list pair. Each call appends a copy of the solution
// there and fails, as the body of a findall would.
TEST_F(instruction_run, findall_opti_appends_copies_that_survive_backtracking)
{
    term_cell tail = var();
    term_cell first = cons(atom("dummy"), tail);
    term_cell collector = structure("f", {first});
    term_cell x = var();
    for (term_cell solution : {atom("a"), floating(1.5), structure("f", {x})}) {
        m->A[1] = solution;
        m->A[2] = collector;
        EXPECT_EQ(exec({h(OP_builtin_findall_opti_2), bytes4(1, 2)}), FAILED);
    }
    // The last pair's tail is set to [] to end the list before reading it back. The list starts
    // after the dummy head.
    term_cell *last = list_pair(cell_ptr(collector)[1]);
    last[1] = nil_atom;
    term_cell items = list_pair(first)[1];
    EXPECT_EQ(deref(list_pair(items)[0]), atom("a"));
    items = deref(list_pair(items)[1]);
    EXPECT_EQ(float_of(list_pair(items)[0]), 1.5);
    items = deref(list_pair(items)[1]);
    term_cell copy = deref(list_pair(items)[0]);
    EXPECT_EQ(*cell_ptr(copy), functor_header_cell(0, 1, "f"));
    // The copy of f(X) has its own variable, not X.
    EXPECT_NE(deref(cell_ptr(copy)[1]), deref(x));
    // After the appends, heap_floor has been raised to H.
    EXPECT_EQ(m->heap_floor, m->H);

    // A collector that is not one fails without writing anywhere.
    for (term_cell forged : {atom("f"), structure("f", {atom("a")}), structure("f", {make_list(m->trail_start)})}) {
        m->A[1] = atom("a");
        m->A[2] = forged;
        EXPECT_EQ(exec({h(OP_builtin_findall_opti_2), bytes4(1, 2)}), FAILED);
    }
}

TEST_F(instruction_run, nb_unify_binds_without_trail)
{
    uint32_t *undo = block(caller, {h(OP_trust_me_else), 0, h(OP_put_int), 249, make_int(3),
                                    h(OP_builtin_halt_1), 249});
    term_cell x = var();
    push_choicepoint(m, 0, addr_to_word(undo));
    // As in the setarg test, x now counts as older than the choicepoint.
    m->HB = m->H;
    m->A[1] = x;
    m->A[2] = structure("f", {var()});
    // nb_unify binds without trailing, so x is still bound to f(_) after backtracking gives exit
    // 3.
    EXPECT_EQ(exec({h(OP_builtin_nb_unify_2), bytes4(1, 2), h(OP_fail)}, false), 3);
    EXPECT_TRUE(is_functor_header(*cell_ptr(deref(x))));

    testing::internal::CaptureStderr();
    m->A[1] = atom("a");
    // a does not unify with f(_): nb_unify fails and prints the message to stderr.
    EXPECT_EQ(exec({h(OP_builtin_nb_unify_2), bytes4(1, 2)}), FAILED);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Illegal argument for nb_unify/2\n");
}

TEST_F(instruction_run, attributes_are_added_replaced_and_restored)
{
    term_cell v = var();
    // Sets the attribute of module to value on v.
    auto put = [&](const char *module, int value) {
        m->A[1] = v;
        m->A[2] = atom(module);
        m->A[3] = make_int(value);
        return exec({h(OP_builtin_put_attr_3), bytes4(1, 2, 3)});
    };
    // Reads the attribute of module, or 0 when get_attr fails.
    auto get = [&](const char *module) {
        term_cell r = var();
        m->A[1] = v;
        m->A[2] = atom(module);
        m->A[3] = r;
        if (exec({h(OP_builtin_dollar_get_attr_3), bytes4(1, 2, 3)}) != SUCCEEDED)
            return term_cell{0};
        return deref(r);
    };
    ASSERT_EQ(put("m", 1), SUCCEEDED);
    ASSERT_EQ(put("n", 2), SUCCEEDED);
    EXPECT_EQ(get("m"), make_int(1));
    EXPECT_EQ(get("n"), make_int(2));
    // A module with no attribute on v gets the failure value 0.
    EXPECT_EQ(get("o"), 0u);

    uint32_t *undo = block(caller, {h(OP_trust_me_else), 0, h(OP_put_int), 249, make_int(3),
                                    h(OP_builtin_halt_1), 249});
    push_choicepoint(m, 0, addr_to_word(undo));
    m->HB = m->H;
    m->A[1] = v;
    m->A[2] = atom("m");
    m->A[3] = make_int(3);
    // Under the choicepoint, replacing attribute m with 3 and then failing must restore 1. Outside
    // a choicepoint the replacement stays.
    ASSERT_EQ(exec({h(OP_builtin_put_attr_3), bytes4(1, 2, 3), h(OP_fail)}, false), 3);
    EXPECT_EQ(get("m"), make_int(1));
    ASSERT_EQ(put("m", 3), SUCCEEDED);
    EXPECT_EQ(get("m"), make_int(3));

    m->A[1] = atom("a");
    // put_attr fails on an atom.
    EXPECT_EQ(exec({h(OP_builtin_put_attr_3), bytes4(1, 2, 3)}), FAILED);
}

TEST_F(instruction_run, bit_matrix)
{
    // Runs op with args in registers 1 to n. clear/0 has no operands, so it is run as the handler
    // word alone.
    auto run_bits = [&](int op, std::vector<term_cell> args) {
        for (size_t k = 0; k < args.size(); ++k)
            m->A[k + 1] = args[k];
        if (args.empty())
            return exec({h(op)});
        return exec({h(op), bytes4(1, 2, 3)});
    };
    // These built-ins print their complaints to stdout, which is captured and checked at the end.
    testing::internal::CaptureStdout();
    // set before any make fails with an out-of-range message.
    EXPECT_EQ(run_bits(OP_builtin_bitarray_set_2, {make_int(1), make_int(1)}), FAILED);
    // make(9, 2) is expected to give row shift 1, and set(9, 2) is expected to set bit_array[3].
    EXPECT_EQ(run_bits(OP_builtin_bitarray_make_2, {make_int(9), make_int(2)}), SUCCEEDED);
    EXPECT_EQ(m->bit_array_row_shift, 1);
    EXPECT_EQ(run_bits(OP_builtin_bitarray_set_2, {make_int(9), make_int(2)}), SUCCEEDED);
    EXPECT_EQ(m->bit_array[3], 1);
    EXPECT_EQ(run_bits(OP_builtin_bitarray_get_3, {make_int(9), make_int(2), make_int(1)}), SUCCEEDED);
    EXPECT_EQ(run_bits(OP_builtin_bitarray_get_3, {make_int(8), make_int(2), make_int(1)}), FAILED);
    // Row 0 and column 3 are out of range for set. An atom or a zero count makes make fail.
    EXPECT_EQ(run_bits(OP_builtin_bitarray_set_2, {make_int(0), make_int(1)}), FAILED);
    EXPECT_EQ(run_bits(OP_builtin_bitarray_set_2, {make_int(1), make_int(3)}), FAILED);
    EXPECT_EQ(run_bits(OP_builtin_bitarray_make_2, {atom("a"), make_int(3)}), FAILED);
    EXPECT_EQ(run_bits(OP_builtin_bitarray_make_2, {make_int(0), make_int(3)}), FAILED);
    EXPECT_EQ(run_bits(OP_builtin_bitarray_clear_0, {}), SUCCEEDED);
    EXPECT_EQ(m->bit_array[3], 0);
    // Five messages: three from the out-of-range set calls and two from the invalid make calls.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Arguments for bitarray_set/2 out of range\n"
              "Arguments for bitarray_set/2 out of range\n"
              "Arguments for bitarray_set/2 out of range\n"
              "Invalid arguments for bitarray_make/2\n"
              "Invalid arguments for bitarray_make/2\n");
    // The test frees the array itself and leaves the pointer null.
    std::free(m->bit_array);
    m->bit_array = nullptr;
}

TEST_F(instruction_run, choicepoint_built_ins_refuse_barriers_that_name_no_choicepoint)
{
    uint32_t *undo = block(caller, {h(OP_trust_me_else), 0, h(OP_put_int), 249, make_int(3),
                                    h(OP_builtin_halt_1), 249});
    // One register is saved. The barrier names this choicepoint.
    push_choicepoint(m, 1, addr_to_word(undo));
    term_cell barrier = make_cut_barrier(m, m->B);
    // None of these values name a choicepoint, so both built-ins fail without touching anything.
    for (term_cell bad : {make_int(5), make_int(-1000000), atom("a"), make_int(-1)}) {
        m->A[1] = bad;
        m->A[2] = make_int(1);
        m->A[3] = atom("x");
        EXPECT_EQ(exec({h(OP_builtin_smash_cp_3), bytes4(1, 2, 3)}), FAILED);
        EXPECT_EQ(exec({h(OP_builtin_disable_cp_1), bytes4(1)}), FAILED);
    }
    m->A[1] = barrier;
    // The barrier is valid, but register 2 is past the one saved, so smash_cp fails.
    m->A[2] = make_int(2);  // the choicepoint saved one register
    EXPECT_EQ(exec({h(OP_builtin_smash_cp_3), bytes4(1, 2, 3)}), FAILED);
}

TEST_F(instruction_run, smash_cp_overwrites_a_saved_register)
{
    // The resumption block's trust_me_else 1 restores one saved register before halting with 3.
    uint32_t *restore = block(caller, {h(OP_trust_me_else), 1, h(OP_put_int), 249, make_int(3),
                                       h(OP_builtin_halt_1), 249});
    m->A[1] = atom("old");
    push_choicepoint(m, 1, addr_to_word(restore));
    m->A[1] = make_cut_barrier(m, m->B);
    m->A[2] = make_int(1);
    m->A[3] = atom("foo");
    // smash_cp replaces saved register 1 (old) with foo. After the fail, the restore puts foo into
    // A1.
    ASSERT_EQ(exec({h(OP_builtin_smash_cp_3), bytes4(1, 2, 3), h(OP_fail)}, false), 3);
    EXPECT_EQ(m->A[1], atom("foo"));
}

TEST_F(instruction_run, protection_and_system_built_ins)
{
    term_cell x = var();
    m->A[1] = x;
    ASSERT_EQ(exec({h(OP_builtin_pred_protection_1), bytes4(1)}), SUCCEEDED);
    // pred_protection binds its argument to no, and fails when that argument is any other atom.
    EXPECT_EQ(deref(x), atom("no"));
    m->A[1] = atom("maybe");
    EXPECT_EQ(exec({h(OP_builtin_pred_protection_1), bytes4(1)}), FAILED);
    m->A[1] = atom("a");
    EXPECT_EQ(exec({h(OP_builtin_protected_pred_1), bytes4(1)}), FAILED);

    m->A[1] = x = var();
    ASSERT_EQ(exec({h(OP_builtin_getpid_1), bytes4(1)}), SUCCEEDED);
    // getpid binds the process id and fails when the argument is bound to an atom.
    EXPECT_EQ(deref(x), make_int(getpid()));
    m->A[1] = atom("a");
    EXPECT_EQ(exec({h(OP_builtin_getpid_1), bytes4(1)}), FAILED);

    testing::internal::CaptureStderr();
    // alarm/1 fails and writes this message to stderr, with no newline.
    EXPECT_EQ(exec({h(OP_builtin_alarm_1), bytes4(1)}), FAILED);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "alarm/1 is not supported (yet) under Windows");
    EXPECT_EQ(exec({h(OP_builtin_profile_2), bytes4(1, 2)}), SUCCEEDED);
    // The collection may move this code: the run still reaches the instruction after it.
    EXPECT_EQ(exec({h(OP_builtin_gccode_0)}), SUCCEEDED);
}

TEST_F(instruction_run, gcheap_collects_on_doit_lists_help_and_checks_types)
{
    // 100 structures g(_, _) that nothing refers to.
    for (int k = 0; k < 100; ++k)
        structure("g", {var(), var()});
    term_cell *before = m->H;
    m->A[1] = atom("doit");
    m->A[2] = make_int(0);
    // gcheap(doit, 0) runs a collection. H must drop and heap_verify must report nothing.
    ASSERT_EQ(exec({h(OP_builtin_gcheap_2), bytes4(1, 2)}), SUCCEEDED);
    EXPECT_LT(m->H, before) << "the unreachable structures were not collected";
    EXPECT_EQ(heap_verify(m, 2), "");

    testing::internal::CaptureStderr();
    m->A[1] = atom("help");
    // help and an unknown option both succeed, and only one option listing appears across the two
    // runs.
    EXPECT_EQ(exec({h(OP_builtin_gcheap_2), bytes4(1, 2)}), SUCCEEDED);
    m->A[1] = atom("other");
    EXPECT_EQ(exec({h(OP_builtin_gcheap_2), bytes4(1, 2)}), SUCCEEDED);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "gcheap options: atom, integer\n                doit, -\n                help, -\n\n");

    struct bad_case { term_cell option, value; };
    // An integer option, doit with an atom value, and an unbound option each fail.
    for (auto [option, value] : {bad_case{make_int(1), make_int(0)}, bad_case{atom("doit"), atom("a")},
                                 bad_case{var(), make_int(0)}}) {
        m->A[1] = option;
        m->A[2] = value;
        EXPECT_EQ(exec({h(OP_builtin_gcheap_2), bytes4(1, 2)}), FAILED);
    }
}

// --- function-backed built-ins ----------------------------------------------------------------

TEST_F(instruction_run, service_functions_are_bound)
{
    // Each of these opcodes must have a service function bound to it.
    for (int op : {OP_builtin_variant_2, OP_builtin_dollar_sort_2, OP_builtin_dollar_sortd_2,
                   OP_builtin_d_brecord_3, OP_builtin_nb_getval_2, OP_builtin_random_3,
                   OP_builtin_statistics_26, OP_builtin_write_1, OP_builtin_ground_1,
                   OP_builtin_gennum_1, OP_builtin_setnum_1, OP_builtin_dollar_copy_2,
                   OP_builtin_load_file_2, OP_builtin_dollar_pred_manage_2,
                   OP_builtin_open_compressed_4, OP_builtin_cf_load_1, OP_builtin_cf_load_incr_1,
                   OP_builtin_cf_size_2, OP_builtin_exclude_1})
        EXPECT_NE(builtin_function_of(op), nullptr) << opcode_table[op].name;
}

TEST_F(instruction_run, function_backed_results_follow_their_convention)
{
    m->A[1] = structure("f", {var()});
    EXPECT_EQ(exec({h(OP_builtin_ground_1), bytes4(1)}), FAILED);
    m->A[1] = structure("f", {atom("a")});
    EXPECT_EQ(exec({h(OP_builtin_ground_1), bytes4(1)}), SUCCEEDED);

    // $sort/2 keeps one of equal elements, $sortd/2 keeps them all.
    term_cell sorted = var();
    m->A[1] = int_list(3);
    // $sort/2 on [2, 1, 2] removes the duplicate 2, while $sortd/2 keeps it.
    m->A[1] = list({make_int(2), make_int(1), make_int(2)});
    m->A[2] = sorted;
    ASSERT_EQ(exec({h(OP_builtin_dollar_sort_2), bytes4(1, 2)}), SUCCEEDED);
    EXPECT_EQ(list_ints(sorted), (std::vector<int>{1, 2}));
    m->A[2] = sorted = var();
    ASSERT_EQ(exec({h(OP_builtin_dollar_sortd_2), bytes4(1, 2)}), SUCCEEDED);
    EXPECT_EQ(list_ints(sorted), (std::vector<int>{1, 2, 2}));

    // A statistics instruction is 32 bytes long: the next instruction is found there.
    std::vector<uint32_t> words = {h(OP_builtin_statistics_26)};
    // Seven operand words give register bytes 1 to 28 after the handler, 32 bytes in all.
    for (int k = 0; k < 7; ++k)
        words.push_back(bytes4(4 * k + 1, 4 * k + 2, 4 * k + 3, 4 * k + 4));
    // The top two bytes of the last word are cleared, so the instruction names exactly registers 1
    // to 26.
    words[7] &= 0xFFFFu;
    for (int k = 1; k <= 26; ++k)
        m->A[k] = var();
    // Exit 0 shows that execution resumed at the halt tail right after the 32 bytes.
    EXPECT_EQ(exec(words), SUCCEEDED);
}

} // namespace
