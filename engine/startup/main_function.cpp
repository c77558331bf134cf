// The engine's main program: process-wide tables, the home directory, the options, the boot
// code and the start goal, then the one machine of the process running that goal.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "code/code_state.h"
#include "code/code_zone.h"
#include "code/library_search.h"
#include "code/loader_builtins.h"
#include "logicore/startup.h"
#include "services/char_classes.h"
#include "services/dynamic_db.h"
#include "services/example_sets.h"
#include "services/line_editor.h"
#include "services/operators.h"
#include "services/records.h"
#include "services/term_utils.h"
#include "services/stream_properties.h"
#include "services/stream_slots.h"
#include "services/system_builtins.h"
#include "startup/engine_home.h"
#include "startup/foreign_binding.h"
#include "startup/options.h"
#include "logicore/heap_gc.h"
#include "logicore/stacks.h"
#include "platform/process.h"
#include "platform/environment.h"
#include "platform/signals.h"
#include "services/services_state.h"

namespace {

constexpr const char *BUILD_HOST = "x86_64-linux-gnu";
// A start that cannot run its goal (a bad option, a boot file that cannot be loaded, a start
// goal it does not define) ends with this status, never with success.
constexpr int FAILED_START_STATUS = 2;

// What the process's start keeps: its settings, its line editor and its one machine.
struct process_start {
    startup_settings settings;
    std::unique_ptr<line_editor> editor;
    machine *process_machine = nullptr;  // kept until the process ends
};
process_start start;

void create_tables() {
    init_codezone();
    init_symbol_tables();
    example_sets_init();  // interns $$use/0 as functor 0
    execute_machine(nullptr, 1);
    intern_well_known_symbols();
    init_char_classes();
    reset_operators();
    define_dynamic_db_predicates();
    define_foreign_pred(atom_lookup(0, "$single_key"), 1, b_single_key_1, nullptr);
    define_foreign_pred(atom_lookup(0, "$fresh_key"), 1, b_fresh_key_1, nullptr);
    define_foreign_pred(atom_lookup(0, "$drop_typed_input"), 0, b_drop_typed_input_0, nullptr);
    define_foreign_pred(atom_lookup(0, "$line_answer"), 1, b_line_answer_1, nullptr);
    define_cut_watch_predicates();
    define_list_walk_predicates(nullptr);
    define_plain_body_predicate();
    define_global_variable_predicates();
    define_term_copy_predicates();
}

void find_home(const char *argv0) {
    const char *override_directory = platform_getenv_text("ARX_HOME");
    set_engine_home_directory(find_engine_home(argv0, override_directory, "arx_boot.w"));
}

void write_banner() {
    std::fprintf(stderr, "\nPlurn version %s (%s", engine_version(), BUILD_HOST);
    std::fprintf(stderr, ", threaded mode");
    std::fprintf(stderr, ")\n");
    std::fprintf(stderr, "(built on %s on %s)\n", BUILD_HOST, __DATE__ " " __TIME__);
    std::fputs("Leave with halt. or Ctrl-D. plurn --help lists the command line; h lists the keys\n"
               "at an answer, at a debugger port and in the Ctrl-C menu.\n",
               stderr);
}

// Creates (mode 1) or destroys (mode 0) the line editor; the history file is used only with
// --savehistory and a known HOME.
void history_file(int mode) {
    std::string name;
    const char *home = platform_getenv_text("HOME");
    if (start.settings.save_history && home != nullptr) name = std::string(home) + "/.arx_history";
    const char *path = name.empty() ? nullptr : name.c_str();
    if (mode == 1) {
        start.editor = std::make_unique<line_editor>();
        editor_create(*start.editor, path);
        services_state.active_line_editor = start.editor.get();
        return;
    }
    if (start.editor == nullptr) return;
    editor_destroy(*start.editor, path);
    services_state.active_line_editor = nullptr;
    start.editor.reset();
}

void read_command_line(int argc, char **argv) {
    option_outcome outcome = read_options(argc, argv, start.settings);
    if (outcome == option_outcome::run) outcome = check_stack_sizes(start.settings, machine_room_bytes());
    const int64_t servable = largest_servable_heap_cells(stack_bytes_of(start.settings.sizes));
    if (outcome == option_outcome::run) outcome = check_heap_sizes(start.settings, servable);
    switch (outcome) {
    case option_outcome::usage_exit:
    case option_outcome::info_exit: engine_exit(0);
    case option_outcome::missing_value:
    case option_outcome::invalid_option: engine_exit(FAILED_START_STATUS);
    case option_outcome::run: break;
    }
    set_command_line_lists(start.settings.user_arguments, start.settings.file_arguments);
    set_heap_bound_cells(heap_bound_cells_of(start.settings, servable));
}

// A boot file that cannot be read to its end loads nothing: the start fails with a message
// that names it, instead of the loader's exit for a broken built-in image.
bool load_boot_code(const char *boot) {
    code_state.broken_code_recoverable = true;
    const int loaded = load_library_code(boot, nullptr, atom_lookup(0, boot));
    code_state.broken_code_recoverable = false;
    return loaded != 0;
}

machine *build_machine(uint32_t start_entry) {
    start.process_machine = create_machine(start.settings.sizes, start_entry);
    record_table_init(start.process_machine);
    init_standard_streams(start.process_machine);
    return start.process_machine;
}

int run_start_goal(machine *m) {
    if (machine_initializer hook = initializer_hook()) hook(m);
    const int result = execute_machine(m, 0);
    flush_all_output(m);
    std::fflush(stdout);
    std::fflush(stderr);
    return result;
}

}  // namespace

extern "C" int MAIN_FUNCTION(int argc, char **argv) {
    reset_engine_settings(start.settings);
    platform_ignore_file_size_signal();
    create_tables();
    find_home(argc > 0 ? argv[0] : nullptr);
    if (module_index(atom_lookup(0, "user")) != 0) fatal_exit("user module not correct");
    read_command_line(argc, argv);
    if (start.settings.banner) write_banner();
    if (quiet_flag == 0)
        for (int i = 0; i < argc; ++i) std::fprintf(stderr, "Argument %d = '%s'\n", i, argv[i]);
    if (services_state.line_editor_enabled) history_file(1);

    const char *boot = start.settings.boot_file.c_str();
    if (!load_boot_code(boot)) engine_exit(FAILED_START_STATUS);
    define_acyclic_term_predicate(nullptr);
    define_stream_predicates(nullptr);
    const uint32_t entry = pred_entry_lookup(0, 0, start.settings.goal.c_str());
    if (entry == 0) {
        std::fprintf(stderr, "no goal %s/0 in file %s\n", start.settings.goal.c_str(), boot);
        if (services_state.line_editor_enabled) history_file(0);
        return FAILED_START_STATUS;
    }
    const int result = run_start_goal(build_machine(entry));
    free_libraries();
    if (services_state.line_editor_enabled) history_file(0);
    return result;
}
