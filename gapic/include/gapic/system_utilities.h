// Small predicates that give logic programs the date, the process id, a time-based seed,
// directory creation, path building, progress output, padded term output and process exit,
// and the "gapic_mmap" object type (whose creation always fails: files are not mapped here).
#pragma once

#include <cstdint>
#include <ctime>
#include <iosfwd>
#include <string>

#include "gapic/collectable.h"
#include "gapic/term_access.h"

// The date atom's text: month/day/year hour:minute:second, without leading zeros.
std::string gapic_date_text(const std::tm &local);
// The seed of gapic_get_random_time/1: days and seconds since 1900 in wrapping 32-bit
// arithmetic, cut to the engine's 28-bit integers.
int32_t gapic_time_seed(const std::tm &local);
// Normalises a path in place: ".." after a component that is not the first one removes that
// component, then every "." component goes.
void gapic_normalise_path(std::string &path);

class GapicMmap {
public:
    void *data = nullptr;
    int length = 0;
    int fd = -1;

    // Always throws GapicObjectCreationError: mapping is not available.
    explicit GapicMmap(long term);
    ~GapicMmap();
    GapicMmap(const GapicMmap &) = delete;
    GapicMmap &operator=(const GapicMmap &) = delete;
    void Print(std::ostream &os) const;
};

extern gapic_type GapicMmapType;
using GapicMmapCollectable = GapicCollectable<GapicMmap, &GapicMmapType>;

extern "C" {
int gapic_get_date(machine *m);
int append_directory(machine *m);
int try_mkdir(machine *m);
int gapic_show_progress(machine *m);
int gapic_print_tab(machine *m);
int gapic_get_memusage(machine *m);
int gapic_get_pid(machine *m);
int gapic_get_random_time(machine *m);
int gapic_system_exit(machine *m);
int concat_atom_array(machine *m);
int acc_concat_atom_array(machine *m);
int gapic_mmap_get_length(machine *m);
}
