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

constexpr int MIN_HEAP_CELLS = 3000;
// Smaller stacks would put their limits outside the areas; such values are raised to this.
constexpr int MIN_STACK_CELLS = 1024;
constexpr int MAX_AREA_CELLS = 0x10000000;
constexpr size_t QUOTED_ARGUMENT_LIMIT = 997;

const char *const usage_lines[] = {
    "-cN : N = bytes for choicepoints\n",
    "-fN : N = boot file.w\n",
    "-gN : N = zero arity initial goal\n",
    "-hN : N = bytes for heap\n",
    "-lN : N = bytes for local stack\n",
    "-tN : N = bytes for trail\n",
    "-mN : Maximum heap (in MB)\n",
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

option_outcome usage_error(const char *message) {
    std::fputs(message, stderr);
    write_usage();
    return option_outcome::invalid_option;
}

// Reads the number of -cN, -hN, -lN, -tN; false when the text holds none.
bool read_number(const char *text, int &value) { return std::sscanf(text, "%d", &value) == 1; }

// A stack size from an option: a positive number of cells that the arena can hold.
bool read_area_cells(const char *text, int minimum, int32_t &cells) {
    int value = 0;
    if (!read_number(text, value) || value <= 0 || value > MAX_AREA_CELLS) return false;
    cells = value < minimum ? minimum : value;
    return true;
}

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
    if (text[0] == '\'') return read_quoted_argument(argc, argv, index, offset + 1);
    return text;
}

// The value of -f or -g: the rest of the argument (-gGOAL, as the usage writes it), or else the
// next argument (-g GOAL), which must exist; either must fit.
option_outcome take_value(int argc, char **argv, int &index, size_t limit, const char *what,
                          std::string &value) {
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
    if (std::strlen(text) > limit) {
        std::fprintf(stderr, "%s after %.2s is longer than %zu characters\n", what, option, limit);
        write_usage();
        return option_outcome::missing_value;
    }
    value = text;
    return option_outcome::run;
}

option_outcome read_long_option(int argc, char **argv, int &index, startup_settings &settings) {
    const char *name = argv[index] + 2;
    if (name[0] == 'b' && name[1] == 'a' && name[2] == 'n')
        return usage_error("--banner is not valid anymore,"
                           "it is replaced by --nobanner, because that is what is does. Maybe think "
                           "about using --batch, which also suppresses the ?- \n");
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
    if (settings.max_heap_mb > 0) return std::min(int64_t{settings.max_heap_mb} * CELLS_PER_MB, servable_cells);
    const int64_t quarter = platform_physical_memory_bytes() / 4 / int64_t{sizeof(term_cell)};
    const int64_t largest = std::min(DEFAULT_HEAP_BOUND_MB * CELLS_PER_MB, servable_cells);
    return quarter > 0 && quarter < largest ? quarter : largest;
}

option_outcome check_heap_sizes(const startup_settings &settings, int64_t servable_cells) {
    const int64_t largest_mb = servable_cells / CELLS_PER_MB;
    if (int64_t{settings.max_heap_mb} > largest_mb) {
        std::fprintf(stderr, "-m%d: the engine's memory can serve a heap of at most %lld MB (-m%lld), "
                             "with as much again to copy it into when it is collected\n",
                     settings.max_heap_mb, static_cast<long long>(largest_mb), static_cast<long long>(largest_mb));
        return option_outcome::invalid_option;
    }
    if (int64_t{settings.sizes.heap_cells} > servable_cells) {
        std::fprintf(stderr, "-h%d: the engine's memory can serve a heap of at most %lld cells (-h%lld), "
                             "with as much again to copy it into when it is collected\n",
                     settings.sizes.heap_cells, static_cast<long long>(servable_cells),
                     static_cast<long long>(servable_cells));
        return option_outcome::invalid_option;
    }
    return option_outcome::run;
}

void reset_engine_settings(startup_settings &settings) {
    settings = startup_settings{};
    quiet_flag = 1;
    reset_services_state();
    reset_code_state();
}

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
            if (!read_area_cells(value, MIN_STACK_CELLS, settings.sizes.choicepoint_cells))
                return usage_error("wrong argument!\n");
            break;
        case 'h':
            if (*value == '\0') {  // -h alone asks for the usage; -hN sets the heap
                write_usage(stdout);
                return option_outcome::info_exit;
            }
            if (!read_area_cells(value, MIN_HEAP_CELLS, settings.sizes.heap_cells))
                return usage_error("wrong argument!\n");
            break;
        case 'l':
            if (!read_area_cells(value, MIN_STACK_CELLS, settings.sizes.local_cells))
                return usage_error("wrong argument!\n");
            break;
        case 't':
            if (!read_area_cells(value, MIN_STACK_CELLS, settings.sizes.trail_cells))
                return usage_error("wrong argument!\n");
            break;
        case 'm':
            if (!read_number(value, settings.max_heap_mb) || settings.max_heap_mb <= 0)
                return usage_error("wrong argument!\n");
            break;
        case 'f':
            outcome = take_value(argc, argv, i, MAX_BOOT_FILE_LENGTH, "a boot file name", settings.boot_file);
            break;
        case 'g':
            outcome = take_value(argc, argv, i, MAX_GOAL_LENGTH, "a goal name", settings.goal);
            break;
        case 'O':
            code_state.overwrite_option = arg[2] == 'e' ? OVERWRITE_REFUSE : OVERWRITE_ALWAYS;
            break;
        case 'a':
            if (arg[2] != '\0') {
                add_limited(settings.user_arguments, argument_text(argc, argv, i, 2), true);
                break;
            }
            for (++i; i < argc; ++i) add_limited(settings.user_arguments, argument_text(argc, argv, i, 0), true);
            break;
        case 'H':
            write_usage();
            return option_outcome::usage_exit;
        case 'p':
            std::fputs("Permanent heap is now integrated in normal heap!\n", stderr);
            return usage_error("Welcome to the funeral of option -p!\n");
        case 's': {
            int size = 0;
            return usage_error(read_number(value, size) ? "hash-size is dynamic now\n" : "wrong argument!\n");
        }
        case '-':
            outcome = read_long_option(argc, argv, i, settings);
            break;
        default:
            break;  // letters that name no option, and "-" alone
        }
        if (outcome != option_outcome::run) return outcome;
    }
    return option_outcome::run;
}
