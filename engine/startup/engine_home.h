// Where the engine lives: the search for its home directory from the program's location.
#pragma once

#include <string>

// The directory holding boot_file, looked for in the program's directory (or the override),
// its parent, and their lib and lib/plurn directories; ends in "/"; empty when not found.
std::string find_engine_home(const char *argv0, const char *override_directory, const char *boot_file);
