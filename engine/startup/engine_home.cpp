// The home-directory search and the path helpers it uses.
#include "startup/engine_home.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "logicore/startup.h"
#include "platform/host_services.h"
#include "platform/hostinfo.h"
#include "platform/environment.h"

namespace {

// A path counts as present when file_mtime gives a nonzero value for it.
bool exists(const std::string &path) { return file_mtime(path.c_str()) != 0; }

// make_canonical_path rewrites the characters in place and ends them with its own terminator, so
// the string is cut back to that terminator. For example, "a/./b" leaves a string of size 5 whose
// text "a/b" is followed by stale bytes, and the resize drops them.
std::string canonical(std::string path) {
    make_canonical_path(path.data());
    path.resize(std::strlen(path.c_str()));
    return path;
}

// An empty directory stays empty, so joining it with a name leaves that name relative.
std::string with_separator(const std::string &directory) {
    return directory.empty() || directory.back() == '/' ? directory : directory + "/";
}

// PATH is split at every ':' and empty elements are kept: "/bin::/usr/bin" gives "/bin", "" and
// "/usr/bin", and a trailing colon adds an empty last element. An unset PATH gives no elements.
std::vector<std::string> path_elements() {
    std::vector<std::string> elements;
    const char *path = platform_getenv_text("PATH");
    if (path == nullptr) return elements;
    std::string text = path;
    size_t start = 0;
    for (;;) {
        const size_t colon = text.find(':', start);
        // When no colon is left, colon - start is huge, and substr takes the rest of the text.
        elements.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos) return elements;
        start = colon + 1;
    }
}

// A relative name resolved against the current directory, then each PATH element; the name
// itself when no candidate exists.
std::string locate(const std::string &name) {
    std::string candidate = canonical(with_separator(platform_current_directory()) + name);
    if (exists(candidate)) return candidate;
    for (const std::string &element : path_elements()) {
        // An empty PATH element stands for the current directory.
        candidate = canonical(with_separator(element.empty() ? "." : element) + name);
        if (exists(candidate)) return candidate;
    }
    return name;
}

}  // namespace

// Drops empty and "." components, and lets ".." remove the last kept name. At the root of an
// absolute path a ".." is dropped; in a relative path it is kept. A trailing '/', or a final "."
// or "..", marks directory form. For example, "/a/./b/../c/" gives "/a/c/" and "../x/.." gives
// "../".
extern "C" void make_canonical_path(char *path) {
    const bool absolute = path[0] == '/';
    const size_t length = std::strlen(path);
    bool directory_form = length > 0 && path[length - 1] == '/';
    std::vector<std::string> kept;
    const char *p = path;
    while (*p != '\0') {
        const char *end = std::strchr(p, '/');
        if (end == nullptr) end = p + std::strlen(p);
        const std::string component(p, end);
        const bool last = *end == '\0';
        if (component == "." || component == "..") directory_form = directory_form || last;
        if (component == "..") {
            if (!kept.empty() && kept.back() != "..")
                kept.pop_back();
            else if (!absolute)
                kept.push_back(component);  // nothing left to go up from: the component stays
        } else if (!component.empty() && component != ".") {
            kept.push_back(component);
        }
        p = last ? end : end + 1;
    }
    std::string result = absolute ? "/" : "";
    for (size_t i = 0; i < kept.size(); ++i) result += (i > 0 ? "/" : "") + kept[i];
    // A relative path that cancels out, such as "a/..", becomes "." (and then "./" by directory
    // form).
    if (result.empty() && length > 0) result.push_back('.');
    // The slash is added only while the result is shorter than the input, so the rewritten text
    // fits the caller's buffer.
    if (directory_form && result.back() != '/' && result.size() < length) result += '/';
    std::memcpy(path, result.c_str(), result.size() + 1);  // never longer than the input
}

// Uses the override directory whole, or else the program's own directory, with a relative program
// name located first. The result ends in '/' and sits in a malloc buffer the caller frees, with
// extra spare bytes. For example, "/opt/plurn/bin/plurn" with extra 15 gives "/opt/plurn/bin/" in
// a 31-byte buffer, and capacity is set to 30.
extern "C" char *auto_install_dir_orig(const char *program, const char *override_directory, int *capacity,
                                       int extra) {
    const char *p = override_directory != nullptr ? override_directory : program;
    if (p == nullptr) return nullptr;
    std::string text = p[0] == '/' ? std::string(p) : locate(p);
    if (override_directory == nullptr) {
        const size_t slash = text.rfind('/');
        // Only the program's path loses its last component, the file name; an override already
        // names a directory.
        if (slash != std::string::npos) text.resize(slash + 1);
    }
    text = canonical(with_separator(text));
    const size_t size = text.size() + static_cast<size_t>(extra < 0 ? 0 : extra) + 1;
    char *buffer = static_cast<char *>(std::malloc(size));
    if (buffer == nullptr) return nullptr;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    if (capacity != nullptr) *capacity = static_cast<int>(size - 1);
    return buffer;
}

// Candidates are tried in the listed order and the first one holding boot_file wins. The base ends
// in '/', so ".." turns ".../bin/" into its parent and "lib" into ".../bin/lib/".
std::string find_engine_home(const char *argv0, const char *override_directory, const char *boot_file) {
    int capacity = 0;
    char *base = auto_install_dir_orig(argv0, override_directory, &capacity, 15);
    if (base == nullptr) return {};
    const std::string base_text = base;
    // The copy in base_text outlives the malloc buffer, which is freed here.
    std::free(base);
    for (const char *sub : {"", "..", "lib", "../lib", "lib/plurn", "../lib/plurn"}) {
        const std::string directory = canonical(with_separator(base_text + sub));
        if (exists(directory + boot_file)) return directory;
    }
    return {};
}
