// Loading compiled-code files section by section, and libraries by name from the built-in
// images or the engine's home directory.
#include "code/library_search.h"

#include <cinttypes>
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

// The seal that consult puts at the end of a .w it writes: '#', the checksum of every byte
// before it as 16 hexadecimal digits, and a newline. A changed number that would still read as
// valid code (another opcode, register, label or symbol) breaks the checksum.
constexpr std::size_t SEAL_SIZE = 18;

// FNV-1a over the bytes: any single changed byte changes the result.
uint64_t code_checksum(const std::string &bytes, std::size_t length) {
    uint64_t sum = 14695981039346656037ULL;
    for (std::size_t i = 0; i < length; ++i) {
        sum ^= static_cast<unsigned char>(bytes[i]);
        sum *= 1099511628211ULL;
    }
    return sum;
}

std::string seal_for(const std::string &bytes, std::size_t length) {
    char seal[SEAL_SIZE + 1];
    std::snprintf(seal, sizeof seal, "#%016" PRIx64 "\n", code_checksum(bytes, length));
    return seal;
}

// Whether the text ends with something of the seal's shape (its checksum is not tested).
bool ends_with_seal(const std::string &text) {
    if (text.size() < SEAL_SIZE) return false;
    const std::size_t at = text.size() - SEAL_SIZE;
    if (text[at] != '#' || text.back() != '\n') return false;
    for (std::size_t i = at + 1; i + 1 < text.size(); ++i)
        if (!std::strchr("0123456789abcdef", text[i])) return false;
    return true;
}

bool read_whole_file(FILE *file, std::string &text) {
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    return !std::ferror(file);
}

// Loads a sealed file's sections from its bytes before the seal, once the checksum holds. A
// checksum that fails refuses the file whole, as a broken body does.
int load_sealed(const std::string &text, machine *m) {
    const std::size_t length = text.size() - SEAL_SIZE;
    if (text.compare(length, SEAL_SIZE, seal_for(text, length)) != 0) {
        if (code_state.broken_code_recoverable) return LOAD_BROKEN_BODY;
        unreadable_code_body();
    }
    std::string body = text.substr(0, length);
    FILE *file = body.empty() ? nullptr : fmemopen(body.data(), body.size(), "r");
    if (file == nullptr) return code_state.broken_code_recoverable ? LOAD_BROKEN_BODY : LOAD_NOT_READ;
    const int result = load_sections(file, m);
    std::fclose(file);
    return result;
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
    std::string text;
    int result;
    if (read_whole_file(file, text) && ends_with_seal(text)) {
        result = load_sealed(text, m);
    } else {
        std::rewind(file);  // a file without a seal (written before seals) is read as it is
        result = load_sections(file, m);
    }
    std::fclose(file);
    return result;
}

bool seal_code_file(const char *path) {
    FILE *file = std::fopen(path, "r+b");
    if (file == nullptr) return false;
    std::string text;
    bool sealed = read_whole_file(file, text) && std::fseek(file, 0, SEEK_END) == 0;
    if (sealed) {
        const std::string seal = seal_for(text, text.size());
        sealed = std::fwrite(seal.data(), 1, seal.size(), file) == seal.size();
    }
    return std::fclose(file) == 0 && sealed;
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
