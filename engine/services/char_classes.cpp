// The character class table.
#include "char_classes.h"

#include <cstring>

// Indexed by the unsigned character code; all zero until init_char_classes fills it.
uint8_t char_class[256];

namespace {

// The cast to unsigned char keeps codes above 127 from indexing below the table.
void mark(const char* members, uint8_t bits) {
    for (const char* p = members; *p; ++p) char_class[static_cast<unsigned char>(*p)] |= bits;
}

void mark_range(int first, int last, uint8_t bits) {
    for (int c = first; c <= last; ++c) char_class[c] |= bits;
}

}  // namespace

void init_tokenizer_buffers();
void init_term_writer();

void init_char_classes() {
    using namespace char_bit;
    std::memset(char_class, 0, sizeof char_class);
    mark("#$&*+-./:<=>?@^~`\\", symbol);
    mark_range(161, 191, symbol);
    mark("_", alnum);
    mark_range('0', '9', alnum | hex);
    mark_range('A', 'Z', alnum);
    mark_range('a', 'z', alnum);
    mark_range(192, 214, alnum);
    mark_range(216, 246, alnum);
    mark_range(248, 255, alnum);
    mark_range('A', 'F', hex);
    mark_range('a', 'f', hex);
    mark("!(),;[]{|}%", solo);
    mark("abfnrtv", escape);
    mark(" \t\n\v\f\r", layout);
    // Every character with any class gets valid here, so this loop must follow all class marks.
    for (int c = 0; c < 256; ++c)
        if (char_class[c]) char_class[c] |= valid;
    // Quotes and backslash are valid with no other class; they are marked after the loop for that
    // reason.
    mark("\"'\\", valid);
    init_tokenizer_buffers();
    init_term_writer();
}
