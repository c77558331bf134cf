// The work of the query-pack instructions that does not touch the emulator's registers P and
// the dispatch: the adpack run state, the activation trail, the exclusion of clauses and the
// listing of a pack's tables.
#pragma once

#include <cstdint>

#include "code/pack_tables.h"
#include "logicore/logicore.h"

// Adpack choicepoints keep four words below their header (previous adpack choicepoint, group
// record, member index, activation trail top); flock choicepoints three (table, previous flock
// choicepoint, branch index).
enum : int { ADPACK_CP_PREVIOUS = -4, ADPACK_CP_GROUP = -3, ADPACK_CP_MEMBER = -2, ADPACK_CP_TRAIL = -1 };
enum : int { FLOCK_CP_TABLE = -3, FLOCK_CP_PREVIOUS = -2, FLOCK_CP_BRANCH = -1 };

// --- pack runs (see pack_tables.h) ---

// Whether a run is live: its marker at or below B, its alternative and serial in place.
inline bool pack_run_live(const machine &w, const pack_run &r)
{
    const uint32_t *marker = w.choicepoint_start + r.marker;
    return marker <= w.B && marker[CHP_ALTERNATIVE] == r.alternative && marker[PACK_MARKER_TAG] == r.tag;
}
// Drops the records of the runs that ended, innermost first, each putting back what it saved;
// returns the innermost live run, or null.
pack_run *drop_ended_pack_runs(machine &w);
// The innermost live run, or null; runs is pack_runs(). Every pack instruction asks for it
// first: a run nested in a branch may have ended by a throw or a cut since, and its record
// still stands.
inline pack_run *innermost_pack_run(machine &w, std::vector<pack_run> &runs)
{
    if (!runs.empty() && pack_run_live(w, runs.back()))
        return &runs.back();
    return drop_ended_pack_runs(w);
}
// The innermost live run when it is a flock run, else null.
inline pack_run *innermost_flock_run(machine &w, std::vector<pack_run> &runs)
{
    pack_run *r = innermost_pack_run(w, runs);
    return r != nullptr && !r->adpack ? r : nullptr;
}
// The same when B is a choicepoint of a pack (at its retry): a run begun since that choicepoint
// was pushed has its marker above B, and every run that ended before was dropped by the pack
// instruction that pushed it, so the marker's place alone tells.
inline pack_run *retrying_pack_run(machine &w, std::vector<pack_run> &runs)
{
    if (!runs.empty() && w.choicepoint_start + runs.back().marker <= w.B)
        return &runs.back();
    return drop_ended_pack_runs(w);
}
// Table i of a flock run's index, in the dynamic area; null when there is none.
uint32_t *flock_run_table(const pack_run &r, int32_t i);
// A run of a flock pack starts: its record, whose marker is the flock choicepoint of table 0
// that flock_start pushes next at B; a run of the same pack that it interrupts keeps its
// tables in the record, and the tables start whole. Returns the serial word of the marker.
uint32_t open_flock_run(machine &w, uint32_t *index);
// A run of an adpack starts: its record, whose marker is the choicepoint adpack_start pushes
// next at B with the given alternative; the adpack registers, and the working data of a run
// of the same pack, are kept in it. Returns the serial word of the marker.
uint32_t open_adpack_run(machine &w, const uint32_t *instruction, uint32_t alternative);
// Whether a run of the pack of this flock index is live.
bool flock_pack_running(machine &w, const uint32_t *index);
// The predicate whose code compiled in place starts at code, or -1.
int32_t in_place_pack_at(const uint32_t *code);
// The innermost run's record goes, putting back what it saved.
void close_pack_run(machine &w);
// A nested run of the emulator returns: the runs it started go.
void close_pack_runs_above(machine &w, size_t depth);
// The alternative of an adpack's start choicepoint: 16 bytes into $$adpack_finish/0.
uint32_t adpack_finish_alternative();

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
