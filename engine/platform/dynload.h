// Loading shared libraries while the engine runs, finding their exported functions, and the
// loader's explanation of the last failure.
#pragma once

#include <string>

// The library at path, or null (platform_library_error() then tells why).
void *platform_open_library(const char *path);
// The address of the exported symbol name, or null (platform_library_error() then tells why).
void *platform_find_symbol(void *library, const char *name);
// Unloads a library opened by platform_open_library.
void platform_close_library(void *library);
// The text of the last failure of the two calls above, ending in a newline.
std::string platform_library_error();
