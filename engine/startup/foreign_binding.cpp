// Foreign-code binding. A library handle seen by logic programs is the pair [Hi | Lo] of the
// upper and lower 16 bits of an index into the list of loaded libraries, never a native
// address, so a handle made up by a program can only name a library that was loaded.
#include "startup/foreign_binding.h"

#include <cstdio>
#include <string>
#include <vector>

#include "code/library_search.h"
#include "code/loader_builtins.h"
#include "core/builtins.h"
#include "core/opcode_table.h"
#include "platform/dynload.h"
#include "services/builtin_args.h"

namespace {

// Values of the first argument of $c_interface/4.
enum : int32_t { LOAD_BY_PATH = 0, BIND_SYMBOL = 1, LOAD_FROM_HOME = 2 };
// Handle numbers are split at 65536: library number 70000 becomes [1 | 4464].
constexpr int32_t HANDLE_HALF = 65536;

struct library_list {
    // An entry's index is its handle number. Entries are set to null rather than erased, so the
    // numbers of later libraries never shift.
    std::vector<void *> handles;  // null once unloaded
};

// The list is built on first use and lasts for the whole process.
library_list &libraries() {
    static library_list list;
    return list;
}

// Writes the message that names the library or symbol, then the platform's own error text for the
// last library call.
void report_failure(const char *format, const std::string &name) {
    std::fprintf(stderr, format, name.c_str());
    std::fputs(platform_library_error().c_str(), stderr);
}

// Loads the library at path and binds handle (an unbound variable) to its handle term.
int load_library(machine *m, const std::string &path) {
    // Heap room is checked before anything is opened, so a refusal here leaves no library loaded.
    if (!heap_room(m, 4, 2, "$c_interface/4")) return 0;
    void *library = platform_open_library(path.c_str());
    if (library == nullptr) {
        report_failure("failed to open lib '%s' because:\n", path);
        return 0;
    }
    // The library's index in the list becomes its handle number.
    const size_t number = remember_library(library);
    // Two cells at the heap top hold the halves, and make_list points a list cell at them.
    term_cell *pair = m->H;
    pair[0] = make_int(static_cast<int32_t>(number / HANDLE_HALF));
    pair[1] = make_int(static_cast<int32_t>(number % HANDLE_HALF));
    m->H += 2;
    // Argument 3 is the handle variable, which the callers have checked to be unbound.
    bind_variable(m, cell_ptr(builtin_deref(m, 3)), make_list(pair));
    return 1;
}

int load_by_path(machine *m, term_cell path, term_cell handle) {
    if (!is_atom(path) || !is_unbound(handle)) return 0;
    return load_library(m, atom_cell_name(path));
}

int load_from_home(machine *m, term_cell name, term_cell handle) {
    if (!is_atom(name) || !is_unbound(handle)) return 0;
    // The home directory ends in '/' (both find_engine_home and --arx_home give it one), so "lib/"
    // joins directly.
    const std::string path = engine_home_directory() + "lib/" + atom_cell_name(name);
    // The path is built before the check only for the message; with no home it reads "lib/NAME".
    if (engine_home_directory().empty()) {
        std::fprintf(stderr, "failed to open lib '%s' because:\n", path.c_str());
        std::fputs("the engine's home directory is unknown: define ARX_HOME or use --arx_home\n", stderr);
        return 0;
    }
    return load_library(m, path);
}

// The library a handle term names, or null when it names none that is loaded.
void *library_of(term_cell handle) {
    if (!is_list(handle)) return nullptr;
    const term_cell *pair = list_pair(handle);
    const term_cell hi_cell = deref(pair[0]), lo_cell = deref(pair[1]);
    if (!is_int(hi_cell) || !is_int(lo_cell)) return nullptr;
    const int32_t hi = int_value(hi_cell);
    const int32_t lo = int_value(lo_cell);
    // Negative halves and a Lo of 65536 or more are refused, so each library number has exactly
    // one pair. For example, [1 | 4464] gives 70000.
    if (hi < 0 || lo < 0 || lo >= HANDLE_HALF) return nullptr;
    const size_t number = static_cast<size_t>(hi) * HANDLE_HALF + static_cast<size_t>(lo);
    const auto &handles = libraries().handles;
    // Numbers past the end give null, and so do entries of unloaded libraries, which are null.
    return number < handles.size() ? handles[number] : nullptr;
}

// Only the first two arguments of spec are read, as the name and arity of the predicate to define;
// symbol is the exported function's name.
int bind_symbol(machine *m, term_cell spec, term_cell symbol, term_cell handle) {
    if (!is_structure(spec) || !is_atom(symbol)) return 0;
    const term_cell *cells = cell_ptr(spec);
    if (structure_arity(cells[0]) < 2) return 0;
    const term_cell name = deref(cells[1]), arity_cell = deref(cells[2]);
    if (!is_atom(name) || !is_int(arity_cell)) return 0;
    const int32_t arity = int_value(arity_cell);
    // The arity must be one the argument registers can carry.
    if (arity < 0 || arity > MAX_ARGUMENT_REGISTER) return 0;
    void *library = library_of(handle);
    if (library == nullptr) return 0;
    void *function = platform_find_symbol(library, atom_cell_name(symbol));
    if (function == nullptr) {
        report_failure("failed to find foreign code for '%s' because:\n", atom_cell_name(symbol));
        return 0;
    }
    define_foreign_pred(atom_number_of(name), arity, reinterpret_cast<foreign_function>(function), m);
    return 1;
}

}  // namespace

// A non-integer or unknown Op fails; each case reads only the arguments it needs.
int b_dollar_c_interface_4(machine *m) {
    const term_cell op = builtin_deref(m, 1);
    if (!is_int(op)) return 0;
    switch (int_value(op)) {
    case LOAD_BY_PATH: return load_by_path(m, builtin_deref(m, 2), builtin_deref(m, 3));
    case LOAD_FROM_HOME: return load_from_home(m, builtin_deref(m, 2), builtin_deref(m, 3));
    case BIND_SYMBOL: return bind_symbol(m, builtin_deref(m, 2), builtin_deref(m, 3), builtin_deref(m, 4));
    default: return 0;
    }
}

// Returns the index of the new last entry, so numbers grow from 0 in load order.
size_t remember_library(void *library) {
    auto &handles = libraries().handles;
    handles.push_back(library);
    return handles.size() - 1;
}

// Each closed entry is set to null, so a second call closes nothing again.
void free_libraries() {
    for (void *&library : libraries().handles) {
        if (library == nullptr) continue;
        platform_close_library(library);
        library = nullptr;
    }
}

// After the clear, the next library gets handle number 0 again, so an old handle term may then
// name a different library.
void reset_foreign_libraries() {
    free_libraries();
    libraries().handles.clear();
}

size_t remembered_library_count() { return libraries().handles.size(); }

// Counts the entries that are not null, that is, the libraries not yet unloaded.
size_t loaded_library_count() {
    size_t count = 0;
    for (void *library : libraries().handles) count += library != nullptr ? 1 : 0;
    return count;
}
