// Timers on a clock the tests set: selections, calibration, the process-wide table and the
// example-load callback, number checks, and the user-timer table.
#include <string>

#include "bridge_fixture.h"
#include "gapic/object_predicates.h"
#include "gapic/timers.h"

namespace bridge_test {
namespace {

// The clock the tests set: fake_clock returns fake_now, so every interval a timer is charged is
// exactly the difference between two values set here.
uint32_t fake_now = 0;
uint32_t fake_clock() { return fake_now; }

// SetUp installs fake_clock and builds a fresh ctimers object for each test; TearDown puts the CPU
// clock back and resets core state, so the tests that follow read real time.
class TimersTest : public BridgeTest {
protected:
    // Handle of the ctimers object made in SetUp. Every ctimers_* call below passes it as its
    // first argument.
    term_cell timers = 0;

    void SetUp() override {
        BridgeTest::SetUp();
        gapic_timer_clock = fake_clock;
        fake_now = 0;
        // Points the process-wide machine at this fixture's machine before any timer code runs.
        current_machine = m;
        // Starts the collector count at zero, so a value set later in a test is the whole
        // collector time charged to the timer that is running.
        m->heap_collection_ms = 0;
        const term_cell h = var();
        ASSERT_EQ(call(new_c_object, {atom("ctimers"), h}), 1);
        timers = deref(h);
    }
    void TearDown() override {
        BridgeTest::TearDown();
        gapic_timer_clock = gapic_cpu_clock_ms;
        reset_core_state();
    }
    // Reaches the C++ table behind the handle, so tests can read its fields directly instead of
    // going through predicates.
    GapicTimers &table() { return *HeapGetFromTerm<GapicCTimersCollectable>(ref(timers)); }
    // Sets the clock first and then selects timer n, so the switch is stamped at `now`; returns
    // the predicate's 1 or 0.
    int select_at(uint32_t now, int n) {
        fake_now = now;
        return call(ctimers_select_timer, {timers, integer(n)});
    }
};

// Trace: timer 5 runs from 100 to 350, so it is charged 250 ms and one selection. Selecting 5
// grows the table to six entries, 0 to 5. Timer 0 has only just started, so it has no completed
// selection yet.
TEST_F(TimersTest, SelectingChargesTheIntervalToTheTimerThatRan) {
    ASSERT_EQ(select_at(100, 5), 1);
    m->heap_collection_ms = 40;
    ASSERT_EQ(select_at(350, 0), 1);
    EXPECT_EQ(table().timers.size(), 6u);
    EXPECT_EQ(table().timers[5].elapsed, 250u);
    EXPECT_EQ(table().timers[5].selections, 1u);
    EXPECT_EQ(table().timers[5].collector, 40u);
    EXPECT_EQ(table().timers[0].selections, 0u);

    const term_cell data = var();
    ASSERT_EQ(call(ctimers_get_timers_data, {timers, data}), 1);
    term_cell l = deref(data);
    // Steps over five list cells to reach the sixth row, which belongs to timer 5; its 250 ms and
    // 40 ms read as 0.25 and 0.04 seconds.
    for (int i = 0; i < 5; ++i) l = deref(list_pair(l)[1]);
    EXPECT_EQ(text(deref(list_pair(l)[0])), "[5,,0.25,0.25,0.04,1,0]");

    const term_cell net = var(), count = var();
    ASSERT_EQ(call(ctimers_get_timer_info, {timers, integer(5), net, count}), 1);
    EXPECT_EQ(text(net), "0.25");
    EXPECT_EQ(deref(count), integer(1));
}

// The clock wraps between the two selections, and the charge is taken by unsigned subtraction:
// 0x100 - 0xFFFFFF00 = 0x200 modulo 2^32.
TEST_F(TimersTest, IntervalsAcrossAClockWrapAreCountedInFull) {
    select_at(0xFFFFFF00u, 1);
    select_at(0x100u, 2);
    EXPECT_EQ(table().timers[1].elapsed, 0x200u);
    // The running timer selected again counts one more run.
    select_at(0x300u, 2);
    // Each reselection closes an interval. 0x100→0x300 and 0x300→0x400 give two runs and 0x300
    // ticks; the interval still open at 0x400 is not counted.
    select_at(0x400u, 2);
    EXPECT_EQ(table().timers[2].selections, 2u);
    EXPECT_EQ(table().timers[2].elapsed, 0x300u);
}

// Reading a number past the end of the table answers with the float 0, a count of 0 and the name
// "unknown".
TEST_F(TimersTest, TimerBeyondTheTableReadsZero) {
    const term_cell net = var(), count = var();
    ASSERT_EQ(call(ctimers_get_timer_info, {timers, integer(9), net, count}), 1);
    EXPECT_EQ(text(net), "0");
    EXPECT_TRUE(is_float_term(deref(net)));
    EXPECT_EQ(deref(count), integer(0));
    EXPECT_EQ(table().name(9), "unknown");
}

// Calibration ends with no timer running. After it, each completed selection is charged the factor
// 0.008 s.
TEST_F(TimersTest, CalibrationGivesSecondsPerSelection) {
    fake_now = 0;
    ASSERT_EQ(call(ctimers_start_calibration, {timers, integer(0)}), 1);
    fake_now = 1000;
    ASSERT_EQ(call(ctimers_start_calibration, {timers, integer(1)}), 1);
    fake_now = 1200;
    ASSERT_EQ(call(ctimers_end_calibration, {timers, integer(100)}), 1);
    EXPECT_FLOAT_EQ(table().factor, 0.008f);
    EXPECT_EQ(table().running, GAPIC_NO_TIMER);
    select_at(2000, 3);
    select_at(3000, 4);
    // Timer 3 runs from 2000 to 3000, which is 1.0 s over one selection, so its net time is 1.0 -
    // 0.008.
    EXPECT_NEAR(table().net(3), 1.0 - 0.008, 1e-6);
}

// Each case is refused with a message on the error stream and leaves the table untouched. Note
// that deleting 0 also fails while the table is empty.
TEST_F(TimersTest, NumbersOutOfRangeFreeDeletesAndBadCalibrationsFail) {
    struct Case {
        int (*pred)(machine *);
        int32_t arg;
    };
    const Case cases[] = {
        {ctimers_select_timer, 1000000}, {ctimers_select_timer, -2},   {ctimers_expand_to, 1000000},
        {ctimers_reset_timer, -1},       {ctimers_del_timer, -1},      {ctimers_print_timer, 1000000},
        {ctimers_start_calibration, 2},  {ctimers_end_calibration, 0}, {ctimers_end_calibration, -5},
        {ctimers_select_timer, -1},      {ctimers_del_timer, 99999},   {ctimers_del_timer, 0},
    };
    for (const Case &k : cases) {
        auto c = capture([&] { EXPECT_EQ(call(k.pred, {timers, integer(k.arg)}), 0) << k.arg; });
        EXPECT_NE(c.err, "") << k.arg;
    }
    EXPECT_TRUE(table().timers.empty());
    EXPECT_TRUE(table().free_numbers.empty());
    EXPECT_EQ(table().running, GAPIC_NO_TIMER);
    // Expanding to 2 creates timers 0 to 2, so 2 can be deleted once. A second deletion finds it
    // on the free list and is refused.
    ASSERT_EQ(call(ctimers_expand_to, {timers, integer(2)}), 1);
    EXPECT_EQ(call(ctimers_del_timer, {timers, integer(2)}), 1);
    auto c = capture([&] { EXPECT_EQ(call(ctimers_del_timer, {timers, integer(2)}), 0); });
    EXPECT_EQ(c.err, "ctimers_del_timer/2 - arg 2: timer 2 is free already\n");
    // A handle that is not a c object is refused at argument 1, before the number is looked at.
    c = capture([&] { EXPECT_EQ(call(ctimers_select_timer, {atom("nohandle"), integer(1)}), 0); });
    EXPECT_NE(c.err.find("ctimers_select_timer/2 - arg 1: invalid c object ID \n"), std::string::npos);
}

// Timer numbers run from 0 to 999999; a user-timer selection also takes -1 (none), a table's
// selection does not. A deletion takes only a timer of the table. A refusal names the argument
// that holds the number.
TEST_F(TimersTest, TimerNumbersAreCheckedAtTheirBounds) {
    struct Case {
        int (*pred)(machine *);
        std::initializer_list<term_cell> args;
        const char *err;  // "" for success
    };
    // The cases run in order against one table, so each one sees the state that the earlier cases
    // left.
    const Case cases[] = {
        {ctimers_select_timer, {timers, integer(-1)}, "ctimers_select_timer/2 - arg 2: timer number out of range: -1\n"},
        {ctimers_del_timer, {timers, integer(99999)}, "ctimers_del_timer/2 - arg 2: timer number out of range: 99999\n"},
        {ctimers_select_timer, {timers, integer(4)}, ""},
        {ctimers_del_timer, {timers, integer(3)}, "ctimers_del_timer/2 - arg 2: timer number out of range: 3\n"},
        {ctimers_del_timer, {timers, integer(4)}, ""},  // the running timer
        {ctimers_del_timer, {timers, integer(3)}, ""},  // the table now holds timers 0 to 4
        {ctimers_del_timer, {timers, integer(5)}, "ctimers_del_timer/2 - arg 2: timer number out of range: 5\n"},
        {ctimers_select_timer, {timers, integer(-2)}, "ctimers_select_timer/2 - arg 2: timer number out of range: -2\n"},
        {ctimers_reset_timer, {timers, integer(-1)}, "ctimers_reset_timer/2 - arg 2: timer number out of range: -1\n"},
        {ctimers_get_timer_info, {timers, integer(999999), var(), var()}, ""},
        {ctimers_get_timer_info, {timers, integer(1000000), var(), var()},
         "ctimers_get_timer_info/4 - arg 2: timer number out of range: 1000000\n"},
        {user_timer_select, {integer(-1)}, ""},
        {user_timer_select, {integer(-2)}, "user_timer_select/1 - arg 1: timer number out of range: -2\n"},
        {user_timer_add, {integer(-1), atom("x")}, "user_timer_add/2 - arg 1: timer number out of range: -1\n"},
    };
    for (const Case &k : cases) {
        // A case with an empty message must succeed and print nothing on the error stream. Any
        // other case must fail with exactly its message.
        auto c = capture([&] { EXPECT_EQ(call(k.pred, k.args), *k.err == '\0' ? 1 : 0) << k.err; });
        EXPECT_EQ(c.err, k.err);
    }
}

// Timers 0, 1 and 2 are made, then 0 and 1 are deleted. The next new timer takes 1, the number
// freed last.
TEST_F(TimersTest, NewTimersReuseDeletedNumbersLastFirst) {
    const term_cell n[4] = {var(), var(), var(), var()};
    for (int i = 0; i < 3; ++i) ASSERT_EQ(call(ctimers_new_timer, {timers, n[i]}), 1);
    EXPECT_EQ(deref(n[2]), integer(2));
    call(ctimers_del_timer, {timers, integer(0)});
    call(ctimers_del_timer, {timers, integer(1)});
    ASSERT_EQ(call(ctimers_new_timer, {timers, n[3]}), 1);
    EXPECT_EQ(deref(n[3]), integer(1));
}

TEST_F(TimersTest, ProcessWideTableFollowsExampleLoadingUntilItsObjectIsDeleted) {
    // With no process-wide table, the selection still succeeds and does nothing.
    auto c = capture([&] { EXPECT_EQ(call(gapic_select_timer, {integer(3)}), 1); });  // no table yet
    ASSERT_EQ(call(gapic_init_timers, {timers}), 1);
    // Trace: 3 runs from 10 to 30 (20 ms). Loading an example switches to 9, which runs from 30 to
    // 70 (40 ms). Leaving the example switches to 8.
    fake_now = 10;
    GapicSelectTimer(3);
    fake_now = 30;
    gapic_example_load_callback(1);
    EXPECT_EQ(table().running, 9);
    fake_now = 70;
    gapic_example_load_callback(0);
    EXPECT_EQ(table().running, 8);
    EXPECT_EQ(table().timers[3].elapsed, 20u);
    EXPECT_EQ(table().timers[9].elapsed, 40u);
    // A selection that is not an integer prints an error, still returns 1, and leaves no timer
    // running.
    c = capture([&] { EXPECT_EQ(call(gapic_select_timer, {atom("x")}), 1); });
    EXPECT_EQ(c.err, "Term has invalid type!\n");
    EXPECT_EQ(table().running, GAPIC_NO_TIMER);

    // Deleting the object clears the process-wide table and the load hook, so the later selections
    // and callbacks touch nothing.
    ASSERT_EQ(call(delete_c_object, {timers}), 1);
    EXPECT_EQ(gapic_process_timers, nullptr);
    EXPECT_EQ(gapic_example_load_hook, nullptr);
    GapicSelectTimer(4);  // reaches nothing
    gapic_example_load_callback(1);
    EXPECT_EQ(call(gapic_select_timer, {integer(5)}), 1);
}

TEST_F(TimersTest, TraceLinesAndPrintedTable) {
    call(ctimers_set_timer_name, {timers, integer(0), atom("load")});
    call(ctimers_set_timer_name, {timers, integer(1), atom("search")});
    // With tracing on, each selection prints the name it selects. The switch away from load after
    // 1500 ms also prints the time charged.
    table().trace = 1;
    auto c = capture([&] {
        select_at(0, 0);
        select_at(1500, 1);
        select_at(1600, 0);
    });
    EXPECT_EQ(c.out, "[load][load += 1500][search][load]");
    table().trace = 0;
    // Saves the stream state so the test can check that Print restores it.
    const auto flags = std::cout.flags();
    const auto precision = std::cout.precision();
    c = capture([&] { table().Print(std::cout); });
    EXPECT_EQ(std::cout.flags(), flags);  // later output is formatted as before
    EXPECT_EQ(std::cout.precision(), precision);
    // 1500 ms and 100 ms print as 1.5000s and 0.1000s, and the total is their sum, 1.6000s.
    EXPECT_EQ(c.out,
              "  0 (load                ) :      1.5000s. GC:      0.0000s. (1)\n"
              "  1 (search              ) :      0.1000s. GC:      0.0000s. (1)\n"
              "Total:      1.6000s.\n"
              "Total GC:      0.0000s.\n");
    // A timer name must be an atom; an integer is refused with a type error.
    c = capture([&] { EXPECT_EQ(call(ctimers_set_timer_name, {timers, integer(2), integer(7)}), 0); });
    EXPECT_EQ(c.err, "Term has invalid type!\n");
}

// A failed add makes no table, so the list still reports none. The first add with an atom name
// creates the user table.
TEST_F(TimersTest, UserTimersAreMadeOnFirstUse) {
    auto c = capture([&] { EXPECT_EQ(call(user_timer_list, {}), 1); });
    EXPECT_EQ(c.out, "No user timers available\n");
    EXPECT_EQ(call(user_timer_select, {integer(0)}), 1);  // no table: nothing happens
    EXPECT_EQ(call(user_timer_add, {integer(0), integer(1)}), 0);
    c = capture([&] { EXPECT_EQ(call(user_timer_list, {}), 1); });
    EXPECT_EQ(c.out, "No user timers available\n");
    ASSERT_EQ(call(user_timer_add, {integer(0), atom("phase")}), 1);
    fake_now = 0;
    EXPECT_EQ(call(user_timer_select, {integer(0)}), 1);
    // Selecting -1 stops timer 0 at 500, charging it 0.5 s.
    fake_now = 500;
    EXPECT_EQ(call(user_timer_select, {integer(-1)}), 1);
    c = capture([&] { call(user_timer_list, {}); });
    EXPECT_EQ(c.out.rfind("  0 (phase               ) :      0.5000s.", 0), 0u) << c.out;
}

TEST_F(TimersTest, RuntimeSplitsTheSecondsSinceStart) {
    const std::time_t saved = gapic_start_time;
    // 3725 s is 1 h 2 min 5 s. The seconds check allows for the clock moving on during the call.
    gapic_start_time = std::time(nullptr) - 3725;
    const term_cell h = var(), mi = var(), s = var();
    EXPECT_EQ(call(gapic_get_runtime, {h, mi, s}), 1);
    // The start time is restored before any check, so a mismatch cannot leak into other tests.
    gapic_start_time = saved;
    EXPECT_EQ(deref(h), integer(1));
    EXPECT_EQ(deref(mi), integer(2));
    EXPECT_LE(int_value(deref(s)), 7);
    // A bound first argument of 5 does not match the computed 1 hour, so the call fails.
    EXPECT_EQ(call(gapic_get_runtime, {integer(5), var(), var()}), 0);  // a mismatch
}

}  // namespace
}  // namespace bridge_test
