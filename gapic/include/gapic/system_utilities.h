// Small predicates that give logic programs the date, the process id, a time-based seed,
// directory creation, path building, progress output, padded term output and process exit,
// and the "gapic_mmap" object type (whose creation always fails: files are not mapped here).
#pragma once

#include <cstdint>
#include <ctime>
#include <iosfwd>
#include <string>

#include "gapic/bridge_predicates.h"  // the foreign predicates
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
