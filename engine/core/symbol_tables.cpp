// Atoms, functors and modules: process-wide tables, interned once, never freed. Atoms live in
// segments that never move; functab and entries move when they grow; names live in the
// character pool and never move.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/interned_symbols.h"
#include "core/name_cache.h"
#include "core/symbol_hash.h"
#include "logicore/symbols.h"
#include "logicore/utilities.h"

// Segment pointers: atom number = segment × ATOM_SEGMENT_SPAN + index, and slot 0 of each segment
// keeps the segment's capacity in its module field, so indices start at 1.
atom_entry *atomi1tab[ATOM_SEGMENT_COUNT];
// Indexed by functor number and reallocated as functors are added, so a pointer into it may not
// outlast a func_lookup that creates one.
functor_entry *functab = nullptr;
// Per functor, a code address: pred_entry_lookup reads it, code_owner_name_arity compares it with
// addresses, and a new functor's slot starts at 0, which the owner search skips.
uint32_t *entries = nullptr;
term_cell nil_atom = 0;
int32_t used_atoms[USED_ATOMS_WORDS];
int32_t used_functors[USED_FUNCTORS_WORDS];
term_cell used_functors_tagged = 0;
term_cell yes_atom_cell = 0;
term_cell order_atom_cells[3] = {0, 0, 0};
term_cell no_atom_cell = 0;

loader_table_state loader_tables;

namespace {

// atom_hash and functor_hash results fall in 0..100006.
constexpr int32_t HASH_MODULUS = 100007;
constexpr int32_t FIRST_POOL_BLOCK = 50000;

// Blocks are linked newest first through next and never freed, so names stay where charpool_add
// put them.
struct pool_block {
    char *start;
    char *last;      // the block's last byte
    char *used_end;  // fill position recorded when the block was left
    pool_block *next;
};

struct atom_state {
    bool ready = false;
    atom_entry *segment = nullptr;
    int32_t segment_number = 0;
    // Next free index in the current segment; it starts at 1 because slot 0 holds the capacity.
    int32_t fill = 1;
    int32_t capacity = 0;
    int32_t count = 0;
    symbol_hash hash;
};

struct functor_state {
    int32_t count = 0;
    int32_t capacity = 0;
    symbol_hash hash;
};

struct module_state {
    bool ready = false;
    int32_t *names = nullptr;  // atom number of each module's name
    int32_t count = 0;
    int32_t capacity = 0;
    symbol_hash hash;
};

pool_block *pool = nullptr;
char *pool_fill = nullptr;
atom_state atoms;
functor_state functors;
module_state modules;
// Set by set_code_zone_low_address; its result is the floor of code_owner_name_arity's search.
uint32_t (*code_zone_low)() = nullptr;

// Lets lookups that run before init_symbol_tables set the tables up first.
void ensure_tables() {
    if (!atoms.ready) init_symbol_tables();
}

// The new block's next is the current pool, and last is start + size - 1.
pool_block *new_pool_block(size_t size) {
    auto *block = static_cast<pool_block *>(std::malloc(sizeof(pool_block)));
    char *text = static_cast<char *>(std::malloc(size));
    if (block == nullptr || text == nullptr) return nullptr;
    *block = {text, text + size - 1, text, pool};
    return block;
}

void *checked_malloc(size_t bytes, const char *failure) {
    void *p = std::malloc(bytes);
    if (p == nullptr) fatal_exit(failure);
    return p;
}

// Adds the full 4-byte groups as little-endian words, then folds the 0 to 3 trailing bytes as
// signed chars in base 256; for "abcde" the 'e' alone forms the tail value 101.
uint32_t name_sum(const char *text, int32_t length) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    uint32_t s = 0;
    int32_t i = 0;
    for (; i + 4 <= length; i += 4)
        s += bytes[i] | (uint32_t{bytes[i + 1]} << 8) | (uint32_t{bytes[i + 2]} << 16) |
             (uint32_t{bytes[i + 3]} << 24);
    uint32_t t = 0;
    for (; i < length; ++i) t = t * 256u + static_cast<uint32_t>(static_cast<signed char>(text[i]));
    return s + t;
}

// Clears the sign bit, then takes the remainder, so the result is 0..100006.
int32_t reduce_hash(uint32_t h) { return static_cast<int32_t>((h & 0x7FFFFFFFu) % HASH_MODULUS); }

// Where an atom or functor goes in its hash table. The documented hash values (atom_hash,
// functor_hash) span only 100,007 values and collide on names that differ in one digit, so
// millions of generated names would make long chains; placement uses a well-mixed hash of all
// 32 bits instead, so that a lookup costs about one probe however many symbols exist.
uint32_t placement_hash(const char *text, int32_t length, uint32_t salt) {
    // FNV-1a over the bytes from a salted basis, followed by shift-multiply steps that spread the
    // input bits over the whole word.
    uint32_t h = 2166136261u ^ salt;
    for (int32_t i = 0; i < length; ++i) h = (h ^ static_cast<unsigned char>(text[i])) * 16777619u;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    return h ^ (h >> 16);
}

uint32_t atom_placement(const char *text, int32_t length, int32_t module) {
    return placement_hash(text, length, static_cast<uint32_t>(module));
}

uint32_t functor_placement(const char *text, int32_t length, int32_t arity, int32_t module) {
    // The salt mixes module and arity, so the same name with another arity or module usually lands
    // elsewhere.
    return placement_hash(text, length, static_cast<uint32_t>(module) * 0x9E3779B9u + static_cast<uint32_t>(arity));
}

// Atom and functor entries keep their placement hash as their key: a chain is searched by the
// key before any name is compared, and growth splits chains without hashing names again.
uint32_t placement_rehash(const symbol_hash_entry &e) { return static_cast<uint32_t>(e.key); }

// A module's key is its name's atom number, so its bucket is that number & mask.
uint32_t module_rehash(const symbol_hash_entry &e) { return static_cast<uint32_t>(e.key); }

// Opens the next segment at twice the last one's capacity, capped at ATOM_SEGMENT_SPAN. Older
// segments stay allocated and unmoved, which keeps atom_entry pointers valid. The call is fatal
// once the segment count is reached.
void open_atom_segment() {
    if (++atoms.segment_number == ATOM_SEGMENT_COUNT)
        fatal_exit("too many atoms: boundary for atom table reached!! \n");
    const int32_t capacity = atoms.capacity * 2 < ATOM_SEGMENT_SPAN ? atoms.capacity * 2 : ATOM_SEGMENT_SPAN;
    if (!quiet_flag)
        std::fprintf(stderr, "\n Decided to expand atom table with %ld atoms!!!!! \n", long{capacity});
    auto *segment = static_cast<atom_entry *>(
        checked_malloc(sizeof(atom_entry) * capacity, "not enough space to allocate the atom table zone \n"));
    segment[0] = {capacity, nullptr};
    atomi1tab[atoms.segment_number] = segment;
    atoms.segment = segment;
    atoms.capacity = capacity;
    atoms.fill = 1;
}

// The number is segment × ATOM_SEGMENT_SPAN + slot: in segment 2 at fill 5 it is 2 × SPAN + 5. The
// name is copied into the pool.
int32_t create_atom(int32_t module, const char *name, int32_t length) {
    if (atoms.fill == atoms.capacity) open_atom_segment();
    atoms.segment[atoms.fill] = {module, charpool_add(length, name)};
    const int32_t number = atoms.segment_number * ATOM_SEGMENT_SPAN + atoms.fill;
    ++atoms.fill;
    ++atoms.count;
    return number;
}

// Grows functab and entries together by FUNCTOR_TABLE_STEP and zeroes the new entries slots; it is
// fatal when either realloc fails.
void grow_functor_arrays() {
    const int32_t capacity = functors.capacity + FUNCTOR_TABLE_STEP;
    if (!quiet_flag) std::fprintf(stderr, "extending functor-related tables: current size %ld\n", long{capacity});
    auto *table = static_cast<functor_entry *>(std::realloc(functab, sizeof(functor_entry) * capacity));
    if (table == nullptr) fatal_exit("not enough space to reallocate functab\n");
    functab = table;
    auto *codes = static_cast<uint32_t *>(std::realloc(entries, sizeof(uint32_t) * capacity));
    if (codes == nullptr) fatal_exit("not enough space to reallocate entries\n");
    entries = codes;
    std::memset(entries + functors.capacity, 0, sizeof(uint32_t) * FUNCTOR_TABLE_STEP);
    functors.capacity = capacity;
}

int32_t create_functor(int32_t module, int32_t arity, const char *name, int32_t length) {
    // The number is taken first, and growth follows as soon as count reaches capacity, so the slot
    // written below is always within the arrays; with capacity C, creating functor C - 1 grows
    // them.
    const int32_t number = functors.count++;
    if (functors.count == functors.capacity) grow_functor_arrays();
    functab[number] = {arity, module, charpool_add(length, name), 0};
    entries[number] = 0;
    return number;
}

void grow_module_names() {
    const int32_t capacity = modules.capacity * 2;
    auto *names = static_cast<int32_t *>(std::realloc(modules.names, sizeof(int32_t) * capacity));
    if (names == nullptr) fatal_exit("not enough memory for module-table");
    modules.names = names;
    modules.capacity = capacity;
}

}  // namespace

// Idempotent through atoms.ready, which is set last. Hash requests of 2000 and 6000 give 2048 and
// 8192 buckets.
void init_symbol_tables() {
    if (atoms.ready) return;
    pool = new_pool_block(FIRST_POOL_BLOCK);
    if (pool == nullptr)
        fatal_exit("not enough space to allocate the character pool (for atoms and functions) \n");
    pool_fill = pool->start;
    loader_tables.tempsymbtab = static_cast<uint32_t *>(checked_malloc(sizeof(uint32_t) * TEMP_SYMBOL_TABLE_SIZE,
                                                         "not enough space to allocate tempsymbtab\n"));
    loader_tables.tempsymbtab_capacity = TEMP_SYMBOL_TABLE_SIZE;
    atoms.segment = static_cast<atom_entry *>(checked_malloc(
        sizeof(atom_entry) * FIRST_ATOM_SEGMENT_SIZE, "not enough space to allocate the atom table zone \n"));
    atoms.segment[0] = {FIRST_ATOM_SEGMENT_SIZE, nullptr};
    atomi1tab[0] = atoms.segment;
    atoms.capacity = FIRST_ATOM_SEGMENT_SIZE;
    symbol_hash_create(atoms.hash, 2000);
    symbol_hash_create(functors.hash, 6000);
    if (atoms.hash.entries == nullptr) fatal_exit("expansion of atom hash table failed");
    if (functors.hash.entries == nullptr) fatal_exit("expansion of functor hash table failed");
    functab = static_cast<functor_entry *>(
        checked_malloc(sizeof(functor_entry) * FUNCTOR_TABLE_STEP, "not enough space to allocate functab\n"));
    entries = static_cast<uint32_t *>(std::calloc(FUNCTOR_TABLE_STEP, sizeof(uint32_t)));
    if (entries == nullptr) fatal_exit("not enough space to allocate entries\n");
    functors.capacity = FUNCTOR_TABLE_STEP;
    loader_tables.label_table = static_cast<uint32_t *>(
        checked_malloc(sizeof(uint32_t) * LOADER_LABEL_COUNT, "could not allocate memory for labels"));
    loader_tables.clause_address_table = static_cast<uint32_t *>(
        checked_malloc(sizeof(uint32_t) * LOADER_LABEL_COUNT, "could not allocate memory for labels"));
    loader_tables.label_table_capacity = loader_tables.clause_address_capacity = LOADER_LABEL_COUNT;
    atoms.ready = true;
}

// Kept apart from the symbol tables and made at latest by the first module_index call, with 8
// names and 4 buckets.
void init_module_table() {
    if (modules.ready) return;
    modules.capacity = 8;
    modules.names = static_cast<int32_t *>(checked_malloc(sizeof(int32_t) * 8, "not enough memory for module-table"));
    symbol_hash_create(modules.hash, 4);
    if (modules.hash.entries == nullptr) fatal_exit("not enough memory for module-table");
    modules.ready = true;
}

// Copies text and a terminating zero into the current block. When the block lacks length + 1
// bytes, its fill is recorded and a new block replaces it, of the same size or of 2 × length + 3
// bytes when the string would not fit one. A 60000-byte name after a 50000-byte block gets 120003
// bytes, and the rest of the old block goes unused.
char *charpool_add(int32_t length, const char *text) {
    ensure_tables();
    // Bytes left are last - pool_fill + 1, since last is the block's final byte.
    if (length + 1 > pool->last - pool_fill + 1) {
        pool->used_end = pool_fill;
        const long block_size = pool->last - pool->start + 1;
        const long size = length + 1 > block_size ? 2L * length + 3 : block_size;
        pool_block *block = new_pool_block(static_cast<size_t>(size));
        if (block == nullptr)
            fatal_exit("not enough space to allocate additional space for the character pool (for atoms and functions) \n");
        pool = block;
        pool_fill = block->start;
    }
    char *copy = pool_fill;
    std::memcpy(copy, text, static_cast<size_t>(length));
    copy[length] = '\0';
    pool_fill += length + 1;
    return copy;
}

// The documented hash value; table placement uses atom_placement instead.
int32_t atom_hash(const char *text, int32_t length, int32_t module) {
    return reduce_hash(name_sum(text, length) + static_cast<uint32_t>(module));
}

int32_t functor_hash(const char *text, int32_t length, int32_t arity, int32_t module) {
    return reduce_hash(name_sum(text, length) + (static_cast<uint32_t>(arity) << 8) +
                       static_cast<uint32_t>(module));
}

// Null for a number of 0 or below, a segment past the table or not yet opened, slot 0, or a slot
// not yet filled; the current segment stops at fill, older ones at the capacity stored in their
// slot 0.
atom_entry *atom_entry_of(int32_t atom_number) {
    if (atom_number <= 0) return nullptr;
    const int32_t segment = atom_number >> ATOM_SEGMENT_SHIFT;
    const int32_t index = atom_number & (ATOM_SEGMENT_SPAN - 1);
    if (segment >= ATOM_SEGMENT_COUNT || atomi1tab[segment] == nullptr || index == 0) return nullptr;
    if (segment < atoms.segment_number ? index >= atomi1tab[segment][0].module : index >= atoms.fill)
        return nullptr;
    return &atomi1tab[segment][index];
}

int32_t atom_lookup(int32_t module, const char *name) {
    ensure_tables();
    const auto length = static_cast<int32_t>(std::strlen(name));
    bool created = false;
    // The placement hash is both the bucket hash and the entry key, so the match rejects most
    // other entries on the key before comparing names.
    const auto placement = static_cast<int32_t>(atom_placement(name, length, module));
    const int32_t number = symbol_hash_find_or_add(
        atoms.hash, static_cast<uint32_t>(placement), placement,
        [&](const symbol_hash_entry &e) {
            if (e.key != placement) return false;
            const atom_entry *a = atom_entry_of(e.value);
            return std::strcmp(name, a->name) == 0 && a->module == module;
        },
        [&] { return create_atom(module, name, length); }, &created);
    // find_or_add takes free_head without checking it, so the table grows right after the
    // insertion that used the last free overflow entry, leaving entries ready for the next call.
    if (created && atoms.hash.free_head == 0 && !symbol_hash_grow(atoms.hash, placement_rehash))
        fatal_exit("expansion of atom hash table failed");
    return number;
}

int32_t func_lookup(int32_t module, int32_t arity, const char *name) {
    ensure_tables();
    const auto length = static_cast<int32_t>(std::strlen(name));
    bool created = false;
    const auto placement = static_cast<int32_t>(functor_placement(name, length, arity, module));
    const int32_t number = symbol_hash_find_or_add(
        functors.hash, static_cast<uint32_t>(placement), placement,
        [&](const symbol_hash_entry &e) {
            if (e.key != placement) return false;
            const functor_entry &f = functab[e.value];
            return f.arity == arity && std::strcmp(name, f.name) == 0 && f.module == module;
        },
        [&] { return create_functor(module, arity, name, length); }, &created);
    if (created && functors.hash.free_head == 0 && !symbol_hash_grow(functors.hash, placement_rehash))
        fatal_exit("expansion of functor hash table failed");
    return number;
}

namespace {

// Direct-mapped caches of the two name mappings. Symbols are never removed, so an entry stays
// true once made; a collision only replaces it.
constexpr uint32_t NAME_CACHE_SIZE = 4096;
// -1 in atom and arity marks a slot that no lookup has filled.
struct functor_by_name {
    int32_t atom = -1, arity = -1, functor = 0;
};
struct name_by_functor {
    int32_t functor = -1, atom = 0;
};
functor_by_name functor_cache[NAME_CACHE_SIZE];
name_by_functor name_cache[NAME_CACHE_SIZE];

}  // namespace

int32_t functor_of_atom(int32_t atom_number, int32_t arity) {
    // The index is the top 12 bits of a multiplicative hash of atom and arity, 0..4095.
    functor_by_name &slot =
        functor_cache[(static_cast<uint32_t>(atom_number) * 0x9E3779B1u + static_cast<uint32_t>(arity) * 0x85EBCA6Bu) >> 20];
    if (slot.atom != atom_number || slot.arity != arity) {
        const atom_entry *a = atom_entry_of(atom_number);
        // A miss looks the functor up by the atom's module and name, creating it when new, and
        // replaces whatever the slot held.
        slot = {atom_number, arity, func_lookup(a->module, arity, a->name)};
    }
    return slot.functor;
}

int32_t name_atom_of_functor(int32_t functor_number) {
    // Low 12 bits of the functor number: functors are numbered in order, so any 4096 consecutive
    // ones share no slot.
    name_by_functor &slot = name_cache[static_cast<uint32_t>(functor_number) & (NAME_CACHE_SIZE - 1)];
    if (slot.functor != functor_number) {
        const functor_entry &f = functab[functor_number];
        // atom_lookup creates the name atom in the functor's module when it does not exist.
        slot = {functor_number, atom_lookup(f.module, f.name)};
    }
    return slot.atom;
}

// Interns the functor when new, so an unknown predicate yields 0, the value a new functor's slot
// starts with.
uint32_t pred_entry_lookup(int32_t module, int32_t arity, const char *name) {
    return entries[func_lookup(module, arity, name)];
}

// Unlike atom_lookup, this grows before inserting. When the module's bucket is occupied and no
// overflow entry is free, it searches the chain and returns a hit; otherwise it grows and loops,
// so the bucket is recomputed with the new mask.
int32_t module_index(int32_t atom_number) {
    init_module_table();
    const uint32_t key = static_cast<uint32_t>(atom_number);
    for (;;) {
        const symbol_hash_entry &bucket = modules.hash.entries[key & modules.hash.mask];
        if (bucket.next != -1 && modules.hash.free_head == 0) {
            // The chain may need an overflow entry and none is free: look first, then grow.
            for (int32_t at = static_cast<int32_t>(key & modules.hash.mask);; at = modules.hash.entries[at].next) {
                if (modules.hash.entries[at].key == atom_number) return modules.hash.entries[at].value;
                if (modules.hash.entries[at].next == 0) break;
            }
            if (!symbol_hash_grow(modules.hash, module_rehash))
                fatal_exit("expansion of module hash table failed");
            continue;
        }
        bool created = false;
        return symbol_hash_find_or_add(
            modules.hash, key, atom_number,
            [&](const symbol_hash_entry &e) { return e.key == atom_number; },
            [&] {
                // The module number is the count before the increment, and names[number] records
                // its atom.
                if (modules.count == modules.capacity) grow_module_names();
                modules.names[modules.count] = atom_number;
                return modules.count++;
            },
            &created);
    }
}

// Fatal when the number falls outside what a term cell can carry.
term_cell checked_atom_cell(int32_t atom_number) {
    if (atom_number < 0 || atom_number > MAX_CELL_ATOM_NUMBER)
        fatal_exit("atom number %ld does not fit in a term cell", atom_number);
    return make_atom(atom_number);
}

// The header carries the arity read from functab.
term_cell checked_functor_header(int32_t functor_number) {
    if (functor_number < 0 || functor_number > MAX_HEADER_FUNCTOR)
        fatal_exit("functor number %ld does not fit in a term cell", functor_number);
    return make_functor_header(functor_number, static_cast<uint32_t>(functab[functor_number].arity));
}

term_cell atom_cell(int32_t module, const char *name) { return checked_atom_cell(atom_lookup(module, name)); }

term_cell functor_header_cell(int32_t module, int32_t arity, const char *name) {
    return checked_functor_header(func_lookup(module, arity, name));
}

int32_t atom_count() { return atoms.count; }
int32_t functor_count() { return functors.count; }
int32_t functor_capacity() { return functors.capacity; }
int32_t module_count() { return modules.count; }
// 0 for a module number out of range.
int32_t module_name_atom(int32_t module) {
    return module >= 0 && module < modules.count ? modules.names[module] : 0;
}
uint32_t atom_hash_buckets() { return symbol_hash_buckets(atoms.hash); }
uint32_t functor_hash_buckets() { return symbol_hash_buckets(functors.hash); }
// 0 until the module table has been made.
uint32_t module_hash_buckets() { return modules.ready ? symbol_hash_buckets(modules.hash) : 0; }

void set_code_zone_low_address(uint32_t (*lowest_segment_start)()) { code_zone_low = lowest_segment_start; }

// Scans every functor for the greatest nonzero entry address that is not above code_address and
// lies above the code zone's low address. Functor 0 is the owner when none qualifies. With entries
// 100, 200 and 300 and an address of 250, the owner is the one at 200. The name is returned as an
// atom of module 0.
void code_owner_name_arity(uint32_t code_address, term_cell *name, term_cell *arity) {
    ensure_tables();
    if (functors.count == 0) {  // nothing interned yet: no predicate can own the address
        *name = interned_atom_cell(interned_atom_id::nil);
        *arity = make_int(0);
        return;
    }
    uint32_t best = code_zone_low != nullptr ? code_zone_low() : 0;
    int32_t owner = 0;
    for (int32_t f = 0; f < functors.count; ++f) {
        const uint32_t entry = entries[f];
        if (entry != 0 && entry <= code_address && entry > best) {
            best = entry;
            owner = f;
        }
    }
    *name = atom_cell(0, functab[owner].name);
    *arity = make_int(functab[owner].arity);
}
