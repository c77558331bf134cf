// Loading compiled-code files section by section, and libraries by name from the built-in
// images or the engine's home directory.
#include "code/library_search.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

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
// format or bytes after its last section is refused as broken, and it loads whole or not at all
// (its sections are entered together once all of them have been read).
int load_sections(FILE *file, machine *m) {
    const bool whole_file = code_state.broken_code_recoverable;
    const int unreadable = whole_file ? LOAD_BROKEN_BODY : LOAD_NOT_READ;
    whole_file_load all_sections(whole_file);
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
        if (whole_file && only_layout_left(file)) break;
        const int next = std::fgetc(file);
        if (next == EOF) break;
        std::ungetc(next, file);
    }
    all_sections.commit(m);
    return LOAD_DONE;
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

// The record of the files a compile read besides its source, which a sealed .w holds between its
// last section and its seal: a line "#include LENGTH NAME" per file (NAME is LENGTH raw bytes),
// then the line "#included COUNT BYTES", BYTES being the size of the whole record. An engine that
// knows no record takes it for bytes after the last section and compiles the source again.
const char INCLUDE_LINE[] = "#include ";
const char INCLUDED_LINE[] = "#included ";

std::string include_record(const std::vector<std::string> &files) {
    if (files.empty()) return "";
    std::string record;
    for (const std::string &file : files)
        record += INCLUDE_LINE + std::to_string(file.size()) + " " + file + "\n";
    // The size counts the last line too, whose own digits may lengthen it.
    const std::string head = INCLUDED_LINE + std::to_string(files.size()) + " ";
    std::size_t total = record.size() + head.size() + 2;
    while (record.size() + head.size() + std::to_string(total).size() + 1 != total)
        total = record.size() + head.size() + std::to_string(total).size() + 1;
    return record + head + std::to_string(total) + "\n";
}

// Reads a decimal number of at most 18 digits at text[at], up to `stop`; false when there is none.
bool take_number(const std::string &text, std::size_t &at, char stop, std::size_t &value) {
    const std::size_t begin = at;
    value = 0;
    while (at < text.size() && at - begin < 18 && text[at] >= '0' && text[at] <= '9')
        value = value * 10 + static_cast<std::size_t>(text[at++] - '0');
    return at > begin && at < text.size() && text[at++] == stop;
}

// The include record that ends text[0, end), if any: `start` becomes where it begins (end when
// there is none) and `files` gets its names. False when the text ends with a record that does
// not hold together.
bool find_include_record(const std::string &text, std::size_t end, std::size_t &start,
                         std::vector<std::string> &files) {
    start = end;
    files.clear();
    if (end < 2 || text[end - 1] != '\n') return true;
    const std::size_t newline = text.rfind('\n', end - 2);
    const std::size_t last = newline == std::string::npos ? 0 : newline + 1;
    if (text.compare(last, sizeof INCLUDED_LINE - 1, INCLUDED_LINE) != 0) return true;
    std::size_t at = last + sizeof INCLUDED_LINE - 1, count = 0, bytes = 0;
    if (!take_number(text, at, ' ', count) || !take_number(text, at, '\n', bytes) || at != end ||
        bytes > end || count > bytes)
        return false;
    at = end - bytes;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t length = 0;
        if (text.compare(at, sizeof INCLUDE_LINE - 1, INCLUDE_LINE) != 0) return false;
        at += sizeof INCLUDE_LINE - 1;
        if (!take_number(text, at, ' ', length) || length >= last - std::min(at, last) ||
            text[at + length] != '\n')
            return false;
        files.push_back(text.substr(at, length));
        at += length + 1;
    }
    if (at != last) return false;
    start = end - bytes;
    return true;
}

// Loads a sealed file's sections from its bytes before the seal (and before its include record),
// once the checksum holds. A checksum that fails, or a record that does not hold together,
// refuses the file whole, as a broken body does.
int load_sealed(const std::string &text, machine *m) {
    const std::size_t length = text.size() - SEAL_SIZE;
    std::size_t sections_end = length;
    std::vector<std::string> files;
    if (text.compare(length, SEAL_SIZE, seal_for(text, length)) != 0 ||
        !find_include_record(text, length, sections_end, files)) {
        if (code_state.broken_code_recoverable) return LOAD_BROKEN_BODY;
        unreadable_code_body();
    }
    std::string body = text.substr(0, sections_end);
    FILE *file = body.empty() ? nullptr : fmemopen(body.data(), body.size(), "r");
    if (file == nullptr) return code_state.broken_code_recoverable ? LOAD_BROKEN_BODY : LOAD_NOT_READ;
    const int result = load_sections(file, m);
    std::fclose(file);
    return result;
}

// The last `size` bytes of a file (all of it when shorter); false when it cannot be read.
bool read_file_tail(FILE *file, std::size_t size, std::string &tail) {
    if (std::fseek(file, 0, SEEK_END) != 0) return false;
    const long file_size = std::ftell(file);
    if (file_size < 0) return false;
    const long from = file_size > static_cast<long>(size) ? file_size - static_cast<long>(size) : 0;
    tail.assign(static_cast<std::size_t>(file_size - from), '\0');
    return std::fseek(file, from, SEEK_SET) == 0 &&
           std::fread(tail.data(), 1, tail.size(), file) == tail.size();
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

bool seal_code_file(const char *path, const std::vector<std::string> &read_files) {
    FILE *file = std::fopen(path, "r+b");
    if (file == nullptr) return false;
    std::string text;
    bool sealed = read_whole_file(file, text) && std::fseek(file, 0, SEEK_END) == 0;
    if (sealed) {
        const std::string ending = include_record(read_files);
        text += ending;
        const std::string seal = seal_for(text, text.size());
        sealed = std::fwrite(ending.data(), 1, ending.size(), file) == ending.size() &&
                 std::fwrite(seal.data(), 1, seal.size(), file) == seal.size();
    }
    return std::fclose(file) == 0 && sealed;
}

bool code_file_is_current(const char *path) {
    int64_t compiled_time = 0;
    FILE *file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    std::string tail;
    bool current = file_modification_time(path, compiled_time) && read_file_tail(file, 4096, tail);
    std::size_t start = 0;
    std::vector<std::string> files;
    if (current && ends_with_seal(tail) && !find_include_record(tail, tail.size() - SEAL_SIZE, start, files)) {
        // A record longer than the tail read: read again as far back as its last line says.
        const std::size_t last = tail.rfind('\n', tail.size() - SEAL_SIZE - 2) + 1;
        std::size_t at = tail.find(' ', last + sizeof INCLUDED_LINE - 1) + 1, bytes = 0;
        current = at != 0 && take_number(tail, at, '\n', bytes) && read_file_tail(file, bytes + SEAL_SIZE, tail);
    }
    std::fclose(file);
    if (!current || !ends_with_seal(tail) || !find_include_record(tail, tail.size() - SEAL_SIZE, start, files))
        return false;
    for (const std::string &read : files) {
        int64_t time = 0;
        if (!file_modification_time(read.c_str(), time) || time >= compiled_time) return false;
    }
    return true;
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
