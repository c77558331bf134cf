// Example sets.
//
// Each set owns a private code zone. Example code is loaded with that zone installed in place of
// the engine's (a zone_scope), so the loader's bump allocation and the code-zone collector work
// on it unchanged; the scope also keeps the loader to the set's own predicates and away from
// collecting the engine's zone. A cached example is a snapshot of its predicates' entries in the
// arena; installing it copies them into `entries`.
//
// Code that a machine may still run (a choicepoint's alternative, an environment's continuation,
// CP, saved P) is never overwritten or freed: cleaning a cache resets the zone only when no such
// pointer lies in it, a deleted set's zone is retired until none does, and the zone collector
// relocates those pointers together with the snapshots.
#include "services/example_sets.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "code/code_stream.h"
#include "code/code_zone.h"
#include "code/codegc.h"
#include "code/loader.h"
#include "core/opcode_table.h"
#include "services/builtin_args.h"
#include "code/code_state.h"

struct example_part_files {
    std::map<int32_t, FILE *> files;
};

struct example_index_entry {
    int32_t part;
    int64_t offset;
};

namespace {

constexpr int EW_FORMAT = 214;
constexpr size_t ZONE_USABLE_BYTES = 1024000;
constexpr int64_t NO_LIMIT = 2147483647;
constexpr int64_t LAZY_BUDGET_BYTES = 50000000;
constexpr uint64_t MAX_SET_INDEX = 10000;
constexpr int32_t FIRST_INDEX_CAPACITY = 10;
constexpr int32_t FIRST_CACHE_CAPACITY = 10;
constexpr size_t MIN_GC_POINTERS = 100000;

const char *const TOO_LARGE = "example_sets: invalid example_set, number too large, example-set %ld\n";
const char *const TOO_LARGE_OP = "example_sets: invalid example_set, number too large, example-set %ld \n";
const char *const NO_SUCH_SET = "example_sets: invalid example_set, no such example-set, %ld\n";
const char *const OUT_OF_RANGE = "example_sets: example identifier out of range, %ld\n";
const char *const BAD_CODE_LIST = "example_sets: loading code incore failed - invalid format\n";

// The table of sets and what goes with it; retired_zones below stays out of it, as it must
// outlive every reset while a machine's code pointers reach its zones.
struct example_sets_state {
    example_set *sets = nullptr;
    int32_t set_capacity = 0;
    int64_t total_used_bytes = 0;
    void (*load_timer)(int) = nullptr;
    int32_t use_functor = 0;
    example_set *loading_set = nullptr;  // the set whose code is being loaded, or null
};
example_sets_state state;

// Zones of deleted sets that a machine's code pointers still reached: one segment of each.
// The list itself is never destroyed, so zones still retired when the process ends stay
// reachable (they are the process's to the end, like the engine's own code zone).
std::vector<codezone_segment *> &retired_zones = *new std::vector<codezone_segment *>;

template <typename T>
T *checked_alloc(T *block) {
    if (block == nullptr) fatal_exit("example_sets: out of memory");
    return block;
}

long set_number(const example_set &s) { return static_cast<long>(&s - state.sets) + 1; }

// --- the private zone ------------------------------------------------------------------------

codezone_segment *oldest_segment(codezone_segment *segment) {
    while (segment->older != nullptr) segment = segment->older;
    return segment;
}

bool zone_holds(codezone_segment *any, uint32_t address) {
    for (codezone_segment *s = oldest_segment(any); s != nullptr; s = s->newer)
        if (address >= addr_to_word(s->start) &&
            address <= addr_to_word(s->last) + CODEZONE_MARGIN_BYTES)
            return true;
    return false;
}

// True when a code pointer of the machine (frames, choicepoints, CP, saved P, entries, ...)
// lies in the zone.
bool machine_reaches_zone(machine *m, codezone_segment *zone) {
    if (m == nullptr) return false;
    const size_t count = collect_code_pointers(m);
    for (size_t i = 0; i < count; ++i)
        if (zone_holds(zone, codezone.exptrs[i].address)) return true;
    return false;
}

codezone_segment *new_zone() {
    char *memory = static_cast<char *>(arena_alloc(ZONE_USABLE_BYTES + CODEZONE_MARGIN_BYTES));
    if (memory == nullptr)
        fatal_exit("example_set_construct: not enough space to allocate the code zone\n");
    return new codezone_segment{memory, memory + ZONE_USABLE_BYTES - 1, nullptr, nullptr};
}

// Frees every segment's memory; the oldest segment's record is the set's own, the newer ones
// belong to the code zone's table of records.
void free_zone(codezone_segment *any) {
    codezone_segment *oldest = oldest_segment(any);
    for (codezone_segment *s = oldest; s != nullptr; s = s->newer) arena_free(s->start);
    delete oldest;
}

void free_unreached_retired_zones(machine *m) {
    std::erase_if(retired_zones, [m](codezone_segment *zone) {
        if (machine_reaches_zone(m, zone)) return false;
        free_zone(zone);
        return true;
    });
}

bool is_loading_set_predicate(int32_t functor) {
    const example_set &s = *state.loading_set;
    return std::find(s.predicates, s.predicates + s.predicate_count, functor) !=
           s.predicates + s.predicate_count;
}

// Installs a set's zone as the engine's code zone for the lifetime of the scope; the set's zone
// fields take what the loading left.
class zone_scope {
public:
    explicit zone_scope(example_set &s)
        : set(s), segment(codezone.current_segment), top(codezone.top), released(codezone.released_bytes),
          lowest(codezone.lowest_released_block), increasing(codezone.segments_increasing),
          filter(code_state.loaded_predicate_filter), outer_set(state.loading_set) {
        codezone.current_segment = s.zone_segment;
        codezone.top = s.zone_top;
        codezone.released_bytes = 0;
        codezone.lowest_released_block = nullptr;
        codezone.segments_increasing = 0;
        code_state.loaded_predicate_filter = is_loading_set_predicate;
        state.loading_set = &s;
    }
    ~zone_scope() {
        set.zone_segment = codezone.current_segment;
        set.zone_top = codezone.top;
        codezone.current_segment = segment;
        codezone.top = top;
        codezone.released_bytes = released;
        codezone.lowest_released_block = lowest;
        codezone.segments_increasing = increasing;
        code_state.loaded_predicate_filter = filter;
        state.loading_set = outer_set;
    }
    zone_scope(const zone_scope &) = delete;
    zone_scope &operator=(const zone_scope &) = delete;

private:
    example_set &set;
    codezone_segment *segment;
    char *top;
    int32_t released;
    char *lowest;
    int increasing;
    bool (*filter)(int32_t);
    example_set *outer_set;
};

// --- snapshots and the cache -----------------------------------------------------------------

int64_t snapshot_bytes(const example_set &s, const uint32_t *snapshot) {
    int64_t bytes = 4 * static_cast<int64_t>(s.predicate_count);
    for (int32_t i = 0; i < s.predicate_count; ++i) {
        if (snapshot[i] == 0) continue;
        const char *header = word_to_addr<char>(snapshot[i]) - BLOCK_HEADER_BYTES;
        const auto *words = reinterpret_cast<const uint32_t *>(header);
        bytes += word_to_addr<char>(words[BLOCK_NEXT_WORD]) - header;
    }
    return bytes;
}

uint32_t *take_snapshot(const example_set &s) {
    auto *snapshot = checked_alloc(
        static_cast<uint32_t *>(arena_alloc(4 * static_cast<size_t>(std::max(s.predicate_count, 1)))));
    for (int32_t i = 0; i < s.predicate_count; ++i) snapshot[i] = entries[s.predicates[i]];
    return snapshot;
}

void install_snapshot(const example_set &s, const uint32_t *snapshot) {
    for (int32_t i = 0; i < s.predicate_count; ++i) entries[s.predicates[i]] = snapshot[i];
}

// Sets may share predicates, so what `entries` holds for them is whatever set installed its
// code last. A set's code is the code in its own zone: only that is cleared or reinstalled on
// the set's behalf.
bool own_code(const example_set &s, uint32_t entry) { return entry != 0 && zone_holds(s.zone_segment, entry); }

// Every predicate of the set without code and no example current, before a load: the load then
// defines exactly the example's predicates.
void clear_set_predicates(example_set &s) {
    for (int32_t i = 0; i < s.predicate_count; ++i) entries[s.predicates[i]] = 0;
    s.current_example = 0;
}

void count_cached(example_set &s, const uint32_t *snapshot) {
    const int64_t bytes = snapshot_bytes(s, snapshot);
    s.used_bytes += bytes;
    state.total_used_bytes += bytes;
    s.peak = std::max(s.peak, s.used_bytes);
}

const uint32_t *cached(const example_set &s, int64_t example) {
    if (example < 1 || example > s.example_count || example > s.cache_capacity) return nullptr;
    return s.cache[example - 1];
}

// The set's current example is what its predicates run now: no other set has installed its
// code over it (nor has a clearing of another set taken it away).
bool current_example_installed(const example_set &s) {
    const uint32_t *snapshot = cached(s, s.current_example);
    if (snapshot == nullptr) return false;
    for (int32_t i = 0; i < s.predicate_count; ++i)
        if (entries[s.predicates[i]] != snapshot[i]) return false;
    return true;
}

void ensure_cache_room(example_set &s, int64_t examples) {
    if (examples <= s.cache_capacity) return;
    int64_t capacity = s.cache_capacity > 0 ? s.cache_capacity : FIRST_CACHE_CAPACITY;
    while (capacity < examples) capacity *= 2;
    auto *cache = checked_alloc(static_cast<uint32_t **>(
        std::realloc(s.cache, static_cast<size_t>(capacity) * sizeof(uint32_t *))));
    std::fill(cache + s.cache_capacity, cache + capacity, nullptr);
    s.cache = cache;
    s.cache_capacity = static_cast<int32_t>(capacity);
}

int drop_cached_example(example_set &s, int64_t example) {
    const uint32_t *snapshot = cached(s, example);
    if (snapshot == nullptr) return 0;
    if (example == s.current_example) c_use_no_example(&s);
    const int64_t bytes = snapshot_bytes(s, snapshot);
    s.used_bytes -= bytes;
    state.total_used_bytes -= bytes;
    s.released_bytes += bytes;
    arena_free(s.cache[example - 1]);
    s.cache[example - 1] = nullptr;
    return 1;
}

// Drops every cached example and starts the zone afresh, unless the machine can still run code
// in it: then the code stays where it is until the zone is collected.
void clean_cache(machine *m, example_set &s) {
    std::fputs("example_sets: cleaning example cache\n", stderr);
    for (int64_t e = 1; e <= s.example_count; ++e) drop_cached_example(s, e);
    c_use_no_example(&s);
    if (!machine_reaches_zone(m, s.zone_segment)) {
        s.zone_segment = oldest_segment(s.zone_segment);
        s.zone_top = s.zone_segment->start;
        s.released_bytes = 0;
    }
    state.total_used_bytes -= s.used_bytes;
    s.used_bytes = 0;
}

// What a load may replace: the entries of the set's predicates (which another set with the same
// predicates may have installed) and the set's current example.
struct installed_code {
    std::vector<uint32_t> entries;
    int32_t current_example;
};

installed_code installed_now(const example_set &s) {
    installed_code was{std::vector<uint32_t>(static_cast<size_t>(s.predicate_count)), s.current_example};
    for (int32_t i = 0; i < s.predicate_count; ++i) was.entries[static_cast<size_t>(i)] = entries[s.predicates[i]];
    return was;
}

// Puts back what a failed load found installed, whichever set's code it was. Code in the set's
// own zone comes back only while the set still caches its example: a cleaning before the load
// may have dropped it and reused the zone.
void restore_installed(example_set &s, const installed_code &was) {
    const bool own_code_kept = cached(s, was.current_example) != nullptr;
    for (int32_t i = 0; i < s.predicate_count; ++i) {
        const uint32_t entry = was.entries[static_cast<size_t>(i)];
        const bool own = entry != 0 && zone_holds(s.zone_segment, entry);
        entries[s.predicates[i]] = own && !own_code_kept ? 0 : entry;
    }
    s.current_example = own_code_kept ? was.current_example : 0;
}

// After the set's zone was collected: the predicates that held the set's code (`own`, taken
// before) get its current example's moved code again, or none when that is no longer cached.
// What another set installed stays.
void reinstall_current_example(example_set &s, const std::vector<bool> &own) {
    const uint32_t *snapshot = cached(s, s.current_example);
    if (snapshot == nullptr) s.current_example = 0;
    for (int32_t i = 0; i < s.predicate_count; ++i)
        if (own[static_cast<size_t>(i)]) entries[s.predicates[i]] = snapshot != nullptr ? snapshot[i] : 0;
}

// --- creating and deleting -------------------------------------------------------------------

// The functors a predicate list names (an atom: name/0 in the atom's module; a structure: its
// functor); false when it is no proper list of those. A list longer than the heap is cyclic.
bool predicate_functors(machine *m, term_cell list, std::vector<int32_t> &functors) {
    const int64_t longest = m->heap_end - m->heap_start;
    term_cell rest = deref(list);
    while (is_list(rest)) {
        if (static_cast<int64_t>(functors.size()) > longest) return false;
        const term_cell element = deref(list_pair(rest)[0]);
        if (is_atom(element)) {
            const int32_t atom = atom_number_of(element);
            functors.push_back(func_lookup(atom_entry_of(atom)->module, 0, atom_name(atom)));
        } else if (is_structure(element)) {
            functors.push_back(header_functor(*cell_ptr(element)));
        } else {
            return false;
        }
        rest = deref(list_pair(rest)[1]);
    }
    return rest == nil_atom;
}

void grow_table(int64_t index) {
    int64_t capacity = std::max<int64_t>(2 * static_cast<int64_t>(state.set_capacity), index + 1);
    auto *table = checked_alloc(static_cast<example_set *>(
        std::realloc(state.sets, static_cast<size_t>(capacity) * sizeof(example_set))));
    std::fill(table + state.set_capacity, table + capacity, example_set{});
    state.sets = table;
    state.set_capacity = static_cast<int32_t>(capacity);
}

example_set *example_set_construct(machine *m, term_cell set_term, term_cell predicate_list) {
    const term_cell set = deref(set_term);
    int64_t index = 0;
    if (is_unbound(set)) {
        while (index < state.set_capacity && state.sets[index].in_use) ++index;
    } else if (is_int(set)) {
        index = static_cast<int64_t>(int_value(set)) - 1;
        if (static_cast<uint64_t>(index) > MAX_SET_INDEX) {
            std::fputs("example_set_construct: inconvenient example-set number\n", stderr);
            return nullptr;
        }
    } else {
        std::fputs("example_sets: illegal call to example set predicate\n", stderr);
        return nullptr;
    }
    if (index >= state.set_capacity) grow_table(index);
    if (state.sets[index].in_use) {
        std::fputs("example_set_construct: identifier for example set already in use, cannot load", stderr);
        return nullptr;
    }
    std::vector<int32_t> functors;
    if (!predicate_functors(m, predicate_list, functors)) {
        std::fputs("example_set_construct: error in predicate list", stderr);
        return nullptr;
    }
    example_set &s = state.sets[index];
    s = example_set{};
    s.in_use = 1;
    s.part_files = new example_part_files;
    s.part_file_capacity = 1;
    s.budget = NO_LIMIT;
    s.zone_segment = new_zone();
    s.zone_top = s.zone_segment->start;
    s.predicate_count = static_cast<int32_t>(functors.size());
    s.predicates = checked_alloc(static_cast<int32_t *>(std::malloc(std::max<size_t>(functors.size(), 1) * 4)));
    std::copy(functors.begin(), functors.end(), s.predicates);
    if (is_unbound(set)) bind_variable(m, cell_ptr(set), make_int(static_cast<int32_t>(index + 1)));
    return &s;
}

// Frees what a set holds; its predicates are not touched (the symbol tables may be new).
void release_set_memory(example_set &s, machine *m) {
    if (machine_reaches_zone(m, s.zone_segment))
        retired_zones.push_back(s.zone_segment);
    else
        free_zone(s.zone_segment);
    for (auto &[part, file] : s.part_files->files) std::fclose(file);
    delete s.part_files;
    for (int32_t i = 0; i < s.cache_capacity; ++i) arena_free(s.cache[i]);
    std::free(s.cache);
    std::free(s.index);
    std::free(s.predicates);
    std::free(s.ew_name);
    s = example_set{};
}

void example_set_delete(example_set &s, machine *m) {
    if (!s.in_use) {
        std::fputs("example_set_delete: set identifier not in use\n", stderr);
        return;
    }
    c_use_no_example(&s);
    state.total_used_bytes -= s.used_bytes;
    release_set_memory(s, m);
    if (m != nullptr) free_unreached_retired_zones(m);
}

// --- the files -------------------------------------------------------------------------------

bool read_index(example_set &s, const char *path) {
    FILE *file = std::fopen(path, "r");
    if (file == nullptr) {
        std::fprintf(stderr, "could not open kbj %s\n", path);
        return false;
    }
    long first = 0;
    if (std::fscanf(file, "%ld", &first) != 1) {
        std::fputs("error while reading kbj\n", stderr);
        std::fclose(file);
        return false;
    }
    s.array_capacity = FIRST_INDEX_CAPACITY;
    s.index = checked_alloc(static_cast<example_index_entry *>(
        std::malloc(FIRST_INDEX_CAPACITY * sizeof(example_index_entry))));
    int32_t count = 0;
    for (;;) {
        int64_t offset = 0;
        int32_t part = 0;
        int result = std::fscanf(file, "%" SCNd64, &offset);
        if (result == EOF) break;
        if (result == 1) {
            const int c = std::fgetc(file);
            if (c == 'f')
                result = std::fscanf(file, "%" SCNd32, &part);
            else if (c != EOF)
                std::ungetc(c, file);
        }
        if (result != 1 || offset < 0 || part < 0) {
            std::fprintf(stderr, "error while reading kbj %d\n", result);
            std::fclose(file);
            return false;
        }
        if (count + 1 >= s.array_capacity) {
            s.array_capacity *= 2;
            s.index = checked_alloc(static_cast<example_index_entry *>(std::realloc(
                s.index, static_cast<size_t>(s.array_capacity) * sizeof(example_index_entry))));
        }
        s.index[count++] = {part, offset};
    }
    std::fclose(file);
    s.example_count = s.index_count = count;
    s.current_example = 0;
    s.cache = checked_alloc(static_cast<uint32_t **>(std::calloc(std::max(count, 1), sizeof(uint32_t *))));
    s.cache_capacity = count;
    return true;
}

bool open_ew_file(example_set &s, const char *path) {
    FILE *file = std::fopen(path, "r");
    if (file == nullptr) {
        std::fputs("could not open ew-file\n", stderr);
        return false;
    }
    s.part_files->files[0] = file;
    s.ew_name = checked_alloc(strdup(path));
    s.used_bytes = 0;
    return true;
}

// The open file of a part, opened on first use ("<ew name><part>" for parts from 1 on).
FILE *part_file(example_set &s, int32_t part) {
    auto found = s.part_files->files.find(part);
    if (found != s.part_files->files.end()) return found->second;
    const std::string name = std::string(s.ew_name) + std::to_string(part);
    FILE *file = std::fopen(name.c_str(), "r");
    if (file == nullptr) {
        std::fprintf(stderr, "could not open %s\n", name.c_str());
        return nullptr;
    }
    s.part_files->files[part] = file;
    s.part_file_capacity = static_cast<int32_t>(s.part_files->files.size());
    return file;
}

void call_load_timer(int phase) {
    if (state.load_timer != nullptr) state.load_timer(phase);
}

// Reads one section at the file's position into the set's zone: 1 when it loaded.
int load_example_section(FILE *file, example_set &s) {
    call_load_timer(1);
    int result = 0;
    int format = 0;
    long mode = 0;
    if (std::fscanf(file, "%d %ld", &format, &mode) != 2) {
        std::fputs("found incompatible version in .ew\n", stderr);
    } else if (format == EW_FORMAT && (mode < 0 || mode > 2)) {
        std::fputs("found incompatible version in .ew\n", stderr);
    } else if (format == EW_FORMAT) {
        // A damaged section is a failed load, never the end of the process.
        const bool recoverable = code_state.broken_code_recoverable;
        code_state.broken_code_recoverable = true;
        {
            zone_scope scope(s);
            code_stream stream;
            open_file_stream(stream, file, static_cast<int>(mode));
            result = load_code_body(stream, nullptr);
            close_code_stream(stream);
        }
        code_state.broken_code_recoverable = recoverable;
    }
    call_load_timer(0);
    return result == 1 ? 1 : 0;
}

// Loads example e of a file set and caches it: 1, or 0 / -1 after a message.
int load_example_file(machine *m, example_set &s, int32_t example) {
    if (s.ew_name == nullptr || example > s.index_count) {
        std::fprintf(stderr, "example_sets: example %ld not in memory for set %ld\n",
                     static_cast<long>(example), set_number(s));
        return 0;
    }
    const example_index_entry where = s.index[example - 1];
    FILE *file = part_file(s, where.part);
    if (file == nullptr) return 0;
    const installed_code was = installed_now(s);
    if (s.used_bytes > s.budget) clean_cache(m, s);
    if (fseeko(file, static_cast<off_t>(where.offset), SEEK_SET) != 0) {
        std::fputs("cannot find example in ew-file\n", stderr);
        restore_installed(s, was);
        return -1;
    }
    clear_set_predicates(s);
    if (load_example_section(file, s) != 1) {
        std::fputs("Loading example failed\n", stderr);
        restore_installed(s, was);
        return 0;
    }
    uint32_t *snapshot = take_snapshot(s);
    ensure_cache_room(s, example);
    s.cache[example - 1] = snapshot;
    count_cached(s, snapshot);
    return 1;
}

// Makes the example (within 1 .. count) the set's current one, loading it when not cached.
bool install_example(machine *m, example_set &s, int32_t example) {
    const uint32_t *snapshot = cached(s, example);
    if (snapshot != nullptr)
        install_snapshot(s, snapshot);
    else if (load_example_file(m, s, example) != 1)
        return false;
    s.current_example = example;
    return true;
}

term_cell use_answer(const example_set &s) {
    const bool usable = s.predicate_count > 0 && s.predicates[0] == state.use_functor && entries[state.use_functor] != 0;
    return usable ? yes_atom_cell : no_atom_cell;
}

// The set a number names, or null after the message.
example_set *checked_set(int64_t number, const char *too_large) {
    if (number >= 1 && number - 1 >= state.set_capacity) {
        std::fprintf(stderr, too_large, static_cast<long>(number));
        return nullptr;
    }
    if (number < 1 || !state.sets[number - 1].in_use) {
        std::fprintf(stderr, NO_SUCH_SET, static_cast<long>(number));
        return nullptr;
    }
    return &state.sets[number - 1];
}

// --- examples given as instruction terms ---------------------------------------------------------

// Loads example `example` of a set from instruction terms (the code of the set's predicates
// only); a refused list leaves the set as it was.
int load_example_code_terms(example_set &s, int64_t example, term_cell code) {
    const installed_code was = installed_now(s);
    clear_set_predicates(s);
    long bad_opcode;
    int loaded;
    {
        zone_scope scope(s);
        loaded = load_term_predicates(nullptr, code, bad_opcode);
    }
    if (loaded != 1) {
        restore_installed(s, was);
        std::fputs(BAD_CODE_LIST, stderr);
        return 0;
    }
    uint32_t *snapshot = take_snapshot(s);
    ensure_cache_room(s, example);
    if (example > s.example_count) s.example_count = static_cast<int32_t>(example);
    drop_cached_example(s, example);
    s.cache[example - 1] = snapshot;
    s.current_example = static_cast<int32_t>(example);
    count_cached(s, snapshot);
    return 1;
}

int example_code_operation(example_set &s, term_cell arg) {
    const term_cell d = deref(arg);
    if (!is_list(d) || !is_int(deref(list_pair(d)[0]))) {
        std::fputs(BAD_CODE_LIST, stderr);
        return 0;
    }
    const int32_t example = int_value(deref(list_pair(d)[0]));
    if (example < 1) {
        std::fprintf(stderr, OUT_OF_RANGE, static_cast<long>(example));
        return 0;
    }
    return load_example_code_terms(s, example, list_pair(d)[1]);
}

void show_example_entries(const example_set &s, int32_t example) {
    const uint32_t *snapshot = cached(s, example);
    if (snapshot == nullptr) {
        std::printf("Example: %d, no entries in memory\n", example);
        return;
    }
    for (int32_t i = 0; i < s.predicate_count; ++i) {
        std::fputs(i == 0 ? "*" : " ", stdout);
        if (snapshot[i] == 0) {
            std::printf("  Example %d/%d: No entry\n", example, i + 1);
            continue;
        }
        const char *header = word_to_addr<char>(snapshot[i]) - BLOCK_HEADER_BYTES;
        const auto *words = reinterpret_cast<const uint32_t *>(header);
        const functor_entry &f = functab[s.predicates[i]];
        std::printf("  Example %d/%d [%d][%d]: %s/%ld at %p\n", example, i + 1,
                    static_cast<int>(word_to_addr<char>(words[BLOCK_NEXT_WORD]) - header),
                    static_cast<int>(static_cast<uint8_t>(header[BLOCK_KIND_BYTE])), f.name,
                    static_cast<long>(f.arity), static_cast<const void *>(header));
    }
    std::fflush(stdout);
}

int example_set_operation(machine *m, int op, example_set &s, term_cell arg) {
    switch (op) {
    case 0: return bind_or_unify(m, arg, make_int(s.example_count));
    case 1: return bind_or_unify(m, arg, make_int(s.current_example));
    case 2: {
        const term_cell example = deref(arg);
        if (!is_int(example)) {
            std::fputs("illegal call to delete example\n", stderr);
            return 0;
        }
        return drop_cached_example(s, int_value(example));
    }
    case 3: c_use_no_example(&s); return 1;
    case 4:
        std::fprintf(stderr, "deleting example-set %ld\n", set_number(s));
        example_set_delete(s, m);
        return 1;
    case 6: return example_code_operation(s, arg);
    case 7: return bind_or_unify(m, arg, make_int(static_cast<int32_t>(s.peak / 1024)));
    case 8: {
        const term_cell example = deref(arg);
        if (!is_int(example)) return 0;
        show_example_entries(s, int_value(example));
        return 1;
    }
    default: return 0;
    }
}

// --- collecting a private zone -----------------------------------------------------------------

void ensure_pointer_room(size_t pointers) {
    size_t capacity = std::max(codezone.exptrs_capacity, MIN_GC_POINTERS);
    while (capacity < pointers) capacity *= 2;
    if (capacity == codezone.exptrs_capacity) return;
    codezone.exptrs = checked_alloc(static_cast<code_pointer *>(std::realloc(codezone.exptrs, capacity * sizeof(code_pointer))));
    codezone.exptrs_capacity = capacity;
}

// The machine's code pointers and the slots of every cached snapshot, sorted by address.
size_t gather_zone_pointers(machine *m, example_set &s) {
    size_t count = collect_code_pointers(m);
    size_t snapshot_entries = 0;
    for (int32_t e = 0; e < s.cache_capacity; ++e)
        if (s.cache[e] != nullptr) snapshot_entries += static_cast<size_t>(s.predicate_count);
    ensure_pointer_room(count + snapshot_entries);
    for (int32_t e = 0; e < s.cache_capacity; ++e) {
        uint32_t *snapshot = s.cache[e];
        if (snapshot == nullptr) continue;
        for (int32_t i = 0; i < s.predicate_count; ++i)
            if (snapshot[i] != 0) codezone.exptrs[count++] = code_pointer{snapshot[i], &snapshot[i], false};
    }
    std::sort(codezone.exptrs, codezone.exptrs + count,
              [](const code_pointer &a, const code_pointer &b) { return a.address < b.address; });
    return count;
}

void gc_example_set_zone(machine *m, example_set &s) {
    std::vector<bool> own(static_cast<size_t>(s.predicate_count));
    for (int32_t i = 0; i < s.predicate_count; ++i) own[static_cast<size_t>(i)] = own_code(s, entries[s.predicates[i]]);
    {
        zone_scope scope(s);
        const int32_t started = clock_ms();
        const size_t count = gather_zone_pointers(m, s);
        gc_codezone(m, codegc_request{started, count, false});
        std::fprintf(stderr, "Example set amount gc = %ld, used = %ld\n", static_cast<long>(s.released_bytes),
                     static_cast<long>(s.used_bytes));
        s.released_bytes = 0;
    }
    reinstall_current_example(s, own);
}

// --- the built-ins -----------------------------------------------------------------------------

int64_t budget_bytes(int32_t budget) {
    if (budget == 0) return NO_LIMIT;
    if (budget < 10) return LAZY_BUDGET_BYTES;
    return std::min<int64_t>(static_cast<int64_t>(budget) * 1024, NO_LIMIT);
}

}  // namespace

void example_sets_init() {
    for (int32_t i = 0; i < state.set_capacity; ++i)
        if (state.sets[i].in_use) release_set_memory(state.sets[i], nullptr);
    std::free(state.sets);
    state.sets = static_cast<example_set *>(std::calloc(1, sizeof(example_set)));
    if (state.sets == nullptr) fatal_exit("no memory for example sets");
    state.set_capacity = 1;
    state.total_used_bytes = 0;
    state.use_functor = func_lookup(0, 0, "$$use");
}

void reset_example_sets(machine *m) {
    for (int32_t i = 0; i < state.set_capacity; ++i)
        if (state.sets[i].in_use) example_set_delete(state.sets[i], m);
    example_sets_init();
    state.load_timer = nullptr;
    state.loading_set = nullptr;
}

example_set *example_set_record(int64_t set) {
    if (set < 1 || set > state.set_capacity || !state.sets[set - 1].in_use) return nullptr;
    return &state.sets[set - 1];
}

int example_set_capacity() { return state.set_capacity; }

int b_load_ew_file_5(machine *m) {
    const term_cell ew = builtin_deref(m, 1);
    const term_cell kbj = builtin_deref(m, 2);
    const term_cell set = builtin_deref(m, 4);
    const term_cell budget = builtin_deref(m, 5);
    const char *refusal = nullptr;
    if (!is_unbound(set) && !is_int(set))
        refusal = "third argument must be var or integer\n";
    else if (!is_atom(ew))
        refusal = "invalid file-name for ew\n";
    else if (!is_atom(kbj))
        refusal = "invalid file-name for kbj\n";
    else if (!is_int(budget))
        refusal = "invalid boolean\n";
    if (refusal != nullptr) {
        std::fputs(refusal, stderr);
        return 0;
    }
    example_set *s = example_set_construct(m, set, builtin_arg(m, 3));
    if (s == nullptr) return 0;
    if (!read_index(*s, atom_cell_name(kbj)) || !open_ew_file(*s, atom_cell_name(ew))) {
        example_set_delete(*s, m);
        return 0;
    }
    s->budget = budget_bytes(int_value(budget));
    return 1;
}

int b_dollar_dollar_use_example_3(machine *m) {
    const term_cell set = builtin_deref(m, 1);
    const term_cell example_term = builtin_deref(m, 2);
    if (!is_int(set) || !is_int(example_term)) return -1;
    example_set *s = checked_set(int_value(set), TOO_LARGE);
    if (s == nullptr) return 0;
    const int32_t example = int_value(example_term);
    if (example < 1 || example > s->example_count) return 0;
    term_cell answer = no_atom_cell;
    if (example != s->current_example || !current_example_installed(*s)) {
        if (!install_example(m, *s, example)) return 0;
        answer = use_answer(*s);
    }
    return bind_or_unify(m, builtin_arg(m, 3), answer);
}

int b_example_sets_3(machine *m) {
    const term_cell op = builtin_deref(m, 1);
    const term_cell set = builtin_deref(m, 2);
    if (!is_int(op) || int_value(op) < 0 || int_value(op) > 8) {
        std::fputs("illegal call to example_sets\n", stderr);
        return 0;
    }
    if (int_value(op) == 5) return example_set_construct(m, set, builtin_arg(m, 3)) != nullptr;
    if (!is_int(set)) {
        std::fputs("example_sets: illegal call to example set predicate\n", stderr);
        return 0;
    }
    example_set *s = checked_set(int_value(set), TOO_LARGE_OP);
    if (s == nullptr) return 0;
    return example_set_operation(m, int_value(op), *s, builtin_arg(m, 3));
}

extern "C" {

int c_use_example_2(machine *m, int set, int example) {
    example_set *s = checked_set(set, TOO_LARGE);
    if (s == nullptr) return 0;
    if (example < 1 || example > s->example_count) {
        std::fprintf(stderr, OUT_OF_RANGE, static_cast<long>(example));
        return 0;
    }
    if (example == s->current_example && current_example_installed(*s)) return 1;
    return install_example(m, *s, example) ? 1 : 0;
}

int c_delete_example_2(int set, int example) {
    example_set *s = checked_set(set, TOO_LARGE);
    return s == nullptr ? 0 : drop_cached_example(*s, example);
}

void c_use_no_example(example_set *set) {
    for (int32_t i = 0; i < set->predicate_count; ++i)
        if (own_code(*set, entries[set->predicates[i]])) entries[set->predicates[i]] = 0;
    set->current_example = 0;
}

int c_example_sets_gc(machine *m) {
    if (m == nullptr) return 0;  // nothing can be relocated without the machine's frames
    int64_t in_use = 0;
    for (int32_t i = 0; i < state.set_capacity; ++i) in_use += state.sets[i].in_use;
    if (in_use > 0)
        for (int32_t i = 0; i < state.set_capacity; ++i)
            if (state.sets[i].in_use && state.sets[i].released_bytes >= 1024 / in_use) gc_example_set_zone(m, state.sets[i]);
    free_unreached_retired_zones(m);
    return 0;
}

int c_example_sets_size() {
    return static_cast<int>(std::clamp<int64_t>(state.total_used_bytes, 0, NO_LIMIT));
}

void c_set_example_load_timer(void (*callback)(int)) { state.load_timer = callback; }

}  // extern "C"
