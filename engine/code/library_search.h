// Finding and loading compiled code: whole .w files section by section, and libraries by name,
// from the images built into the engine first and then from the engine's home directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "logicore/logicore.h"

// One built-in image: the library name callers ask for and its text, one compressed section
// ("214", a newline, "2", then the packed body), zero-terminated.
struct code_image {
    const char *name;
    const char *text;
};

// The images built into the engine, in table order.
const code_image *code_image_table();
int code_image_count();

// The engine's home directory, ending in "/", or empty when none is known.
const std::string &engine_home_directory();
void set_engine_home_directory(const std::string &directory);

// Results of load_code_file.
enum : int { LOAD_DONE = 1, LOAD_REFUSED = 2, LOAD_NOT_READ = 3 };

// Loads every section of a .w file and records the file under file_atom in the loaded-file
// table. LOAD_DONE; LOAD_REFUSED when a protected predicate may not be replaced; LOAD_NOT_READ
// when the file cannot be opened, holds no section, or a section has another format number
// (the sections before it stay loaded). A file that ends with a seal (seal_code_file) is read
// only when its checksum holds.
int load_code_file(const char *path, machine *m, int32_t file_atom);

// Appends to a .w just written the record of the files its compile read besides its source
// (none: no record) and its seal: a checksum of its bytes that load_code_file verifies, refusing
// the file when it fails. False when the file cannot be read or written.
bool seal_code_file(const char *path, const std::vector<std::string> &read_files = {});

// Whether a .w may stand for its source as it is: it ends with a seal, and every file of its
// include record exists and is older than it. A .w without a seal (written by an earlier build,
// or one whose seal could not be written) is not: consult compiles its source again.
bool code_file_is_current(const char *path);

// Whether the library `name` (lib/NAME.w) can be loaded: a built-in image or a file under the
// home directory. Nothing is printed.
bool library_code_exists(const char *name);
// Loads the library name: the built-in image of that name, else the file under the home
// directory (an absolute name is taken as it is). 1 when loaded, 0 when it cannot be found or
// an image has another format (after a message on standard error).
int load_library_code(const char *name, machine *m, int32_t file_atom);

// The path of a library file: the name itself when it is absolute, else the home directory
// followed by the name.
std::string library_file_path(const char *name);
