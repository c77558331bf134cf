// The built-in code images: every engine/images/**/*.w file, embedded when the library is
// built. The build writes library_images.inc, one IMAGE(symbol, name, path) line an image,
// from the files that exist, so adding an image needs no edit here.
#include "code/library_search.h"

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

// Puts a file's bytes and a terminating zero into read-only data under a hidden symbol.
#define IMAGE(symbol, name, path)                                                   \
    asm(".section .rodata\n"                                                        \
        ".globl " #symbol "\n"                                                      \
        ".hidden " #symbol "\n"                                                     \
        #symbol ":\n"                                                               \
        ".incbin \"" path "\"\n"                                                    \
        ".byte 0\n"                                                                 \
        ".previous\n");                                                             \
    extern "C" const char symbol[];
#include "library_images.inc"
#undef IMAGE

namespace {

// A last entry that is never searched keeps the array non-empty while no image exists.
const code_image images[] = {
#define IMAGE(symbol, name, path) {name, symbol},
#include "library_images.inc"
#undef IMAGE
    {nullptr, nullptr},
};

}  // namespace

const code_image *code_image_table() { return images; }

// FNV-1a over each image's name and text, their terminating zeros included.
const std::string &code_images_fingerprint() {
    static const std::string fingerprint = [] {
        uint64_t hash = 14695981039346656037ull;
        const auto mix = [&hash](const char *text) {
            do hash = (hash ^ static_cast<unsigned char>(*text)) * 1099511628211ull;
            while (*text++ != 0);
        };
        for (const code_image *image = images; image->name != nullptr; ++image) {
            mix(image->name);
            mix(image->text);
        }
        char digits[17];
        std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
        return std::string(digits);
    }();
    return fingerprint;
}
int code_image_count() { return static_cast<int>(std::size(images)) - 1; }
