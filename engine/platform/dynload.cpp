// Shared libraries through dlopen, dlsym and dlclose. dlerror's text is read once, right after
// the call that failed, and kept until the caller asks for it.
#include "platform/dynload.h"

#include <dlfcn.h>

namespace {

std::string last_error;

void note_failure() {
    const char *text = dlerror();
    last_error = text != nullptr ? text : "unknown dynamic loading error";
    last_error += '\n';
}

}  // namespace

void *platform_open_library(const char *path) {
    void *library = dlopen(path, RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr) note_failure();
    return library;
}

void *platform_find_symbol(void *library, const char *name) {
    dlerror();  // clears an older error so that a null result is judged on its own
    void *symbol = dlsym(library, name);
    if (symbol == nullptr) note_failure();
    return symbol;
}

void platform_close_library(void *library) { dlclose(library); }

std::string platform_library_error() { return last_error; }
