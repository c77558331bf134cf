// The process-wide registry of tables: a table is known to the logic program by its position.
// Tables are appended or replaced in place, never removed; unloading the module drops them all.
#pragma once

#include "gapic_bin_table.h"

namespace table_registry {

int size();
// The table at id, null when there is none.
GapicBINTable* at(int id);
// Appends t; returns its id.
int append(GapicBINTable* t);
// Puts t in place of the table at id (which must exist); the old one is dropped.
void replace(int id, GapicBINTable* t);

}  // namespace table_registry
