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

// Defines the foreign predicates $stream_alias/2, $stream_next/2, $stream_set/3,
// $stream_get/3, $stream_permits/3, $stream_unit/3, $stream_put/2, $stream_seek/2 and
// $stream_note_end/1.
void define_stream_predicates(machine* m);
