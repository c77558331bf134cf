// Character classes of the logic-program syntax: one byte of class bits per character code.
// Shared by the tokenizer and the term writer.
#pragma once

#include <cstdint>

namespace char_bit {
constexpr uint8_t valid = 0x01;
constexpr uint8_t symbol = 0x04;
constexpr uint8_t alnum = 0x08;
constexpr uint8_t hex = 0x10;
constexpr uint8_t solo = 0x20;
constexpr uint8_t escape = 0x40;
constexpr uint8_t layout = 0x80;
}  // namespace char_bit

extern uint8_t char_class[256];

// Fills char_class and readies the tokenizer's buffers; called once before any read.
void init_char_classes();

inline bool has_class(int c, uint8_t bits) { return (char_class[c & 0xFF] & bits) != 0; }
inline bool is_digit(int c) { return c >= '0' && c <= '9'; }
inline bool is_variable_start(int c) {
    return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 192 && c <= 214) || (c >= 216 && c <= 222);
}
inline bool is_name_start(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 223 && c <= 246) || (c >= 248 && c <= 255);
}
