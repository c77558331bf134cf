// The LZW transport: exact bytes of small inputs, round trips through dictionary resets, and
// refusal of data no encoder writes.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "code/code_stream.h"
#include "code/lzw.h"

namespace {

std::string round_trip(const std::string &text)
{
    std::string packed = lzw_compress(text);
    // A 7-bit group plus 32 spans exactly the 128 values 32..159, so any byte outside that range
    // cannot come from the encoder.
    for (unsigned char byte : packed)
        EXPECT_TRUE(byte >= 32 && byte <= 159);
    std::string decoded;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a string; a failed decode still returns what was decoded, and the caller's
    // comparison reports it.
    EXPECT_TRUE(lzw_decompress(packed, decoded));
    return decoded;
}

// Packs codes of the given widths into 7-bit groups, as an encoder would.
std::string pack_codes(std::initializer_list<std::pair<int, int>> codes)
{
    std::string bytes;
    // value collects bits at its low end, and only the low count bits are still unwritten. count
    // stays below 16, so the uint32_t never drops unwritten bits.
    uint32_t value = 0;
    int count = 0;
    for (auto [code, width] : codes) {
        // Example {'a',8},{256,9}: 97 gives 8 bits, and its top seven (48) go out as 80, leaving
        // one bit. Then 256 adds nine bits, making ten. The next seven bits are 1100000 (96),
        // written as 128, and the last three zero bits pad out to 32.
        value = (value << width) | static_cast<uint32_t>(code);
        count += width;
        while (count >= 7) {
            count -= 7;
            bytes.push_back(static_cast<char>(((value >> count) & 0x7F) + 32));
        }
    }
    // Leftover bits are shifted to the top of a final group, and the rest of that group is filled
    // with zeros.
    if (count > 0)
        bytes.push_back(static_cast<char>(((value << (7 - count)) & 0x7F) + 32));
    return bytes;
}

TEST(lzw, empty_input_is_the_newline_code_in_eight_bits)
{
    // The newline's 8 bits need two 7-bit groups, and the second group holds seven zero bits of
    // padding.
    EXPECT_EQ(lzw_compress(""), std::string("\x25\x20"));
    EXPECT_EQ(round_trip(""), "\n");
}

TEST(lzw, first_code_has_eight_bits_and_the_next_nine)
{
    // 00001010 (newline), then 001000001 ('A'), padded to whole groups.
    EXPECT_EQ(lzw_compress("A"), std::string("%(0"));
}

TEST(lzw, round_trips_keep_every_byte)
{
    std::string all_bytes;
    for (int b = 1; b < 256; ++b)
        all_bytes.push_back(static_cast<char>(b));
    std::string long_run(5000, 'x');  // strings far longer than the decoder's first stack
    std::string repeats;
    for (int i = 0; i < 300; ++i)
        repeats += "abcabcab";
    // A fixed seed makes the noise the same on every run.
    std::mt19937 random(7);
    std::string noise;  // enough distinct strings to fill the dictionary several times
    for (int i = 0; i < 400000; ++i)
        noise.push_back(static_cast<char>(1 + random() % 255));
    // Every decoded text starts with the encoder's leading newline. On failure, only the size is
    // printed, since the noise is 400000 bytes.
    for (const std::string &text : {std::string("a"), all_bytes, long_run, repeats, noise})
        EXPECT_TRUE(round_trip(text) == "\n" + text) << text.size();
}

TEST(lzw, code_being_defined_decodes_to_previous_string_and_its_first_byte)
{
    // 'a' (8 bits), then code 256: the string being defined, "aa".
    std::string decoded;
    ASSERT_TRUE(lzw_decompress(pack_codes({{'a', 8}, {256, 9}}), decoded));
    // There is no leading newline here, because the hand-packed codes start with 'a'. The output
    // is "a" followed by "aa".
    EXPECT_EQ(decoded, "aaa");
}

TEST(lzw, a_first_code_of_255_is_the_byte_255)
{
    std::string decoded;
    ASSERT_TRUE(lzw_decompress(pack_codes({{255, 8}}), decoded));
    EXPECT_EQ(decoded, "\xff");
}

TEST(lzw, data_no_encoder_writes_is_refused)
{
    std::string decoded;
    EXPECT_FALSE(lzw_decompress(std::string("\x25\x10"), decoded));       // byte below 32
    // After a single code, 256 is the only dictionary code the decoder can be defining, so 300 has
    // no meaning.
    EXPECT_FALSE(lzw_decompress(pack_codes({{'a', 8}, {300, 9}}), decoded));  // undefined code
}

TEST(code_stream, names_may_hold_blanks_and_newlines)
{
    const char *text = "6  ab c\n 42 3 xyz";
    code_stream stream;
    // The last argument 1 opens plain text, and 2 opens LZW-packed text, as the compressed-text
    // test uses.
    open_memory_stream(stream, reinterpret_cast<const unsigned char *>(text), 1);
    std::string name;
    // The 6 is a length: after one separating blank, the next six bytes " ab c\n" are the name,
    // blanks and newline included.
    ASSERT_EQ(read_name(stream, name), READ_OK);
    EXPECT_EQ(name, " ab c\n");
    int64_t value;
    ASSERT_EQ(read_integer(stream, value), READ_OK);
    EXPECT_EQ(value, 42);
    ASSERT_EQ(read_name(stream, name), READ_OK);
    EXPECT_EQ(name, "xyz");
    // Nothing follows "xyz", so the status is READ_END rather than READ_BAD.
    EXPECT_EQ(read_integer(stream, value), READ_END);
}

TEST(code_stream, tokens_that_are_not_integers_are_reported)
{
    // The cases are a trailing letter, a lone sign, a value past 64 bits, and no digits at all.
    for (const char *text : {"12x", "-", "99999999999999999999", "abc"}) {
        code_stream stream;
        open_memory_stream(stream, reinterpret_cast<const unsigned char *>(text), 1);
        int64_t value;
        EXPECT_EQ(read_integer(stream, value), READ_BAD) << text;
    }
}

// Each bound of int64_t is read exactly, and one past either bound is refused. "-0" and leading
// zeros are accepted, while a leading '+' or a trailing '-' is not.
TEST(code_stream, integers_are_read_to_the_limits_of_64_bits)
{
    struct {
        const char *text;
        int status;
        int64_t value;
    } cases[] = {
        {"9223372036854775807", READ_OK, INT64_MAX},  {"-9223372036854775808", READ_OK, INT64_MIN},
        {"9223372036854775808", READ_BAD, 0},         {"-9223372036854775809", READ_BAD, 0},
        {"-0", READ_OK, 0},                           {"007", READ_OK, 7},
        {"+5", READ_BAD, 0},                          {"5-", READ_BAD, 0},
    };
    for (const auto &c : cases) {
        code_stream stream;
        open_memory_stream(stream, reinterpret_cast<const unsigned char *>(c.text), 1);
        int64_t value = -1;
        ASSERT_EQ(read_integer(stream, value), c.status) << c.text;
        if (c.status == READ_OK) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(code_stream, compressed_text_reads_like_plain_text)
{
    std::string packed = lzw_compress("214 -7 2.5 word");
    code_stream stream;
    open_memory_stream(stream, reinterpret_cast<const unsigned char *>(packed.c_str()), 2);
    int64_t a, b;
    double d;
    std::string word;
    ASSERT_EQ(read_integer(stream, a), READ_OK);
    ASSERT_EQ(read_integer(stream, b), READ_OK);
    ASSERT_EQ(read_float(stream, d), READ_OK);
    ASSERT_EQ(read_word(stream, word, MAX_WORD_LENGTH), READ_OK);
    EXPECT_EQ(a, 214);
    EXPECT_EQ(b, -7);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(word, "word");
    // With a packed stream, reading past the end exits with status 1 and a message, where the
    // plain stream returned READ_END.
    EXPECT_EXIT(read_integer(stream, a), ::testing::ExitedWithCode(1), "end of file while reading int");
}

} // namespace
