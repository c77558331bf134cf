// Loading compiled-code files section by section, and libraries by name from the built-in
// images or the engine's home directory.
#include "code/library_search.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "code/code_state.h"
#include "code/code_stream.h"
#include "code/loader.h"
#include "code/loader_builtins.h"
#include "logicore/symbols.h"
#include "platform/clock.h"
#include "platform/file_times.h"
#include "platform/hostinfo.h"
#include "platform/temp_files.h"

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

// The record of what a compile depended on, which a sealed .w holds between its last section and
// its seal, one line per entry (NAME is LENGTH raw bytes, relative to the .w's folder unless
// absolute):
//   "#source NANOSECONDS SIZE LENGTH NAME": a file the compile read, or that a directive loaded
//     while it ran, with its modification time and size as they were then; the source first;
//   "#absent LENGTH NAME": a file the compile looked for (an include's other name) and did not
//     find;
//   "#reader LENGTH TEXT": the reader's state (operators and flags) when the compile began;
//   "#folder LENGTH DIR": the working folder, from which a directive found a file it loaded by a
//     relative name;
// then the line "#compiled-from COUNT BYTES", COUNT the entries and BYTES the size of the whole
// record. Files written before hold the record of an earlier form, a line "#include LENGTH NAME"
// per included file and the line "#included COUNT BYTES": they load, but never stand for their
// source. An engine that knows no record takes it for bytes after the last section and compiles
// the source again.
const char *const SOURCE_LINE = "#source ";
const char *const ABSENT_LINE = "#absent ";
const char *const READER_LINE = "#reader ";
const char *const FOLDER_LINE = "#folder ";  // as long as the two above
const char *const RECORD_END = "#compiled-from ";
const char *const OLD_INCLUDE_LINE = "#include ";
const char *const OLD_RECORD_END = "#included ";

std::string record_line(const source_stamp &entry) {
    const std::string named = std::to_string(entry.name.size()) + " " + entry.name + "\n";
    switch (entry.kind) {
    case record_kind::absent: return ABSENT_LINE + named;
    case record_kind::reader: return READER_LINE + named;
    case record_kind::folder: return FOLDER_LINE + named;
    default: break;
    }
    return SOURCE_LINE + std::to_string(entry.nanoseconds) + " " + std::to_string(entry.size) + " " + named;
}

std::string source_record(const std::vector<source_stamp> &sources) {
    if (sources.empty()) return "";
    std::string record;
    for (const source_stamp &source : sources) record += record_line(source);
    // The size counts the last line too, whose own digits may lengthen it.
    const std::string head = RECORD_END + std::to_string(sources.size()) + " ";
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

// The same for a number that may be negative and have 19 digits (a time in nanoseconds).
bool take_signed(const std::string &text, std::size_t &at, char stop, int64_t &value) {
    const bool negative = at < text.size() && text[at] == '-';
    if (negative) ++at;
    const std::size_t begin = at;
    uint64_t magnitude = 0;
    while (at < text.size() && at - begin < 19 && text[at] >= '0' && text[at] <= '9')
        magnitude = magnitude * 10 + static_cast<uint64_t>(text[at++] - '0');
    if (at == begin || at >= text.size() || text[at++] != stop || magnitude > INT64_MAX) return false;
    value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

bool starts_with(const std::string &text, std::size_t at, const char *word) {
    return text.compare(at, std::strlen(word), word) == 0;
}

// One entry of a record, read at text[at] (before the record's last line, at `last`): its kind
// word, then what that kind holds. False when it is not an entry of the form.
bool take_record_entry(const std::string &text, std::size_t &at, std::size_t last, bool current,
                       source_stamp &entry) {
    if (!current) {
        if (!starts_with(text, at, OLD_INCLUDE_LINE)) return false;
        at += std::strlen(OLD_INCLUDE_LINE);
    } else if (starts_with(text, at, SOURCE_LINE)) {
        at += std::strlen(SOURCE_LINE);
        if (!take_signed(text, at, ' ', entry.nanoseconds) || !take_signed(text, at, ' ', entry.size)) return false;
    } else if (starts_with(text, at, ABSENT_LINE) || starts_with(text, at, READER_LINE) ||
               starts_with(text, at, FOLDER_LINE)) {
        entry.kind = starts_with(text, at, ABSENT_LINE)   ? record_kind::absent
                     : starts_with(text, at, READER_LINE) ? record_kind::reader
                                                          : record_kind::folder;
        at += std::strlen(ABSENT_LINE);
    } else {
        return false;
    }
    std::size_t length = 0;
    if (!take_number(text, at, ' ', length) || length >= last - std::min(at, last) || text[at + length] != '\n')
        return false;
    entry.name = text.substr(at, length);
    at += length + 1;
    return true;
}

// The record that ends text[0, end), if any: `start` becomes where it begins (end when there is
// none), `stamped` whether it is of the current form, and `files` gets its entries. False when
// the text ends with a record that does not hold together: an entry of another shape, a count
// or size that does not match, a current record that does not begin with its source or holds
// the reader's state twice.
bool find_source_record(const std::string &text, std::size_t end, std::size_t &start, bool &stamped,
                        std::vector<source_stamp> &files) {
    start = end;
    stamped = false;
    files.clear();
    if (end < 2 || text[end - 1] != '\n') return true;
    const std::size_t newline = text.rfind('\n', end - 2);
    const std::size_t last = newline == std::string::npos ? 0 : newline + 1;
    const bool current = starts_with(text, last, RECORD_END);
    if (!current && !starts_with(text, last, OLD_RECORD_END)) return true;
    std::size_t at = last + std::strlen(current ? RECORD_END : OLD_RECORD_END), count = 0, bytes = 0;
    if (!take_number(text, at, ' ', count) || !take_number(text, at, '\n', bytes) || at != end ||
        bytes > end || count > bytes)
        return false;
    at = end - bytes;
    int readers = 0;
    for (std::size_t i = 0; i < count; ++i) {
        source_stamp entry;
        if (!take_record_entry(text, at, last, current, entry)) return false;
        readers += entry.kind == record_kind::reader;
        files.push_back(std::move(entry));
    }
    if (at != last || readers > 1 || (current && files.front().kind != record_kind::source)) return false;
    start = end - bytes;
    stamped = current;
    return true;
}

// Loads a sealed text's sections from its bytes before the seal (and before its record), once
// the checksum holds. A checksum that fails, or a record that does not hold together, refuses
// the file whole, as a broken body does.
int load_sealed(const std::string &text, machine *m) {
    const std::size_t length = text.size() - SEAL_SIZE;
    std::size_t sections_end = length;
    bool stamped;
    std::vector<source_stamp> files;
    if (text.compare(length, SEAL_SIZE, seal_for(text, length)) != 0 ||
        !find_source_record(text, length, sections_end, stamped, files)) {
        if (code_state.broken_code_recoverable) return LOAD_BROKEN_BODY;
        unreadable_code_body();
    }
    FILE *file = sections_end == 0 ? nullptr : fmemopen(const_cast<char *>(text.data()), sections_end, "r");
    if (file == nullptr) return code_state.broken_code_recoverable ? LOAD_BROKEN_BODY : LOAD_NOT_READ;
    const int result = load_sections(file, m);
    std::fclose(file);
    return result;
}

// Loads a whole text: by its seal when it has one, else as it is (written before seals).
int load_code_text(std::string &text, machine *m) {
    if (ends_with_seal(text)) return load_sealed(text, m);
    FILE *file = text.empty() ? nullptr : fmemopen(text.data(), text.size(), "r");
    if (file == nullptr) return code_state.broken_code_recoverable ? LOAD_BROKEN_BODY : LOAD_NOT_READ;
    const int result = load_sections(file, m);
    std::fclose(file);
    return result;
}

// The text of the compiled file put together last, which its consult loads from memory.
std::string kept_code;

// The folder part of a path, up to and including its last "/" (empty when it has none).
std::string folder_of(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Writes a text to a new temporary file beside target and renames it onto target; 0, or the
// errno of the step that failed (the temporary file is gone then).
int write_through_temporary(const std::string &text, const std::string &target) {
    std::string name;
    const int fd = create_temporary_file(target, name);
    if (fd < 0) return errno;
    std::size_t written = 0;
    int error = 0;
    while (written < text.size() && error == 0) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        else if (n == 0) error = ENOSPC;
        else if (errno != EINTR) error = errno;
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && !rename_temporary_file(name)) error = errno;
    if (error != 0) remove_temporary_file(name);
    return error;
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

// Library code has no debugger entries, whenever it is loaded (also while load_debug_on/0 is in
// force): the tracer shows a library predicate where the user's code calls it, never inside.
struct library_code_without_debug_entries {
    int setting = code_state.debug_code_setting;
    library_code_without_debug_entries() { code_state.debug_code_setting = 0; }
    ~library_code_without_debug_entries() { code_state.debug_code_setting = setting; }
    library_code_without_debug_entries(const library_code_without_debug_entries &) = delete;
    library_code_without_debug_entries &operator=(const library_code_without_debug_entries &) = delete;
};

// A compiled file, opened for reading only when it is a regular file: never a wait on a FIFO.
FILE *open_code_file(const char *path) {
    const int fd = open_regular_file(path);
    FILE *file = fd < 0 ? nullptr : fdopen(fd, "r");
    if (file == nullptr && fd >= 0) ::close(fd);
    return file;
}

}  // namespace

const std::string &engine_home_directory() { return home_directory; }

void set_engine_home_directory(const std::string &directory) { home_directory = directory; }

std::string library_file_path(const char *name) {
    if (name[0] == '/') return name;
    return home_directory + name;
}


int load_code_file(const char *path, machine *m, int32_t file_atom) {
    FILE *file = open_code_file(path);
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

void seal_code_text(std::string &text, const std::vector<source_stamp> &sources) {
    text += source_record(sources);
    text += seal_for(text, text.size());
}

int publish_code_file(std::string_view head, const std::string &code_file, std::string_view tail,
                      const std::string &target, const std::vector<source_stamp> *sources, bool keep) {
    std::string text(head);
    if (!code_file.empty() && !read_scratch_file(code_file, text)) return -1;
    text += tail;
    if (sources != nullptr) seal_code_text(text, *sources);
    const int error = write_through_temporary(text, target);
    if (keep) kept_code = std::move(text);
    return error;
}

int load_kept_code(machine *m, int32_t file_atom) {
    std::string text = std::move(kept_code);
    kept_code.clear();
    int64_t time = 0;
    if (!file_modification_time(atom_entry_of(file_atom)->name, time)) time = wall_clock_seconds();
    record_loaded_file(file_atom, time);
    return load_code_text(text, m);
}

namespace {

// Whether the record at the end of an open compiled file stands for the source as it is now.
bool record_is_current(FILE *file, const char *path, const char *source, const char *reader_state) {
    std::string tail;
    bool current = read_file_tail(file, 4096, tail);
    std::size_t start = 0;
    bool stamped = false;
    std::vector<source_stamp> files;
    if (current && ends_with_seal(tail) && !find_source_record(tail, tail.size() - SEAL_SIZE, start, stamped, files)) {
        // A record longer than the tail read: read again as far back as its last line says.
        const std::size_t last = tail.rfind('\n', tail.size() - SEAL_SIZE - 2) + 1;
        std::size_t at = tail.find(' ', tail.find(' ', last) + 1) + 1, bytes = 0;
        current = at != 0 && take_number(tail, at, '\n', bytes) && read_file_tail(file, bytes + SEAL_SIZE, tail);
    }
    if (!current || !ends_with_seal(tail) ||
        !find_source_record(tail, tail.size() - SEAL_SIZE, start, stamped, files) || !stamped || files.empty())
        return false;
    const std::string source_path(source), folder = folder_of(path);
    if (files.front().name != source_path.substr(folder_of(source_path).size())) return false;
    bool reader_recorded = false;
    for (const source_stamp &entry : files) {
        if (entry.kind == record_kind::reader) {
            reader_recorded = true;
            if (reader_state != nullptr && entry.name != reader_state) return false;
            continue;
        }
        if (entry.kind == record_kind::folder) {
            if (entry.name != platform_current_directory()) return false;
            continue;
        }
        const std::string name = entry.name[0] == '/' ? entry.name : folder + entry.name;
        int64_t nanoseconds = 0, size = 0;
        const bool there = file_stamp(name.c_str(), nanoseconds, size);
        const bool as_read = there && nanoseconds == entry.nanoseconds && size == entry.size && size >= 0;
        if (entry.kind == record_kind::absent ? there : !as_read) return false;
    }
    return reader_recorded || reader_state == nullptr;
}

}  // namespace

bool code_file_is_current(const char *path, const char *source, const char *reader_state, bool keep) {
    FILE *file = open_code_file(path);
    if (file == nullptr) return false;
    const bool current = record_is_current(file, path, source, reader_state);
    // The file found current is the one loaded: its text is read through the same descriptor
    // and kept, so that a process that replaces it meanwhile changes nothing of this load.
    bool kept = false;
    if (current && keep) {
        kept_code.clear();
        kept = std::fseek(file, 0, SEEK_SET) == 0 && read_whole_file(file, kept_code) && ends_with_seal(kept_code);
        if (!kept) kept_code.clear();
    }
    std::fclose(file);
    return current && (kept || !keep);
}

bool library_code_exists(const char *name) {
    int64_t time = 0;
    return find_image(name) != nullptr || file_modification_time(library_file_path(name).c_str(), time);
}

int load_library_code(const char *name, machine *m, int32_t file_atom) {
    const library_code_without_debug_entries plain_code;
    const code_image *image = find_image(name);
    if (image == nullptr) {
        const std::string path = library_file_path(name);
        int64_t time = 0;
        if (!file_modification_time(path.c_str(), time)) {
            std::fprintf(stderr, "Can't find %s because: %s does not exist\n", name, path.c_str());
            std::fprintf(stderr, "please (re)define ARX_HOME or use --arx_home option\n");
            return 0;
        }
        const int result = load_code_file(path.c_str(), m, file_atom);
        if (result == LOAD_NOT_READ) {
            std::fprintf(stderr, "Can't load %s because: %s cannot be read\n", name, path.c_str());
            return 0;
        }
        if (result == LOAD_BROKEN_BODY) {
            std::fprintf(stderr, "Can't load %s because: %s is not compiled code read to its end "
                                 "(truncated or damaged); nothing of it was loaded\n",
                         name, path.c_str());
            return 0;
        }
    }
    record_loaded_file(file_atom, wall_clock_seconds());
    if (image == nullptr) return 1;
    return load_image(*image, m);
}
