// What a stream carries beyond its slot: the mode it was opened in, its aliases, its type
// (text or binary), the action taken on reading past its end, whether it can be repositioned,
// and whether its input was read past the end. Kept per slot number; a slot's record is reset
// whenever the slot is opened or closed. The predicates over these records, with the reading
// and positioning primitives that honour them, are foreign predicates the images call.
#pragma once

#include <cstdint>
#include <vector>

#include "logicore/machine.h"

enum class end_action : uint8_t { error, eof_code, reset };

struct stream_properties {
    int32_t mode = 0;  // atom number of read, write or append; 0 when the slot's kind tells
    bool binary = false;
    end_action at_end = end_action::eof_code;
    bool reposition = false;
    bool past_end = false;
    std::vector<int32_t> aliases;  // atom numbers
};

// Resets every record: the standard slots get their fixed aliases user_output, user_error
// and user_input; standard input tries its source again after an end of input.
void reset_stream_properties();
// A slot was opened as a file in mode "read", "write" or "append": a fresh record, and a file
// opened for reading or writing can be repositioned.
void stream_opened(int number, const char* mode);
// A slot was closed: its record is dropped, and with it its aliases.
void stream_closed(int number);
stream_properties& properties_of(int number);
// A count or byte position as a term: an integer below 100,000,000, else [Hi, 100000000 | Lo];
// 0 when the heap has no room.
term_cell count_term(machine* m, int64_t count);

// Defines the foreign predicates below, each named like its function with a leading $ and
// without the arity ($stream_alias/2, ...).
void define_stream_predicates(machine* m);

// The foreign predicates (arguments in A1, A2, ...). Stream arguments are slot numbers.
int stream_alias_2(machine* m);     // Alias, N: the open stream with that alias
int stream_next_2(machine* m);      // K, N: the first open stream from K on
int stream_set_3(machine* m);       // N, Key, Value: type, eof_action, reposition or alias
int stream_get_3(machine* m);       // N, Key, Value: a property's value
int stream_permits_3(machine* m);   // N, Use, R: ok or what the stream lacks for Use
int stream_unit_3(machine* m);      // N, Op, C: next byte, consumed (0) or peeked (1); -1 at end
int stream_put_2(machine* m);       // N, Byte
int stream_seek_2(machine* m);      // N, Position: as its position property gives it
int open_shortage_1(machine* m);    // R: what ran out at the last failed $open/3
int stream_note_end_1(machine* m);  // N: a term read gave the end of the file
