// Loading compiled-code files section by section, and libraries by name from the built-in
// images or the engine's home directory.
#include "code/library_search.h"

#include <cstdio>
#include <cstring>

#include "code/code_state.h"
#include "code/code_stream.h"
#include "code/loader.h"
#include "code/loader_builtins.h"
#include "platform/file_times.h"
#include "platform/clock.h"

namespace {

constexpr int CODE_FORMAT = 214;

std::string home_directory;

// Records a file in the loaded-file table with its modification time; a file that opened but
// cannot be examined is a broken invariant.
void record_file_with_mtime(const char *path, int32_t file_atom) {
    int64_t time = 0;
    if (!file_modification_time(path, time)) fatal_exit("Could not find info on file");
    record_loaded_file(file_atom, time);
}

// Whether only blanks and newlines are left of the file (read up to its end when so).
bool only_layout_left(FILE *file) {
    int c;
    do c = std::fgetc(file);
    while (c == ' ' || c == '\n' || c == '\r' || c == '\t');
    if (c == EOF) return true;
    std::ungetc(c, file);
    return false;
}

// What may follow a section of a user's file: its end, or the header of another section. The
// file is left where it was unless only layout is left.
bool section_end_is_sound(FILE *file) {
    const long at = std::ftell(file);
    if (only_layout_left(file)) return true;
    int format = 0;
    long mode = 0;
    const bool header = std::fscanf(file, "%d %ld", &format, &mode) == 2 && format == CODE_FORMAT &&
                        mode >= 0 && mode <= 2;
    return std::fseek(file, at, SEEK_SET) == 0 && header;
}

// Loads the sections of an open file; the caller closes it. A user's file (a broken one is
// recoverable) must be sections from its start to its end: one that holds no section, another
// format or bytes after its last section is refused as broken, loading nothing.
int load_sections(FILE *file, machine *m) {
    const bool whole_file = code_state.broken_code_recoverable;
    const int unreadable = whole_file ? LOAD_BROKEN_BODY : LOAD_NOT_READ;
    for (;;) {
        int format = 0;
        long mode = 0;
        if (std::fscanf(file, "%d", &format) != 1 || format != CODE_FORMAT) return unreadable;
        if (std::fscanf(file, "%ld", &mode) != 1 || mode < 0 || mode > 2) return unreadable;
        code_stream stream;
        open_file_stream(stream, file, static_cast<int>(mode));
        const int result = whole_file ? load_code_body(stream, m, [file] { return section_end_is_sound(file); })
                                      : load_code_body(stream, m);
        close_code_stream(stream);
        if (result != LOAD_DONE) return result;
        if (whole_file && only_layout_left(file)) return LOAD_DONE;
        const int next = std::fgetc(file);
        if (next == EOF) return LOAD_DONE;
        std::ungetc(next, file);
    }
}

const code_image *find_image(const char *name) {
    const code_image *table = code_image_table();
    for (int i = 0; i < code_image_count(); ++i)
        if (std::strcmp(table[i].name, name) == 0) return &table[i];
    return nullptr;
}

// Loads one image: its header, then the body that follows the mode.
int load_image(const code_image &image, machine *m) {
    int format = 0;
    long mode = 0;
    int body_offset = 0;
    if (std::sscanf(image.text, "%d %ld%n", &format, &mode, &body_offset) != 2) {
        std::fprintf(stderr, "found incompatible version in library\n");
        return 0;
    }
    if (format != CODE_FORMAT) return 0;
    if (mode != 1 && mode != 2) {
        std::fprintf(stderr, "found incompatible version in library\n");
        return 0;
    }
    code_stream stream;
    open_memory_stream(stream, reinterpret_cast<const unsigned char *>(image.text + body_offset),
                       static_cast<int>(mode));
    load_code_body(stream, m);
    close_code_stream(stream);
    return 1;
}

}  // namespace

const std::string &engine_home_directory() { return home_directory; }

void set_engine_home_directory(const std::string &directory) { home_directory = directory; }

std::string library_file_path(const char *name) {
    if (name[0] == '/') return name;
    return home_directory + name;
}

int load_code_file(const char *path, machine *m, int32_t file_atom) {
    FILE *file = std::fopen(path, "r");
    if (file == nullptr) return LOAD_NOT_READ;
    record_file_with_mtime(path, file_atom);
    const int result = load_sections(file, m);
    std::fclose(file);
    return result;
}

bool library_code_exists(const char *name) {
    int64_t time = 0;
    return find_image(name) != nullptr || file_modification_time(library_file_path(name).c_str(), time);
}

int load_library_code(const char *name, machine *m, int32_t file_atom) {
    const code_image *image = find_image(name);
    if (image == nullptr) {
        const std::string path = library_file_path(name);
        int64_t time = 0;
        if (!file_modification_time(path.c_str(), time)) {
            std::fprintf(stderr, "Can't find %s because: %s does not exist\n", name, path.c_str());
            std::fprintf(stderr, "please (re)define ARX_HOME or use --arx_home option\n");
            return 0;
        }
        load_code_file(path.c_str(), m, file_atom);
    }
    record_loaded_file(file_atom, wall_clock_seconds());
    if (image == nullptr) return 1;
    return load_image(*image, m);
}
