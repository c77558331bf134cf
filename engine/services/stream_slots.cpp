// Stream slots and their buffers.
//
// Write buffers: byte 0 of a buffer holds the last character of the previous flush, text runs
// from byte 1. Each buffer also carries a small header in front of it, mirroring the file and the
// fill position of its slot, so that text still buffered when the process ends is written out
// even though the slot record itself may be a copy that no longer exists. The header also keeps
// the line and column the slot's output has reached, counted over the text as it is settled or
// flushed.
#include "services/stream_slots.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <unordered_map>

#include "logicore/symbols.h"
#include "logicore/utilities.h"
#include "services/line_editor.h"
#include "services/stream_properties.h"
#include "services/tokenizer.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "services/services_state.h"

// The shared reading state: the loaded cursor, the pending editor line, the maps of failed inputs
// and outputs, and the flags that refills leave for store_cursor and the predicates.
stream_slot_state slot_state;

// Puts every part of the shared state back to its default, which also forgets any recorded
// failures and any pending editor line.
void reset_stream_slots() { slot_state = stream_slot_state{}; }

namespace {

// The header and its buffer come from one calloc block, header first, so the buffer's address
// alone leads back to the header.
struct write_buffer_header {
    // Null for a callback slot, so the exit flush never writes a callback stream's text with
    // fwrite.
    FILE* file;
    char* text_end;  // the slot's write position after its last write
    char* counted;   // the text before it is counted in `place`
    text_place place;
};

// Never destroyed: the exit handler walks it after static objects are gone.
std::set<write_buffer_header*>& live_write_buffers() {
    static auto* buffers = new std::set<write_buffer_header*>;
    return *buffers;
}

// Steps back one header from the buffer start to the block start; only meaningful while the slot
// has a write buffer. The same address is what free_write_buffer frees.
write_buffer_header* header_of(const stream_slot& slot) {
    return reinterpret_cast<write_buffer_header*>(slot.write_buffer) - 1;
}

// Counts the text from the header's mark up to `end` into its place.
void count_written(write_buffer_header* header, const char* end) {
    const char* text = header->counted;
    if (text >= end) return;
    const char* last_newline = nullptr;
    int64_t newlines = 0;
    for (const char* p = text; (p = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr; ++p) {
        ++newlines;
        last_newline = p;
    }
    if (last_newline != nullptr) {
        header->place.line += newlines;
        header->place.column = end - last_newline - 1;
    } else {
        header->place.column += end - text;
    }
    header->counted = const_cast<char*>(end);
}

// Copies the slot's file and write position into the header after each change, so the exit handler
// sees the current fill even if this slot record is gone.
void mirror_write_state(stream_slot& slot) {
    if (slot.write_buffer == nullptr) return;
    write_buffer_header* header = header_of(slot);
    header->file = slot.write_callback ? nullptr : slot.file;
    header->text_end = slot.write_pos;
}

}  // namespace

// Returns 0, which makes refill_cursor leave an end mark; drop_end_mark then tells store_cursor to
// discard it, so the interrupt does not look like an end of input.
int interrupted_refill() {
    services_state.input_interrupted = true;
    slot_state.drop_end_mark = true;
    return 0;
}

// The end mark is the byte just before the data area, inside the headroom.
char* end_mark_place(char* buffer) { return buffer + input_headroom - 1; }

// True only for the exact state refill_cursor leaves after an empty refill: pos on the byte before
// the data area, end at its start, and that byte 0. A slot without a buffer never holds it.
bool holds_end_mark(const char* pos, const char* end, const char* buffer) {
    if (buffer == nullptr) return false;
    const char* data = buffer + input_headroom;
    return pos == data - 1 && end == data && *pos == 0;
}

bool slot_holds_end_mark(const stream_slot& slot) {
    return holds_end_mark(slot.read_pos, slot.read_end, slot.input_buffer);
}

// Reads the header just in front of the given write buffer.
const char* buffered_text_end(const char* write_buffer) {
    return reinterpret_cast<const write_buffer_header*>(write_buffer)[-1].text_end;
}

namespace {

// Text starts one byte into each buffer, since byte 0 keeps the previous flush's last character.
// Setting text_end back to the start makes a second pass write nothing.
void flush_live_buffers_at_exit() {
    for (write_buffer_header* header : live_write_buffers()) {
        char* text = reinterpret_cast<char*>(header + 1) + 1;
        if (header->file != nullptr && header->text_end > text)
            std::fwrite(text, 1, header->text_end - text, header->file);
        header->text_end = text;
    }
}

// The handler is registered with atexit at most once, however many buffers are made.
void register_exit_flush() {
    static bool registered = false;
    if (!registered) std::atexit(flush_live_buffers_at_exit);
    registered = true;
}

// Restarts a read that a signal interrupted; a negative result is any other error, 0 the end of
// input.
int read_descriptor(int fd, char* dest, int max) {
    ssize_t count;
    do count = ::read(fd, dest, max);
    while (count < 0 && errno == EINTR);
    return static_cast<int>(count);
}

// Reads standard input once it has input, waiting in a wait that an interrupt always ends
// (unlike a read, which the handler's restart flag would resume): an interrupt makes it return
// 0 at once.
int read_interruptible(char* dest, int max) {
    // A ready descriptor is read; an interrupt gives 0 with the interrupt flags set; any other
    // outcome gives -1, which refill_cursor records as a failure.
    switch (platform_wait_for_descriptor(0, false, &sigint_flag)) {
        case wait_outcome::ready: return read_descriptor(0, dest, max);
        case wait_outcome::interrupted: return interrupted_refill();
        default: return -1;
    }
}

// A line longer than the buffer stays pending and is handed out over several refills; the editor
// is asked again only once it is used up. A null line is an interrupt when the editor's status is
// 3, else the end of input.
int refill_from_editor(char* dest, int max) {
    pending_line& pending = slot_state.editor_line;
    if (!pending.waiting) {
        const char* line = editor_read_line(*services_state.active_line_editor, services_state.prompt_text.c_str());
        services_state.prompt_text.clear();
        if (line == nullptr && services_state.active_line_editor->status == 3) return interrupted_refill();
        if (line == nullptr) return 0;
        pending.text = line;
        pending.waiting = true;
    }
    return take_pending_line(pending, dest, max);
}

// A line typed on the terminal ends with the user's Enter, which leaves the terminal at the
// start of a line: output to standard output or error that is that terminal is at column 0.
void terminal_line_ended() {
    // Pending text is counted before the column is set to 0, so its newlines still advance the
    // line count.
    for (write_buffer_header* header : live_write_buffers()) {
        const int fd = header->file == stdout ? 1 : header->file == stderr ? 2 : -1;
        if (fd < 0 || !terminal::is_terminal(fd)) continue;
        count_written(header, header->text_end);
        header->place.column = 0;
    }
}

int refill_terminal(char* dest, int max) {
    // Output of the cursor's owner is written out before waiting, so a partial line or prompt is
    // visible while the user types.
    if (slot_state.cursor.owner != nullptr) flush_all_output(slot_state.cursor.owner);
    if (services_state.line_editor_enabled && services_state.active_line_editor != nullptr) return refill_from_editor(dest, max);
    // Without the editor the prompt goes to standard error, then every C stream is flushed before
    // the wait.
    std::fputs(services_state.prompt_text.c_str(), stderr);
    std::fflush(nullptr);
    services_state.prompt_text.clear();
    return read_interruptible(dest, max);
}

int refill_interactive(char* dest, int max) {
    const int count = refill_terminal(dest, max);
    // Only a refill ending in a newline means the user pressed Enter.
    if (count > 0 && dest[count - 1] == '\n') terminal_line_ended();
    return count;
}

}  // namespace

// Two bytes of room are kept back. Example with max 10: a 10-byte line copies 8 bytes and keeps 2
// pending; the next call copies those 2 plus a newline and returns 3, ending the wait.
int take_pending_line(pending_line& line, char* dest, int max) {
    const int length = static_cast<int>(line.text.size());
    if (length <= max - 2) {
        std::memcpy(dest, line.text.data(), length);
        dest[length] = '\n';
        line.waiting = false;
        return length + 1;
    }
    std::memcpy(dest, line.text.data(), max - 2);
    line.text.erase(0, max - 2);
    return max - 2;
}

bool standard_input_is_terminal() { return terminal::is_terminal(0); }

// With prompting off the prompt is empty, so the refills print nothing.
void set_prompt(const char* text) { services_state.prompt_text = services_state.prompting_enabled ? text : ""; }

// --- the loaded cursor -----------------------------------------------------------------------

void load_cursor(stream_slot& slot, machine* owner) {
    // Copies the slot's reading state into the single shared cursor; every use must end with
    // store_cursor, which writes it back, and only one slot can be loaded at a time.
    slot_state.cursor.pos = slot.read_pos;
    slot_state.cursor.end = slot.read_end;
    slot_state.cursor.buffer = slot.input_buffer;
    slot_state.cursor.size = slot.input_size;
    slot_state.cursor.fd = slot.fd;
    slot_state.cursor.slot = &slot;
    slot_state.cursor.owner = owner;
    slot_state.cursor.line = slot.line;
    slot_state.read_failed = false;
}

namespace {

// A term read that an interrupt cut short gives back what it had consumed (all of it came from
// refills that emptied the buffer), so that the read made again after the interrupt reads the
// same text: nothing sent or typed is lost. (After an abort the top level drops the terminal's
// through $drop_typed_input.)
void give_back_interrupted_text(stream_slot& slot) {
    // The echoed text is put back in front of the unread input, and its newlines are taken off the
    // line count because reading it again counts them again.
    if (!tokenizer.echo_on || tokenizer.echo.empty()) return;
    const std::string& text = tokenizer.echo;
    insert_input_bytes(slot, text.data(), text.size());
    slot.line -= static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

void store_cursor() {
    // After an interrupt or a failed refill, an exhausted buffer or one holding the end mark
    // becomes an empty data area, so the next read asks the source again instead of seeing an end.
    const bool dropped = slot_state.drop_end_mark;
    // A failed source sets drop_end_mark without input_interrupted, so only an interrupt gives
    // consumed text back.
    const bool interrupted = dropped && services_state.input_interrupted;
    if (dropped) {
        char* data = slot_state.cursor.buffer + input_headroom;
        if (slot_state.cursor.pos >= slot_state.cursor.end || cursor_at_end_of_input()) slot_state.cursor.pos = slot_state.cursor.end = data;
        slot_state.drop_end_mark = false;
    }
    stream_slot& slot = *slot_state.cursor.slot;
    slot.read_pos = slot_state.cursor.pos;
    slot.read_end = slot_state.cursor.end;
    slot.input_buffer = slot_state.cursor.buffer;
    slot.input_size = slot_state.cursor.size;
    slot.line = slot_state.cursor.line;
    if (interrupted) give_back_interrupted_text(slot);
}

// A refill that read nothing leaves the end mark; one whose source failed notes the failure
// and ends the read in progress as an interrupt does, without an end of input.
static void refill_cursor() {
    // A negative count records the slot's name for take_input_failure and sets read_failed for
    // last_read_failed.
    char* data = slot_state.cursor.buffer + input_headroom;
    const int count = refill_input(data, slot_state.cursor.size);
    if (count < 0) {
        slot_state.input_failures[slot_state.cursor.slot] = slot_state.cursor.slot->name;
        slot_state.read_failed = true;
        slot_state.drop_end_mark = true;
    }
    if (count <= 0) {
        // The end mark is written before the data area, and the echo gets a 0 byte only for a real
        // end, not for an interrupt or failure.
        slot_state.cursor.pos = end_mark_place(slot_state.cursor.buffer);
        *slot_state.cursor.pos = 0;
        slot_state.cursor.end = data;
        if (tokenizer.echo_on && !slot_state.drop_end_mark) tokenizer.echo.push_back(0);
        return;
    }
    slot_state.cursor.pos = data;
    slot_state.cursor.end = data + count;
    if (tokenizer.echo_on) tokenizer.echo.append(data, count);
}

// At the end mark this returns 0, the same as a 0 byte of data; callers tell them apart with
// cursor_at_end_of_input, as peek_slot_code does.
int cursor_peek() {
    if (slot_state.cursor.pos >= slot_state.cursor.end) refill_cursor();
    return static_cast<unsigned char>(*slot_state.cursor.pos);
}

// Consuming the end mark moves pos onto the data area, which equals end, so the next peek refills.
// The line count stops at INT32_MAX.
int cursor_get() {
    int c = cursor_peek();
    ++slot_state.cursor.pos;
    ++tokenizer.consumed;
    if (c == '\n' && slot_state.cursor.line < INT32_MAX) ++slot_state.cursor.line;
    return c;
}

// Writes the byte back just before pos, which relies on a byte having been taken there before.
void cursor_unread(int c) {
    --slot_state.cursor.pos;
    *slot_state.cursor.pos = static_cast<char>(c);
    --tokenizer.consumed;
    if (c == '\n') --slot_state.cursor.line;
}

bool cursor_at_end_of_input() {
    return holds_end_mark(slot_state.cursor.pos, slot_state.cursor.end, slot_state.cursor.buffer);
}

// A text slot (input kind with no descriptor) has no source, so 0 ends it. A callback fills from
// read_pos, set here to the destination, and returns its count.
int refill_input(char* dest, int max) {
    stream_slot* slot = slot_state.cursor.slot;
    if (is_text_slot(*slot)) return 0;
    if (slot_state.cursor.fd == 0 && slot->read_callback == nullptr) {
        if (standard_input_is_terminal()) return refill_interactive(dest, max);
        return read_interruptible(dest, max);  // a pipe or file: an interrupt is served at once too
    }
    if (slot->read_callback != nullptr) {
        slot->read_pos = dest;
        return slot->read_callback(slot);
    }
    return read_descriptor(slot_state.cursor.fd, dest, max);
}

int peek_slot_char(stream_slot& slot) {
    load_cursor(slot);
    int c = cursor_peek();
    store_cursor();
    return c;
}

// Unlike cursor_peek, the end becomes -1, while a 0 byte of data stays 0.
int peek_slot_code(stream_slot& slot, machine* owner) {
    load_cursor(slot, owner);
    const int c = cursor_peek();
    const bool at_end = c == 0 && cursor_at_end_of_input();
    store_cursor();
    return at_end ? -1 : c;
}

// A freed input buffer makes a slot unreadable whatever its kind.
bool slot_can_read(const stream_slot& slot) {
    return (slot.kind == STREAM_INPUT_FD || slot.kind == STREAM_CALLBACK) &&
           slot.input_buffer != nullptr;
}

bool is_text_slot(const stream_slot& slot) { return slot.kind == STREAM_INPUT_FD && slot.fd < 0; }

bool slot_can_write(const stream_slot& slot) {
    return (slot.kind == STREAM_OUTPUT_FILE || slot.kind == STREAM_CALLBACK) &&
           slot.write_buffer != nullptr;
}

// At the end this consumes the end mark and returns 0, not -1.
int get_slot_char(stream_slot& slot) {
    load_cursor(slot);
    int c = cursor_get();
    store_cursor();
    return c;
}

// For standard input without a callback, a line waiting in the editor is dropped too.
void drop_unread_input(stream_slot& slot) {
    if (slot.input_buffer != nullptr) slot.read_pos = slot.read_end = slot.input_buffer + input_headroom;
    if (slot.fd == 0 && slot.read_callback == nullptr) slot_state.editor_line = pending_line{};
}

// The end mark counts as no unread bytes, since its byte lies outside the data area.
long unread_input_bytes(const stream_slot& slot) {
    if (slot.input_buffer == nullptr || slot_holds_end_mark(slot)) return 0;
    return slot.read_end - slot.read_pos;
}

// For input, the descriptor's offset less the bytes read ahead but not consumed: an offset of 4096
// with 96 bytes unread gives 4000. Output is written out of the slot buffer first so ftello sees
// all of it.
bool slot_byte_position(stream_slot& slot, int64_t* position) {
    if (slot.kind == STREAM_INPUT_FD && slot.fd >= 0) {
        const off_t offset = lseek(slot.fd, 0, SEEK_CUR);
        if (offset < 0) return false;
        *position = offset - unread_input_bytes(slot);
        return true;
    }
    if (slot.kind == STREAM_OUTPUT_FILE && slot.file != nullptr) {
        flush_slot(slot);
        const off_t offset = ftello(slot.file);
        if (offset < 0) return false;
        *position = offset;
        return true;
    }
    return false;
}

int insert_input_text(stream_slot& slot, const char* text) {
    insert_input_bytes(slot, text, std::strlen(text));
    return 1;
}

// Text fits in front when the headroom plus consumed bytes before pos hold it. Otherwise the area
// doubles until it holds unread text plus the new text with a byte spare (4096 with 4000 unread
// and 200 new gives 8192), and both are moved to the end of the new block.
void insert_input_bytes(stream_slot& slot, const char* text, size_t count) {
    const long length = static_cast<long>(count);
    // The end mark has its own place, before the data area: text put in front of it replaces
    // it, and the read after the text asks the source again.
    if (slot_holds_end_mark(slot)) slot.read_pos = slot.read_end = slot.input_buffer + input_headroom;
    const long unread = slot.read_end - slot.read_pos;
    if (slot.read_pos - slot.input_buffer >= length) {
        slot.read_pos -= length;
        std::memcpy(slot.read_pos, text, length);
        return;
    }
    long size = slot.input_size;
    while (size - 1 < unread + length) size *= 2;
    const long read_offset = slot.read_pos - slot.input_buffer;
    char* buffer = static_cast<char*>(std::realloc(slot.input_buffer, size + input_headroom));
    if (buffer == nullptr) {
        std::fputs("Exiting because ... problem while expanding inputbuffer in svread\n", stderr);
        engine_exit(1);
    }
    char* data_end = buffer + size + input_headroom;
    std::memmove(data_end - unread, buffer + read_offset, unread);
    std::memcpy(data_end - unread - length, text, length);
    slot.input_buffer = buffer;
    slot.input_size = static_cast<int32_t>(size);
    slot.read_pos = data_end - unread - length;
    slot.read_end = data_end;
}

// --- buffers -----------------------------------------------------------------------------------

void allocatefilebuffer(stream_slot& slot, int fd) {
    slot.fd = fd;
    slot.input_buffer = static_cast<char*>(std::malloc(input_area_size + input_headroom));
    if (slot.input_buffer == nullptr) {
        std::fputs("Exiting because ... out of memory in allocatefilebuffer\n", stderr);
        engine_exit(1);
    }
    slot.input_size = input_area_size;
    slot.read_pos = slot.read_end = slot.input_buffer + input_headroom;
    slot.read_callback = nullptr;
    slot.write_callback = nullptr;
    slot.line = 1;
}

void free_input_buffer(stream_slot& slot) {
    std::free(slot.input_buffer);
    // Nulling the pointers makes slot_can_read false from now on.
    slot.input_buffer = slot.read_pos = slot.read_end = nullptr;
}

void alloc_write_buffer(stream_slot& slot) {
    // calloc zeroes the header and byte 0; text starts at byte 1, and the header joins the live
    // set for the exit flush.
    void* block = std::calloc(1, sizeof(write_buffer_header) + write_buffer_size);
    if (block == nullptr) {
        std::fputs("Allocation of write-buffer failed\n", stderr);
        engine_exit(1);
    }
    auto* header = static_cast<write_buffer_header*>(block);
    slot.write_buffer = reinterpret_cast<char*>(header + 1);
    slot.write_pos = slot.flush_mark = slot.write_buffer + 1;
    header->counted = slot.write_pos;
    header->place = text_place{};
    register_exit_flush();
    live_write_buffers().insert(header);
    mirror_write_state(slot);
}

// Counts the text up to end, then restarts `counted` at the buffer start. A callback learns the
// extent from write_pos; a short fwrite is recorded for take_output_failure. Returns the new write
// position.
char* flush_write_buffer(stream_slot& slot, char* end) {
    char* text = slot.write_buffer + 1;
    write_buffer_header* header = header_of(slot);
    count_written(header, end);
    header->counted = text;
    if (slot.write_callback != nullptr) {
        slot.write_pos = end;
        slot.write_callback(&slot);
    } else if (slot.file != nullptr && end > text) {
        if (std::fwrite(text, 1, end - text, slot.file) != static_cast<size_t>(end - text))
            note_output_failure(slot);
    }
    if (end > text) slot.write_buffer[0] = end[-1];
    slot.write_pos = slot.flush_mark = text;
    mirror_write_state(slot);
    return text;
}

// Failures are keyed by the slot's address, the last name recorded winning.
void note_output_failure(const stream_slot& slot) { slot_state.output_failures[&slot] = slot.name; }

// A failure is reported once: taking it removes it.
bool take_input_failure(const stream_slot& slot, int32_t* name) {
    auto found = slot_state.input_failures.find(&slot);
    if (found == slot_state.input_failures.end()) return false;
    *name = found->second;
    slot_state.input_failures.erase(found);
    return true;
}

bool last_read_failed() { return slot_state.read_failed; }

bool take_output_failure(const stream_slot& slot, int32_t* name) {
    auto found = slot_state.output_failures.find(&slot);
    if (found == slot_state.output_failures.end()) return false;
    *name = found->second;
    slot_state.output_failures.erase(found);
    return true;
}

// Nothing is written while the buffer holds no text past byte 0.
void flush_slot(stream_slot& slot) {
    if (slot.write_buffer != nullptr && slot.write_pos != slot.write_buffer + 1)
        flush_write_buffer(slot, slot.write_pos);
}

// The header leaves the live set before it is freed, so the exit handler never touches freed
// memory.
void free_write_buffer(stream_slot& slot) {
    if (slot.write_buffer == nullptr) return;
    flush_slot(slot);
    write_buffer_header* header = header_of(slot);
    live_write_buffers().erase(header);
    std::free(header);
    slot.write_buffer = slot.write_pos = slot.flush_mark = nullptr;
}

void append_to_slot(stream_slot& slot, const char* text, size_t length) {
    // Checks the limit before each byte and flushes once the position has passed it; the header is
    // updated once at the end.
    char* limit = slot.write_buffer + write_buffer_fill_limit;
    for (size_t i = 0; i < length; ++i) {
        if (slot.write_pos > limit) flush_write_buffer(slot, slot.write_pos);
        *slot.write_pos++ = text[i];
    }
    mirror_write_state(slot);
}

// Pending text is counted first, so the place includes what is still buffered; a slot with no
// write buffer gives a default place.
text_place output_place(stream_slot& slot) {
    if (slot.write_buffer == nullptr) return text_place{};
    write_buffer_header* header = header_of(slot);
    count_written(header, slot.write_pos);
    return header->place;
}

// Marking the current write position as counted keeps text already buffered from being added to
// the new place.
void set_output_place(stream_slot& slot, text_place place) {
    if (slot.write_buffer == nullptr) return;
    write_buffer_header* header = header_of(slot);
    header->counted = slot.write_pos;
    header->place = place;
}

// A newline in the text written since the last settle flushes the whole buffer; otherwise the mark
// just moves up to the write position.
void settle_written_text(stream_slot& slot) {
    if (slot.flush_mark < slot.write_pos &&
        std::memchr(slot.flush_mark, '\n', slot.write_pos - slot.flush_mark) != nullptr) {
        flush_write_buffer(slot, slot.write_pos);
        return;
    }
    slot.flush_mark = slot.write_pos;
    mirror_write_state(slot);
}

// --- the slot table ----------------------------------------------------------------------------

void init_standard_streams(machine* m) {
    // Every slot is cleared with no descriptor; slots 0, 1 and 2 become standard output, error and
    // input, and the properties are reset afterwards so the standard slots get theirs.
    for (auto& slot : m->slots) {
        slot = stream_slot{};
        slot.fd = -1;
    }
    stream_slot& out = m->slots[0];
    out.kind = STREAM_OUTPUT_FILE;
    out.file = stdout;
    out.name = atom_lookup(0, "stdout");
    alloc_write_buffer(out);
    stream_slot& err = m->slots[1];
    err.kind = STREAM_OUTPUT_FILE;
    err.file = stderr;
    err.name = atom_lookup(0, "stderr");
    alloc_write_buffer(err);
    stream_slot& in = m->slots[2];
    allocatefilebuffer(in, 0);
    in.kind = STREAM_INPUT_FD;
    in.name = atom_lookup(0, "stdin");
    m->current_input = 2;
    m->current_output = 0;
    reset_stream_properties();
}

// The search starts after the three standard slots, so 0 can mean that none is free. Stale
// properties and a stale input failure of the slot are cleared before reuse.
int take_free_slot(machine* m) {
    for (int number = 3; number < STREAM_SLOTS; ++number) {
        if (m->slots[number].kind != STREAM_FREE) continue;
        stream_closed(number);  // whoever freed it last, the new stream starts with no properties
        slot_state.input_failures.erase(&m->slots[number]);
        return number;
    }
    return 0;
}

int alloc_stream_slot(machine* m) {
    const int number = take_free_slot(m);
    if (number == 0) std::fputs("Too many files open\n", stderr);
    return number;
}

// Only file kinds match; callback streams are never found by name.
int find_stream_by_name(machine* m, int32_t name, int* slot_number) {
    for (int number = 0; number < STREAM_SLOTS; ++number) {
        const stream_slot& slot = m->slots[number];
        if ((slot.kind == STREAM_OUTPUT_FILE || slot.kind == STREAM_INPUT_FD) && slot.name == name) {
            *slot_number = number;
            return 1;
        }
    }
    return 0;
}

// The C stream of each output file is flushed too, not only the slot's own buffer.
void flush_all_output(machine* m) {
    for (auto& slot : m->slots) {
        if (slot.kind != STREAM_OUTPUT_FILE) continue;
        flush_slot(slot);
        if (slot.file != nullptr) std::fflush(slot.file);
    }
}
