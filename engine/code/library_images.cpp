// The built-in code images, embedded from engine/images/ when the library is built. An image
// whose file is not there yet is left out of the table.
#include "code/library_search.h"

#include <iterator>

// Puts a file's bytes and a terminating zero into read-only data under a hidden symbol.
#define EMBED_IMAGE(symbol, file)                                                   \
    asm(".section .rodata\n"                                                        \
        ".globl " #symbol "\n"                                                      \
        ".hidden " #symbol "\n"                                                     \
        #symbol ":\n"                                                               \
        ".incbin \"images/" file "\"\n"                                             \
        ".byte 0\n"                                                                 \
        ".previous\n");                                                             \
    extern "C" const char symbol[];

#if __has_include("images/arx_boot.w")
EMBED_IMAGE(image_arx_boot, "arx_boot.w")
#define IMAGE_0 {"arx_boot.w", image_arx_boot},
#else
#define IMAGE_0
#endif
#if __has_include("images/arx_builtin.w")
EMBED_IMAGE(image_arx_builtin, "arx_builtin.w")
#define IMAGE_1 {"arx_builtin.w", image_arx_builtin},
#else
#define IMAGE_1
#endif
#if __has_include("images/arx_debug.w")
EMBED_IMAGE(image_arx_debug, "arx_debug.w")
#define IMAGE_2 {"arx_debug.w", image_arx_debug},
#else
#define IMAGE_2
#endif
#if __has_include("images/arx_numbering.w")
EMBED_IMAGE(image_arx_numbering, "arx_numbering.w")
#define IMAGE_3 {"arx_numbering.w", image_arx_numbering},
#else
#define IMAGE_3
#endif
#if __has_include("images/arx_toplevel.w")
EMBED_IMAGE(image_arx_toplevel, "arx_toplevel.w")
#define IMAGE_4 {"arx_toplevel.w", image_arx_toplevel},
#else
#define IMAGE_4
#endif
#if __has_include("images/toc_compile.w")
EMBED_IMAGE(image_toc_compile, "toc_compile.w")
#define IMAGE_5 {"toc_compile.w", image_toc_compile},
#else
#define IMAGE_5
#endif
#if __has_include("images/lib/bit_array.w")
EMBED_IMAGE(image_lib_bit_array, "lib/bit_array.w")
#define IMAGE_6 {"lib/bit_array.w", image_lib_bit_array},
#else
#define IMAGE_6
#endif
#if __has_include("images/lib/bit_matrix.w")
EMBED_IMAGE(image_lib_bit_matrix, "lib/bit_matrix.w")
#define IMAGE_7 {"lib/bit_matrix.w", image_lib_bit_matrix},
#else
#define IMAGE_7
#endif
#if __has_include("images/lib/lists.w")
EMBED_IMAGE(image_lib_lists, "lib/lists.w")
#define IMAGE_8 {"lib/lists.w", image_lib_lists},
#else
#define IMAGE_8
#endif
#if __has_include("images/lib/meta.w")
EMBED_IMAGE(image_lib_meta, "lib/meta.w")
#define IMAGE_9 {"lib/meta.w", image_lib_meta},
#else
#define IMAGE_9
#endif
#if __has_include("images/lib/sharing_io.w")
EMBED_IMAGE(image_lib_sharing_io, "lib/sharing_io.w")
#define IMAGE_10 {"lib/sharing_io.w", image_lib_sharing_io},
#else
#define IMAGE_10
#endif
#if __has_include("images/lib/tokenize.w")
EMBED_IMAGE(image_lib_tokenize, "lib/tokenize.w")
#define IMAGE_11 {"lib/tokenize.w", image_lib_tokenize},
#else
#define IMAGE_11
#endif
#if __has_include("images/lib/array.w")
EMBED_IMAGE(image_lib_array, "lib/array.w")
#define IMAGE_12 {"lib/array.w", image_lib_array},
#else
#define IMAGE_12
#endif
#if __has_include("images/lib/system.w")
EMBED_IMAGE(image_lib_system, "lib/system.w")
#define IMAGE_13 {"lib/system.w", image_lib_system},
#else
#define IMAGE_13
#endif
#if __has_include("images/lib/assoc.w")
EMBED_IMAGE(image_lib_assoc, "lib/assoc.w")
#define IMAGE_14 {"lib/assoc.w", image_lib_assoc},
#else
#define IMAGE_14
#endif
#if __has_include("images/lib/findall_unique.w")
EMBED_IMAGE(image_lib_findall_unique, "lib/findall_unique.w")
#define IMAGE_15 {"lib/findall_unique.w", image_lib_findall_unique},
#else
#define IMAGE_15
#endif
#if __has_include("images/extensions/boot.w")
EMBED_IMAGE(image_extensions_boot, "extensions/boot.w")
#define IMAGE_16 {"extensions/boot.w", image_extensions_boot},
#else
#define IMAGE_16
#endif
#if __has_include("images/extensions/compression/code.w")
EMBED_IMAGE(image_extensions_compression, "extensions/compression/code.w")
#define IMAGE_17 {"extensions/compression/code.w", image_extensions_compression},
#else
#define IMAGE_17
#endif
#if __has_include("images/extensions/example_sets/code.w")
EMBED_IMAGE(image_extensions_example_sets, "extensions/example_sets/code.w")
#define IMAGE_18 {"extensions/example_sets/code.w", image_extensions_example_sets},
#else
#define IMAGE_18
#endif
#if __has_include("images/extensions/sockets/code.w")
EMBED_IMAGE(image_extensions_sockets, "extensions/sockets/code.w")
#define IMAGE_19 {"extensions/sockets/code.w", image_extensions_sockets},
#else
#define IMAGE_19
#endif

namespace {

// A last entry that is never searched keeps the array non-empty while no image exists.
const code_image images[] = {
    IMAGE_0 IMAGE_1 IMAGE_2 IMAGE_3 IMAGE_4 IMAGE_5 IMAGE_6 IMAGE_7 IMAGE_8 IMAGE_9
    IMAGE_10 IMAGE_11 IMAGE_12 IMAGE_13 IMAGE_14 IMAGE_15 IMAGE_16 IMAGE_17 IMAGE_18 IMAGE_19
    {nullptr, nullptr},
};

}  // namespace

const code_image *code_image_table() { return images; }
int code_image_count() { return static_cast<int>(std::size(images)) - 1; }
