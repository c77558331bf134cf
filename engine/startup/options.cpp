// Command-line options of the engine.
#include "startup/options.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "code/code_zone.h"
#include "platform/hostinfo.h"
#include "code/library_search.h"
#include "code/loader.h"
#include "services/line_editor.h"
#include "services/stream_slots.h"
#include "services/writer.h"
#include "code/code_state.h"
#include "services/services_state.h"

namespace {

// A smaller -h value is raised to this. The stack check also reserves this heap twice, once for
// the heap and once for its copy space.
constexpr int MIN_HEAP_CELLS = 3000;
// Smaller stacks would put their limits outside the areas; such values are raised to this.
constexpr int MIN_STACK_CELLS = 1024;
// That is 2^28 cells, the largest value taken by -c, -h, -l or -t.
constexpr int MAX_AREA_CELLS = 0x10000000;
constexpr int64_t MAX_HEAP_MB = MAX_AREA_CELLS / CELLS_PER_MB;  // 1024: what a heap can be at all
// A quoted argument that grows past this many characters ends the process through fatal_exit.
constexpr size_t QUOTED_ARGUMENT_LIMIT = 997;

// write_usage writes these lines in this order.
const char *const usage_lines[] = {
    "-cN : N = cells (4 bytes each) for choicepoints at start\n",
    "-fN : N = boot file.w\n",
    "-gN : N = zero arity initial goal\n",
    "-hN : N = cells (4 bytes each) for heap at start, at most the maximum heap\n",
    "-lN : N = cells (4 bytes each) for local stack at start\n",
    "-tN : N = cells (4 bytes each) for trail at start\n",
    "-mN : N = maximum heap in MB (262144 cells each)\n",
    "-O  : Overwrite while loading, even protected predicates\n",
    "-Oe : On attempt to overwrite a protected predicates, throw exception\n",
    "--nobanner : suppress Plurn banner\n",
    "--nocodegc : Do not perform any code garbage collection\n",
    "--noprompt : use no prompt \n",
    "--batch : same as --nobanner and --noprompt together\n",
    "--arx_home Argument : use Argument to find ARX home\n",
    "--noreadline : do not use readline-lib\n",
    "--noise : all warning messages\n",
    "--silent : less warning messages\n",
    "--savehistory : save readline history\n",
    "filename : Consult file with filename\n",
    "-aArgument : User argument OR\n",
    "-a Argument1 ... Argumentn : User arguments\n",
    "-h, --help : this text\n",
    "--version : the version of Plurn\n",
};

// Writes the message on stderr, then the usage, and reports an invalid option.
option_outcome usage_error(const char *message) {
    std::fputs(message, stderr);
    write_usage();
    return option_outcome::invalid_option;
}

// Reads the decimal number that is all of text: digits only, at most limit. Values beyond the
// limit (however many digits) are reported as too large rather than wrapped.
enum class number_reading { ok, not_a_number, too_large };

// Once n passes the limit, digits stop being added, so n never overflows: with limit 1024, "99999"
// stops at 9999 and gives too_large. Leading zeros are allowed ("007" reads as 7). value is
// written only on ok.
number_reading read_number(const char *text, int64_t limit, int64_t &value) {
    if (*text == '\0') return number_reading::not_a_number;
    int64_t n = 0;
    bool beyond = false;
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return number_reading::not_a_number;
        if (!beyond) n = n * 10 + (*p - '0');
        beyond = beyond || n > limit;
    }
    if (beyond) return number_reading::too_large;
    value = n;
    return number_reading::ok;
}

// Any run of digits counts, however long, because too_large is accepted here too.
bool is_whole_number(const char *text) {
    int64_t value = 0;
    return read_number(text, INT64_MAX / 10, value) != number_reading::not_a_number;
}

// The value of a numeric option -xN: a whole number from 1 to limit, in the unit named.
// Writes why it is refused on standard error (with the usage) and returns false.
bool read_option_number(const char *option, const char *text, int64_t limit, const char *unit, int64_t &value) {
    const number_reading r = read_number(text, limit, value);
    // A 0 passes read_number but is refused here, since sizes start at 1.
    if (r == number_reading::ok && value > 0) return true;
    if (*text == '\0')  // "-m 8": the value is an argument of its own, which is not read as one
        std::fprintf(stderr, "wrong argument! -%c needs a whole number of %s right after it, with no space (-%cN)\n",
                     option[1], unit, option[1]);
    else if (r == number_reading::not_a_number)
        std::fprintf(stderr, "wrong argument! -%c needs a whole number of %s, not '%s'\n", option[1], unit, text);
    else
        std::fprintf(stderr, "wrong argument! -%c takes from 1 to %lld %s, not %s\n", option[1],
                     static_cast<long long>(limit), unit, text);
    write_usage();
    return false;
}

// A stack size from an option: a positive number of cells that the arena can hold.
bool read_area_cells(const char *option, int minimum, int32_t &cells) {
    int64_t value = 0;
    // option + 2 is the text after the letter. For example, -l500 is below the stack minimum and
    // becomes 1024 cells, and -h100 becomes 3000.
    if (!read_option_number(option, option + 2, MAX_AREA_CELLS, "cells", value)) return false;
    cells = value < minimum ? minimum : static_cast<int32_t>(value);
    return true;
}

// Items past MAX_COMMAND_LINE_ARGUMENTS are dropped with a note: user arguments on stdout, file
// names on stderr.
void add_limited(std::vector<std::string> &list, std::string text, bool user) {
    if (list.size() < MAX_COMMAND_LINE_ARGUMENTS) {
        list.push_back(std::move(text));
        return;
    }
    if (user)
        std::puts("Too many arguments, ignored");
    else
        std::fputs("Too many filenames, ignored\n", stderr);
}

// One argument as text: a quoted one may take further arguments with it.
std::string argument_text(int argc, char **argv, int &index, int offset) {
    const char *text = argv[index] + offset;
    // The quoted text starts after the quote, and read_quoted_argument may move index past further
    // arguments it joins.
    if (text[0] == '\'') return read_quoted_argument(argc, argv, index, offset + 1);
    return text;
}

// The value of -f or -g: the rest of the argument (-gGOAL, as the usage writes it), or else the
// next argument (-g GOAL), which must exist; either must fit.
option_outcome take_value(int argc, char **argv, int &index, size_t limit, const char *what,
                          std::string &value) {
    // For example, -gmain gives "main", while "-g main" takes the next argument and moves index
    // onto it.
    const char *option = argv[index];
    const char *text = option + 2;
    if (*text == '\0') {
        if (index + 1 >= argc) {
            std::fprintf(stderr, "option %s needs %s\n", option, what);
            write_usage();
            return option_outcome::missing_value;
        }
        text = argv[++index];
    }
    // An over-long value is reported with the same outcome as a missing one.
    if (std::strlen(text) > limit) {
        // %.2s prints just the option itself, such as "-g".
        std::fprintf(stderr, "%s after %.2s is longer than %zu characters\n", what, option, limit);
        write_usage();
        return option_outcome::missing_value;
    }
    value = text;
    return option_outcome::run;
}

// Long options are matched by their first letters only: "--silent" and "--savehistory" differ in
// the second letter, and any other name starting with 's' saves the history.
option_outcome read_long_option(int argc, char **argv, int &index, startup_settings &settings) {
    const char *name = argv[index] + 2;
    if (name[0] == 'b' && name[1] == 'a' && name[2] == 'n')
        return usage_error("--banner is not valid anymore,"
                           "it is replaced by --nobanner, because that is what is does. Maybe think "
                           "about using --batch, which also suppresses the ?- \n");
    // --batch turns off the banner, the prompt and the line editor, and sets batch mode.
    if (name[0] == 'b' && name[1] == 'a' && name[2] == 't') {
        settings.banner = 0;
        services_state.batch_mode = true;
        services_state.prompting_enabled = false;
        services_state.line_editor_enabled = false;
        return option_outcome::run;
    }
    if (name[0] == 's') {
        if (name[1] == 'i')
            quiet_flag = 1;
        else
            settings.save_history = 1;
        return option_outcome::run;
    }
    // After "no" the third letter chooses: r, b, c, p or i (--noise, which turns the quiet flag
    // off). Any other letter falls through to the checks below and ends as an invalid option.
    if (name[0] == 'n' && name[1] == 'o') {
        switch (name[2]) {
        case 'r': services_state.line_editor_enabled = false; return option_outcome::run;
        case 'b': settings.banner = 0; return option_outcome::run;
        case 'c': code_state.codegc_flag = 0; return option_outcome::run;
        case 'p': services_state.prompting_enabled = false; return option_outcome::run;
        case 'i': quiet_flag = 0; return option_outcome::run;
        default: break;
        }
    }
    if (name[0] == 'h') {
        write_usage(stdout);
        return option_outcome::info_exit;
    }
    if (name[0] == 'v') {
        std::printf("Plurn version %s\n", engine_version());
        return option_outcome::info_exit;
    }
    // The home is set from the next argument with a '/' added. This runs after main's home search,
    // so it replaces the searched home.
    if (name[0] == 'a') {
        if (index + 1 >= argc) {
            std::fputs("--arx_home option without directory", stderr);
            return usage_error("invalid option!\n");
        }
        ++index;
        set_engine_home_directory(std::string(argv[index]) + "/");
        return option_outcome::run;
    }
    return usage_error("invalid option!\n");
}

}  // namespace

void write_usage(FILE *out) {
    for (const char *line : usage_lines) std::fputs(line, out);
}

const char *engine_version() { return "1.0"; }

int64_t heap_bound_cells_of(const startup_settings &settings, int64_t servable_cells) {
    // With -m the bound is that many MB of cells, capped by what is servable: for example, -m8
    // gives 8 * CELLS_PER_MB cells unless servable_cells is smaller.
    if (settings.max_heap_mb > 0) return std::min(settings.max_heap_mb * CELLS_PER_MB, servable_cells);
    // Without -m, a quarter of physical memory in cells is used when it is positive and below the
    // default bound; otherwise the default bound is used, capped by servable_cells.
    const int64_t quarter = platform_physical_memory_bytes() / 4 / int64_t{sizeof(term_cell)};
    const int64_t largest = std::min(DEFAULT_HEAP_BOUND_MB * CELLS_PER_MB, servable_cells);
    const int64_t bound = quarter > 0 && quarter < largest ? quarter : largest;
    // A start heap asked for with -h (and found servable) is never above the default bound.
    return std::min(std::max(bound, int64_t{settings.sizes.heap_cells}), servable_cells);
}

// Three checks, in order: -m beyond what is servable, -h beyond what is servable, and -h above the
// -m bound. The first failure is reported and ends the start.
option_outcome check_heap_sizes(const startup_settings &settings, int64_t servable_cells) {
    // The division rounds down, so a part of a MB is never offered.
    const int64_t largest_mb = servable_cells / CELLS_PER_MB;
    if (settings.max_heap_mb > largest_mb) {
        std::fprintf(stderr, "-m%lld: the engine's memory can serve a heap of at most %lld MB (-m%lld) beside the "
                             "stacks, with as much again to copy it into when it is collected\n",
                     static_cast<long long>(settings.max_heap_mb), static_cast<long long>(largest_mb),
                     static_cast<long long>(largest_mb));
        return option_outcome::invalid_option;
    }
    if (int64_t{settings.sizes.heap_cells} > servable_cells) {
        std::fprintf(stderr, "-h%d: the engine's memory can serve a heap of at most %lld cells (-h%lld) beside the "
                             "stacks, with as much again to copy it into when it is collected\n",
                     settings.sizes.heap_cells, static_cast<long long>(servable_cells),
                     static_cast<long long>(servable_cells));
        return option_outcome::invalid_option;
    }
    const int64_t bound_cells = settings.max_heap_mb * CELLS_PER_MB;
    // A max_heap_mb of 0 or less means no -m was given, and the third check is skipped.
    if (settings.max_heap_mb > 0 && settings.sizes.heap_cells > bound_cells) {
        std::fprintf(stderr, "-h%d: the heap starts larger than its maximum, -m%lld (%lld cells)\n",
                     settings.sizes.heap_cells, static_cast<long long>(settings.max_heap_mb),
                     static_cast<long long>(bound_cells));
        return option_outcome::invalid_option;
    }
    return option_outcome::run;
}

int64_t stack_bytes_of(const machine_sizes &sizes) {
    // The sum is taken in int64_t: three stacks of up to 2^28 cells at 4 bytes each reach 3 GiB,
    // past the range of int32.
    return 4 * (int64_t{sizes.trail_cells} + sizes.local_cells + sizes.choicepoint_cells);
}

option_outcome check_stack_sizes(const startup_settings &settings, int64_t room_bytes) {
    const machine_sizes &s = settings.sizes;
    // The stacks must leave room for the smallest heap and as much again to copy it into.
    const int64_t heap_bytes = 2 * 4 * int64_t{MIN_HEAP_CELLS};  // the smallest heap and its copy space
    const int64_t stacks = stack_bytes_of(s);
    if (stacks + heap_bytes <= room_bytes) return option_outcome::run;
    // Clamped at 0 for a room smaller than that heap reserve; the message shows MB rounded down by
    // >> 20.
    const int64_t most = std::max<int64_t>(room_bytes - heap_bytes, 0);
    std::fprintf(stderr, "-l%d -t%d -c%d: the stacks take %lld MB together, more than the engine's memory can "
                         "serve with room for a heap: at most %lld MB for the three\n",
                 s.local_cells, s.trail_cells, s.choicepoint_cells, static_cast<long long>(stacks >> 20),
                 static_cast<long long>(most >> 20));
    return option_outcome::invalid_option;
}

// The quiet flag starts at 1, so main lists the arguments only after --noise sets it to 0.
void reset_engine_settings(startup_settings &settings) {
    settings = startup_settings{};
    quiet_flag = 1;
    reset_services_state();
    reset_code_state();
}

// Reads up to the closing quote and joins argv elements with one space, so the shell's "'a" and
// "b'" give "a b". A backslash takes the next character as it is, and a backslash at the end of an
// element is kept. Any text after the closing quote is ignored. index is left on the element
// holding that quote.
std::string read_quoted_argument(int argc, char **argv, int &index, int offset) {
    std::string text;
    const char *p = argv[index] + offset;
    for (;;) {
        if (*p == '\0') {
            if (index + 1 >= argc) fatal_exit("Non terminating quoted atom as argument");
            ++index;
            p = argv[index];
            text.push_back(' ');
            continue;
        }
        if (*p == '\'') return text;
        if (*p == '\\' && p[1] != '\0') ++p;  // the next character is taken as it is
        text.push_back(*p++);
        if (text.size() > QUOTED_ARGUMENT_LIMIT) fatal_exit("Argument too long");
    }
}

// Arguments not starting with '-' are file names; the first option that does not lead to a run
// stops the reading.
option_outcome read_options(int argc, char **argv, startup_settings &settings) {
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (arg[0] != '-') {
            add_limited(settings.file_arguments, argument_text(argc, argv, i, 0), false);
            continue;
        }
        const char *value = arg + 2;
        option_outcome outcome = option_outcome::run;
        switch (arg[1]) {
        case 'c':
            if (!read_area_cells(arg, MIN_STACK_CELLS, settings.sizes.choicepoint_cells))
                return option_outcome::invalid_option;
            break;
        case 'h':
            // -h alone asks for the usage; -hN sets the heap, and -h N is a size put apart
            if (*value == '\0' && !(i + 1 < argc && is_whole_number(argv[i + 1]))) {
                write_usage(stdout);
                return option_outcome::info_exit;
            }
            if (!read_area_cells(arg, MIN_HEAP_CELLS, settings.sizes.heap_cells))
                return option_outcome::invalid_option;
            break;
        case 'l':
            if (!read_area_cells(arg, MIN_STACK_CELLS, settings.sizes.local_cells))
                return option_outcome::invalid_option;
            break;
        case 't':
            if (!read_area_cells(arg, MIN_STACK_CELLS, settings.sizes.trail_cells))
                return option_outcome::invalid_option;
            break;
        // -m takes 1 to 1024 MB.
        case 'm':
            if (!read_option_number(arg, value, MAX_HEAP_MB, "MB", settings.max_heap_mb))
                return option_outcome::invalid_option;
            break;
        case 'f':
            outcome = take_value(argc, argv, i, MAX_BOOT_FILE_LENGTH, "a boot file name", settings.boot_file);
            break;
        case 'g':
            outcome = take_value(argc, argv, i, MAX_GOAL_LENGTH, "a goal name", settings.goal);
            break;
        case 'O':
            // -Oe refuses overwrites; -O followed by anything else, "-Ox" too, overwrites always.
            code_state.overwrite_option = arg[2] == 'e' ? OVERWRITE_REFUSE : OVERWRITE_ALWAYS;
            break;
        case 'a':
            if (arg[2] != '\0') {
                add_limited(settings.user_arguments, argument_text(argc, argv, i, 2), true);
                break;
            }
            // A bare -a takes every argument after it as a user argument, including ones that
            // start with '-'.
            for (++i; i < argc; ++i) add_limited(settings.user_arguments, argument_text(argc, argv, i, 0), true);
            break;
        case 'H':
            write_usage();
            return option_outcome::usage_exit;
        case 'p':
            std::fputs("Permanent heap is now integrated in normal heap!\n", stderr);
            return usage_error("Welcome to the funeral of option -p!\n");
        // -s is refused whether or not a number follows; only the message differs.
        case 's': {
            int64_t size = 0;
            const bool number = read_number(value, MAX_AREA_CELLS, size) != number_reading::not_a_number;
            return usage_error(number ? "hash-size is dynamic now\n" : "wrong argument!\n");
        }
        case '-':
            outcome = read_long_option(argc, argv, i, settings);
            break;
        default:
            // These are ignored silently, and reading goes on.
            break;  // letters that name no option, and "-" alone
        }
        // Only -f, -g and the long options reach this point with an outcome other than run.
        if (outcome != option_outcome::run) return outcome;
    }
    return option_outcome::run;
}
