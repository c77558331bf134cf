// Query-pack tables: flock indexes and tables, adpack data blocks (see pack_tables.h).
#include "logicore/logicore.h"

#include "code/pack_tables.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <unordered_map>

#include "code/cf_blocks.h"
#include "code/code_zone.h"
#include "core/emulator_state.h"
#include "core/interned_symbols.h"
#include "core/opcode_table.h"
#include "logicore/utilities.h"

namespace {

// Sizes beyond these are refused as malformed: no compiler writes them, and the arena could not
// hold them anyway.
constexpr int64_t MAX_PACK_TABLES = 1 << 24;
// MAX_PACK_BYTES bounds every flock area, flock index and adpack block in bytes.
constexpr int64_t MAX_PACK_BYTES = int64_t{1} << 28;

// Current-index value saved by hold_flock_index. It follows a moved index and drops to 0 when that
// index is freed.
int32_t held_flock_index = 0;

// Pack runs hold an index or block value. Growing an index rewrites them, and freeing one clears
// their reference and saved state.
std::vector<pack_run> runs;

// A current_flock_index of 0 means no index, giving null.
uint32_t *current_index() { return emulator_state.current_flock_index == 0 ? nullptr : flock_index_at(emulator_state.current_flock_index); }

uint32_t *area(const uint32_t *index, int word) { return word_to_addr<uint32_t>(index[word]); }

// Never returns null: a failed allocation exits with the byte count in the message.
void *checked_calloc(int64_t bytes, const char *message)
{
    void *p = arena_calloc(static_cast<size_t>(bytes));
    if (p == nullptr)
        fatal_exit(message, static_cast<long>(bytes));
    return p;
}

// Doubles both areas; table slots and the next free word follow the moves.
void grow_flock_areas(uint32_t *index)
{
    if (!quiet_flag)
        std::fputs("Reallocating flock tables\n", stderr);
    const int64_t size = 2 * static_cast<int64_t>(index[FLOCK_SIZE]);
    if (size > MAX_PACK_BYTES)
        fatal_exit("not enough space for flock tables of size %d.\n", static_cast<long>(size));
    char *old_dynamic = word_to_addr<char>(index[FLOCK_DYNAMIC]);
    char *old_static = word_to_addr<char>(index[FLOCK_STATIC]);
    auto *dynamic_area = static_cast<char *>(arena_realloc(old_dynamic, static_cast<size_t>(size)));
    auto *static_area = dynamic_area ? static_cast<char *>(arena_realloc(old_static, static_cast<size_t>(size))) : nullptr;
    if (dynamic_area == nullptr || static_area == nullptr)
        fatal_exit("not enough space for flock tables of size %d.\n", static_cast<long>(size));
    index[FLOCK_DYNAMIC] = addr_to_word(dynamic_area);
    index[FLOCK_STATIC] = addr_to_word(static_area);
    // Both areas are the same size and a table's offset is the same in each, so one move delta per
    // area fixes every address.
    index[FLOCK_NEXT_FREE] += addr_to_word(static_area) - addr_to_word(old_static);
    index[FLOCK_SIZE] = static_cast<uint32_t>(size);
    // Table i's slot is index[FLOCK_HEADER_WORDS - 1 + i], numbered from 1, and holds a
    // dynamic-area address.
    for (uint32_t i = 1; i <= index[FLOCK_COUNT]; ++i)
        index[FLOCK_HEADER_WORDS - 1 + i] += addr_to_word(dynamic_area) - addr_to_word(old_dynamic);
}

bool static_room(const uint32_t *index, uint32_t bytes)
{
    // True when bytes more still end inside the static area, which is FLOCK_SIZE bytes long.
    return index[FLOCK_NEXT_FREE] + bytes <= index[FLOCK_STATIC] + index[FLOCK_SIZE];
}

// Doubles the slots of the current index; the owner's word 3 follows the move.
uint32_t *grow_flock_index(uint32_t *index)
{
    if (!quiet_flag)
        std::fputs("Reallocating flock_index\n", stderr);
    const int64_t capacity = 2 * static_cast<int64_t>(index[FLOCK_CAPACITY]);
    // One 4-byte word per header field and per table slot.
    const int64_t bytes = 4 * (FLOCK_HEADER_WORDS + capacity);
    if (capacity > MAX_PACK_TABLES)
        fatal_exit("not enough space for flock index of size %d.\n", static_cast<long>(bytes));
    const uint32_t old_word = addr_to_word(index);
    auto *moved = static_cast<uint32_t *>(arena_realloc(index, static_cast<size_t>(bytes)));
    if (moved == nullptr)
        fatal_exit("not enough space for flock index of size %d.\n", static_cast<long>(bytes));
    moved[FLOCK_CAPACITY] = static_cast<uint32_t>(capacity);
    // An owner's word 3 holds its index, as create_flock_index sets it, so it must follow the
    // move.
    if (moved[FLOCK_OWNER] != 0)
        word_to_addr<uint32_t>(moved[FLOCK_OWNER])[3] = addr_to_word(moved);
    // This must be the current index: callers pass the current one, and the held value is matched
    // against current_flock_index.
    if (held_flock_index == emulator_state.current_flock_index)
        held_flock_index = static_cast<int32_t>(addr_to_word(moved));
    for (pack_run &r : runs)  // runs of the pack go on in the moved index
        if (r.index == old_word)
            r.index = addr_to_word(moved);
    // Code blocks registered to the old index stay registered to the moved one.
    for (auto &[code, owner] : cf_state.block_index)
        if (owner == old_word)
            owner = addr_to_word(moved);
    emulator_state.current_flock_index = static_cast<int32_t>(addr_to_word(moved));
    return moved;
}

// --- adpack block layout ---

struct adpack_layout {
    // Byte offsets from the start of an adpack block, in layout order.
    int64_t nodes, trail, activations, retry, groups, dynamic_groups, static_groups, dependents, flags, total;
};

// Example with nodes 2, trail 1, activations 1, groups 1, dependents 3 and H header words: nodes
// 4H, trail 4H+24, activations 4H+48, retry 4H+56, groups 4H+60, group area 44, dynamic groups
// 4H+68, static 4H+112, dependents 4H+156, flags 4H+168, total 4H+171.
adpack_layout layout_of(const adpack_sizes &s)
{
    adpack_layout l{};
    l.nodes = 4 * ADPACK_HEADER_WORDS;
    l.trail = l.nodes + 8 * (s.nodes + 1);
    l.activations = l.trail + 12 * (s.trail + 1);
    l.retry = l.activations + 8 * s.activations;
    l.groups = l.retry + 4;
    // 16 bytes per group record, 4 per member node, and 20 for the root group at the start.
    const int64_t group_area = 16 * s.groups + 4 * s.nodes + 20;
    l.dynamic_groups = l.groups + 4 * (s.groups + 1);
    l.static_groups = l.dynamic_groups + group_area;
    l.dependents = l.static_groups + group_area;
    l.flags = l.dependents + 4 * s.dependents;
    // One flag byte for each node 0 to nodes.
    l.total = l.flags + s.nodes + 1;
    return l;
}

// Capping each count at 2^24 keeps every layout sum far inside int64_t.
bool sizes_valid(const adpack_sizes &s)
{
    const int64_t limit = MAX_PACK_TABLES;
    for (int64_t v : {s.groups, s.nodes, s.activations, s.trail, s.dependents})
        if (v < 0 || v > limit)
            return false;
    return true;
}

// Must equal group_area in layout_of.
uint32_t group_area_bytes(const adpack_sizes &s) { return static_cast<uint32_t>(16 * s.groups + 4 * s.nodes + 20); }

char *block_byte(uint32_t *block, int64_t offset) { return reinterpret_cast<char *>(block) + offset; }

}  // namespace

uint32_t *flock_dynamic_table(const uint32_t *index, int32_t i)
{
    return word_to_addr<uint32_t>(index[FLOCK_HEADER_WORDS - 1 + i]);
}

// The static copy sits at the same offset in the static area as the dynamic copy in the dynamic
// area.
uint32_t *flock_static_table(const uint32_t *index, int32_t i)
{
    const uint32_t slot = index[FLOCK_HEADER_WORDS - 1 + i];
    return word_to_addr<uint32_t>(index[FLOCK_STATIC] + (slot - index[FLOCK_DYNAMIC]));
}

bool flock_index_sizes_valid(int64_t tables, int64_t words)
{
    // A table count below 1 asks for the defaults. Otherwise each table needs two words ahead of
    // its entries, so the area is (words + 2 * tables) * 4 bytes.
    return tables < 1 ||
           (tables <= MAX_PACK_TABLES && words >= 0 && words <= MAX_PACK_BYTES / 4 && (words + 2 * tables) * 4 <= MAX_PACK_BYTES);
}

bool create_flock_index(int64_t tables, int64_t words, uint32_t *owner)
{
    if (!flock_index_sizes_valid(tables, words))
        return false;
    // With defaults, the index and areas grow later through grow_flock_index and grow_flock_areas.
    int64_t capacity = FLOCK_DEFAULT_CAPACITY;
    int64_t size = FLOCK_DEFAULT_AREA_BYTES;
    if (tables >= 1) {
        capacity = tables;
        size = (words + 2 * tables) * 4;
    }
    const int64_t index_bytes = 4 * (FLOCK_HEADER_WORDS + capacity);
    auto *index = static_cast<uint32_t *>(checked_calloc(index_bytes, "not enough space for flock index of size %d.\n"));
    void *dynamic_area = checked_calloc(size, "not enough space for dynamic flock tables of size %d.\n");
    void *static_area = checked_calloc(size, "not enough space for static flock tables of size %d.\n");
    // Owner and index link both ways. The index records its owner, and owner[3] records the index.
    index[FLOCK_OWNER] = owner ? addr_to_word(owner) : 0;
    index[FLOCK_DYNAMIC] = addr_to_word(dynamic_area);
    index[FLOCK_STATIC] = addr_to_word(static_area);
    index[FLOCK_NEXT_FREE] = addr_to_word(static_area);
    index[FLOCK_SIZE] = static_cast<uint32_t>(size);
    index[FLOCK_CAPACITY] = static_cast<uint32_t>(capacity);
    index[FLOCK_COUNT] = 0;
    if (owner)
        owner[3] = addr_to_word(index);
    // The new index becomes current, so new_flock_table and append_flock_word add to it.
    emulator_state.current_flock_index = static_cast<int32_t>(addr_to_word(index));
    return true;
}

// Returns the new table's number from 1, or 0 with no current index.
int32_t new_flock_table()
{
    uint32_t *index = current_index();
    if (index == nullptr)
        return 0;
    // Growing can move the index, so the returned address replaces the old one.
    if (index[FLOCK_COUNT] + 1 > index[FLOCK_CAPACITY])
        index = grow_flock_index(index);
    if (!static_room(index, 8))
        grow_flock_areas(index);
    const uint32_t count = ++index[FLOCK_COUNT];
    const uint32_t offset = index[FLOCK_NEXT_FREE] - index[FLOCK_STATIC];
    // The dynamic copy gets the same offset as the static table being started.
    index[FLOCK_HEADER_WORDS - 1 + count] = index[FLOCK_DYNAMIC] + offset;
    // Only the dynamic count is set here; the rest of the dynamic copy is filled when
    // publish_flock_table copies the static table.
    word_to_addr<uint32_t>(index[FLOCK_DYNAMIC] + offset)[FLOCK_TABLE_COUNT] = 0;
    uint32_t *table = word_to_addr<uint32_t>(index[FLOCK_NEXT_FREE]);
    // Word 0 of a table is the flock-retry opcode; its entries follow the count word.
    table[0] = opcode_handler(OP_flock_retry);
    table[FLOCK_TABLE_COUNT] = 0;
    index[FLOCK_NEXT_FREE] += 8;
    return static_cast<int32_t>(count);
}

// Appends to the newest table only. A table's entries lie right after its header in the static
// area, so each table must be filled before the next is started.
bool append_flock_word(uint32_t word)
{
    uint32_t *index = current_index();
    if (index == nullptr || index[FLOCK_COUNT] == 0)
        return false;
    if (!static_room(index, 4))
        grow_flock_areas(index);
    *word_to_addr<uint32_t>(index[FLOCK_NEXT_FREE]) = word;
    index[FLOCK_NEXT_FREE] += 4;
    // The count lives in the static table; the dynamic copy changes only when published.
    flock_static_table(index, static_cast<int32_t>(index[FLOCK_COUNT]))[FLOCK_TABLE_COUNT] += 1;
    return true;
}

// A null index is ignored. Freeing clears the current and held values, pack runs and code-block
// entries that refer to the index, so none keeps a dead address.
void free_flock_index(uint32_t *index)
{
    if (index == nullptr)
        return;
    arena_free(area(index, FLOCK_DYNAMIC));
    arena_free(area(index, FLOCK_STATIC));
    if (emulator_state.current_flock_index == static_cast<int32_t>(addr_to_word(index)))
        emulator_state.current_flock_index = 0;
    if (held_flock_index == static_cast<int32_t>(addr_to_word(index)))
        held_flock_index = 0;
    for (pack_run &r : runs)
        if (r.index == addr_to_word(index)) {
            r.index = 0;
            r.saved.clear();
        }
    std::erase_if(cf_state.block_index, [index](const auto &entry) { return entry.second == addr_to_word(index); });
    arena_free(index);
}

// Saves the current index so a nested index can be built and the old one restored afterwards.
void hold_flock_index() { held_flock_index = emulator_state.current_flock_index; }

void restore_held_flock_index()
{
    emulator_state.current_flock_index = held_flock_index;
    held_flock_index = 0;
}

// Makes the dynamic copy of table i equal to its static table: opcode, count and all entries,
// count + 2 words.
void publish_flock_table(uint32_t *index, int32_t i)
{
    const uint32_t *from = flock_static_table(index, i);
    std::memcpy(flock_dynamic_table(index, i), from, 4 * (static_cast<size_t>(from[FLOCK_TABLE_COUNT]) + 2));
}

uint32_t *flock_retry_code()
{
    // Allocated once and reused; the opcode is written on every call.
    static uint32_t *word = nullptr;
    if (word == nullptr) {
        word = static_cast<uint32_t *>(arena_alloc(16));
        if (word == nullptr)
            fatal_exit("not enough space for the flock retry word");
    }
    *word = opcode_handler(OP_flock_retry);
    return word;
}

// --- adpack data blocks ---

uint32_t *create_adpack_block(const adpack_sizes &s)
{
    // Returns null for counts out of range or a block over MAX_PACK_BYTES, but exits when
    // allocation fails.
    if (!sizes_valid(s))
        return nullptr;
    const adpack_layout l = layout_of(s);
    if (l.total > MAX_PACK_BYTES)
        return nullptr;
    auto *block = static_cast<uint32_t *>(arena_calloc(static_cast<size_t>(l.total)));
    if (block == nullptr)
        fatal_exit("not enough space to allocate adpack data\n");
    // The header words hold the address of each section.
    block[ADPACK_NODES] = addr_to_word(block_byte(block, l.nodes));
    block[ADPACK_FLAGS] = addr_to_word(block_byte(block, l.flags));
    // The trail starts one word in, so trail[-1] can hold the -1 sentinel before the first entry.
    block[ADPACK_TRAIL_START] = addr_to_word(block_byte(block, l.trail + 4));
    block[ADPACK_ACTIVATIONS] = addr_to_word(block_byte(block, l.activations));
    block[ADPACK_RETRY_CODE] = addr_to_word(block_byte(block, l.retry));
    block[ADPACK_GROUP_TABLE] = addr_to_word(block_byte(block, l.groups));
    block[ADPACK_DYNAMIC_GROUPS] = addr_to_word(block_byte(block, l.dynamic_groups));
    block[ADPACK_STATIC_GROUPS] = addr_to_word(block_byte(block, l.static_groups));
    block[ADPACK_DEPENDENTS] = addr_to_word(block_byte(block, l.dependents));
    // The first 20 bytes of both group areas belong to the root group, so both fills start after
    // it and advance together.
    block[ADPACK_DYNAMIC_FILL] = block[ADPACK_DYNAMIC_GROUPS] + 20;
    block[ADPACK_STATIC_FILL] = block[ADPACK_STATIC_GROUPS] + 20;
    block[ADPACK_DEPENDENTS_FILL] = block[ADPACK_DEPENDENTS];
    *word_to_addr<uint32_t>(block[ADPACK_RETRY_CODE]) = opcode_handler(OP_adpack_retry);
    // Group table entry 0 and node 0 both point at the root's dynamic copy.
    word_to_addr<uint32_t>(block[ADPACK_GROUP_TABLE])[0] = block[ADPACK_DYNAMIC_GROUPS];
    word_to_addr<uint32_t>(block[ADPACK_NODES])[1] = block[ADPACK_DYNAMIC_GROUPS];
    uint32_t *root = word_to_addr<uint32_t>(block[ADPACK_STATIC_GROUPS]);
    // The root has no parent and starts with one member.
    root[GROUP_PARENT] = static_cast<uint32_t>(-1);
    root[GROUP_INITIAL] = root[GROUP_MEMBERS] = root[GROUP_REMAINING] = 1;
    root[GROUP_LIST] = 0;
    uint32_t *trail = word_to_addr<uint32_t>(block[ADPACK_TRAIL_START]);
    trail[-1] = static_cast<uint32_t>(-1);
    trail[0] = trail[1] = 0;
    return block;
}

// Groups are numbered 1 to s.groups, and a parent is -1 or a node number. The record goes into the
// static area, and the group table points at the dynamic record at the same offset.
bool adpack_define_group(uint32_t *block, const adpack_sizes &s, int64_t g, int64_t parent)
{
    if (g < 1 || g > s.groups || parent < -1 || parent > s.nodes)
        return false;
    // False when the static group area has no 16 bytes left.
    const uint32_t area_end = block[ADPACK_STATIC_GROUPS] + group_area_bytes(s);
    if (block[ADPACK_STATIC_FILL] + 16 > area_end)
        return false;
    uint32_t *record = word_to_addr<uint32_t>(block[ADPACK_STATIC_FILL]);
    record[GROUP_PARENT] = static_cast<uint32_t>(parent);
    record[GROUP_INITIAL] = record[GROUP_MEMBERS] = record[GROUP_REMAINING] = 0;
    word_to_addr<uint32_t>(block[ADPACK_GROUP_TABLE])[g] = block[ADPACK_DYNAMIC_FILL];
    block[ADPACK_STATIC_FILL] += 16;
    block[ADPACK_DYNAMIC_FILL] += 16;
    return true;
}

// The member's node goes right after the static area's last record. Members must therefore follow
// their own group's definition, before the next group is defined.
bool adpack_add_member(uint32_t *block, const adpack_sizes &s, int64_t g, uint32_t label, int64_t node, int64_t query)
{
    if (g < 1 || g > s.groups || node < 1 || node > s.nodes)
        return false;
    const uint32_t area_end = block[ADPACK_STATIC_GROUPS] + group_area_bytes(s);
    if (block[ADPACK_STATIC_FILL] + 4 > area_end)
        return false;
    const uint32_t working = word_to_addr<uint32_t>(block[ADPACK_GROUP_TABLE])[g];
    // The group table holds the dynamic address; the static record is found at the same offset in
    // the static area.
    uint32_t *record = word_to_addr<uint32_t>(block[ADPACK_STATIC_GROUPS] + (working - block[ADPACK_DYNAMIC_GROUPS]));
    record[GROUP_INITIAL] += 1;
    record[GROUP_REMAINING] += 1;
    record[GROUP_MEMBERS] += 1;
    *word_to_addr<uint32_t>(block[ADPACK_STATIC_FILL]) = static_cast<uint32_t>(node);
    block[ADPACK_STATIC_FILL] += 4;
    block[ADPACK_DYNAMIC_FILL] += 4;
    uint32_t *pair = word_to_addr<uint32_t>(block[ADPACK_NODES]) + 2 * node;
    pair[0] = label;
    // The second word of a node's pair is its group's dynamic record, with the low bit set for a
    // query node.
    pair[1] = working | (query != 0 ? 1u : 0u);
    return true;
}

// Activations are numbered from 0 to s.activations - 1. Each entry stores its first node and the
// address of its dependents list. All checks run before anything is written, so a false result
// leaves the block unchanged.
bool adpack_define_activation(uint32_t *block, const adpack_sizes &s, int64_t k, int64_t first,
                              const int64_t *dependents, int64_t count)
{
    if (k < 0 || k >= s.activations || first < 0 || first > s.nodes || count < 0)
        return false;
    const uint32_t area_end = block[ADPACK_DEPENDENTS] + static_cast<uint32_t>(4 * s.dependents);
    // The list needs count + 1 words, the last one the terminator.
    if (block[ADPACK_DEPENDENTS_FILL] + 4 * (static_cast<uint64_t>(count) + 1) > area_end)
        return false;
    for (int64_t i = 0; i < count; ++i)
        if (dependents[i] < 1 || dependents[i] > s.nodes)
            return false;
    uint32_t *entry = word_to_addr<uint32_t>(block[ADPACK_ACTIVATIONS]) + 2 * k;
    entry[0] = static_cast<uint32_t>(first);
    entry[1] = block[ADPACK_DEPENDENTS_FILL];
    uint32_t *list = word_to_addr<uint32_t>(block[ADPACK_DEPENDENTS_FILL]);
    for (int64_t i = 0; i < count; ++i)
        list[i] = static_cast<uint32_t>(dependents[i]);
    // Zero ends the list; it cannot be a dependent, which must be 1 to s.nodes.
    list[count] = 0;
    block[ADPACK_DEPENDENTS_FILL] += static_cast<uint32_t>(4 * (count + 1));
    return true;
}

uint32_t adpack_group_area_bytes(const uint32_t *adpack_start)
{
    const auto *operands = reinterpret_cast<const int32_t *>(adpack_start);
    // Operands 1 and 2 of the adpack instruction are the group and node counts, in the same
    // formula as group_area_bytes.
    return static_cast<uint32_t>(16 * operands[1] + 4 * operands[2] + 20);
}

// Runs that refer to the block lose it and their saved state before it is freed.
void free_adpack_block(uint32_t *block)
{
    for (pack_run &r : runs)
        if (r.block == block) {
            r.block = nullptr;
            r.saved.clear();
        }
    arena_free(block);
}

bool is_adpack_choicepoint(const uint32_t *q)
{
    const uint32_t alternative = q[CHP_ALTERNATIVE];
    const uint32_t finish = entries[interned_functor(interned_functor_id::adpack_finish_0)];
    // The choicepoint resumes either 16 bytes into adpack_finish/0's code or at a word holding the
    // adpack-retry opcode, such as a block's retry word.
    if (finish != 0 && alternative == finish + 16)
        return true;
    return alternative != 0 && *word_to_addr<uint32_t>(alternative) == opcode_handler(OP_adpack_retry);
}

namespace {

// Entries inside the half-open range low to high move by delta; all others stay.
void move_entries(uint32_t *table, uint32_t count, uint32_t low, uint32_t high, uint32_t delta)
{
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t &entry = table[FLOCK_TABLE_ENTRIES + k];
        if (entry >= low && entry < high)
            entry += delta;
    }
}

}  // namespace

void move_pack_code(uint32_t *instruction, int op, uint32_t low, uint32_t high, uint32_t delta)
{
    if (op == OP_flock_start) {
        uint32_t *index = word_to_addr<uint32_t>(instruction[3]);
        if (index == nullptr || index[FLOCK_DYNAMIC] == 0 || index[FLOCK_STATIC] == 0)
            fatal_exit("Exiting because unexpected NULL value for flocktable\n");
        // The index records the instruction's new address as its owner.
        index[FLOCK_OWNER] = addr_to_word(instruction);
        for (uint32_t i = 1; i <= index[FLOCK_COUNT]; ++i) {
            // The static count bounds the relocation in both copies.
            const uint32_t count = flock_static_table(index, static_cast<int32_t>(i))[FLOCK_TABLE_COUNT];
            move_entries(flock_static_table(index, static_cast<int32_t>(i)), count, low, high, delta);
            move_entries(flock_dynamic_table(index, static_cast<int32_t>(i)), count, low, high, delta);
        }
    } else if (op == OP_adpack_start) {
        uint32_t *block = word_to_addr<uint32_t>(instruction[ADPACK_BLOCK_WORD]);
        if (block == nullptr)
            fatal_exit("Exiting because unexpected NULL value for adpacktable\n");
        uint32_t *nodes = word_to_addr<uint32_t>(block[ADPACK_NODES]);
        // Node labels 0 to instruction[2] are relocated; their group words point into the block
        // and do not move.
        for (uint32_t n = 0; n <= instruction[2]; ++n)
            if (nodes[2 * n] >= low && nodes[2 * n] < high)
                nodes[2 * n] += delta;
    }
}

void free_pack_data(uint32_t *instruction, int op)
{
    if (op == OP_flock_start)
        free_flock_index(word_to_addr<uint32_t>(instruction[3]));
    else if (op == OP_adpack_start)
        free_adpack_block(word_to_addr<uint32_t>(instruction[ADPACK_BLOCK_WORD]));
}

// --- pack runs ---

std::vector<pack_run> &pack_runs() { return runs; }

// Each dynamic entry is saved as its position in the static table, so a restore still works after
// the tables move. The layout is the table count, then per table its dynamic count and that many
// positions.
void save_flock_tables(const uint32_t *index, std::vector<uint32_t> &saved)
{
    saved.clear();
    saved.push_back(index[FLOCK_COUNT]);
    std::unordered_map<uint32_t, uint32_t> position;
    for (uint32_t i = 1; i <= index[FLOCK_COUNT]; ++i) {
        const uint32_t *st = flock_static_table(index, static_cast<int32_t>(i));
        const uint32_t *dy = flock_dynamic_table(index, static_cast<int32_t>(i));
        const uint32_t count = dy[FLOCK_TABLE_COUNT];
        saved.push_back(count);
        position.clear();
        // Walking down lets the lowest position win when an entry occurs twice.
        for (uint32_t k = st[FLOCK_TABLE_COUNT]; k-- > 0;)
            position[st[FLOCK_TABLE_ENTRIES + k]] = k;
        for (uint32_t k = 0; k < count; ++k) {
            const auto found = position.find(dy[FLOCK_TABLE_ENTRIES + k]);
            // An entry absent from the static table saves UINT32_MAX, which the restore turns into
            // 0.
            saved.push_back(found == position.end() ? UINT32_MAX : found->second);
        }
    }
}

// Tables created after the save have no saved data and are published fresh from their static
// tables. An empty saved vector publishes every table.
void restore_flock_tables(uint32_t *index, const std::vector<uint32_t> &saved)
{
    size_t at = 1;
    const uint32_t tables = saved.empty() ? 0 : saved[0];
    for (uint32_t i = 1; i <= index[FLOCK_COUNT]; ++i) {
        if (i > tables) {
            publish_flock_table(index, static_cast<int32_t>(i));
            continue;
        }
        const uint32_t *st = flock_static_table(index, static_cast<int32_t>(i));
        uint32_t *dy = flock_dynamic_table(index, static_cast<int32_t>(i));
        const uint32_t count = saved[at++];
        dy[FLOCK_TABLE_COUNT] = count;
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t p = saved[at++];
            // Example: saved position 2 restores static entry 2. A position past the static count,
            // including UINT32_MAX, restores 0.
            dy[FLOCK_TABLE_ENTRIES + k] = p < st[FLOCK_TABLE_COUNT] ? st[FLOCK_TABLE_ENTRIES + p] : 0;
        }
    }
}

namespace {

// The three byte ranges of a block that a run changes.
struct work_range {
    int64_t from, bytes;
};
// These ranges are the trail with the activation entries, the dynamic group area and the flag
// bytes. The node pairs, static groups, retry word and dependents are left out.
void adpack_work_ranges(const adpack_sizes &s, work_range out[3])
{
    const adpack_layout l = layout_of(s);
    out[0] = {l.trail, l.retry - l.trail};  // activation trail and activation entries
    out[1] = {l.dynamic_groups, l.static_groups - l.dynamic_groups};
    out[2] = {l.flags, l.total - l.flags};
}

}  // namespace

void save_adpack_work(const uint32_t *block, const adpack_sizes &s, std::vector<uint32_t> &saved)
{
    work_range ranges[3];
    adpack_work_ranges(s, ranges);
    int64_t bytes = 0;
    for (const work_range &r : ranges)
        bytes += r.bytes;
    // The ranges are concatenated, rounded up to whole words. Example: 171 bytes take 43 words.
    saved.assign(static_cast<size_t>((bytes + 3) / 4), 0);
    char *to = reinterpret_cast<char *>(saved.data());
    for (const work_range &r : ranges) {
        std::memcpy(to, reinterpret_cast<const char *>(block) + r.from, static_cast<size_t>(r.bytes));
        to += r.bytes;
    }
}

// s must match the sizes used when saving, so the ranges line up with the saved bytes.
void restore_adpack_work(uint32_t *block, const adpack_sizes &s, const std::vector<uint32_t> &saved)
{
    work_range ranges[3];
    adpack_work_ranges(s, ranges);
    const char *from = reinterpret_cast<const char *>(saved.data());
    for (const work_range &r : ranges) {
        std::memcpy(reinterpret_cast<char *>(block) + r.from, from, static_cast<size_t>(r.bytes));
        from += r.bytes;
    }
}
