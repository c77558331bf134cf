// Compressed text streams over the LZW transport.
//
// A compressed slot is a callback stream. Its coder state lives in a table owned here; the
// slot's descriptor field holds the index of its entry, so the callbacks, which receive only the
// slot, find their coder from any copy of the slot table.
#include "services/compressed_streams.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code/lzw.h"
#include "logicore/symbols.h"
#include "logicore/unify.h"
#include "logicore/utilities.h"
#include "services/stream_slots.h"

namespace {

// One entry per compressed slot: a reading slot uses decoder, a writing one encoder, and file is
// the FILE that layer reads or writes.
struct coder {
    lzw_encoder encoder;
    lzw_decoder decoder;
    FILE* file = nullptr;
    bool owns_file = false;          // a named file, closed with the stream
    // Set only by open_writing, so the exit finisher skips readers by this field.
    const char* write_buffer = nullptr;  // the slot's write buffer while encoding
};

// Indexed by the slot's fd field; a closed slot's entry is reset to null and reused by new_coder,
// so the indices of open slots never move.
std::vector<std::unique_ptr<coder>> coders;

// At exit, compressed output still open is encoded to its end, so its file stays readable.
void finish_encoders_at_exit() {
    // Null entries belong to closed slots.
    for (const auto& c : coders) {
        if (!c || c->write_buffer == nullptr) continue;
        const char* end = buffered_text_end(c->write_buffer);
        // Byte 0 of the write buffer is skipped here as in write_compressed; text still buffered
        // is encoded before the last code.
        for (const char* p = c->write_buffer + 1; p < end; ++p)
            lzw_encode_byte(c->encoder, static_cast<uint8_t>(*p));
        lzw_encoder_finish(c->encoder);
        std::fflush(c->file);
    }
}

void register_exit_finish() {
    // atexit is called at most once, however many writers open.
    static bool registered = false;
    if (!registered) std::atexit(finish_encoders_at_exit);
    registered = true;
}

// Takes the first null entry, else appends; with entries 0 and 2 live and 1 reset, the next coder
// gets index 1.
int new_coder() {
    for (size_t i = 0; i < coders.size(); ++i)
        if (!coders[i]) {
            coders[i] = std::make_unique<coder>();
            return static_cast<int>(i);
        }
    coders.push_back(std::make_unique<coder>());
    return static_cast<int>(coders.size() - 1);
}

// Requires slot->fd to be the index of a live entry.
coder& coder_of(const stream_slot* slot) { return *coders[slot->fd]; }

void drop_coder(stream_slot* slot) { coders[slot->fd].reset(); }

term_cell arg(machine* m, int k) {
    const auto* operands = reinterpret_cast<const uint8_t*>(m->saved_P);
    return deref(m->A[operands[3 + k]]);
}

void complain(const char* message) {
    std::fputs(message, stderr);
    std::fflush(stderr);
}

// --- callbacks -----------------------------------------------------------------------------------

// Decodes into the input area; the end of the data is the end of input.
int read_compressed(stream_slot* slot) {
    // Stops after a newline, so a call gives at most one line and at most input_size bytes. A
    // corrupt code after some bytes returns those bytes; -1 with errno EILSEQ comes only when
    // nothing was read, and 0 means the data ended.
    coder& c = coder_of(slot);
    int count = 0;
    while (count < slot->input_size) {
        const int ch = lzw_decode_char(c.decoder);
        if (ch == LZW_CORRUPT) {
            if (count > 0) break;
            errno = EILSEQ;
            return -1;
        }
        if (ch == LZW_END) break;
        slot->read_pos[count++] = static_cast<char>(ch);
        if (ch == '\n') break;
    }
    return count;
}

void write_compressed(stream_slot* slot) {
    coder& c = coder_of(slot);
    // Encodes the bytes from one past the buffer start up to write_pos.
    for (const char* p = slot->write_buffer + 1; p < slot->write_pos; ++p)
        lzw_encode_byte(c.encoder, static_cast<uint8_t>(*p));
}

// The decoder is released before its file is closed; fd is set to -1 after the entry is dropped so
// the slot no longer names it.
void close_compressed_input(stream_slot* slot) {
    coder& c = coder_of(slot);
    lzw_decoder_release(c.decoder);
    std::fclose(c.file);
    drop_coder(slot);
    free_input_buffer(*slot);
    slot->read_callback = nullptr;
    slot->close_callback = nullptr;
    slot->kind = STREAM_FREE;
    slot->fd = -1;
}

// Passes the text still buffered to the encoder and writes the last code.
void finish_output(stream_slot* slot) {
    // Flushing comes before finishing, so no buffered text lands after the last code.
    coder& c = coder_of(slot);
    flush_slot(*slot);
    lzw_encoder_finish(c.encoder);
    std::fflush(c.file);
}

void close_compressed_file(stream_slot* slot) {
    finish_output(slot);
    free_write_buffer(*slot);
    // coder_of is read before drop_coder; after the drop, slot->fd indexes a null entry.
    std::fclose(coder_of(slot).file);
    drop_coder(slot);
    slot->write_callback = nullptr;
    slot->close_callback = nullptr;
    slot->kind = STREAM_FREE;
    slot->file = nullptr;
    slot->fd = -1;
}

// Ends the compressed layer on a stream that was open before; the stream stays open, plain.
void close_compressed_layer(stream_slot* slot) {
    // The file is not closed: it belongs to the slot as it was before, which is a plain output
    // file again.
    finish_output(slot);
    drop_coder(slot);
    slot->write_callback = nullptr;
    slot->close_callback = nullptr;
    slot->kind = STREAM_OUTPUT_FILE;
    slot->fd = -1;
}

// --- opening -------------------------------------------------------------------------------------

FILE* open_file(const std::string& path, const char* mode) {
    // A directory is refused up front with errno EISDIR, so the caller's strerror message gives
    // that reason.
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return nullptr;
    }
    return std::fopen(path.c_str(), mode);
}

// EOF differs from every header byte, so a file shorter than the header fails; an empty header
// always matches.
bool header_matches(FILE* file, const char* header) {
    for (const char* p = header; *p; ++p)
        if (std::fgetc(file) != static_cast<unsigned char>(*p)) return false;
    return true;
}

bool open_reading(stream_slot& slot, const std::string& path, const char* header) {
    FILE* file = open_file(path, "rb");
    if (file == nullptr) {
        // errno is saved before fprintf can change it.
        const int error = errno;
        std::fprintf(stderr, "Could not open file %s for reading\nThis is the reason: %s\n",
                     path.c_str(), std::strerror(error));
        return false;
    }
    if (!header_matches(file, header)) {
        std::fclose(file);
        complain("invalid init_string\n");
        return false;
    }
    const int index = new_coder();
    coder& c = *coders[index];
    c.file = file;
    c.owns_file = true;
    lzw_decoder_start_file(c.decoder, file);
    // The first decoded character must be a newline; otherwise the decoder, file and coder entry
    // are undone before returning false.
    if (lzw_decode_char(c.decoder) != '\n') {
        lzw_decoder_release(c.decoder);
        std::fclose(file);
        coders[index].reset();
        complain("invalid compressed");
        return false;
    }
    allocatefilebuffer(slot, index);
    slot.read_callback = read_compressed;
    slot.close_callback = close_compressed_input;
    slot.kind = STREAM_CALLBACK;
    return true;
}

bool open_writing(stream_slot& slot, bool named, const std::string& path, bool append,
                  const char* header) {
    // Unnamed, the layer goes over the slot's own file, whose pending plain text is flushed first
    // so it precedes the header.
    FILE* file = slot.file;
    if (named) {
        file = open_file(path, append ? "a" : "w");
        if (file == nullptr) {
            const int error = errno;
            std::fprintf(stderr, "Could not open file %s\nThis is the reason: %s\n",
                         path.c_str(), std::strerror(error));
            return false;
        }
    } else {
        flush_slot(slot);
    }
    const int index = new_coder();
    coder& c = *coders[index];
    c.file = file;
    c.owns_file = named;
    c.encoder.file = file;
    // The header is written uncompressed, before the encoder starts.
    std::fputs(header, file);
    lzw_encoder_start(c.encoder);
    if (named) {
        slot.file = file;
        alloc_write_buffer(slot);
    }
    slot.fd = index;
    slot.write_callback = write_compressed;
    slot.close_callback = named ? close_compressed_file : close_compressed_layer;
    slot.kind = STREAM_CALLBACK;
    settle_written_text(slot);
    // Captured after settle_written_text, for the exit finisher, which reads it without the slot.
    c.write_buffer = slot.write_buffer;
    register_exit_finish();
    return true;
}

// A file open in any slot, compressed ones included: a second compressed writer or reader on
// the same file would corrupt it or read it half written.
bool name_in_use(machine* m, int32_t file_atom) {
    for (const stream_slot& slot : m->slots)
        if (slot.kind != STREAM_FREE && slot.name == file_atom) return true;
    return false;
}

}  // namespace

int b_open_compressed_4(machine* m) {
    // A named open takes an atom file name and returns the new slot number through the third
    // argument; otherwise the third argument is the number of an open output slot to layer over.
    const term_cell name = arg(m, 1), mode = arg(m, 2), stream = arg(m, 3), header = arg(m, 4);
    const bool named = is_atom(name);
    std::string path;
    int number;
    if (named) {
        char* expanded = expand_file_name(atom_cell_name(name));
        path = expanded ? expanded : "";
        std::free(expanded);
        // The third argument must be an unbound variable, a reference to itself, since the slot
        // number is unified into it at the end.
        if (!(is_ref(stream) && *cell_ptr(stream) == stream)) return 0;
        // The lookup uses the expanded path, the same atom later stored as slot.name, so two
        // spellings of one file clash.
        if (name_in_use(m, atom_lookup(0, path.c_str()))) {
            complain("ERROR opening file: file already open\n");
            return 0;
        }
        number = alloc_stream_slot(m);
        // 0 from alloc_stream_slot means no slot was free.
        if (number == 0) return 0;
    } else {
        if (!is_int(stream) || !slot_number_in_range(int_value(stream))) return 0;
        number = int_value(stream);
        const stream_slot& slot = m->slots[number];
        if (slot.kind != STREAM_OUTPUT_FILE || slot.file == nullptr) return 0;
    }
    if (!is_int(mode) || !is_atom(header)) return 0;
    stream_slot& slot = m->slots[number];
    const char* header_text = atom_cell_name(header);
    bool opened;
    // Mode 1 reads, 2 writes and 3 appends; appending matters only to a named file.
    switch (int_value(mode)) {
        case 1:
            if (!named) {
                complain("ERROR opening compressed file from FD not yet implemented\n");
                return 0;
            }
            opened = open_reading(slot, path, header_text);
            break;
        case 2:
        case 3: opened = open_writing(slot, named, path, int_value(mode) == 3, header_text); break;
        default: complain("invalid mode for opening file\n"); return 0;
    }
    if (!opened) return 0;
    // A layer keeps its slot's number and name, so nothing is bound.
    if (!named) return 1;
    // The name is stored only after a successful open, so a failed one leaves no name for
    // name_in_use to find.
    slot.name = atom_lookup(0, path.c_str());
    return unify_terms(stream, make_int(number), m);
}
