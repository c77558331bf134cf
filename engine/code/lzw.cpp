// LZW encoder and decoder of the compressed code and text streams.
#include "code/lzw.h"

namespace {

// The stream wins when both outputs are set; with neither set the byte is dropped.
void put_byte(lzw_encoder &encoder, int byte)
{
    if (encoder.file)
        std::fputc(byte, encoder.file);
    else if (encoder.text)
        encoder.text->push_back(static_cast<char>(byte));
}

void reset_encoder(lzw_encoder &encoder)
{
    // Only the 256 single-byte roots lose their children here; an entry above 255 is rewritten
    // when its code is handed out again, so clearing the whole dictionary is not needed.
    for (int code = 0; code < 256; ++code)
        encoder.first_child[code] = 0;
    encoder.pending_value = 0;
    encoder.pending_count = 0;
    encoder.width = 8;
    encoder.threshold = 256;
    // The first allocation pre-increments this to 256, the first dictionary code.
    encoder.next_code = 255;
}

// Appends the current code in width bits; whole 7-bit groups go out, the rest stays pending.
void output_current_code(lzw_encoder &encoder)
{
    // The new code goes below the pending bits. Example: nothing pending, width 9, code 300: count
    // 9 sends 300 >> 2 = 75 as byte 107 and keeps 300 & 3 = 0 with count 2. The loop leaves at
    // most 6 bits pending, so they fit the uint8_t fields.
    uint32_t value = static_cast<uint32_t>(encoder.current_code) +
                     (static_cast<uint32_t>(encoder.pending_value) << encoder.width);
    int count = encoder.pending_count + encoder.width;
    while (count > 6) {
        count -= 7;
        put_byte(encoder, static_cast<int>((value >> count) & 0x7F) + 32);
        // Drops the bits just sent, keeping only the count low bits.
        value &= (1u << count) - 1;
    }
    encoder.pending_value = static_cast<uint8_t>(value);
    encoder.pending_count = static_cast<uint8_t>(count);
}

void flush_pending_bits(lzw_encoder &encoder)
{
    if (encoder.pending_count == 0)
        return;
    // Pads the last group with zero bits on the right. Example: 2 pending bits 01 become 0100000 =
    // 32, written as byte 64.
    int aligned = (encoder.pending_value << (7 - encoder.pending_count)) & 0xFF;
    put_byte(encoder, aligned + 32);
}

} // namespace

void lzw_encoder_start(lzw_encoder &encoder)
{
    encoder.first_child.assign(LZW_DICTIONARY_SIZE, 0);
    encoder.byte_sibling.assign(LZW_DICTIONARY_SIZE, 0);
    reset_encoder(encoder);
    // Starting from code 10 treats the stream as if a newline had already been read, so the first
    // code sent is 10.
    encoder.current_code = 10;
}

void lzw_encode_byte(lzw_encoder &encoder, uint8_t byte)
{
    uint32_t last_child = 0;
    // Children of a code form a chain: the top 8 bits of byte_sibling hold the child's byte and
    // the low 24 bits the next sibling, 0 ending the chain.
    for (uint32_t child = encoder.first_child[encoder.current_code]; child != 0;
         child = encoder.byte_sibling[child] & 0xFFFFFF) {
        if ((encoder.byte_sibling[child] >> 24) == byte) {
            // The string extends to a known entry, so nothing is written yet.
            encoder.current_code = static_cast<int>(child);
            return;
        }
        last_child = child;
    }
    int code = ++encoder.next_code;
    // The current code is written at the width in force before this code is counted, matching the
    // decoder, which widens only after reading.
    output_current_code(encoder);
    if (encoder.threshold == code) {
        encoder.width++;
        encoder.threshold = 2 * code;
    }
    if (last_child != 0)
        encoder.byte_sibling[last_child] += static_cast<uint32_t>(code);
    else
        encoder.first_child[encoder.current_code] = static_cast<uint32_t>(code);
    if (encoder.width <= 15) {
        encoder.first_child[code] = 0;
        encoder.byte_sibling[code] = static_cast<uint32_t>(byte) << 24;
    } else {
        // Code 32768 would need width 16: the pending bits are padded out and the dictionary
        // restarts, as the decoder does on its next read.
        flush_pending_bits(encoder);
        reset_encoder(encoder);
    }
    // The unmatched byte starts the next string as its single-byte code.
    encoder.current_code = byte;
}

void lzw_encoder_finish(lzw_encoder &encoder)
{
    // Always writes a code, so even empty input yields the leading newline.
    output_current_code(encoder);
    flush_pending_bits(encoder);
    encoder.pending_count = 0;
}

namespace {

void reset_decoder(lzw_decoder &decoder)
{
    decoder.pending_value = 0;
    decoder.pending_count = 0;
    decoder.threshold = 256;
    decoder.width = 8;
    decoder.next_code = 255;
    // top -1 leaves the stack empty; previous_code 0 marks that no code has been read since the
    // start or restart, so the next code defines no entry.
    decoder.top = -1;
    decoder.previous_code = 0;
}

void start_decoder(lzw_decoder &decoder)
{
    decoder.dictionary.assign(LZW_DICTIONARY_SIZE, 0);
    // The stack starts at 250 bytes and push_char doubles it as longer strings need.
    decoder.stack.assign(250, 0);
    decoder.ended = false;
    reset_decoder(decoder);
}

// The next source byte, or -1 at the end of the source.
int next_source_byte(lzw_decoder &decoder)
{
    if (decoder.file)
        return std::fgetc(decoder.file);
    // Encoded bytes are never 0, so the terminating zero cannot be confused with data.
    if (!decoder.memory || *decoder.memory == 0)
        return -1;
    return *decoder.memory++;
}

// Reads one code: 0 at the end of the data, LZW_CORRUPT for a byte outside 32..159.
int read_code(lzw_decoder &decoder)
{
    // Width 16 means the encoder restarted after padding its last group; resetting drops those
    // padding bits.
    if (decoder.width > 15)
        reset_decoder(decoder);
    while (decoder.pending_count < decoder.width) {
        int byte = next_source_byte(decoder);
        // End of source, even partway through a code, reads as the end code.
        if (byte < 0)
            return 0;
        if (byte < 32 || byte > 159)
            return LZW_CORRUPT;
        // Each byte adds 7 bits; with a width of at most 15 the value stays within 21 bits.
        decoder.pending_value = (decoder.pending_value << 7) | static_cast<uint32_t>(byte - 32);
        decoder.pending_count += 7;
    }
    int rest = decoder.pending_count - decoder.width;
    // Example: width 9 after two bytes: 14 bits, rest 5, the code is the top 9 bits and 5 stay
    // pending.
    int code = static_cast<int>(decoder.pending_value >> rest);
    decoder.pending_value &= (1u << rest) - 1;
    decoder.pending_count = static_cast<uint8_t>(rest);
    return code;
}

void push_char(lzw_decoder &decoder, int &fill, uint8_t byte)
{
    if (fill == static_cast<int>(decoder.stack.size()))
        decoder.stack.resize(decoder.stack.size() * 2);
    decoder.stack[fill++] = byte;
}

// Writes the string of code onto the stack, last character first; returns its first byte.
int unwind_code(lzw_decoder &decoder, int code, int &fill)
{
    while (code >= 256) {
        uint32_t entry = decoder.dictionary[code];
        // Each entry holds its last byte on top and its prefix code below, so walking prefixes
        // pushes the string backwards and stack[0] holds its last character.
        push_char(decoder, fill, static_cast<uint8_t>(entry >> 24));
        code = static_cast<int>(entry & 0xFFFFFF);
    }
    push_char(decoder, fill, static_cast<uint8_t>(code));
    return code;
}

} // namespace

void lzw_decoder_start_file(lzw_decoder &decoder, FILE *file)
{
    decoder.file = file;
    decoder.memory = nullptr;
    start_decoder(decoder);
}

void lzw_decoder_start_memory(lzw_decoder &decoder, const unsigned char *bytes)
{
    decoder.file = nullptr;
    decoder.memory = bytes;
    start_decoder(decoder);
}

int lzw_decode_char(lzw_decoder &decoder)
{
    // Characters of the last code are handed out from top down, which is their original order.
    if (decoder.top >= 0)
        return decoder.stack[decoder.top--];
    if (decoder.ended)
        return LZW_END;
    int code = read_code(decoder);
    if (code == LZW_CORRUPT)
        return LZW_CORRUPT;
    if (code == 0) {
        decoder.ended = true;
        return LZW_END;
    }
    int previous = decoder.previous_code;
    // A code may name at most the entry being defined right now, and only after a first code.
    // Right after a start the code 255 is the byte 255 itself.
    bool defining = code == decoder.next_code && code >= 256;
    if (code > decoder.next_code || (defining && previous == 0))
        return LZW_CORRUPT;
    decoder.previous_code = code;
    int fill = defining ? 1 : 0;
    // For the entry being defined, its string is the previous string plus that string's first
    // byte. Slot 0, reserved by fill = 1, receives that byte as the last character.
    int first = unwind_code(decoder, defining ? previous : code, fill);
    if (defining)
        decoder.stack[0] = static_cast<uint8_t>(first);
    decoder.top = fill - 1;
    // The new entry is the previous string extended by the first byte of this one, which is the
    // entry the encoder added when it wrote the previous code.
    if (previous != 0 && decoder.next_code >= 256)
        decoder.dictionary[decoder.next_code] = (static_cast<uint32_t>(first) << 24) |
                                               static_cast<uint32_t>(previous);
    // Widening after the read mirrors the encoder's widening after its write.
    if (++decoder.next_code == decoder.threshold) {
        decoder.width++;
        decoder.threshold *= 2;
    }
    return decoder.stack[decoder.top--];
}

void lzw_decoder_release(lzw_decoder &decoder)
{
    decoder.dictionary.clear();
    // shrink_to_fit releases the capacity that clear alone would keep.
    decoder.dictionary.shrink_to_fit();
    decoder.stack.clear();
    decoder.stack.shrink_to_fit();
}

std::string lzw_compress(const std::string &text)
{
    std::string packed;
    lzw_encoder encoder;
    encoder.text = &packed;
    lzw_encoder_start(encoder);
    for (unsigned char byte : text)
        lzw_encode_byte(encoder, byte);
    lzw_encoder_finish(encoder);
    return packed;
}

bool lzw_decompress(const std::string &packed, std::string &text)
{
    lzw_decoder decoder;
    // c_str gives the zero terminator the memory source stops at.
    lzw_decoder_start_memory(decoder, reinterpret_cast<const unsigned char *>(packed.c_str()));
    text.clear();
    for (;;) {
        int c = lzw_decode_char(decoder);
        if (c == LZW_END)
            return true;
        // On failure text keeps the characters decoded before the bad code.
        if (c == LZW_CORRUPT)
            return false;
        text.push_back(static_cast<char>(c));
    }
}
