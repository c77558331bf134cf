// The engine's command line: options, sizes, the boot file and start goal, user arguments (after
// -a) and files to consult, read left to right in the manner of a Prolog system.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "logicore/logicore.h"

// What the options set that lives with start-up. The other engine-wide settings (quiet flag,
// prompt, line editor, code collection, overwrite mode) are set where they live.
struct startup_settings {
    int banner = 1;
    int save_history = 0;
    int64_t max_heap_mb = 0;  // -m: the largest heap in MB; 0 for the default bound
    machine_sizes sizes;
    std::string boot_file = "arx_boot.w";
    std::string goal = "boot";
    std::vector<std::string> user_arguments;
    std::vector<std::string> file_arguments;
};

constexpr int MAX_COMMAND_LINE_ARGUMENTS = 255;
constexpr size_t MAX_BOOT_FILE_LENGTH = 1023;
constexpr size_t MAX_GOAL_LENGTH = 1019;

enum class option_outcome {
    run,           // start the engine
    usage_exit,    // -H: the usage text was written: end with status 0
    info_exit,     // the usage or the version was asked for and written: end with status 0
    missing_value, // a value was missing or too long (message and usage written): status 2
    invalid_option // an option that names none, or a bad value (message and usage written):
                   // status 2
};

// Puts every engine-wide setting back to its start value.
void reset_engine_settings(startup_settings &settings);

// The largest heap in cells: -m, or else a quarter of physical memory, at most
// DEFAULT_HEAP_BOUND_MB, and at least the start heap; never more than servable_cells, the
// largest heap the engine's memory can serve.
constexpr int64_t DEFAULT_HEAP_BOUND_MB = 512;
constexpr int64_t CELLS_PER_MB = int64_t{1} << 18;
int64_t heap_bound_cells_of(const startup_settings &settings, int64_t servable_cells);

// -m or -h asking for a heap larger than servable_cells (what is left beside the stacks), or -h
// above -m: writes what the engine
// can serve on standard error and gives invalid_option; else run.
option_outcome check_heap_sizes(const startup_settings &settings, int64_t servable_cells);

// Bytes the three stacks take at start, as the sizes ask.
int64_t stack_bytes_of(const machine_sizes &sizes);

// The stacks asked for beyond room_bytes (what the engine's memory can serve for a machine),
// less the smallest heap and as much again to copy it into: writes the sizes and the most the
// stacks can have on standard error and gives invalid_option; else run. A start heap that does
// not fit beside the stacks is check_heap_sizes's to refuse.
option_outcome check_stack_sizes(const startup_settings &settings, int64_t room_bytes);

// Reads arguments 1 to argc - 1. Messages go to standard error, except the one about too many
// user arguments, which goes to standard output. A quoted argument that does not end, or that
// is too long, ends the process (status 1).
option_outcome read_options(int argc, char **argv, startup_settings &settings);

// Reads an atom written in single quotes that may run over several arguments, starting at
// character offset of argument index; leaves index at the argument with the closing quote.
std::string read_quoted_argument(int argc, char **argv, int &index, int offset);

// Writes the usage text (to standard error unless told otherwise).
void write_usage(FILE *out = stderr);

// The engine's version text.
const char *engine_version();
