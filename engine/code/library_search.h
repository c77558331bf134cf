// Finding and loading compiled code: whole .w files section by section, and libraries by name,
// from the images built into the engine first and then from the engine's home directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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

// A fingerprint of the built-in images (their names and texts), as 16 hex digits: a compiled
// file records it, so that one written by another build of the compiler and the loader's steps
// is compiled again rather than reused.
const std::string &code_images_fingerprint();

// The engine's home directory, ending in "/", or empty when none is known.
const std::string &engine_home_directory();
void set_engine_home_directory(const std::string &directory);

// Results of load_code_file.
enum : int { LOAD_DONE = 1, LOAD_REFUSED = 2, LOAD_NOT_READ = 3 };

// Loads every section of a .w file and records the file under file_atom in the loaded-file
// table. LOAD_DONE; LOAD_REFUSED when a protected predicate may not be replaced; LOAD_NOT_READ
// when the file cannot be opened, holds no section, or a section has another format number
// (the sections before it stay loaded). A file that ends with a seal (seal_code_text) is read
// only when its checksum holds.
int load_code_file(const char *path, machine *m, int32_t file_atom);

// What a compile depended on, as its compiled file records it: a file it read (or that a
// directive loaded while it ran), by its name (relative to the compiled file's folder unless
// absolute) with its modification time in nanoseconds and its size then; a file it looked for
// and did not find (absent); or the reader's state when it began (reader: `name` holds the
// state's text).
enum class record_kind { source, absent, reader, folder };
struct source_stamp {
    std::string name;
    int64_t nanoseconds = 0;
    int64_t size = 0;
    record_kind kind = record_kind::source;
};

// Ends a compiled file's text with the record of what its compile depended on (none: no record)
// and its seal: a checksum of every byte before it, which load_code_file verifies, refusing the
// file when it fails.
void seal_code_text(std::string &text, const std::vector<source_stamp> &sources);

// Puts a compiled file together from its head, the bytes of the scratch file code_file (the code
// written while compiling, see create_scratch_file; empty: none) and its tail, sealed with the
// record of `sources` when given, and writes it to a new temporary file beside target, renamed
// onto target once whole, so that no reader ever finds half of it and two writers do not mix.
// With `keep` the text is kept for load_kept_code, written or not. 0 when target was written;
// the errno of the step that failed when it was not; -1 when code_file cannot be read (nothing
// is kept then).
int publish_code_file(std::string_view head, const std::string &code_file, std::string_view tail,
                      const std::string &target, const std::vector<source_stamp> *sources, bool keep);

// Loads the text that publish_code_file kept, as load_code_file loads a file, and records it
// under file_atom; the text is dropped.
int load_kept_code(machine *m, int32_t file_atom);

// Whether a .w may stand for its source as it is: it is sealed, its record names that source
// first, every file of the record exists with the modification time and size it had when the
// compile read it, every file it looked for is still missing (or a folder), and, given
// reader_state, the record holds that reader's state. A .w without a seal, with a record of the
// earlier form, or (given reader_state) with no reader's state is not: consult compiles its
// source again. With keep, the text of the file found current is read through the descriptor
// its record was read through and kept for load_kept_code (false when it cannot be read whole).
bool code_file_is_current(const char *path, const char *source, const char *reader_state = nullptr,
                          bool keep = false);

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
