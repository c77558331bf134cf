// The code-zone collector. Blocks keep their order: a survivor only ever moves down, to the
// destination position that trails the source position, or to the start of a newer segment
// when it does not fit into the rest of the destination segment (an end-of-segment marker then
// closes that segment). A block is live when an exptrs address lies inside it; exptrs is sorted,
// so the test and the rewriting of slots stop at the first address past the block.
#include "code/codegc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "code/code_zone.h"
#include "code/pack_tables.h"
#include "core/opcode_table.h"
#include "logicore/utilities.h"
#include "platform/process.h"
#include "code/code_state.h"

namespace {

struct collection_cursor {
    codezone_segment *source;
    char *src;
    codezone_segment *destination;
    char *dst;
    int64_t room;
};

int64_t segment_bytes(const codezone_segment *s) { return s->last - s->start + 1; }

uint32_t word_of(const char *p) { return addr_to_word(p); }

// The first exptrs entry whose address is at or above low.
size_t first_pointer_at_or_above(size_t count, uint32_t low) {
    size_t lo = 0, hi = count;
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (codezone.exptrs[mid].address < low) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

bool block_is_live(size_t count, const char *src, const char *end) {
    if (count == 0) return false;
    const size_t i = first_pointer_at_or_above(count, word_of(src));
    return i < count && codezone.exptrs[i].address < word_of(end);
}

void store_pointer(const code_pointer &p, uint32_t address) {
    if (p.native_slot)
        *static_cast<uint32_t **>(p.slot) = word_to_addr(address);
    else
        *static_cast<uint32_t *>(p.slot) = address;
}

// Adds delta to every non-zero code address inside the moved copy [dst, dst + len); the tables
// of its query packs follow.
void relocate_code(char *dst, int64_t len, uint32_t delta) {
    const uint32_t old_low = word_of(dst) - delta;
    const uint32_t old_high = old_low + static_cast<uint32_t>(len);
    for (char *p = dst; p < dst + len;) {
        auto *words = reinterpret_cast<uint32_t *>(p);
        const int op = label_to_opcode(words[0]);
        if (!is_machine_opcode(op)) {
            std::fprintf(stderr, "from opc = %d - unknown\n", op);
            engine_exit(0);
        }
        const uint32_t address_words = opcode_table[op].address_words;
        for (int w = 1; w < 32; ++w)
            if ((address_words & (1u << w)) && words[w] != 0) words[w] += delta;
        if (op == OP_switchonbound) {
            int16_t n;
            std::memcpy(&n, p + 6, sizeof n);
            for (int i = 0; i < static_cast<uint16_t>(n); ++i)
                if (words[4 + i] != 0) words[4 + i] += delta;
        }
        if (op == OP_flock_start || op == OP_adpack_start) move_pack_code(words, op, old_low, old_high, delta);
        p += instruction_bytes(op, words);
    }
}

// A dropped block's query packs free their tables.
void free_packs_of(char *src, const char *end) {
    for (char *p = src; p < end;) {
        auto *words = reinterpret_cast<uint32_t *>(p);
        const int op = label_to_opcode(words[0]);
        if (op == OP_end_clauses) return;
        free_pack_data(words, op);
        p += instruction_bytes(op, words);
    }
}

void write_end_marker(char *at) {
    auto *words = reinterpret_cast<uint32_t *>(at);
    words[0] = opcode_handler(OP_predicatehead);
    at[BLOCK_KIND_BYTE] = static_cast<char>(BLOCK_END_OF_SEGMENT);
}

// Closes the destination segment and moves on to newer ones until one has room for len bytes;
// newer segments too small for the block are freed.
void next_destination(collection_cursor &c, int64_t len) {
    write_end_marker(c.dst);
    codezone_segment *s = c.destination->newer;
    while (s != nullptr && len > segment_bytes(s)) {
        std::fprintf(stderr, "freeing a (too small) code segment %p\n", static_cast<void *>(s->start));
        codezone_segment *newer = s->newer;
        c.destination->newer = newer;
        if (newer != nullptr) newer->older = c.destination;
        if (s == c.source) c.source = newer;  // cannot happen: the source lies at or behind it
        arena_free(s->start);
        s = newer;
    }
    if (s == nullptr) fatal_exit("unexpected NULL value in gc");
    c.destination = s;
    c.dst = s->start;
    c.room = segment_bytes(s);
}

void move_block(collection_cursor &c, size_t count, char *end) {
    const int64_t len = end - c.src;
    if (codezone.segments_increasing && (codezone.lowest_released_block == nullptr || codezone.lowest_released_block > c.dst))
        codezone.lowest_released_block = c.dst;
    if (len > c.room) next_destination(c, len);
    c.room -= len;
    if (c.src == c.dst) {
        c.src = c.dst = end;
        return;
    }
    std::memmove(c.dst, c.src, static_cast<size_t>(len));
    const uint32_t delta = word_of(c.dst) - word_of(c.src);
    for (size_t i = first_pointer_at_or_above(count, word_of(c.src)); i < count && codezone.exptrs[i].address < word_of(end); ++i)
        store_pointer(codezone.exptrs[i], codezone.exptrs[i].address + delta);
    relocate_code(c.dst, len, delta);
    c.src = end;
    c.dst += len;
}

// Where the collection starts: the lowest released block when the segments lie in increasing
// order, else the start of the oldest segment.
collection_cursor starting_point(const codegc_request &r) {
    collection_cursor c{};
    if (codezone.segments_increasing && codezone.lowest_released_block != nullptr && r.from_lowest_released) {
        codezone_segment *s = codezone.current_segment;
        while (s->start > codezone.lowest_released_block && s->older != nullptr) s = s->older;
        c.source = c.destination = s;
        c.src = c.dst = codezone.lowest_released_block;
        c.room = s->last - c.dst + 1;
        codezone.lowest_released_block = nullptr;
        return c;
    }
    codezone_segment *s = codezone.current_segment;
    while (s->older != nullptr) s = s->older;
    c.source = c.destination = s;
    c.src = c.dst = s->start;
    c.room = segment_bytes(s);
    return c;
}

}  // namespace

int64_t gc_codezone(machine *, const codegc_request &r) {
    int64_t before = 0;
    const int64_t total = codezone_usage(&before);
    if (!quiet_flag)
        std::fprintf(stderr, "\nCodezone overflow - in use: %ld bytes of the %ld   starting garbage collection.... \n",
                     static_cast<long>(before), static_cast<long>(total));
    collection_cursor c = starting_point(r);
    while (c.src != codezone.top) {
        const auto *header = reinterpret_cast<const uint32_t *>(c.src);
        const int op = label_to_opcode(header[0]);
        if (op != OP_predicatehead) {
            std::fprintf(stderr, "unexpected opcode %d during gabage collection of codezone \n", op);
            engine_exit(1);
        }
        if (static_cast<uint8_t>(c.src[BLOCK_KIND_BYTE]) != BLOCK_PREDICATE) {
            if (c.source->newer == nullptr) fatal_exit("unexpected NULL value in gc");
            c.source = c.source->newer;
            c.src = c.source->start;
            continue;
        }
        char *end = word_to_addr<char>(header[BLOCK_NEXT_WORD]);
        if (end <= c.src || end > c.source->last + 1) fatal_exit("code block with a bad length in the code zone");
        if (block_is_live(r.pointer_count, c.src, end)) {
            move_block(c, r.pointer_count, end);
        } else {
            free_packs_of(c.src, end);
            c.src = end;
        }
    }
    codezone.top = c.dst;
    codezone.current_segment = c.destination;
    int64_t after = 0;
    const int64_t new_total = codezone_usage(&after);
    if (!quiet_flag) {
        std::fprintf(stderr, " Finished gc codezone in %ldms - now: %ld in use of total %ld \n",
                     static_cast<long>(clock_ms() - r.started_ms), static_cast<long>(after), static_cast<long>(new_total));
        std::fprintf(stderr, "codezone gc removed  %ld bytes \n", static_cast<long>(before - after));
    }
    return before - after;
}

void run_gc_codezone(machine *m) {
    const int32_t started = clock_ms();
    const size_t count = collect_code_pointers(m);
    gc_codezone(m, codegc_request{started, count, true});
}

// Without a machine (code loaded before the first run) nothing is collected yet: the released
// bytes stay counted for the next chance.
void maybe_gc_codezone(machine *m) {
    if (m == nullptr) return;
    int64_t free_bytes = codezone.current_segment->last - codezone.top;
    for (const codezone_segment *s = codezone.current_segment->newer; s != nullptr; s = s->newer) free_bytes += s->last - s->start;
    if (codezone.released_bytes > 0 && codezone.released_bytes > free_bytes && code_state.codegc_flag) {
        run_gc_codezone(m);
        codezone.released_bytes = 0;
    }
}
