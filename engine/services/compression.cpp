// $compression/2: the one process-wide encoder through which the compiler writes a compressed
// section onto the file of the current output stream.
//   0 starts it (initial state, writing straight to the slot's stdio stream, not its buffer,
//     once the text still in that buffer has been passed on),
//   1 encodes the characters of an atomic term, 2 finishes it; other operations do nothing.
#include <cstdio>

#include "code/lzw.h"
#include "core/builtins.h"
#include "services/stream_slots.h"

namespace {

lzw_encoder process_encoder;
bool encoder_started = false;

void encode_text(const char *text)
{
    for (const char *p = text; *p; ++p)
        lzw_encode_byte(process_encoder, static_cast<uint8_t>(*p));
}

int write_atomic_compressed(machine *m, term_cell term)
{
    char number[64];
    if (is_int(term)) {
        std::snprintf(number, sizeof number, "%d", int_value(term));
        encode_text(number);
    } else if (is_atom(term)) {
        encode_text(atom_cell_name(term));
    } else if (is_ref(term) && is_float_header(*cell_ptr(term))) {
        std::snprintf(number, sizeof number, "%1.15g", float_at(cell_ptr(term)));
        encode_text(number);
    } else {
        std::fprintf(stderr, "unexpected type in write_atomic_compressed\n");
        return 0;
    }
    (void)m;
    return 1;
}

} // namespace

int b_dollar_compression_2(machine *m)
{
    term_cell operation = deref(builtin_argument(m, 1));
    if (!is_int(operation))
        return 0;
    switch (int_value(operation)) {
    case 0: {
        stream_slot &out = m->slots[m->current_output];
        if (!out.file)
            return 0;
        // What the stream still buffers was written before: it goes first.
        flush_slot(out);
        FILE *file = out.file;
        process_encoder = lzw_encoder{};
        process_encoder.file = file;
        lzw_encoder_start(process_encoder);
        encoder_started = true;
        return 1;
    }
    case 1:
        if (!encoder_started)
            return 0;
        return write_atomic_compressed(m, deref(builtin_argument(m, 2)));
    case 2:
        if (!encoder_started)
            return 0;
        lzw_encoder_finish(process_encoder);
        process_encoder.first_child.clear();
        process_encoder.byte_sibling.clear();
        encoder_started = false;
        return 1;
    default:
        return 1;
    }
}
