// Code-zone segments, block headers, the label index and the external code pointers.
#include "code/code_zone.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "code/cf_blocks.h"
#include "core/opcode_table.h"

codezone_state codezone;

namespace {

// The record is owned by codezone.segment_records, so the returned pointer stays valid for the
// process even after the segment's memory is freed or replaced; start, last, older and newer are
// left for the caller to set.
codezone_segment *new_segment_record()
{
    codezone.segment_records.push_back(std::make_unique<codezone_segment>());
    return codezone.segment_records.back().get();
}

// Usable bytes only: last names the last usable byte, so a segment from 1000 to 1999 gives 1000;
// the margin behind last is not counted.
size_t segment_size(const codezone_segment *segment)
{
    return static_cast<size_t>(segment->last - segment->start) + 1;
}

// Every segment gets CODEZONE_MARGIN_BYTES beyond its usable size; a failed allocation goes to
// fatal_exit with the caller's message.
char *allocate_segment_memory(size_t usable, const char *message)
{
    char *memory = static_cast<char *>(arena_alloc(usable + CODEZONE_MARGIN_BYTES));
    if (!memory)
        fatal_exit(message);
    return memory;
}

// Only word 0 and the kind byte are written; segment_used_bytes and the collector stop at a header
// whose kind is BLOCK_END_OF_SEGMENT.
void write_end_marker(char *at)
{
    auto *words = reinterpret_cast<uint32_t *>(at);
    words[0] = opcode_handler(OP_predicatehead);
    at[BLOCK_KIND_BYTE] = BLOCK_END_OF_SEGMENT;
}

// The block fills its segment alone: the segment itself grows, at least twofold.
char *grow_segment_in_place(size_t bytes)
{
    codezone_segment *segment = codezone.current_segment;
    size_t old_size = segment_size(segment);
    // At least doubling: a 10 MB segment asked for 3 MB more becomes max(13, 20) = 20 MB, asked
    // for 30 MB it becomes 40 MB; arena_realloc may move it, so start and last are reset from its
    // result.
    size_t new_size = std::max(bytes + old_size, 2 * old_size);
    char *memory = static_cast<char *>(
        arena_realloc(segment->start, new_size + CODEZONE_MARGIN_BYTES));
    if (!memory)
        fatal_exit("Out of memory for storing code");
    segment->start = memory;
    segment->last = memory + new_size - 1;
    return memory;
}

// The block moves to the start of a newer segment (a spare one when there is one).
char *move_block_to_newer_segment(size_t bytes, char *start)
{
    // Bytes from the block's start to the old segment's last byte, plus the request: the block's
    // length plus its unused tail plus the growth.
    size_t needed = static_cast<size_t>(codezone.current_segment->last - start) + bytes;
    codezone_segment *next = codezone.current_segment->newer;
    if (next) {
        // A spare newer segment too small for the block is freed and replaced by one at least
        // twice its old size, keeping its record and links.
        if (needed > static_cast<size_t>(next->last - next->start)) {
            arena_free(next->start);
            size_t size = std::max(2 * static_cast<size_t>(next->last - next->start), needed);
            next->start = allocate_segment_memory(size, "Out of memory 308");
            next->last = next->start + size - 1;
        }
    } else {
        // With no spare, a new segment of at least CODEZONE_SEGMENT_BYTES is linked in after the
        // current one.
        next = new_segment_record();
        size_t size = std::max(needed, CODEZONE_SEGMENT_BYTES);
        next->start = allocate_segment_memory(size, "Out of memory 308");
        next->last = next->start + size - 1;
        next->older = codezone.current_segment;
        codezone.current_segment->newer = next;
    }
    codezone.current_segment = next;
    // The block runs from start to top; after copying, its old place gets an end marker, so the
    // old segment's blocks end where this block began.
    size_t block_bytes = static_cast<size_t>(codezone.top - start);
    std::memmove(next->start, start, block_bytes);
    write_end_marker(start);
    return next->start;
}

// Called after each growth: once the current segment begins below the end of its older neighbour,
// segments_increasing drops to 0, and only init_codezone sets it back; release_code_block then
// stops tracking lowest_released_block.
void note_segment_order()
{
    codezone_segment *older = codezone.current_segment->older;
    if (!codezone.segments_increasing || !older || older->last <= codezone.current_segment->start)
        return;
    codezone.segments_increasing = 0;
    if (!quiet_flag)
        std::fprintf(stderr, " codezone segments no longer increasing %p < %p  \n",
                     static_cast<void *>(codezone.current_segment->start),
                     static_cast<void *>(older->last));
}

} // namespace

void init_codezone(size_t first_segment_bytes)
{
    // The new segment has no older link, so earlier segments drop out of usage counts,
    // code_zone_holds and collection.
    codezone_segment *segment = new_segment_record();
    segment->start = static_cast<char *>(arena_alloc(first_segment_bytes + CODEZONE_MARGIN_BYTES));
    if (!segment->start)
        fatal_exit("not enough space to allocate the code zone \n");
    segment->last = segment->start + first_segment_bytes - 1;
    codezone.current_segment = segment;
    codezone.top = segment->start;
    codezone.released_bytes = 0;
    codezone.lowest_released_block = nullptr;
    codezone.segments_increasing = 1;
    set_code_zone_low_address(lowest_segment_start);
    init_module_table();
}

void reset_code_zone(size_t first_segment_bytes)
{
    // Every functor loses its code first, so no entry keeps pointing into the abandoned chain.
    for (int32_t f = 0; f < functor_count(); ++f)
        entries[f] = 0;
    codezone.exptrs_count = 0;
    reset_cf_blocks();
    init_codezone(first_segment_bytes);
}

void build_label_index()
{
    codezone.label_index.clear();
    // The table holds a handler for each opcode, zero for the file-only ones, and ends in zero.
    if (instr_labels_table[OPCODE_COUNT] != 0)
        fatal_exit("last entry in instr_labels was expected to be the zero address (non-zero one found!!!\n");
    // Only machine opcodes enter the index; after sorting by handler, equal neighbours would mean
    // two opcodes share one handler and the mapping back would be ambiguous, so that case is
    // fatal.
    for (int op = 0; op < OPCODE_COUNT; ++op)
        if (is_machine_opcode(op))
            codezone.label_index.push_back({instr_labels_table[op], static_cast<uint16_t>(op)});
    std::sort(codezone.label_index.begin(), codezone.label_index.end(),
              [](const label_index_entry &a, const label_index_entry &b) {
                  return a.handler < b.handler;
              });
    for (size_t i = 1; i < codezone.label_index.size(); ++i)
        if (codezone.label_index[i].handler == codezone.label_index[i - 1].handler)
            fatal_exit("instructions %ld share one handler", codezone.label_index[i].opcode);
}

int find_opcode(uint32_t handler)
{
    // lower_bound finds the first entry whose handler is not below the one asked for; reaching the
    // end or a different handler means the word is no handler.
    auto found = std::lower_bound(codezone.label_index.begin(), codezone.label_index.end(), handler,
                                  [](const label_index_entry &e, uint32_t h) {
                                      return e.handler < h;
                                  });
    if (found == codezone.label_index.end() || found->handler != handler)
        return -1;
    return found->opcode;
}

int label_to_opcode(uint32_t handler)
{
    int op = find_opcode(handler);
    if (op < 0)
        fatal_exit("Instruction not found");
    return op;
}

uint32_t opcode_handler(int op)
{
    return instr_labels_table[op];
}

bool lacks_debug_entry(int32_t functor)
{
    // A functor without code (entry 0) is reported as not lacking; otherwise the first word of its
    // code is compared with the debug_entry handler.
    const uint32_t entry = entries[functor];
    return entry != 0 && *word_to_addr<uint32_t>(entry) != opcode_handler(OP_debug_entry);
}

void name_debug_entry(int32_t functor)
{
    const uint32_t entry = entries[functor];
    if (entry == 0) return;
    auto *words = word_to_addr<uint32_t>(entry);
    // Word 1 of the debug_entry instruction holds the functor; code starting with any other
    // instruction is left alone.
    if (words[0] == opcode_handler(OP_debug_entry)) words[1] = static_cast<uint32_t>(functor);
}

void emit_block_header(char *&top, int kind, uint32_t next, int32_t functor)
{
    auto *words = reinterpret_cast<uint32_t *>(top);
    words[0] = opcode_handler(OP_predicatehead);
    // Word 1 is zeroed before the kind byte, which lies inside it, so bytes 5 to 7 read zero.
    words[1] = 0;
    top[BLOCK_KIND_BYTE] = static_cast<char>(kind);
    words[BLOCK_NEXT_WORD] = next;
    words[BLOCK_FUNCTOR_WORD] = static_cast<uint32_t>(functor);
    top += BLOCK_HEADER_BYTES;
}

void grow_codezone(size_t bytes, char *&start)
{
    // A block that begins its segment grows the segment itself, otherwise it moves; top keeps its
    // offset from start, so a 300-byte block moved to 0x5000 leaves top at 0x5000 + 300.
    char *new_place = start == codezone.current_segment->start
                          ? grow_segment_in_place(bytes)
                          : move_block_to_newer_segment(bytes, start);
    note_segment_order();
    codezone.top = new_place + (codezone.top - start);
    start = new_place;
}

void reserve_code(size_t bytes)
{
    // With start at top the block is empty: at a segment's start the segment grows, elsewhere the
    // old segment is closed at top and work continues in a newer one.
    char *start = codezone.top;
    grow_codezone(bytes, start);
}

int64_t segment_used_bytes(const char *segment_start)
{
    int64_t used = 0;
    const char *block = segment_start;
    // Walks headers through their next word; released but uncollected blocks count as used, since
    // their headers remain.
    while (block[BLOCK_KIND_BYTE] != BLOCK_END_OF_SEGMENT) {
        const auto *words = reinterpret_cast<const uint32_t *>(block);
        const char *next = word_to_addr<const char>(words[BLOCK_NEXT_WORD]);
        used += next - block;
        block = next;
    }
    return used;
}

int64_t codezone_usage(int64_t *used)
{
    // The current segment counts only up to top; older ones are walked header by header, while
    // spare newer segments count neither as total nor as used.
    int64_t total = static_cast<int64_t>(segment_size(codezone.current_segment));
    *used = codezone.top - codezone.current_segment->start;
    for (codezone_segment *s = codezone.current_segment->older; s; s = s->older) {
        total += static_cast<int64_t>(segment_size(s));
        *used += segment_used_bytes(s->start);
    }
    return total;
}

uint32_t lowest_segment_start()
{
    // Before any zone exists the answer is 0; otherwise the minimum over the chain, as segments
    // need not lie in increasing order.
    if (!codezone.current_segment)
        return 0;
    uint32_t lowest = addr_to_word(codezone.current_segment->start);
    for (codezone_segment *s = codezone.current_segment->older; s; s = s->older)
        lowest = std::min(lowest, addr_to_word(s->start));
    return lowest;
}

int32_t code_owner_functor(uint32_t address)
{
    // A linear scan for the highest entry not above address: with entries 0x1000 for functor 3 and
    // 0x1400 for functor 7, address 0x1420 gives 7; an address below every entry keeps owner 0.
    uint32_t best = lowest_segment_start();
    int32_t owner = 0;
    for (int32_t f = 0; f < functor_count(); ++f) {
        uint32_t entry = entries[f];
        if (entry != 0 && entry <= address && entry > best) {
            best = entry;
            owner = f;
        }
    }
    return owner;
}

bool code_zone_holds(uint32_t address)
{
    const char *at = word_to_addr<const char>(address);
    // Walks only the current and older segments, so a spare newer segment does not count.
    for (const codezone_segment *s = codezone.current_segment; s; s = s->older)
        if (at >= s->start && at <= s->last)
            return true;
    return false;
}

void release_code_block(uint32_t entry)
{
    // A predicate compiled in place has its block on the heap: the heap collector lets it go
    // once no entry names it.
    if (!code_zone_holds(entry))
        return;
    // The header lies 16 bytes before the entry; with the header at 0x2000 and next word 0x2400,
    // 1024 bytes count as released, while a block still open adds nothing.
    char *header = word_to_addr<char>(entry) - BLOCK_HEADER_BYTES;
    const auto *words = reinterpret_cast<const uint32_t *>(header);
    if (words[BLOCK_NEXT_WORD] != BLOCK_OPEN)
        codezone.released_bytes += static_cast<int32_t>(words[BLOCK_NEXT_WORD] - addr_to_word(header));
    // Tracked only while segments increase, since only then does the collector start from the
    // lowest released block.
    if (codezone.segments_increasing && (!codezone.lowest_released_block || header < codezone.lowest_released_block))
        codezone.lowest_released_block = header;
}

// --- external code pointers -----------------------------------------------------------------

namespace {

void add_code_pointer(uint32_t address, void *slot, bool native)
{
    if (codezone.exptrs_count == codezone.exptrs_capacity) {
        // Capacity starts at 64 and doubles; realloc keeps earlier entries, and reset collections
        // keep the capacity.
        size_t capacity = codezone.exptrs_capacity ? 2 * codezone.exptrs_capacity : 64;
        auto *grown = static_cast<code_pointer *>(
            std::realloc(codezone.exptrs, capacity * sizeof(code_pointer)));
        if (!grown)
            fatal_exit("Error reallocating external code pointers");
        codezone.exptrs = grown;
        codezone.exptrs_capacity = capacity;
    }
    codezone.exptrs[codezone.exptrs_count++] = {address, slot, native};
}

void add_native_pointer(uint32_t **field)
{
    // The slot is the pointer field itself, so the collector writes a native pointer back rather
    // than a word.
    add_code_pointer(addr_to_word(*field), field, true);
}

// Created on first use: modules register their roots from static initialisers.
std::vector<uint32_t **> &code_roots()
{
    static std::vector<uint32_t **> roots;
    return roots;
}

// Adds the continuation slot of every environment from frame down the chain, marking each
// visited frame in bit 0 of its previous-environment word.
void add_environment_chain(machine *m, uint32_t *frame)
{
    // Stops at null, at local_end or at a frame already marked, so an environment shared by
    // several chains is added once.
    while (frame && frame != m->local_end && (frame[ENV_PREVIOUS_E] & 1u) == 0) {
        add_code_pointer(frame[ENV_CP], &frame[ENV_CP], false);
        // Read before the mark is set, so the next frame's address has bit 0 clear.
        uint32_t previous = frame[ENV_PREVIOUS_E];
        frame[ENV_PREVIOUS_E] |= 1u;
        frame = word_to_addr<uint32_t>(previous);
    }
}

void clear_environment_marks(machine *m, size_t first)
{
    for (size_t i = first; i < codezone.exptrs_count; ++i) {
        // Native entries are machine fields; only word slots inside the local stack have their
        // mark, taken as the word just below the slot, cleared.
        if (codezone.exptrs[i].native_slot)
            continue;
        auto *slot = static_cast<uint32_t *>(codezone.exptrs[i].slot);
        if (slot > m->local_top && slot <= m->local_end)
            slot[-1] &= ~1u;
    }
}

} // namespace

size_t collect_code_pointers(machine *m)
{
    // Order matters: frames are marked while chains are walked and unmarked before entries, the
    // excluded array and roots are added, so no bit 0 stays set.
    if (!m)
        fatal_exit("Code gc, before code starts running!");
    // The table is rebuilt from scratch on every call; only its capacity survives.
    codezone.exptrs_count = 0;
    add_native_pointer(&m->saved_P);
    add_native_pointer(&m->CP);
    // Marks are cleared from this index on, skipping the two register entries.
    size_t first_frame_entry = codezone.exptrs_count;
    add_environment_chain(m, m->E);
    for (uint32_t *b = m->B; b > m->choicepoint_start;
         b = frame_ptr(b, CHP_PREVIOUS_B)) {
        add_code_pointer(b[CHP_ALTERNATIVE], &b[CHP_ALTERNATIVE], false);
        add_code_pointer(b[CHP_CP], &b[CHP_CP], false);
        add_environment_chain(m, frame_ptr(b, CHP_E));
    }
    clear_environment_marks(m, first_frame_entry);
    for (int32_t f = 0; f < functor_count(); ++f)
        if (entries[f] != 0)
            add_code_pointer(entries[f], &entries[f], false);
    for (uint32_t *x = m->excluded_top; x > m->excluded_start;) {
        --x;
        add_code_pointer(*x, x, false);
    }
    for (uint32_t **root : code_roots())
        if (*root)
            add_native_pointer(root);
    // Sorted by address so the collector can binary-search the pointers into each block; the order
    // among equal addresses is unspecified.
    std::sort(codezone.exptrs, codezone.exptrs + codezone.exptrs_count,
              [](const code_pointer &a, const code_pointer &b) { return a.address < b.address; });
    return codezone.exptrs_count;
}

void register_code_root(uint32_t **field)
{
    code_roots().push_back(field);
}

void unregister_code_root(uint32_t **field)
{
    // Removes every registration of field, so a root registered twice goes with one call.
    std::erase(code_roots(), field);
}
