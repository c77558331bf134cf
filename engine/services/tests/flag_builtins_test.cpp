/*
 * Tests two builtins: the prolog-flag builtin, called with a mode (0 sets, 1 gets), a flag number
 * and a value, and the debug builtin, called with an operation number and an argument. Flags map
 * onto fields of services_state and the machine: 5 is write_depth_limit, 2 is line_editor_enabled,
 * 9 edits char_conversion, 0 reads m->undefined_predicate_mode, and 6, 10 and 11 can only be read.
 * These settings are process-wide, so the fixture resets every state module after each test.
 */
#include <unistd.h>

#include "builtin_machine.h"
#include "code/code_zone.h"
#include "code/loader.h"
#include "core/emulator_state.h"
#include "services/flag_builtins.h"
#include "services/line_editor.h"
#include "services/stream_slots.h"
#include "services/writer.h"
#include "code/code_state.h"
#include "services/services_state.h"

namespace {

class FlagBuiltins : public BuiltinMachine {
public:
    // Mode 0 sets the flag to value and mode 1 unifies value with the current setting; other modes
    // fail.
    int flag(int32_t mode, int32_t which, term_cell value) {
        args({integer(mode), integer(which), value});
        return b_dollar_prolog_flag_3(m);
    }
    // Returns the word failed when the builtin fails, so a mismatch shows whether the read itself
    // failed.
    std::string get(int32_t which) {
        const term_cell v = var();
        return flag(1, which, v) ? show(v) : "failed";
    }
    int debug(int32_t op, term_cell arg) {
        args({integer(op), arg});
        return b_debug_2(m);
    }

    // The settings are process-wide: each test leaves them as they are at start-up.
    void TearDown() override {
        // Resets the core, services, code and emulator state, so no flag or debugger setting
        // carries over to the next test.
        BuiltinMachine::TearDown();
        reset_core_state();
        reset_services_state();
        reset_code_state();
        reset_emulator_state();
    }
};

TEST_F(FlagBuiltins, EachFlagIsSetAndReadBack) {
    struct {
        int32_t which;
        const char *set;
        const char *read;
    } const cases[] = {
        {0, "fail", "fail"}, {0, "error", "error"}, {0, "trace", "trace"}, {0, "warn", "warn"},
        {1, "no", "no"},     {1, "yes", "yes"},     {2, "no", "no"},       {2, "yes", "yes"},
        {3, "exception", "exception"}, {3, "ask", "ask"}, {4, "no", "no"}, {4, "yes", "yes"},
        {7, "chars", "chars"}, {7, "atom", "atom"}, {7, "codes", "codes"},
        {8, "on", "on"}, {8, "off", "off"},
    };
    // Each case sets a flag from an atom and reads it back. The streamed flag number and atom name
    // the case that failed.
    for (const auto &c : cases) {
        ASSERT_EQ(flag(0, c.which, atom(c.set)), 1) << c.which << " " << c.set;
        EXPECT_EQ(get(c.which), c.read);
    }
    // Flag 5 takes an integer, stores it in services_state.write_depth_limit, and shows it as 7
    // when read.
    ASSERT_EQ(flag(0, 5, integer(7)), 1);
    EXPECT_EQ(services_state.write_depth_limit, 7);
    EXPECT_EQ(get(5), "7");
    ASSERT_EQ(flag(0, 2, atom("no")), 1);
    EXPECT_FALSE(services_state.line_editor_enabled);
}

TEST_F(FlagBuiltins, OverwriteModeComparesAnAtom) {
    // Getting with a bound atom succeeds only while that atom matches the current value: overwrite
    // matches after it is set, and no longer after ask.
    ASSERT_EQ(flag(0, 3, atom("overwrite")), 1);
    EXPECT_EQ(flag(1, 3, atom("overwrite")), 1);
    ASSERT_EQ(flag(0, 3, atom("ask")), 1);
    EXPECT_EQ(flag(1, 3, atom("overwrite")), 0);
}

TEST_F(FlagBuiltins, WrongModesFlagsAndValuesFail) {
    EXPECT_EQ(flag(0, 0, atom("bogus")), 0);
    EXPECT_EQ(flag(0, 1, integer(1)), 0);
    EXPECT_EQ(flag(0, 5, atom("deep")), 0);
    EXPECT_EQ(flag(1, 1, atom("yes")), 0);  // getting needs an unbound value
    EXPECT_EQ(flag(2, 1, var()), 0);
    EXPECT_EQ(flag(1, 15, var()), 0);
    EXPECT_EQ(flag(0, 7, atom("string")), 0);
    EXPECT_EQ(flag(0, 8, atom("yes")), 0);
    // The mode must be an integer, so the atom get fails.
    args({atom("get"), integer(1), var()});
    EXPECT_EQ(b_dollar_prolog_flag_3(m), 0);
    m->undefined_predicate_mode = 2;  // no atom names it: Value stays unbound
    const term_cell v = var();
    // Flag 0 reads m->undefined_predicate_mode. Value 2 has no atom, so the get still succeeds and
    // leaves v unbound.
    EXPECT_EQ(flag(1, 0, v), 1);
    EXPECT_TRUE(is_unbound(deref(v)));
}

// The reader's conversion table: From-To codes set one entry; reading gives To for From.
TEST_F(FlagBuiltins, ConversionTableEntriesAreSetAndRead) {
    const auto pair = [&](term_cell from, term_cell to) { return s("-", {from, to}); };
    const term_cell to = var();
    // Before any change q maps to itself, code 113.
    ASSERT_EQ(flag(1, 9, pair(integer('q'), to)), 1);
    EXPECT_EQ(show(to), "113");
    ASSERT_EQ(flag(0, 9, pair(integer('q'), integer('r'))), 1);
    // The table is indexed by the From code and holds the To code.
    EXPECT_EQ(services_state.char_conversion['q'], 'r');
    const term_cell again = var();
    ASSERT_EQ(flag(1, 9, pair(integer('q'), again)), 1);
    EXPECT_EQ(show(again), "114");
    // The From codes 0 and 256 and the atom q are each refused.
    for (term_cell bad : {integer(0), integer(256), atom("q")})
        EXPECT_EQ(flag(0, 9, pair(bad, integer('r'))), 0);
    // A To code of 0 is refused as well.
    EXPECT_EQ(flag(0, 9, pair(integer('q'), integer(0))), 0);
}

// Whether the last terminal read was cut short by an interrupt: read only.
TEST_F(FlagBuiltins, InputInterruptedIsReadOnly) {
    services_state.input_interrupted = true;
    EXPECT_EQ(get(6), "yes");
    // Flag 6 mirrors services_state.input_interrupted, and setting it fails.
    EXPECT_EQ(flag(0, 6, atom("no")), 0);
    services_state.input_interrupted = false;
    EXPECT_EQ(get(6), "no");
}

// Whether standard input is a terminal (10) and whether the run is a --batch one (11): read only.
TEST_F(FlagBuiltins, TerminalInputAndBatchAreReadOnly) {
    // Flag 10 follows isatty(0), so the expected answer depends on how the tests are run.
    EXPECT_EQ(get(10), isatty(0) ? "yes" : "no");
    EXPECT_EQ(flag(0, 10, atom("yes")), 0);
    services_state.batch_mode = true;
    EXPECT_EQ(get(11), "yes");
    EXPECT_EQ(flag(0, 11, atom("no")), 0);
    services_state.batch_mode = false;
    EXPECT_EQ(get(11), "no");
}

TEST_F(FlagBuiltins, DebugSetsTheDebuggerFlagsAndSpyBits) {
    // Operation 3 sets debug_trace_flag. Operation 1 then sets debug_debug_flag and clears the
    // trace flag.
    ASSERT_EQ(debug(3, var()), 1);
    EXPECT_EQ(emulator_state.debug_trace_flag, 1);
    ASSERT_EQ(debug(1, var()), 1);
    EXPECT_EQ(emulator_state.debug_debug_flag, 1);
    EXPECT_EQ(emulator_state.debug_trace_flag, 0);
    // Operation 14 is a check that fails until operation 5 has run; 15 likewise waits for 9.
    EXPECT_EQ(debug(14, var()), 0);
    ASSERT_EQ(debug(5, var()), 1);
    EXPECT_EQ(debug(14, var()), 1);
    EXPECT_EQ(debug(15, var()), 0);
    ASSERT_EQ(debug(9, var()), 1);
    EXPECT_EQ(debug(15, var()), 1);
    // Operation 7 spies the predicate named by the atom, 16 checks for a spy on that name and
    // arity, and 6 removes it.
    ASSERT_EQ(debug(7, atom("spied_pred")), 1);
    EXPECT_EQ(debug(16, atom("spied_pred")), 1);
    EXPECT_EQ(debug(16, s("spied_pred", {atom("x")})), 0);  // another arity
    ASSERT_EQ(debug(6, atom("spied_pred")), 1);
    EXPECT_EQ(debug(16, atom("spied_pred")), 0);
    // An integer names no predicate, so spying on it fails.
    EXPECT_EQ(debug(7, integer(3)), 0);
    // The unknown operation 99 and operation 12 both succeed.
    EXPECT_EQ(debug(99, var()), 1);
    EXPECT_EQ(debug(12, var()), 1);
}

}  // namespace
