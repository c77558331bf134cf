// The work of the query-pack instructions that does not touch the emulator's registers P and
// the dispatch: the adpack run state, the activation trail, the exclusion of clauses and the
// listing of a pack's tables.
#pragma once

#include <cstdint>

#include "logicore/logicore.h"

// Adpack choicepoints keep four words below their header (previous adpack choicepoint, group
// record, member index, activation trail top); flock choicepoints three (table, previous flock
// choicepoint, branch index).
enum : int { ADPACK_CP_PREVIOUS = -4, ADPACK_CP_GROUP = -3, ADPACK_CP_MEMBER = -2, ADPACK_CP_TRAIL = -1 };
enum : int { FLOCK_CP_TABLE = -3, FLOCK_CP_PREVIOUS = -2, FLOCK_CP_BRANCH = -1 };

// adpack_start's set-up of the run: registers loaded from the data block of the instruction,
// flags cleared, working groups from the template, queries of $adpack_disable marked done.
void adpack_reset(machine &w, const uint32_t *instruction);
// The group record and the code of a node.
uint32_t *adpack_group_of(const machine &w, uint32_t node);
inline uint32_t adpack_node_code(const machine &w, uint32_t node) { return w.adpack_nodes[2 * node]; }
// The current member of an adpack choicepoint.
uint32_t adpack_current_member(const uint32_t *q);
// Marks a node done; a group left with nothing to do marks its parent done, upwards.
void adpack_mark_done(machine &w, uint32_t node);
// Step 2 of adpack_activate for entry k: puts a deactivated node and its dependents back.
void adpack_reactivate(machine &w, int32_t k);
// adpack_activate_range lo..hi (adpack_activate is lo = hi); the activation trail records them.
void adpack_activate_entries(machine &w, int32_t lo, int32_t hi);
// adpack_retry's search for a waiting activation between the trail top and stop: the record
// whose choicepoint the pack returns to, with the trail top set below it, or null.
const uint32_t *adpack_pending_activation(machine &w, const uint32_t *stop);

// exclude/1 (0: fails, which makes the error call) and unexclude/0.
int b_exclude_1(machine *m);
void unexclude_all(machine &w);
// info_pack/1 on the dereferenced argument.
void info_pack(term_cell x);
