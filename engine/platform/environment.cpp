/*
 * Reads environment variables through std::getenv, either copied into a caller's buffer or as the
 * library's own pointer.
 */
#include "platform/environment.h"

#include <cstdlib>
#include <cstring>

long platform_getenv(const char *name, char *buffer, size_t capacity) {
    const char *value = std::getenv(name);
    if (value == nullptr) return -1;
    const size_t length = std::strlen(value);
    // A null or too-small buffer is left untouched, but the length is still returned.
    if (buffer != nullptr && length < capacity) std::memcpy(buffer, value, length + 1);
    return static_cast<long>(length);
}

const char *platform_getenv_text(const char *name) { return std::getenv(name); }
