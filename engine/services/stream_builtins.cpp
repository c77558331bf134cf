// Stream and file built-in predicates.
//
// Slot numbers coming from programs are always checked: a number outside the table or naming a
// slot of the wrong kind makes the predicate fail instead of reaching a wild slot. Slots 0, 1
// and 2 (standard output, error and input) are only flushed when closed, so they stay usable.
#include "services/stream_builtins.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "code/code_zone.h"
#include "code/library_search.h"
#include "code/loader.h"
#include "code/loader_builtins.h"
#include "core/interned_symbols.h"
#include "logicore/symbols.h"
#include "logicore/unify.h"
#include "logicore/utilities.h"
#include "services/builtin_args.h"
#include "services/random_atoms.h"
#include "services/reader.h"
#include "services/stream_properties.h"
#include "services/stream_slots.h"
#include "services/writer.h"
#include "platform/file_times.h"
#include "platform/hostinfo.h"
#include "platform/temp_files.h"
#include "code/code_state.h"
#include "services/services_state.h"

namespace {

constexpr int standard_slots = 3;

term_cell arg(machine* m, int k) {
    const auto* operands = reinterpret_cast<const uint8_t*>(m->saved_P);
    return deref(m->A[operands[3 + k]]);
}

// A message on standard output or standard error, after the text buffered for both.
void say(machine* m, FILE* stream, const char* format, ...) {
    flush_slot(m->slots[0]);
    flush_slot(m->slots[1]);
    std::fflush(stdout);
    va_list args;
    va_start(args, format);
    std::vfprintf(stream, format, args);
    va_end(args);
    std::fflush(stream);
}

void say_reason(machine* m, FILE* stream, int error) {
    say(m, stream, "This is the reason: %s\n", std::strerror(error));
}

std::string expanded(term_cell atom) {
    char* text = expand_file_name(atom_cell_name(atom));
    std::string result = text ? text : "";
    std::free(text);
    return result;
}

stream_slot* slot_at(machine* m, term_cell number) {
    if (!is_int(number) || !slot_number_in_range(int_value(number))) return nullptr;
    return &m->slots[int_value(number)];
}

bool can_write(const stream_slot& slot) { return slot_can_write(slot); }

bool can_read(const stream_slot& slot) { return slot_can_read(slot); }

// Opens a file for reading, refusing directories; the descriptor or -1 with errno set.
int open_for_reading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return -1;
    }
    return fd;
}

FILE* open_for_writing(const std::string& path, const char* mode) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return nullptr;
    }
    return std::fopen(path.c_str(), mode);
}

// What ran out when the last open failed for want of it ("streams": the slot table; "max_files":
// the descriptors the system gives the process); null when it failed for another reason.
const char* open_shortage = nullptr;

const char* shortage_of(int error) {
    if (error == EMFILE || error == ENFILE) return "max_files";
    if (error == ENOMEM) return "memory";
    return nullptr;
}

// How an opening that fails is told: its message (with the file's name) on its stream, none
// without a stream (open/3,4 and text streams raise an error of their own). With
// raises_shortage, a shortage (a full table, no descriptor left) is only noted: see/1 and
// tell/1 raise it as open/4 does.
struct open_report {
    FILE* stream;
    const char* message;
    bool raises_shortage;
};
constexpr open_report quiet_open{nullptr, nullptr, false};

// A free slot; a full table is noted, and reported only where the report says so.
int new_slot(machine* m, const open_report& report) {
    const bool quiet = report.stream == nullptr || report.raises_shortage;
    const int number = quiet ? take_free_slot(m) : alloc_stream_slot(m);
    if (number == 0) open_shortage = "streams";
    return number;
}

// The message of a file that could not be opened, with the reason, as the report says.
void report_open_failure(machine* m, const open_report& report, term_cell name) {
    const int error = errno;
    open_shortage = shortage_of(error);
    if (report.stream == nullptr || (report.raises_shortage && open_shortage != nullptr)) return;
    say(m, report.stream, report.message, atom_cell_name(name));
    say_reason(m, report.stream, error);
}

// A new input slot on `path` named by `name`; 0 after the messages when it cannot be opened.
int open_input_slot(machine* m, term_cell name, const std::string& path,
                    const open_report& report) {
    const int number = new_slot(m, report);
    if (number == 0) return 0;
    const int fd = open_for_reading(path);
    if (fd < 0) {
        report_open_failure(m, report, name);
        return 0;
    }
    stream_slot& slot = m->slots[number];
    allocatefilebuffer(slot, fd);
    slot.kind = STREAM_INPUT_FD;
    slot.name = atom_number_of(name);
    stream_opened(number, "read");
    return number;
}

// A new text slot that reads the name of the atom `text`.
int open_text_slot(machine* m, term_cell text) {
    const int number = new_slot(m, quiet_open);
    if (number == 0) return 0;
    stream_slot& slot = m->slots[number];
    allocatefilebuffer(slot, -1);
    insert_input_text(slot, atom_cell_name(text));
    slot.kind = STREAM_INPUT_FD;
    slot.name = atom_number_of(text);
    stream_opened(number, "read");
    return number;
}

int open_output_slot(machine* m, term_cell name, const std::string& path, const char* mode,
                     const open_report& report) {
    const int number = new_slot(m, report);
    if (number == 0) return 0;
    FILE* file = open_for_writing(path, mode);
    if (file == nullptr) {
        report_open_failure(m, report, name);
        return 0;
    }
    stream_slot& slot = m->slots[number];
    slot.file = file;
    alloc_write_buffer(slot);
    slot.kind = STREAM_OUTPUT_FILE;
    slot.name = atom_number_of(name);
    stream_opened(number, mode[0] == 'a' ? "append" : "write");
    return number;
}

// Output slots that write into memory (the heads of the compiler's sections): the buffer of
// each, by slot number, until the slot is closed.
struct memory_output {
    char* data = nullptr;
    size_t size = 0;
};
std::unordered_map<int, std::unique_ptr<memory_output>> memory_outputs;

int open_memory_slot(machine* m, term_cell name) {
    const int number = alloc_stream_slot(m);
    if (number == 0) return 0;
    auto buffer = std::make_unique<memory_output>();
    FILE* file = open_memstream(&buffer->data, &buffer->size);
    if (file == nullptr) return 0;
    stream_slot& slot = m->slots[number];
    slot.file = file;
    alloc_write_buffer(slot);
    slot.kind = STREAM_OUTPUT_FILE;
    slot.name = atom_number_of(name);
    memory_outputs[number] = std::move(buffer);
    stream_opened(number, "write");
    return number;
}

// The bytes written so far to a memory slot; false for a slot of another kind.
bool memory_slot_text(machine* m, term_cell stream, std::string_view& text) {
    if (!is_int(stream)) return false;
    const auto found = memory_outputs.find(int_value(stream));
    stream_slot* slot = slot_at(m, stream);
    if (found == memory_outputs.end() || slot == nullptr || slot->kind != STREAM_OUTPUT_FILE) return false;
    flush_slot(*slot);
    if (std::fflush(slot->file) != 0) return false;
    text = std::string_view(found->second->data, found->second->size);
    return true;
}

void release_memory_output(int number) {
    const auto found = memory_outputs.find(number);
    if (found == memory_outputs.end()) return;
    std::free(found->second->data);
    memory_outputs.erase(found);
}

// A new output slot on a scratch file in the folder of `beside` (see create_scratch_file), named
// by what names the scratch file.
int open_scratch_slot(machine* m, const std::string& beside) {
    const int number = alloc_stream_slot(m);
    if (number == 0) return 0;
    std::string name;
    const int fd = create_scratch_file(beside, name);
    FILE* file = fd < 0 ? nullptr : fdopen(fd, "w");
    if (file == nullptr) {
        if (fd >= 0) {
            ::close(fd);
            drop_scratch_file(name);
        }
        return 0;
    }
    stream_slot& slot = m->slots[number];
    slot.file = file;
    alloc_write_buffer(slot);
    slot.kind = STREAM_OUTPUT_FILE;
    slot.name = atom_number_of(make_atom_term(name.c_str(), m));
    stream_opened(number, "write");
    return number;
}

void clear_slot(stream_slot& slot) {
    slot.kind = STREAM_FREE;
    slot.file = nullptr;
    slot.write_callback = nullptr;
    slot.close_callback = nullptr;
    slot.read_callback = nullptr;
}

// Closes a slot of any kind; the standard slots are flushed and stay open.
void close_slot(machine* m, int number) {
    stream_slot& slot = m->slots[number];
    if (m->current_output == number) m->current_output = 0;
    if (m->current_input == number) m->current_input = 2;
    if (number < standard_slots) {
        flush_slot(slot);
        if (slot.file) std::fflush(slot.file);
        return;
    }
    if (slot.kind == STREAM_CALLBACK) {
        // The callback leaves the slot as its stream needs: free, or plain again.
        if (slot.close_callback) slot.close_callback(&slot);
        if (slot.kind == STREAM_FREE) stream_closed(number);
        if (slot.kind != STREAM_CALLBACK) return;
    } else if (slot.kind == STREAM_OUTPUT_FILE) {
        free_write_buffer(slot);
        if (slot.file && std::fclose(slot.file) != 0) note_output_failure(slot);
        release_memory_output(number);
    } else if (slot.kind == STREAM_INPUT_FD) {
        free_input_buffer(slot);
        if (!is_text_slot(slot)) ::close(slot.fd);
    }
    stream_closed(number);
    clear_slot(slot);
}

int bind(machine* m, term_cell var, term_cell value) { return unify_terms(var, value, m); }

// The arguments of a read built-in: which of them receive the term and the variables' names
// (0: none), and how many it has. The reader may collect the heap, so the arguments are taken
// from their registers only after it.
struct read_args {
    int term;
    int bindings;
    int arity;
};

// Reads a term from a slot and unifies it; with `bindings` also the variables' names.
int read_into(machine* m, stream_slot& slot, read_args args, const char* damage) {
    const term_cell t = read_term_from_slot(slot, m, args.arity);
    if (m->H > m->heap_end) fatal_exit(damage);
    int ok = t != 0 && bind(m, arg(m, args.term), t);
    if (ok && args.bindings != 0) {
        const term_cell list = var_bindings(m, args.arity);
        ok = list != 0 && bind(m, arg(m, args.bindings), list);
    }
    release_var_table();
    return ok;
}

int read_from_text(machine* m, term_cell text, read_args args, const char* message,
                   const char* damage) {
    if (!is_atom(text)) {
        say(m, stdout, "%s", message);
        return 0;
    }
    stream_slot& slot = m->slots[m->current_input];
    if (!can_read(slot)) return 0;
    insert_input_text(slot, (std::string(atom_cell_name(text)) + ".\n").c_str());
    return read_into(m, slot, args, damage);
}

int peek_code(stream_slot& slot, machine* m) { return peek_slot_code(slot, m); }

int64_t modification_time(const char* path) {
    struct stat info {};
    if (stat(path, &info) != 0) return 0;
    return info.st_mtime;
}

// The first decimal number of a file; -1 when it has none or is not a regular file (a FIFO is
// never waited on).
long first_number(const char* path) {
    const int fd = open_regular_file(path);
    FILE* file = fd < 0 ? nullptr : fdopen(fd, "r");
    if (file == nullptr) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    long value = -1;
    if (std::fscanf(file, "%ld", &value) != 1) value = -1;
    std::fclose(file);
    return value;
}

int io_position(machine* m, stream_slot& slot, term_cell value) {
    int64_t position;
    if (!slot_byte_position(slot, &position)) return 0;
    const term_cell term = count_term(m, position);
    return term != 0 && bind(m, value, term);
}

int io_seek(stream_slot& slot, term_cell value) {
    if (slot.kind != STREAM_INPUT_FD || !is_int(value) || int_value(value) < 0) return 0;
    if (lseek(slot.fd, int_value(value), SEEK_SET) != int_value(value)) return 0;
    slot.read_pos = slot.read_end = slot.input_buffer + input_headroom;
    return 1;
}

}  // namespace

void close_stream_slot(machine* m, int number) { close_slot(m, number); }

const char* last_open_shortage() { return open_shortage; }

// --- selecting the current streams -------------------------------------------------------------

// A file that see/1 or tell/1 cannot open for want of a slot or a descriptor raises the
// shortage (-1 for see/1; tell/1's failures all raise), as open/4 does; other failures are
// told and fail.
int b_see_1(machine* m) {
    open_shortage = nullptr;
    const term_cell a = arg(m, 1);
    if (is_int(a)) {
        stream_slot* slot = slot_at(m, a);
        if (slot == nullptr || !can_read(*slot)) return 0;
        m->current_input = int_value(a);
        return 1;
    }
    if (!is_atom(a)) return 0;
    if (std::strcmp(atom_cell_name(a), "user") == 0) {
        m->current_input = 2;
        return 1;
    }
    int number;
    if (find_stream_by_name(m, atom_number_of(a), &number)) {
        if (m->slots[number].kind != STREAM_INPUT_FD) {
            say(m, stderr, "File already open NOT for reading\n");
            return 0;
        }
        m->current_input = number;
        return 1;
    }
    number = open_input_slot(m, a, expanded(a),
                             {stdout, "Could not open file %s for reading1\n", true});
    if (number == 0) return open_shortage != nullptr ? -1 : 0;
    m->current_input = number;
    return 1;
}

int b_seeing_1(machine* m) {
    const stream_slot& slot = m->slots[m->current_input];
    if (slot.kind == STREAM_INPUT_FD) return bind(m, arg(m, 1), make_atom(slot.name));
    if (slot.kind == STREAM_CALLBACK) return bind(m, arg(m, 1), make_int(m->current_input));
    return 0;
}

int b_seen_0(machine* m) {
    if (m->current_input != 2) close_slot(m, m->current_input);
    m->current_input = 2;
    return 1;
}

int b_tell_1(machine* m) {
    open_shortage = nullptr;
    const term_cell a = arg(m, 1);
    if (is_int(a)) {
        stream_slot* slot = slot_at(m, a);
        if (slot == nullptr || !can_write(*slot)) return 0;
        m->current_output = int_value(a);
        return 1;
    }
    if (!is_atom(a)) return 0;
    int number;
    if (find_stream_by_name(m, atom_number_of(a), &number)) {
        if (m->slots[number].kind != STREAM_OUTPUT_FILE) {
            say(m, stderr, "File already open NOT for writing\n");
            return 0;
        }
        m->current_output = number;
        return 1;
    }
    number = open_output_slot(m, a, atom_cell_name(a), "w",
                              {stderr, "Could not open file %s for writing\n", true});
    if (number == 0) return 0;
    m->current_output = number;
    return 1;
}

int b_telling_1(machine* m) {
    const stream_slot& slot = m->slots[m->current_output];
    if (slot.kind == STREAM_OUTPUT_FILE) return bind(m, arg(m, 1), make_atom(slot.name));
    if (slot.kind == STREAM_CALLBACK) return bind(m, arg(m, 1), make_int(m->current_output));
    return 1;
}

int b_told_0(machine* m) {
    if (m->current_output == 0) return 1;
    if (m->current_output != 1) close_slot(m, m->current_output);
    m->current_output = 0;
    return 1;
}

// --- opening, closing, flushing ----------------------------------------------------------------

// Modes 1 read, 2 write, 3 append. Modes 11, 12, 13 are the same for open/3,4: a file that
// another stream has open gets a stream of its own, and a file that cannot be opened fails
// without a message (the caller raises the error). Mode 14 opens a text slot on the atom's name.
// For the compiler: mode 15 writes a new scratch file in the folder of the file named (the stream
// is named by the scratch file, see create_scratch_file), mode 16 writes into memory.
int b_dollar_open_3(machine* m) {
    open_shortage = nullptr;
    const term_cell file = arg(m, 1), mode = arg(m, 2), stream = arg(m, 3);
    if (!is_atom(file) || !is_int(mode) || !is_unbound(stream)) return 0;
    const bool own_stream = int_value(mode) > 10;
    const int open_mode = own_stream ? int_value(mode) - 10 : int_value(mode);
    int number;
    if (!own_stream && find_stream_by_name(m, atom_number_of(file), &number) &&
        !(open_mode == 1 && m->slots[number].kind == STREAM_INPUT_FD)) {
        say(m, stderr, "ERROR1 opening file: file %s already open\n", atom_cell_name(file));
        return 0;
    }
    FILE* messages = own_stream ? nullptr : stdout;
    const std::string path = expanded(file);
    if (open_mode == 4 && own_stream)
        number = open_text_slot(m, file);
    else if (open_mode == 5 && own_stream)
        number = open_scratch_slot(m, path);
    else if (open_mode == 6 && own_stream)
        number = open_memory_slot(m, file);
    else if (open_mode == 1)
        number = open_input_slot(m, file, path,
                                 {messages, "Could not open file %s for reading2\n", false});
    else if (open_mode == 2 || open_mode == 3)
        number = open_output_slot(m, file, path, open_mode == 2 ? "w" : "a",
                                  {messages, "Could not open file %s\n", false});
    else
        return 0;
    return number != 0 && bind(m, stream, make_int(number));
}

int b_file_to_stream_3(machine* m) {
    const term_cell file = arg(m, 1), mode = arg(m, 2), stream = arg(m, 3);
    if (!is_int(mode) || (int_value(mode) != 0 && int_value(mode) != 1) ||
        !is_unbound(stream)) {
        say(m, stderr, "Bad argument for file_to_stream/3\n");
        return 0;
    }
    if (!is_atom(file)) return 0;
    const bool reading = int_value(mode) == 0;
    if (std::strcmp(atom_cell_name(file), "user") == 0)
        return bind(m, stream, make_int(reading ? 2 : 0));
    int number;
    if (find_stream_by_name(m, atom_number_of(file), &number)) {
        const int wanted = reading ? STREAM_INPUT_FD : STREAM_OUTPUT_FILE;
        if (m->slots[number].kind != wanted) {
            say(m, stderr, reading ? "File already open NOT for reading\n"
                                   : "File already open NOT for writing\n");
            return 0;
        }
        return bind(m, stream, make_int(number));
    }
    const std::string path = expanded(file);
    number = reading ? open_input_slot(m, file, path,
                                       {stdout, "Could not open file %s for reading1\n", false})
                     : open_output_slot(m, file, path, "w",
                                        {stdout, "Could not open file %s for writing\n", false});
    return number != 0 && bind(m, stream, make_int(number));
}

int b_dollar_close_1(machine* m) {
    const term_cell a = arg(m, 1);
    if (is_atom(a)) {
        int number;
        if (find_stream_by_name(m, atom_number_of(a), &number)) close_slot(m, number);
        return 1;
    }
    if (is_int(a)) {
        if (!slot_number_in_range(int_value(a)) || m->slots[int_value(a)].kind == STREAM_FREE) {
            say(m, stdout, "illegal closure of stream2\n");
            return 0;
        }
        close_slot(m, int_value(a));
        return 1;
    }
    say(m, stderr, "invalid argument for close/1\n");
    return 0;
}

int b_dollar_flush_1(machine* m) {
    const term_cell a = arg(m, 1);
    int number;
    if (is_atom(a)) {
        if (!find_stream_by_name(m, atom_number_of(a), &number)) return 0;
    } else if (is_int(a) && slot_number_in_range(int_value(a))) {
        number = int_value(a);
    } else {
        return 0;
    }
    stream_slot& slot = m->slots[number];
    if (!can_write(slot)) return 0;
    flush_slot(slot);
    if (slot.file && std::fflush(slot.file) != 0) note_output_failure(slot);
    return 1;
}

int b_flush_0(machine* m) {
    stream_slot& slot = m->slots[m->current_output];
    if (!can_write(slot)) return 0;
    flush_slot(slot);
    if (slot.file && std::fflush(slot.file) != 0) note_output_failure(slot);
    return 1;
}

// --- terms and characters ----------------------------------------------------------------------

int b_write_1(machine* m) {
    stream_slot& slot = m->slots[m->current_output];
    if (!can_write(slot)) return 0;
    write_term_to_stream(slot, arg(m, 1), write_flag::var_names, m);
    return 1;
}

int b_dollar_write_3(machine* m) {
    stream_slot* slot = slot_at(m, arg(m, 1));
    const term_cell mode = arg(m, 3);
    if (slot == nullptr || !can_write(*slot) || !is_int(mode)) return 0;
    // 0 or 1: unquoted or quoted, '$VAR'(N) written as a variable name; 2 or 3: the same
    // without the variable names. Added to these, for the parts of a clause: 16 the clause's
    // end dot after the term, and 32 times Max (1 to 1201) to write the term as an operand
    // whose priority must stay below Max (the head of a rule or a goal, under the operators of
    // the moment), with 4 when it is the left operand of a yfx operator.
    const int32_t bits = int_value(mode);
    const int32_t max = bits >> 5;
    if (bits < 0 || (bits & 8) != 0 || max > 1201 || ((bits & 4) != 0 && max == 0)) return 0;
    const int flags = (bits & 2 ? 0 : write_flag::var_names) | (bits & 1 ? write_flag::quoted : 0) |
                      (bits & 4 ? write_flag::left_operand : 0);
    if (bits < 16) {
        write_term_to_stream(*slot, arg(m, 2), flags, m);
        return 1;
    }
    write_clause_part(*slot, arg(m, 2), flags, max, (bits & 16) != 0, m);
    return 1;
}

int b_put_1(machine* m) {
    const term_cell code = arg(m, 1);
    stream_slot& slot = m->slots[m->current_output];
    if (!is_int(code) || int_value(code) < 0 || int_value(code) > 255 || !can_write(slot))
        return 0;
    const char c = static_cast<char>(int_value(code));
    append_to_slot(slot, &c, 1);
    settle_written_text(slot);
    return 1;
}

int b_read_1(machine* m) {
    stream_slot& slot = m->slots[m->current_input];
    if (!can_read(slot)) return 0;
    return read_into(m, slot, {1, 0, 1}, "reader damaged the heap1");
}

int b_dollar_read_2(machine* m) {
    stream_slot* slot = slot_at(m, arg(m, 1));
    if (slot == nullptr || !can_read(*slot)) return 0;
    return read_into(m, *slot, {2, 0, 2}, "reader damaged the heap9");
}

int b_vread_2(machine* m) {
    stream_slot& slot = m->slots[m->current_input];
    if (!can_read(slot)) return 0;
    return read_into(m, slot, {1, 2, 2}, "reader damaged the heap2a");
}

int b_sread_2(machine* m) {
    return read_from_text(m, arg(m, 1), {2, 0, 2}, "First argument of sread/2 should be an atom\n",
                          "reader damaged the heap3");
}

int b_svread_3(machine* m) {
    return read_from_text(m, arg(m, 1), {2, 3, 3}, "First argument of svread/2 should be an atom\n",
                          "reader damaged the heap4a");
}

int b_swrite_2(machine* m) {
    const term_cell text = write_term_to_stream(m->slots[0], arg(m, 2),
                                                write_flag::var_names | write_flag::into_atom, m);
    return bind(m, arg(m, 1), text);
}

int b_peek_code_2(machine* m) {
    const term_cell stream = arg(m, 1);
    if (!is_atom(stream)) {
        say(m, stdout, "Illegal first argument for peek_code/2\n");
        return 0;
    }
    int number;
    if (!find_stream_by_name(m, atom_number_of(stream), &number) ||
        !can_read(m->slots[number])) {
        say(m, stdout, "peek_code/2 on file which is not open\n");
        return 0;
    }
    return bind(m, arg(m, 2), make_int(peek_code(m->slots[number], m)));
}

int b_peek_code_1(machine* m) {
    stream_slot& slot = m->slots[m->current_input];
    if (!can_read(slot)) return 0;
    return bind(m, arg(m, 1), make_int(peek_code(slot, m)));
}

int b_atom_chars_2(machine* m) {
    const term_cell a = arg(m, 1), chars = arg(m, 2);
    if (is_unbound(a)) {
        char text[255];
        if (char_list_to_string(chars, text, sizeof text) < 0) {
            say(m, stderr, "Error in atom_chars/2\n");
            return 0;
        }
        return bind(m, a, make_atom_term(text, m));
    }
    if (!is_atom(a)) return 0;
    const char* name = atom_cell_name(a);
    const size_t length = std::strlen(name);
    if (!heap_room(m, 2, 2 * static_cast<int64_t>(length), "atom_chars/2")) return 0;
    term_cell list = nil_atom_cell();
    for (size_t i = length; i-- > 0;) {
        const char one[2] = {name[i], 0};
        list = push_list_cell(m, checked_atom_cell(atom_lookup(0, one)), list);
    }
    return bind(m, arg(m, 2), list);
}

// --- files ---------------------------------------------------------------------------------------

int b_file_exists_1(machine* m) {
    const term_cell a = arg(m, 1);
    return is_atom(a) && modification_time(atom_cell_name(a)) != 0;
}

int b_absolute_file_name_2(machine* m) {
    const term_cell a = arg(m, 1);
    if (!is_atom(a)) {
        say(m, stdout, "Invalid first argument for absolute_file_name/s\n");
        return 0;
    }
    std::string name = expanded(a);
    if (!(name.size() > 0 && name[0] == '/') && !(name.size() > 1 && name[1] == ':')) {
        const std::string directory = platform_current_directory();
        if (directory.empty()) {
            say(m, stdout, "Error in getcwd \n");
            return 0;
        }
        name = directory + "/" + name;
    }
    return bind(m, arg(m, 2), make_atom_term(name.c_str(), m));
}

int b_correct_version_1(machine* m) {
    const term_cell a = arg(m, 1);
    return is_atom(a) && first_number(atom_cell_name(a)) == code_format_number;
}

// needs_recompile(Source, W): W does not stand for Source as it is now (see code_file_is_current).
int b_needs_recompile_2(machine* m) {
    const term_cell source = arg(m, 1), compiled = arg(m, 2);
    if (!is_atom(source) || !is_atom(compiled)) return 0;
    if (first_number(atom_cell_name(compiled)) != code_format_number) return 1;
    return code_file_is_current(atom_cell_name(compiled), atom_cell_name(source)) ? 0 : 1;
}

namespace {

// io_utils(20, File, Stamp): the file's modification time in nanoseconds and its size, as the
// atom 'NANOSECONDS SIZE'; fails when it does not exist or is a directory.
int file_stamp_atom(machine* m, term_cell file, term_cell stamp) {
    int64_t nanoseconds = 0, size = 0;
    if (!is_atom(file) || !file_stamp(expanded(file).c_str(), nanoseconds, size)) return 0;
    const std::string text = std::to_string(nanoseconds) + " " + std::to_string(size);
    return bind(m, stamp, make_atom_term(text.c_str(), m));
}

// One entry of what a compile depended on: Name-'NANOSECONDS SIZE' (a file read), absent(Name)
// (a file looked for and missing), reader(Text) (the reader's state when it began) or
// folder(Dir) (the working folder a directive's file was found from).
bool stamp_entry(term_cell term, source_stamp& entry) {
    if (!is_structure(term)) return false;
    const term_cell header = *cell_ptr(term), first = deref(cell_ptr(term)[1]);
    const char* name = functab[header_functor(header)].name;
    if (!is_atom(first)) return false;
    entry.name = atom_cell_name(first);
    if (structure_arity(header) == 1 && (std::strcmp(name, "absent") == 0 || std::strcmp(name, "reader") == 0 ||
                                         std::strcmp(name, "folder") == 0)) {
        entry.kind = name[0] == 'a' ? record_kind::absent : name[0] == 'r' ? record_kind::reader : record_kind::folder;
        return true;
    }
    const term_cell stamp = structure_arity(header) == 2 ? deref(cell_ptr(term)[2]) : 0;
    return std::strcmp(name, "-") == 0 && is_atom(stamp) &&
           std::sscanf(atom_cell_name(stamp), "%" SCNd64 " %" SCNd64, &entry.nanoseconds, &entry.size) == 2;
}

// The entries of a list of what a compile depended on (see stamp_entry); false for anything else.
bool stamp_list(term_cell list, std::vector<source_stamp>& stamps) {
    const list_skip walk = skip_list_pairs(list);
    if (!is_nil(deref(walk.tail))) return false;
    for (term_cell l = deref(list); is_list(l); l = deref(list_pair(l)[1])) {
        source_stamp entry;
        if (!stamp_entry(deref(list_pair(l)[0]), entry)) return false;
        stamps.push_back(std::move(entry));
    }
    return true;
}

// io_utils(25, W, current(Source, State)): W is a compiled file (format number first) that stands
// for Source as it is now, compiled from the reader's state State (see code_file_is_current);
// its text, read through the descriptor that was checked, is kept for load_file(W, compiled).
int compiled_file_current(term_cell compiled, term_cell request) {
    if (!is_atom(compiled) || !is_structure(request) || structure_arity(*cell_ptr(request)) != 2) return 0;
    const term_cell source = deref(cell_ptr(request)[1]), state = deref(cell_ptr(request)[2]);
    if (!is_atom(source) || !is_atom(state) || first_number(atom_cell_name(compiled)) != code_format_number) return 0;
    return code_file_is_current(atom_cell_name(compiled), atom_cell_name(source), atom_cell_name(state), true) ? 1 : 0;
}

// io_utils(21, W, publish(Head, Code, Tail, Sources, Keep, Outcome)): the compiled file W put
// together from the memory stream Head, the scratch file Code (none: no such file, else it is
// dropped) and the memory stream Tail, sealed with the record of Sources (a list of what the
// compile depended on, see stamp_entry; none: not sealed), written through a temporary file
// renamed onto W (see publish_code_file). Keep (true or false): the text is kept for
// load_file(W, compiled). Outcome is written, or the reason why W could not be written (the
// text is kept all the same). Fails when the pieces cannot be read.
int publish_compiled_file(machine* m, term_cell target, term_cell request) {
    if (!is_atom(target) || !is_structure(request) || structure_arity(*cell_ptr(request)) != 6) return 0;
    const term_cell* a = cell_ptr(request);
    const term_cell code = deref(a[2]), sources = deref(a[4]), keep = deref(a[5]);
    std::string_view head, tail;
    std::vector<source_stamp> stamps;
    const bool sealed = !(is_atom(sources) && std::strcmp(atom_cell_name(sources), "none") == 0);
    if (!memory_slot_text(m, deref(a[1]), head) || !memory_slot_text(m, deref(a[3]), tail) || !is_atom(code) ||
        !is_atom(keep) || (sealed && !stamp_list(sources, stamps)))
        return 0;
    const std::string code_file = std::strcmp(atom_cell_name(code), "none") == 0 ? "" : atom_cell_name(code);
    const int error = publish_code_file(head, code_file, tail, atom_cell_name(target), sealed ? &stamps : nullptr,
                                        std::strcmp(atom_cell_name(keep), "true") == 0);
    if (!code_file.empty()) drop_scratch_file(code_file);
    if (error < 0) return 0;
    return bind(m, a[6], make_atom_term(error == 0 ? "written" : std::strerror(error), m));
}

// io_utils(11, Name, Arity): the protected predicate whose overwrite the last load of a user's
// compiled file refused; fails when it refused none.
int refused_predicate(machine* m, term_cell name, term_cell arity) {
    const int32_t f = code_state.refused_functor;
    if (f < 0) return 0;
    return bind(m, name, make_atom_term(functab[f].name, m)) && bind(m, arity, make_int(functab[f].arity)) ? 1 : 0;
}

// io_utils(13, Path, Id): what tells the file at Path from another or from itself changed, an
// atom of its modification time (to the nanosecond), size, device and inode; fails when the
// file cannot be examined. listing/0,1 compare it with what it was when the file was consulted.
int file_identity(machine* m, term_cell file, term_cell id) {
    file_facts facts;
    if (!is_atom(file) || !file_facts_of(atom_cell_name(file), facts)) return 0;
    const std::string text = std::to_string(facts.seconds) + "." + std::to_string(facts.nanoseconds) + ":" +
                             std::to_string(facts.size) + ":" + std::to_string(facts.device) + ":" +
                             std::to_string(facts.inode);
    return bind(m, id, make_atom_term(text.c_str(), m));
}

// io_utils(23, Path, Id): what the file at Path is, whatever name reaches it: an atom of its
// device and inode (links followed); fails when the file cannot be examined.
int file_itself(machine* m, term_cell file, term_cell id) {
    file_facts facts;
    if (!is_atom(file) || !file_facts_of(atom_cell_name(file), facts)) return 0;
    const std::string text = std::to_string(facts.device) + ":" + std::to_string(facts.inode);
    return bind(m, id, make_atom_term(text.c_str(), m));
}

// io_utils(24, Path, _): the file at Path is a regular file (links followed).
// io_utils(26, _, Id): the fingerprint of the built-in images (see code_images_fingerprint).
int regular_file(term_cell file) {
    file_facts facts;
    return is_atom(file) && file_facts_of(atom_cell_name(file), facts) && facts.regular ? 1 : 0;
}

}  // namespace

// Digits-Number as C's printf writes Number with conversion e, f or g and precision Digits
// (0 to 1000), into the atom `result`; 0 (failure) for arguments of another kind.
int format_float(machine* m, char conversion, term_cell spec, term_cell result) {
    if (!is_structure(spec) || structure_arity(*cell_ptr(spec)) != 2) return 0;
    const term_cell digits = deref(cell_ptr(spec)[1]), number = deref(cell_ptr(spec)[2]);
    if (!is_int(digits) || int_value(digits) < 0 || int_value(digits) > 1000) return 0;
    double value;
    if (is_int(number)) value = int_value(number);
    else if (is_float_term(number)) value = float_at(cell_ptr(number));
    else return 0;
    const char format[] = {'%', '.', '*', conversion, 0};
    const int length = std::snprintf(nullptr, 0, format, int_value(digits), value);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, int_value(digits), value);
    text.resize(static_cast<size_t>(length));
    return bind(m, result, make_atom_term(text.c_str(), m));
}

// Appends the bytes of the file `from` to the file `to` and deletes `from`: the compiler writes
// a section's code apart while it compiles, and its tables in front of it once they are known.
static int append_file(machine* m, term_cell from, term_cell to) {
    if (!is_atom(from) || !is_atom(to)) return say(m, stderr, "Illegal argument for append_file/2\n"), -1;
    std::FILE* in = std::fopen(atom_cell_name(from), "rb");
    std::FILE* out = in == nullptr ? nullptr : std::fopen(atom_cell_name(to), "ab");
    bool copied = out != nullptr;
    char buffer[1 << 16];
    for (size_t n; copied && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        copied = std::fwrite(buffer, 1, n, out) == n;
    copied = copied && !std::ferror(in);
    const int error = errno;
    if (out != nullptr && std::fclose(out) != 0) copied = false;
    if (in != nullptr) std::fclose(in);
    if (!copied) {
        say(m, stderr, "Cannot append file %s to %s\n", atom_cell_name(from), atom_cell_name(to));
        say_reason(m, stderr, error);
        return -1;
    }
    std::remove(atom_cell_name(from));
    return 1;
}

int b_io_utils_3(machine* m) {
    const term_cell op = arg(m, 1), first = arg(m, 2), second = arg(m, 3);
    if (!is_int(op)) {
        say(m, stderr, "Bad argument for io_utils_a/3\n");
        return -1;
    }
    if (int_value(op) >= 3 && int_value(op) <= 5)
        return format_float(m, "efg"[int_value(op) - 3], first, second);
    if (int_value(op) == 6 || int_value(op) == 7) {  // the text of a term as write/1 or writeq/1
        const int quoted = int_value(op) == 7 ? write_flag::quoted : 0;
        return bind(m, second, write_term_to_atom(first, quoted | write_flag::var_names, m));
    }
    if (int_value(op) == 8) return sub_atom_piece(m, first, second);
    if (int_value(op) == 9) return sub_atom_place(m, first, second);
    if (int_value(op) == 1) {
        if (!is_atom(first)) return say(m, stderr, "Illegal first argument for rename_file/2\n"), -1;
        if (!is_atom(second))
            return say(m, stderr, "Illegal second argument for rename_file/2\n"), -1;
        if (std::rename(atom_cell_name(first), atom_cell_name(second)) != 0) {
            const int error = errno;
            say(m, stderr, "Cannot move file %s to %s\n", atom_cell_name(first),
                atom_cell_name(second));
            say_reason(m, stderr, error);
            return -1;
        }
        return 1;
    }
    if (int_value(op) == 2) {
        if (!is_atom(first)) return say(m, stderr, "Illegal first argument for delete_file/1\n"), -1;
        if (std::remove(atom_cell_name(first)) != 0) {
            const int error = errno;
            say(m, stderr, "Cannot delete file %s\n", atom_cell_name(first));
            say_reason(m, stderr, error);
            return -1;
        }
        return 1;
    }
    if (int_value(op) == 11) return refused_predicate(m, first, second);
    if (int_value(op) == 12) return append_file(m, first, second);
    if (int_value(op) == 20) return file_stamp_atom(m, first, second);
    if (int_value(op) == 21) return publish_compiled_file(m, first, second);
    if (int_value(op) == 22 && is_atom(first)) {  // a scratch file given back
        drop_scratch_file(atom_cell_name(first));
        return 1;
    }
    if (int_value(op) == 13) return file_identity(m, first, second);
    if (int_value(op) == 23) return file_itself(m, first, second);
    if (int_value(op) == 24) return regular_file(first);
    if (int_value(op) == 25) return compiled_file_current(first, second);
    if (int_value(op) == 26) return bind(m, second, make_atom_term(code_images_fingerprint().c_str(), m));
    return 0;
}

// A wait for input that an interrupt ended (op 5) fails with services_state.input_interrupted set.
int b_io_misc_3(machine* m) {
    services_state.input_interrupted = false;
    const term_cell op = arg(m, 1), stream = arg(m, 2), value = arg(m, 3);
    if (!is_int(op)) {
        say(m, stderr, "Bad argument for io_misc_a/3\n");
        return 0;
    }
    if (!is_int(stream)) {
        say(m, stderr, "Bad argument for io_misc_b/3\n");
        return 0;
    }
    const int operation = int_value(op);
    if (operation < 1 || operation > 9) return 1;
    if (operation == 8 || operation == 9) {  // the file's name when the slot could not be written (8) or read (9)
        stream_slot* slot = slot_at(m, stream);
        int32_t name;
        if (slot == nullptr) return 0;
        if (!(operation == 8 ? take_output_failure(*slot, &name) : take_input_failure(*slot, &name))) return 0;
        // A socket stream has no file ($$gen_cp stands for its name): it is named by its number.
        if (name == atom_number_of(interned_atom_cell(interned_atom_id::gen_cp))) return bind(m, value, stream);
        return bind(m, value, make_atom(name));
    }
    if (operation == 4) return bind(m, value, make_int(m->current_input));
    if (operation == 6) return bind(m, value, make_int(m->current_output));
    stream_slot* slot = slot_at(m, stream);
    if (slot == nullptr || slot->kind == STREAM_FREE) return 0;
    switch (operation) {
        case 1: return io_position(m, *slot, value);
        case 2: return io_seek(*slot, value);
        case 3: {
            if (!can_read(*slot)) return 0;
            const int c = peek_code(*slot, m);
            if (c >= 0) get_slot_char(*slot);
            return bind(m, value, make_int(c));
        }
        case 5: return can_read(*slot) && peek_code(*slot, m) == -1 && !services_state.input_interrupted;
        default: return bind(m, value, make_int(slot->line));
    }
}

// --- code ----------------------------------------------------------------------------------------

int b_load_file_2(machine* m) {
    const term_cell path = arg(m, 1), kind = arg(m, 2);
    if (!is_atom(path)) return 0;
    const char* name = atom_cell_name(path);
    if (is_atom(kind) && std::strcmp(atom_cell_name(kind), "lib_exists") == 0)
        return library_code_exists(name) ? 1 : 0;
    if (is_atom(kind) && std::strcmp(atom_cell_name(kind), "lib") == 0) {
        if (load_library_code(name, m, atom_number_of(path)) == 1) return 1;
        say(m, stderr, "loading library %s failed!\n", name);
        return 2;
    }
    // A user's file: a broken one is an error, not an exit. The kind compiled loads the text of
    // the file that a consult has just compiled, kept in memory whether it was written or not.
    const bool kept = is_atom(kind) && std::strcmp(atom_cell_name(kind), "compiled") == 0;
    code_state.broken_code_recoverable = true;
    code_state.refused_functor = -1;
    const int result = kept ? load_kept_code(m, atom_number_of(path)) : load_code_file(name, m, atom_number_of(path));
    code_state.broken_code_recoverable = false;
    services_state.last_user_load_result = result;
    if (result == LOAD_NOT_READ) say(m, stderr, "could not find  %s for reading \n", name);
    if (result == LOAD_BROKEN_BODY) say(m, stderr, "compiled file %s is broken: nothing of it was loaded\n", name);
    return result;
}

namespace {

// The functor of a predicate given as an atom or a term of it; -1 for anything else.
int32_t predicate_functor(term_cell pred) {
    if (is_atom(pred)) {
        const atom_entry* entry = atom_entry_of(atom_number_of(pred));
        return func_lookup(entry->module, 0, entry->name);
    }
    if (is_ref(pred) && is_functor_header(*cell_ptr(pred))) return header_functor(*cell_ptr(pred));
    return -1;
}

// '$pred_manage'(From-To, 4): the code of From becomes To's (To's own, if any, goes) and From
// has none; fails when From has none.
int move_predicate_code(term_cell pair) {
    if (!is_ref(pair) || !is_functor_header(*cell_ptr(pair)) || structure_arity(*cell_ptr(pair)) != 2) return -1;
    const int32_t from = predicate_functor(deref(cell_ptr(pair)[1])), to = predicate_functor(deref(cell_ptr(pair)[2]));
    if (from < 0 || to < 0) return -1;
    if (entries[from] == 0 || from == to) return 0;
    const uint32_t old = entries[to];
    entries[to] = entries[from];
    entries[from] = 0;
    name_debug_entry(to);
    if (old != 0) release_code_block(old);
    return 1;
}

}  // namespace

int b_dollar_pred_manage_2(machine* m) {
    const term_cell pred = arg(m, 1), op = arg(m, 2);
    if (is_int(op) && int_value(op) == 4) return move_predicate_code(pred);
    const int32_t functor = predicate_functor(pred);
    if (functor < 0) return -1;
    if (!is_int(op) || int_value(op) < 1 || int_value(op) > 3) return -1;
    if (int_value(op) == 3) return has_dynamic_code(functor) ? 1 : 0;  // a test: nothing changes
    if (int_value(op) == 1 && entries[functor] != 0) release_code_block(entries[functor]);
    entries[functor] = 0;
    return 1;
}
