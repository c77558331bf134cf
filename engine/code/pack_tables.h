// Query-pack tables in the arena: the flock index with its two table areas (the static area as
// loaded, the dynamic area the running pack shrinks), and the adpack data block of nodes,
// groups, activation entries and activation trail. The loaders fill them; the emulator reads
// and changes them; the code collectors move the code addresses they hold.
#pragma once

#include <cstdint>
#include <vector>

#include "logicore/arena.h"

// Flock index: seven header words, then table slots 1 .. capacity (32-bit addresses of the
// tables in the dynamic area; the same table in the static area lies at the same offset).
enum : int {
    FLOCK_OWNER = 0,      // the flock_start instruction that owns the index
    FLOCK_DYNAMIC = 1,    // dynamic area
    FLOCK_STATIC = 2,     // static area
    FLOCK_NEXT_FREE = 3,  // where the next static table word goes
    FLOCK_SIZE = 4,       // bytes of each area
    FLOCK_CAPACITY = 5,   // table slots
    FLOCK_COUNT = 6,      // tables, numbered from 1
    FLOCK_HEADER_WORDS = 7,
};
// A flock table: word 0 the flock_retry handler, word 1 the entry count, then the entries.
enum : int { FLOCK_TABLE_COUNT = 1, FLOCK_TABLE_ENTRIES = 2 };
constexpr int FLOCK_DEFAULT_CAPACITY = 20;
constexpr int FLOCK_DEFAULT_AREA_BYTES = 4000;

inline uint32_t *flock_index_at(int32_t word) { return word_to_addr<uint32_t>(static_cast<uint32_t>(word)); }
// Table i (from 1) of an index, in the dynamic or in the static area.
uint32_t *flock_dynamic_table(const uint32_t *index, int32_t i);
uint32_t *flock_static_table(const uint32_t *index, int32_t i);

// Creates the index of a flock_start (tables < 1: 20 slots, 4000-byte areas; otherwise the
// areas fit words entries in tables tables exactly). Its owner is the instruction, whose word 3
// receives the index, and it becomes the current flock index. False when the sizes are out of
// range (the caller reports a malformed file).
bool create_flock_index(int64_t tables, int64_t words, uint32_t *owner);
// Whether create_flock_index takes these sizes.
bool flock_index_sizes_valid(int64_t tables, int64_t words);
// Opens a table in the current flock index; returns its number (0 when there is no index).
int32_t new_flock_table();
// Appends a word to the last table of the current flock index; false when there is none.
bool append_flock_word(uint32_t word);
// Frees an index with its two areas; clears the current flock index when it was that one.
void free_flock_index(uint32_t *index);
// A load makes each index it creates current while it fills it; the pack that was running
// before (a branch may recompile that very pack) must go on with its own index. hold remembers
// the current index, and restore makes it current again, unless it was freed meanwhile.
void hold_flock_index();
void restore_held_flock_index();
// Copies table i of an index from the static into the dynamic area.
void publish_flock_table(uint32_t *index, int32_t i);

// The process-wide arena word holding flock_retry's handler: the alternative of every flock
// choicepoint.
uint32_t *flock_retry_code();

// Adpack data block: twelve address words, then the areas they name.
enum : int {
    ADPACK_NODES = 0,
    ADPACK_FLAGS = 1,
    ADPACK_TRAIL_START = 2,
    ADPACK_ACTIVATIONS = 3,
    ADPACK_RETRY_CODE = 4,
    ADPACK_GROUP_TABLE = 5,
    ADPACK_DYNAMIC_GROUPS = 6,
    ADPACK_STATIC_GROUPS = 7,
    ADPACK_DEPENDENTS = 8,
    ADPACK_DYNAMIC_FILL = 9,
    ADPACK_STATIC_FILL = 10,
    ADPACK_DEPENDENTS_FILL = 11,
    ADPACK_HEADER_WORDS = 12,
};
// Group record words; members follow.
enum : int { GROUP_PARENT = 0, GROUP_INITIAL = 1, GROUP_MEMBERS = 2, GROUP_REMAINING = 3, GROUP_LIST = 4 };
// The operands of adpack_start: groups 0..G, nodes 0..N, K activation entries, T trail
// records, D dependent words.
struct adpack_sizes {
    int64_t groups, nodes, activations, trail, dependents;
};
constexpr int ADPACK_START_WORDS = 7;
constexpr int ADPACK_BLOCK_WORD = 6;  // word of adpack_start that holds the data block

// Allocates and sets up the data block of an adpack_start; null when the sizes are out of range.
uint32_t *create_adpack_block(const adpack_sizes &s);
// The pseudo-instructions; each returns false on an operand that does not fit the block.
bool adpack_define_group(uint32_t *block, const adpack_sizes &s, int64_t g, int64_t parent);
bool adpack_add_member(uint32_t *block, const adpack_sizes &s, int64_t g, uint32_t label, int64_t node,
                       int64_t query);
bool adpack_define_activation(uint32_t *block, const adpack_sizes &s, int64_t k, int64_t first,
                              const int64_t *dependents, int64_t count);
// Bytes of the working (and of the template) group area.
uint32_t adpack_group_area_bytes(const uint32_t *adpack_start);
void free_adpack_block(uint32_t *block);

// Whether a choicepoint is an adpack's (its start or a group's), whose words below the header
// are no terms: its alternative is the second clause of $$adpack_finish/0 or the retry word of
// an adpack (any adpack's, also one waiting while another runs in its branch).
bool is_adpack_choicepoint(const uint32_t *q);

// The code-zone collector's part: a pack instruction (flock_start or adpack_start) whose block
// moved from [low, high) by delta; every code address its tables hold inside that range moves
// with it, and a flock index's owner becomes the instruction.
void move_pack_code(uint32_t *instruction, int op, uint32_t low, uint32_t high, uint32_t delta);
// Frees the tables of a pack instruction whose code is dropped.
void free_pack_data(uint32_t *instruction, int op);

// --- pack runs ---
// Each run of a pack, from its flock_start or adpack_start until it fails out, succeeds, throws
// or is cut away, has a record here, innermost last: packs may run inside the branches of
// others, and of themselves. The choicepoint its start pushes is the run's marker; the run is
// live while that choicepoint is, which the emulator checks before a pack instruction uses the
// record (it drops the records of runs that ended, each putting back what it saved).
struct adpack_registers {
    uint32_t *nodes;
    uint8_t *flags;
    uint32_t *trail_top;
    uint32_t *activations;
    uint32_t *retry_code;
    uint32_t *groups;
    int32_t choicepoint;
};
struct pack_run {
    bool adpack;            // an adpack run, else a flock run
    int32_t marker;         // cell offset of the marker from the choicepoint stack's start
    uint32_t alternative;   // the marker's alternative
    uint32_t tag;           // the tagged serial in the marker's word PACK_MARKER_TAG
    uint32_t index;         // flock runs: the flock index (0 when freed)
    int32_t innermost;      // flock runs: the run's innermost flock choicepoint, 0 when none
    uint32_t *block;        // adpack runs: the data block (null when freed)
    adpack_sizes sizes;     // adpack runs: the block's sizes
    adpack_registers enclosing;  // adpack runs: the adpack registers this run replaced
    // The working state of a run of the same pack that this run interrupted (its tables, or
    // its adpack working data), put back when this run ends; empty when there is none.
    std::vector<uint32_t> saved;
};
std::vector<pack_run> &pack_runs();
// The marker's word (below its header) that holds the run's serial: the first of the four
// words of an adpack's start choicepoint, the first of the four of a flock run's marker.
constexpr int PACK_MARKER_TAG = -4;

// The state of an index's dynamic tables, as positions in their static tables (which the
// collectors keep moved), and its return: tables made since get their static entries.
void save_flock_tables(const uint32_t *index, std::vector<uint32_t> &saved);
void restore_flock_tables(uint32_t *index, const std::vector<uint32_t> &saved);
// The adpack working data a run changes: activation trail and entries, working groups, flags.
void save_adpack_work(const uint32_t *block, const adpack_sizes &s, std::vector<uint32_t> &saved);
void restore_adpack_work(uint32_t *block, const adpack_sizes &s, const std::vector<uint32_t> &saved);
