// The LZW transport: a byte coder whose output uses only the bytes 32 to 159, so compressed
// data survives text-mode files and can follow a plain-text header.
//
// Codes 1..255 are single bytes, code 0 ends the data, codes from 256 name dictionary strings.
// Codes are packed most significant bit first into 7-bit groups, each written as group + 32.
// The code width starts at 8 and grows to 15; when it would reach 16 both sides start over.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr int LZW_DICTIONARY_SIZE = 32768;

struct lzw_encoder {
    FILE *file = nullptr;          // where the bytes go, or
    std::string *text = nullptr;   // appended here when file is null
    std::vector<uint32_t> first_child;   // per code: first child code, 0 = none
    std::vector<uint32_t> byte_sibling;  // per code: last byte << 24 | next sibling code
    int threshold = 256;
    int current_code = 10;
    int next_code = 255;
    uint8_t width = 8;
    uint8_t pending_value = 0;
    uint8_t pending_count = 0;
};

// Sets the initial state; the first decoded character of the stream will be a newline.
void lzw_encoder_start(lzw_encoder &encoder);
void lzw_encode_byte(lzw_encoder &encoder, uint8_t byte);
// Writes the last code and the pending bits; nothing else marks the end.
void lzw_encoder_finish(lzw_encoder &encoder);

// Result of lzw_decode_char besides a character 0..255.
constexpr int LZW_END = -1;      // the data ended (code 0, end of file or end of string)
constexpr int LZW_CORRUPT = -2;  // a byte or code that no encoder writes

struct lzw_decoder {
    FILE *file = nullptr;                   // source: a stdio stream, or
    const unsigned char *memory = nullptr;  // a zero-terminated byte string
    std::vector<uint32_t> dictionary;       // per code >= 256: last byte << 24 | prefix code
    std::vector<uint8_t> stack;             // decoded characters of the last code, last at 0
    int top = -1;                           // next character to hand out, -1 when empty
    uint32_t pending_value = 0;
    uint8_t pending_count = 0;
    uint8_t width = 8;
    int threshold = 256;
    int next_code = 255;
    int previous_code = 0;
    bool ended = false;
};

void lzw_decoder_start_file(lzw_decoder &decoder, FILE *file);
void lzw_decoder_start_memory(lzw_decoder &decoder, const unsigned char *bytes);
// The next decoded character, LZW_END, or LZW_CORRUPT.
int lzw_decode_char(lzw_decoder &decoder);
void lzw_decoder_release(lzw_decoder &decoder);

// Whole-buffer helpers: encode a text (the result decodes to "\n" + text), and decode a
// compressed text (false when it is corrupt).
std::string lzw_compress(const std::string &text);
bool lzw_decompress(const std::string &packed, std::string &text);
