// The process environment.
#pragma once

#include <cstddef>

// Copies the value of an environment variable into buffer (NUL-terminated) when it fits.
// Returns the value's length (the buffer needs one more byte), or -1 when the variable is unset.
long platform_getenv(const char *name, char *buffer, size_t capacity);
// The value of an environment variable, or null when it is unset. Valid until the environment
// changes.
const char *platform_getenv_text(const char *name);
