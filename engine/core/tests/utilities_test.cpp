/*
 * Tests the engine's small utilities: expansion of a leading "~/" and of $NAME in file names,
 * copies of environment values, turning code and char lists into C strings inside a bounded
 * buffer, the initializer hook, the CPU clock, the SIGINT handler, the reset of watched
 * choicepoints, and the fatal exit forms. Each test sets the process environment or global engine
 * state it depends on. The death tests run each fatal exit in a child process through EXPECT_EXIT
 * and match its stderr against a regular expression.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "core/tests/term_builder.h"

namespace {

// The expansion, or "<unset>" when a variable of the name is unset.
std::string expanded(const char *name) {
    // The result comes from malloc, so it is freed once copied; null means a variable in the name
    // was unset.
    char *text = expand_file_name(name);
    if (text == nullptr) return "<unset>";
    std::string result = text;
    std::free(text);
    return result;
}

TEST(Utilities, FileNamesExpandHomeAndVariables) {
    setenv("HOME", "C:/h", 1);
    setenv("ZF_A", "alpha", 1);
    // A name holding '$' shows where the lookup stops: if the name were cut at the second '$',
    // "$ZF_A$B/z" would give "alpha" followed by the expansion of B.
    setenv("ZF_A$B", "odd", 1);
    unsetenv("ZF_UNSET");
    // Only a leading "~/" takes HOME, so "a~/x" and "~x" stay as they are; the empty name gives an
    // empty string, not null.
    struct { const char *name, *expected; } cases[] = {
        {"~/x", "C:/h/x"},
        {"a~/x", "a~/x"},
        {"~x", "~x"},
        {"$ZF_UNSET/x", "<unset>"},  // not "/x": that would be another file
        {"$ZF_A/$ZF_UNSET", "<unset>"},
        {"$ZF_A/y/$ZF_A", "alpha/y/alpha"},
        {"$ZF_A$B/z", "odd/z"},  // the name runs up to the next slash
        {"plain/name", "plain/name"},
        {"", ""},
    };
    for (const auto &c : cases) EXPECT_EQ(expanded(c.name), c.expected) << c.name;
    unsetenv("HOME");
    EXPECT_EQ(expanded("~/x"), "<unset>");  // no HOME: no file
}

TEST(Utilities, EnvironmentCopies) {
    setenv("ZF_VALUE", "v=1", 1);
    // The value is copied whole, '=' included.
    char *v = get_env_copy("ZF_VALUE");
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, "v=1");
    std::free(v);
    unsetenv("ZF_VALUE");
    EXPECT_EQ(get_env_copy("ZF_VALUE"), nullptr);
}

TEST(Utilities, ListsBecomeStringsWithinTheBuffer) {
    test_machine t;
    term_builder b(t.m);
    const term_cell hi = b.list({b.integer(104), b.integer(105)});
    char buffer[8];
    // Filling with '#' shows which bytes the conversion left untouched.
    std::fill(std::begin(buffer), std::end(buffer), '#');
    // Size 3 leaves room 2: 'h' and 'i' are stored, room reaches 0, and the end of the list still
    // fits the terminator at buffer[2].
    EXPECT_EQ(code_list_to_string(hi, buffer, 3), 2);
    EXPECT_STREQ(buffer, "hi");

    testing::internal::CaptureStderr();
    std::fill(std::begin(buffer), std::end(buffer), '#');
    // Size 2 leaves room 1: 'h' and 'i' go to buffer[0] and buffer[1], then the next step finds
    // room below zero and refuses before anything is written to buffer[2].
    EXPECT_EQ(code_list_to_string(hi, buffer, 2), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "List too long for creating a string\n");
    EXPECT_EQ(std::string(buffer, 3), "hi#");  // nothing beyond the buffer

    // A non-integer element, a tail that is a variable and a non-list are refused without a
    // message, unlike a list that is too long.
    struct { term_cell list; int expected; } refused[] = {
        {b.list({b.integer(104), b.atom("i")}), -1},
        {b.list({b.integer(104)}, b.var()), -1},
        {b.atom("x"), -1},
        {b.atom("[]", 3), 0},  // "[]" of any module ends a list
    };
    // Size 8 is large enough, so any -1 here comes from an element or the tail.
    for (const auto &c : refused) EXPECT_EQ(code_list_to_string(c.list, buffer, 8), c.expected);

    EXPECT_EQ(char_list_to_string(b.list({b.atom("o"), b.atom("k")}), buffer, 8), 2);
    EXPECT_STREQ(buffer, "ok");
    testing::internal::CaptureStderr();
    EXPECT_EQ(char_list_to_string(b.list({b.atom("o"), b.atom("ko")}), buffer, 8), -1);
    EXPECT_EQ(char_list_to_string(b.list({b.atom("o"), b.integer(1)}), buffer, 8), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // refused without a message
    testing::internal::CaptureStderr();
    // Same trace as for code lists: two characters with size 2 leave no room for the terminator.
    EXPECT_EQ(char_list_to_string(b.list({b.atom("o"), b.atom("k")}), buffer, 2), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "List too long for creating a string\n");
}

// Writes a value the test can see, proving that the stored hook is the one called.
void remember(machine *m) { m->A[0] = make_int(42); }

TEST(Utilities, InitializerHookIsStoredAndReplaced) {
    test_machine t;
    plurn_set_initializer(nullptr);
    EXPECT_EQ(initializer_hook(), nullptr);
    plurn_set_initializer(remember);
    initializer_hook()(t.m);
    EXPECT_EQ(t.m->A[0], make_int(42));
}

TEST(Utilities, ClockReadsCpuMilliseconds) {
    // clock_ms reads CPU time, so the loop has to spend CPU rather than sleep; the volatile sink
    // keeps the loop from being removed.
    const int32_t start = clock_ms();
    volatile double sink = 0;
    while (clock_ms() - start < 20) sink = sink + 1;
    EXPECT_GE(clock_ms() - start, 20);
}

TEST(Interrupts, SigintRaisesTheFlagAndStopsTheRunningMachine) {
    test_machine t;
    // The handler reaches the machine through current_machine, so it is set before the signal.
    current_machine = t.m;
    sigint_flag = 0;
    install_sigint_handler();
    std::raise(SIGINT);
    EXPECT_EQ(sigint_flag, 1);
    EXPECT_EQ(t.m->live_heap_limit, nullptr);
    // The handler stays installed: a second interrupt is caught as well.
    sigint_flag = 0;
    // The limit is put back so the second signal can be seen clearing it again.
    t.m->live_heap_limit = t.m->heap_limit;
    std::raise(SIGINT);
    EXPECT_EQ(sigint_flag, 1);
    EXPECT_EQ(t.m->live_heap_limit, nullptr);
    // The interrupt state is global to the process, so the test resets it before it ends.
    reset_core_state();
}

TEST(Interrupts, ResetForgetsWatchedChoicepointsAndPendingCleanups) {
    test_machine t;
    // A cut to offset 12 removes only the watch at 16, leaving one watch and raising
    // cut_cleanup_flag.
    watch_choicepoint(t.m, t.m->choicepoint_start + 8, 1);
    watch_choicepoint(t.m, t.m->choicepoint_start + 16, 2);
    note_choicepoints_removed(t.m, t.m->choicepoint_start + 12);  // a cut below the second
    EXPECT_EQ(cut_cleanup_flag, 1);
    EXPECT_EQ(watched_choicepoint_count, 1);
    reset_core_state();
    EXPECT_EQ(cut_cleanup_flag, 0);
    EXPECT_EQ(watched_choicepoint_count, 0);
    int32_t id = 0;
    EXPECT_FALSE(take_removed_watch(&id));
    // Nothing of the first watch is left to report either.
    note_choicepoints_removed(t.m, t.m->choicepoint_start);
    EXPECT_EQ(cut_cleanup_flag, 0);
}

TEST(FatalExitDeathTest, EachFormWritesItsMessageAndExitsWithOne) {
    // Each form prefixes "Exiting because ... " and ends with an extra newline.
    EXPECT_EXIT(fatal_exit("too many atoms: boundary for atom table reached!! \n"), testing::ExitedWithCode(1),
                "^Exiting because \\.\\.\\. too many atoms: boundary for atom table reached!! \n\n$");
    EXPECT_EXIT(fatal_exit("bad opcode while loading %ld\n", 4096), testing::ExitedWithCode(1),
                "^Exiting because \\.\\.\\. bad opcode while loading 4096\n\n$");
    EXPECT_EXIT(fatal_exit("bad opcode during fill_labels %d\n", -3), testing::ExitedWithCode(1),
                "fill_labels -3\n\n$");
    // The allocation form adds a line giving the number of cells asked for.
    EXPECT_EXIT(fatal_exit_alloc("heap collection failed: could not allocate space (new_heapsize)", 5000),
                testing::ExitedWithCode(1),
                "^Exiting because \\.\\.\\. heap collection failed: could not allocate space "
                "\\(new_heapsize\\)\nWhile trying to allocate 5000 cells\n$");
}

void write_marker(machine *, term_cell t) { std::fprintf(stderr, "<term %x>", t); }

TEST(FatalExitDeathTest, TermFormWritesTheFirstArgument) {
    test_machine t;
    t.m->A[1] = term_builder(t.m).via_ref(make_int(3));
    // The message is followed by what the term writer prints for A[1].
    EXPECT_EXIT(fatal_exit_term("Incorrect type for first argument sort: should be list, found ", t.m),
                testing::ExitedWithCode(1),
                "^Exiting because \\.\\.\\. Incorrect type for first argument sort: should be list, found "
                "<cell 0x00000035>\n$");
    set_fatal_term_writer(write_marker);
    EXPECT_EXIT(fatal_exit_term("found ", t.m), testing::ExitedWithCode(1), "found <term 35>\n$");
    // Reset so that later fatal exits do not print through write_marker.
    set_fatal_term_writer(nullptr);
}

}  // namespace
