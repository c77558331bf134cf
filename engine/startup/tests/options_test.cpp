// The engine's command line: options, sizes, user arguments and files to consult.
#include <gtest/gtest.h>
#include <algorithm>

#include <initializer_list>
#include <string>
#include <vector>

#include "code/code_zone.h"
#include "code/library_search.h"
#include "code/loader.h"
#include "services/line_editor.h"
#include "services/stream_slots.h"
#include "startup/options.h"
#include "platform/hostinfo.h"
#include "code/code_state.h"
#include "services/services_state.h"

namespace {

// A command line whose texts outlive the call.
struct command_line {
    // The texts own the strings, and argv holds pointers into them. Both live as long as the
    // command_line, so the pointers stay valid for the call.
    std::vector<std::string> texts;
    std::vector<char *> argv;
    explicit command_line(std::initializer_list<const char *> arguments)
    {
        // argv[0] stands for the program, because read_options starts at argument 1.
        texts.push_back("plurn");
        for (const char *a : arguments) texts.push_back(a);
        // Pointers are taken only after texts is complete, because a later push_back could
        // reallocate the vector and move the strings' characters.
        for (std::string &t : texts) argv.push_back(t.data());
        // A null pointer ends argv as it does in main. argc() counts only the texts.
        argv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(texts.size()); }
};

// read_options also sets engine-wide state such as quiet_flag and code_state. SetUp puts all of it
// back, so no test sees another's options.
class options : public ::testing::Test {
protected:
    startup_settings settings;
    std::string messages;

    void SetUp() override { reset_engine_settings(settings); }

    // The command line lives only for this call. What read_options writes on standard error is
    // kept in messages.
    option_outcome read(std::initializer_list<const char *> arguments)
    {
        command_line line(arguments);
        testing::internal::CaptureStderr();
        option_outcome outcome = read_options(line.argc(), line.argv.data(), settings);
        messages = testing::internal::GetCapturedStderr();
        return outcome;
    }

    // A start-up size check of the options of a row: its outcome and the start of what it
    // writes on standard error (nothing when the start runs).
    struct size_row {
        std::initializer_list<const char *> arguments;
        option_outcome outcome;
        const char *message;
    };
    // Each row resets the settings and must read with outcome run, so any refusal comes from the
    // size check alone. The row's message is compared as a prefix of what the check writes. A row
    // that runs must write nothing at all.
    template <class Check>
    void expect_size_checks(std::initializer_list<size_row> rows, Check check)
    {
        for (const size_row &r : rows) {
            reset_engine_settings(settings);
            ASSERT_EQ(read(r.arguments), option_outcome::run);
            testing::internal::CaptureStderr();
            EXPECT_EQ(check(), r.outcome) << r.message;
            const std::string written = testing::internal::GetCapturedStderr();
            EXPECT_EQ(written.substr(0, std::string(r.message).size()), r.message);
            if (r.outcome == option_outcome::run) {
                EXPECT_EQ(written, "");
            }
        }
    }
};

// Small sizes are raised to a floor: -h100 becomes 3000 cells and -l100 becomes 1024. The
// choicepoint and trail sizes asked for here are kept as given.
TEST_F(options, sizes_are_read_and_small_ones_raised)
{
    ASSERT_EQ(read({"-h100", "-c5000", "-l100", "-t20000", "-m64"}), option_outcome::run);
    EXPECT_EQ(settings.sizes.heap_cells, 3000);
    EXPECT_EQ(settings.sizes.choicepoint_cells, 5000);
    EXPECT_EQ(settings.sizes.local_cells, 1024);
    EXPECT_EQ(settings.sizes.trail_cells, 20000);
    EXPECT_EQ(settings.max_heap_mb, 64);
    EXPECT_EQ(messages, "");
}

// -mN bounds the heap at N MB; without it the bound is a quarter of physical memory, at most
// the default bound; neither goes past the largest heap the engine can serve.
TEST_F(options, the_heap_bound_comes_from_m_or_from_physical_memory)
{
    // A megabyte is 2^18 cells, so plenty is 4096 MB. A quarter of memory in cells is bytes / 4 /
    // 4, that is bytes / 16, since there are 2^20 bytes per 2^18 cells.
    const int64_t plenty = int64_t{4096} << 18;
    ASSERT_EQ(read({"-m64"}), option_outcome::run);
    EXPECT_EQ(heap_bound_cells_of(settings, plenty), int64_t{64} << 18);
    reset_engine_settings(settings);
    const int64_t quarter = platform_physical_memory_bytes() / 16;
    EXPECT_EQ(heap_bound_cells_of(settings, plenty), std::min<int64_t>(quarter, DEFAULT_HEAP_BOUND_MB << 18));
    // When servable_cells is smaller than either bound, it caps the result, here at 5000.
    EXPECT_EQ(heap_bound_cells_of(settings, 5000), 5000);
    // A start heap above the default bound (servable, or it is refused) raises the bound to it.
    ASSERT_EQ(read({"-h183500800"}), option_outcome::run);
    EXPECT_EQ(heap_bound_cells_of(settings, plenty), 183500800);
}

// An -m or -h beyond what the engine's memory can serve is refused before anything runs, with
// the largest value it can serve; one within it (or none) runs.
TEST_F(options, a_heap_the_engine_cannot_serve_is_refused)
{
    // With 700 MB servable, -m700 runs and -m701 is refused. -m8 is 2097152 cells, so -h2097152
    // fits and one cell more does not, whichever of -h and -m comes first. -h183500801 is one cell
    // past the servable 700 MB.
    const int64_t servable = int64_t{700} << 18;  // 700 MB
    expect_size_checks({
        {{}, option_outcome::run, ""},
        {{"-m700"}, option_outcome::run, ""},
        {{"-m701"}, option_outcome::invalid_option,
         "-m701: the engine's memory can serve a heap of at most 700 MB (-m700) beside the stacks, with as much "
         "again to copy it into when it is collected\n"},
        {{"-m1024", "-h5000"}, option_outcome::invalid_option, "-m1024: the engine's memory can serve a heap of at most 700 MB"},
        {{"-h183500800"}, option_outcome::run, ""},
        {{"-m8", "-h2097152"}, option_outcome::run, ""},
        {{"-m8", "-h2097153"}, option_outcome::invalid_option,
         "-h2097153: the heap starts larger than its maximum, -m8 (2097152 cells)\n"},
        {{"-h100000000", "-m8"}, option_outcome::invalid_option, "-h100000000: the heap starts larger"},
        {{"-h183500801"}, option_outcome::invalid_option,
         "-h183500801: the engine's memory can serve a heap of at most 183500800 cells (-h183500800) beside the "
         "stacks, with as much again to copy it into when it is collected\n"},
    }, [&] { return check_heap_sizes(settings, servable); });
}

// Stacks each within range but together beyond the engine's memory, with room for the smallest
// heap and its copy space, are refused with their sizes and the most they can have.
TEST_F(options, stacks_the_engine_cannot_serve_together_are_refused)
{
    // Two stacks of 134217728 cells take 512 MB each, 1024 MB with the default trail. That is more
    // than the 1000 MB room leaves once the smallest heap and its copy space are set aside. A
    // large -h alone is left to check_heap_sizes.
    const int64_t room = int64_t{1000} << 20;  // 1000 MB
    expect_size_checks({
        {{}, option_outcome::run, ""},
        {{"-l100000000", "-h100000000"}, option_outcome::run, ""},  // the heap is check_heap_sizes's
        {{"-l134217728", "-c134217728"}, option_outcome::invalid_option,
         "-l134217728 -t8192 -c134217728: the stacks take 1024 MB together, more than the engine's memory can "
         "serve with room for a heap: at most 999 MB for the three\n"},
        {{"-l100000000", "-t100000000", "-c80000000"}, option_outcome::invalid_option, "-l100000000 -t100000000 -c80000000: "},
    }, [&] { return check_stack_sizes(settings, room); });
}

// The second read has no reset, so it shows only what its own options change. -Oe refuses
// overwrites while a bare -O always allows them. --si both quiets the engine and drops the banner.
TEST_F(options, flags_follow_their_options)
{
    ASSERT_EQ(read({"--noise", "--nocodegc", "--noprompt", "-Oe", "--s", "-x", "-"}), option_outcome::run);
    EXPECT_EQ(quiet_flag, 0);
    EXPECT_EQ(code_state.codegc_flag, 0);
    EXPECT_FALSE(services_state.prompting_enabled);
    EXPECT_EQ(code_state.overwrite_option, OVERWRITE_REFUSE);
    EXPECT_EQ(settings.save_history, 1);
    EXPECT_EQ(settings.banner, 1);

    ASSERT_EQ(read({"--si", "--batch", "-O"}), option_outcome::run);
    EXPECT_EQ(quiet_flag, 1);
    EXPECT_EQ(settings.banner, 0);
    EXPECT_FALSE(services_state.line_editor_enabled);
    EXPECT_EQ(code_state.overwrite_option, OVERWRITE_ALWAYS);
}

// The home directory given to --arx_home is stored with a trailing slash.
TEST_F(options, boot_file_goal_and_home_directory_take_the_next_argument)
{
    ASSERT_EQ(read({"-f", "my_boot.w", "-g", "start", "--arx_home", "/opt/zefo"}), option_outcome::run);
    EXPECT_EQ(settings.boot_file, "my_boot.w");
    EXPECT_EQ(settings.goal, "start");
    EXPECT_EQ(engine_home_directory(), "/opt/zefo/");
}

// The usage writes -fN and -gN: the value may also be attached, and the next argument is then
// a file to consult.
TEST_F(options, boot_file_and_goal_may_be_attached_to_their_option)
{
    // Once -f and -g carry their values attached, "f.pl" is a file to consult. A goal one
    // character past MAX_GOAL_LENGTH is refused even when attached.
    ASSERT_EQ(read({"-fmy_boot.w", "-gstart", "f.pl"}), option_outcome::run);
    EXPECT_EQ(settings.boot_file, "my_boot.w");
    EXPECT_EQ(settings.goal, "start");
    EXPECT_EQ(settings.file_arguments, std::vector<std::string>{"f.pl"});
    const std::string long_goal = "-g" + std::string(MAX_GOAL_LENGTH + 1, 'g');
    EXPECT_EQ(read({long_goal.c_str()}), option_outcome::missing_value);
    EXPECT_NE(messages.find("a goal name after -g is longer than"), std::string::npos);
}

// A refused -g value leaves the goal at its default "boot".
TEST_F(options, missing_or_overlong_values_are_errors)
{
    EXPECT_EQ(read({"-f"}), option_outcome::missing_value);
    EXPECT_NE(messages.find("option -f needs a boot file name\n"), std::string::npos);
    const std::string long_name(MAX_GOAL_LENGTH + 1, 'g');
    EXPECT_EQ(read({"-g", long_name.c_str()}), option_outcome::missing_value);
    EXPECT_NE(messages.find("longer than"), std::string::npos);
    EXPECT_EQ(settings.goal, "boot");
}

// Each case must begin standard error with its message and be followed by the usage text. For -H
// the message is empty and the outcome is usage_exit rather than invalid_option.
TEST_F(options, errors_write_their_message_and_the_usage_text)
{
    const struct {
        std::initializer_list<const char *> line;
        const char *message;
    } cases[] = {
        {{"-habc"}, "wrong argument! -h needs a whole number of cells, not 'abc'\n"},
        {{"-c0"}, "wrong argument! -c takes from 1 to 268435456 cells, not 0\n"},
        {{"-l268435457"}, "wrong argument! -l takes from 1 to 268435456 cells, not 268435457\n"},
        {{"-t99999999999999999999999"}, "wrong argument! -t takes from 1 to 268435456 cells, not 9999999"},
        {{"-m0"}, "wrong argument! -m takes from 1 to 1024 MB, not 0\n"},
        {{"-m-64"}, "wrong argument! -m needs a whole number of MB, not '-64'\n"},
        {{"-mlots"}, "wrong argument! -m needs a whole number of MB, not 'lots'\n"},
        {{"-m8abc"}, "wrong argument! -m needs a whole number of MB, not '8abc'\n"},
        {{"-m 8"}, "wrong argument! -m needs a whole number of MB, not ' 8'\n"},
        // A size put apart from its option is not read as its value; -h then asks for no usage.
        {{"-m", "8"}, "wrong argument! -m needs a whole number of MB right after it, with no space (-mN)\n"},
        {{"-h", "100000", "prog.pl"}, "wrong argument! -h needs a whole number of cells right after it, with no space (-hN)\n"},
        {{"-c"}, "wrong argument! -c needs a whole number of cells right after it, with no space (-cN)\n"},
        {{"-m1025"}, "wrong argument! -m takes from 1 to 1024 MB, not 1025\n"},
        {{"-m2147483648"}, "wrong argument! -m takes from 1 to 1024 MB, not 2147483648\n"},
        {{"-m99999999999"}, "wrong argument! -m takes from 1 to 1024 MB, not 99999999999\n"},
        {{"-s"}, "wrong argument!\n"},
        {{"-s100"}, "hash-size is dynamic now\n"},
        {{"--nox"}, "invalid option!\n"},
        {{"--x"}, "invalid option!\n"},
        {{"--arx_home"}, "--arx_home option without directoryinvalid option!\n"},
        {{"-p"}, "Permanent heap is now integrated in normal heap!\nWelcome to the funeral of option -p!\n"},
        {{"--banner"}, "--banner is not valid anymore,it is replaced by --nobanner"},
        {{"-H"}, ""},
    };
    // Only a line starting with -H asks for the usage; every other case is an error.
    for (const auto &c : cases) {
        const bool asked = std::string(*c.line.begin()) == "-H";
        EXPECT_EQ(read(c.line), asked ? option_outcome::usage_exit : option_outcome::invalid_option) << c.message;
        EXPECT_EQ(messages.rfind(c.message, 0), 0u) << messages;
        EXPECT_NE(messages.find("-a Argument1 ... Argumentn : User arguments\n"), std::string::npos);
    }
}

// Tracing the line: "main.pl" is a file. -aone adds only "one" as a user argument, so the quoted
// 'two words' is a file, joined with a space. A bare -a makes every later argument a user
// argument: -h5 is not read as an option, so the heap keeps its default. 'a, b' is joined and c
// follows.
TEST_F(options, user_arguments_and_files_to_consult)
{
    ASSERT_EQ(read({"main.pl", "-aone", "'two", "words'", "-a", "-h5", "'a,", "b'", "c"}), option_outcome::run);
    EXPECT_EQ(settings.file_arguments, (std::vector<std::string>{"main.pl", "two words"}));
    EXPECT_EQ(settings.user_arguments, (std::vector<std::string>{"one", "-h5", "a, b", "c"}));
    EXPECT_EQ(settings.sizes.heap_cells, machine_sizes{}.heap_cells);
}

// Offset 1 skips the opening quote. The backslash before a quote is dropped, the arguments are
// joined with a space, and "rest" after the closing quote is dropped. index is left at 2, the
// argument holding the closing quote.
TEST_F(options, a_quoted_argument_drops_backslashes_and_ends_at_its_quote)
{
    command_line line({R"('it\'s)", "done'rest", "next"});
    int index = 1;
    EXPECT_EQ(read_quoted_argument(line.argc(), line.argv.data(), index, 1), "it's done");
    EXPECT_EQ(index, 2);
}

// After -a come MAX_COMMAND_LINE_ARGUMENTS + 2 arguments. 255 are kept, and each of the two extra
// ones is dropped with its own message on standard output.
TEST_F(options, too_many_user_arguments_are_dropped_with_a_message)
{
    std::vector<std::string> many(MAX_COMMAND_LINE_ARGUMENTS + 2, "x");
    std::vector<char *> argv{const_cast<char *>("plurn"), const_cast<char *>("-a")};
    for (std::string &m : many) argv.push_back(m.data());
    testing::internal::CaptureStdout();
    ASSERT_EQ(read_options(static_cast<int>(argv.size()), argv.data(), settings), option_outcome::run);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Too many arguments, ignored\nToo many arguments, ignored\n");
    EXPECT_EQ(settings.user_arguments.size(), static_cast<size_t>(MAX_COMMAND_LINE_ARGUMENTS));
}

// Both failures end the process with status 1, so they run as death tests. One is a quote never
// closed across the arguments, the other a quoted text of 1000 characters.
TEST(quoted_argument_death, an_unterminated_or_overlong_quote_ends_the_process)
{
    command_line open_quote({"'never", "ends"});
    int index = 1;
    EXPECT_EXIT(read_quoted_argument(open_quote.argc(), open_quote.argv.data(), index, 1),
                testing::ExitedWithCode(1), "Non terminating quoted atom as argument");
    const std::string long_text = "'" + std::string(1000, 'a') + "'";
    command_line too_long({long_text.c_str()});
    index = 1;
    EXPECT_EXIT(read_quoted_argument(too_long.argc(), too_long.argv.data(), index, 1),
                testing::ExitedWithCode(1), "Argument too long");
}

}  // namespace
