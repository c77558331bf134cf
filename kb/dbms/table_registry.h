// The process-wide registry of tables: a table is known to the logic program by its position.
// Tables are appended or reset in place, never removed; unloading the module drops them all.
// A reset entry keeps no table (only its slot) until it is used again, so a loop that loads and
// resets tables keeps a few bytes per table it made.
#pragma once

#include "gapic_bin_table.h"

namespace table_registry {

int size();
// The table at id, null when there is none.
GapicBINTable* at(int id);
// Appends t; returns its id.
int append(GapicBINTable* t);
// Drops the table at id (which must exist); the id then names a new empty table.
void reset(int id);

}  // namespace table_registry
