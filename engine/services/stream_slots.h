// Stream slots: output files, buffered inputs on a descriptor, and callback streams, with the
// input buffer and cursor the tokenizer reads from and the write buffer the writer fills.
#pragma once

#include <cstdio>
#include <string>
#include <unordered_map>

#include "logicore/machine.h"

constexpr int input_headroom = 64;
constexpr int input_area_size = 4096;
constexpr int write_buffer_size = 5185;
constexpr int write_buffer_fill_limit = 4097;  // writers flush beyond buffer + this offset

// The cursor the tokenizer works on: loaded from a slot before a read, stored back after.
struct input_cursor {
    char* pos = nullptr;
    char* end = nullptr;
    char* buffer = nullptr;
    int size = 0;
    int fd = -1;
    stream_slot* slot = nullptr;
    machine* owner = nullptr;  // whose output is flushed before an interactive prompt
    int line = 1;  // the slot's line: 1 plus the newlines consumed (saturated at INT32_MAX)
};


// Loading takes the slot's line counter with the cursor; storing puts it back.
void load_cursor(stream_slot& slot, machine* owner = nullptr);
void store_cursor();
int cursor_peek();
// Consumes one character: counts it in the tokenizer's counter and its newline in the line.
int cursor_get();
void cursor_unread(int c);
// The end of input: a NUL byte in the headroom just before the data area, where only a refill
// that read nothing puts it; a NUL byte that a read returned lies in the data area and is data.
bool cursor_at_end_of_input();
bool slot_holds_end_mark(const stream_slot& slot);

// Stores the prompt shown by the next refill of an interactive standard input.
void set_prompt(const char* text);

void allocatefilebuffer(stream_slot& slot, int fd);
void free_input_buffer(stream_slot& slot);
void alloc_write_buffer(stream_slot& slot);
char* flush_write_buffer(stream_slot& slot, char* end);
void flush_slot(stream_slot& slot);
// Output that the system could not write (a full device, say): noted by slot with the name of
// its file, kept until it is asked for, so that the next flush or close raises an I/O error.
void note_output_failure(const stream_slot& slot);
// True (with the file's name atom) once for each failure noted.
bool take_output_failure(const stream_slot& slot, int32_t* name);
// A read that the system could not make (a connection reset, a device error) is noted the same
// way; the read in progress ends as at an interrupt, with no end of input, and its built-in
// fails when last_read_failed() says so (the read since the cursor was last loaded), for its
// logic-program caller to raise the I/O error.
bool take_input_failure(const stream_slot& slot, int32_t* name);
bool last_read_failed();
void free_write_buffer(stream_slot& slot);
// Where the next byte written to a slot's write buffer goes: its line (from 1, one more for
// every newline written) and its column (bytes since the last newline). Text still in the
// buffer counts.
struct text_place {
    int64_t line = 1;
    int64_t column = 0;
};
text_place output_place(stream_slot& slot);
// After a reposition: the place of the byte the slot now writes at.
void set_output_place(stream_slot& slot, text_place place);
// Appends bytes to the slot's write buffer, flushing when it fills.
void append_to_slot(stream_slot& slot, const char* text, size_t length);
// Flushes the whole buffer when the text written since the flush mark holds a newline;
// otherwise moves the flush mark to the write position.
void settle_written_text(stream_slot& slot);
// End of the text held in a write buffer, as its slot last left it (for exit-time flushing).
const char* buffered_text_end(const char* write_buffer);
// Fills `dest` with at most `max` bytes from the loaded cursor's source.
int refill_input(char* dest, int max);
// What a refill returns when an interrupt ended its wait: an end of input that is none (its mark
// is dropped when the cursor is stored). The wait's caller fails and says so through
// services_state.input_interrupted; its logic-program caller serves the interrupt, then reads
// again. A term read from a socket gives back the text it had consumed.
int interrupted_refill();
int peek_slot_char(stream_slot& slot);
// The next byte of a slot without consuming it, -1 at the end of its input; output waiting
// for `owner` is flushed before an interactive prompt.
int peek_slot_code(stream_slot& slot, machine* owner);
// Whether a slot can be read (an input file or a callback stream with an input buffer), or
// written (an output file or a callback stream with a write buffer).
bool slot_can_read(const stream_slot& slot);
bool slot_can_write(const stream_slot& slot);
int get_slot_char(stream_slot& slot);
int insert_input_text(stream_slot& slot, const char* text);
// Puts count bytes in front of the slot's unread input, growing its buffer when needed.
void insert_input_bytes(stream_slot& slot, const char* text, size_t count);
// A text slot: an input slot with no descriptor behind it, which reads the text put in its
// buffer and then ends. A syntax error read from it is the reader's caller's to report.
bool is_text_slot(const stream_slot& slot);
// Sets up the standard slots: 0 standard output, 1 standard error, 2 standard input.
void init_standard_streams(machine* m);
// The first free slot from 3 on; 0 (after a message) when none is free.
int alloc_stream_slot(machine* m);
// The same without the message, for callers that raise an error of their own.
int take_free_slot(machine* m);
// The first output or input slot holding the file of atom `name`.
int find_stream_by_name(machine* m, int32_t name, int* slot_number);
// True when `number` names a slot of the table (open or not).
inline bool slot_number_in_range(int64_t number) { return number >= 0 && number < STREAM_SLOTS; }
// Flushes the write buffers of every output slot of the machine and their files.
void flush_all_output(machine* m);
// Whether standard input is a terminal.
bool standard_input_is_terminal();

// A line from the line editor on its way into an input buffer.
struct pending_line {
    std::string text;
    bool waiting = false;
};
// Copies the line and its newline into dest, at most max - 2 bytes per call; the rest waits.
int take_pending_line(pending_line& line, char* dest, int max);

// The stream slots' own state, beside the slots that each machine holds.
struct stream_slot_state {
    // The cursor of the read in progress.
    input_cursor cursor;
    // The end-of-input mark that an interrupted refill leaves is dropped when the cursor is
    // stored.
    bool drop_end_mark = false;
    // The part of the line editor's last line that did not fit into the input buffer yet.
    pending_line editor_line;
    // Output failures not yet reported: file name atom by slot.
    std::unordered_map<const stream_slot*, int32_t> output_failures;
    // Read failures not yet reported, the same way; and whether the current built-in met one.
    std::unordered_map<const stream_slot*, int32_t> input_failures;
    bool read_failed = false;
};
extern stream_slot_state slot_state;
// Puts the state back as at start-up: no cursor loaded, no pending line, no failure noted.
// Buffers that slots still hold stay registered for the flush at exit.
void reset_stream_slots();

// Drops what the slot has read ahead (for standard input also the rest of an editor line).
void drop_unread_input(stream_slot& slot);
// Number of bytes read but not yet consumed in the slot's input buffer.
long unread_input_bytes(const stream_slot& slot);
// The byte offset of an input file's next unread byte or of an output file's next written one
// (its buffer written out first); false for a slot without a file or one that cannot seek.
bool slot_byte_position(stream_slot& slot, int64_t* position);
