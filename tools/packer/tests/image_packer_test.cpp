// The packer: a packed image, read back the way the engine reads a built-in image, loads to the
// same code as the text section it came from; malformed sections are refused.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "emulator/tests/engine_harness.h"
#include "packer/image_packer.h"

namespace {

using code_words = std::vector<uint32_t>;

const std::vector<std::pair<const char *, int>> sample_predicates = {
    {"colour", 2}, {"pick", 2}, {"route", 2}, {"walk", 3}, {"many", 3}};

// A loaded predicate's code words, with addresses inside its own block made relative, so two
// loads of the same predicate at different places compare equal.
code_words relative_code(int32_t functor)
{
    const auto *entry = word_to_addr<uint32_t>(entries[functor]);
    const auto *block = entry - BLOCK_HEADER_BYTES / 4;
    uint32_t start = addr_to_word(block);
    uint32_t end = block[BLOCK_NEXT_WORD];
    code_words words;
    for (const uint32_t *p = entry; addr_to_word(p) < end; ++p)
        words.push_back(*p >= start && *p < end ? 0xC0000000u + (*p - start) : *p);
    return words;
}

std::map<std::string, code_words> sample_code()
{
    std::map<std::string, code_words> code;
    for (const auto &[name, arity] : sample_predicates)
        code[name] = relative_code(user_functor(name, arity));
    return code;
}

class image_packer : public engine_test {};

TEST_F(image_packer, packed_image_loads_to_the_same_code_as_its_text)
{
    std::string section = FIXTURE("sample.w");
    ASSERT_EQ(load_body(section.substr(6), 1), 1);  // the body after "214\n1\n"
    auto from_text = sample_code();

    std::string image;
    std::string error;
    ASSERT_TRUE(ImagePacker::pack(section, image, error)) << error;
    ASSERT_EQ(image.compare(0, 5, "214\n2"), 0);
    for (unsigned char c : image.substr(5))
        ASSERT_TRUE(c >= 32 && c <= 159) << int(c);

    int format = 0, body = 0;
    long mode = 0;
    ASSERT_EQ(std::sscanf(image.c_str(), "%d %ld%n", &format, &mode, &body), 2);
    ASSERT_EQ(format, 214);
    ASSERT_EQ(mode, 2);
    ASSERT_EQ(body, 5);
    code_stream stream;
    open_memory_stream(stream, reinterpret_cast<const unsigned char *>(image.c_str() + body), 2);
    ASSERT_EQ(load_code_body(stream, m), 1);
    close_code_stream(stream);
    EXPECT_EQ(sample_code(), from_text);
}

TEST(image_packer_input, malformed_sections_are_refused)
{
    const std::string zero_byte = std::string("214\n1\n1\n0 4 user\n0\n0\n") + '\0';
    const char *cases[][2] = {
        {"", "format 214"},
        {"213\n1\n1\n0 4 user\n0\n0\n", "format 214"},
        {"214\n2\n1\n0 4 user\n0\n0\n", "text mode 1"},
        {"214\n0\n1\n0 4 user\n0\n0\n", "text mode 1"},
        {"214\n", "text mode 1"},
        {"214\n1", "no body"},
        {"214\n1\n \n", "no body"},
    };
    for (const auto &[text, reason] : cases) {
        std::string image = "untouched", error;
        EXPECT_FALSE(ImagePacker::pack(text, image, error)) << text;
        EXPECT_NE(error.find(reason), std::string::npos) << text << ": " << error;
        EXPECT_EQ(image, "untouched");
    }
    std::string image = "untouched", error;
    EXPECT_FALSE(ImagePacker::pack(zero_byte, image, error));
    EXPECT_NE(error.find("zero byte"), std::string::npos);
    EXPECT_EQ(image, "untouched");
}

}  // namespace
