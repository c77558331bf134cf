// The engine's public contract in one include: term cells, the arena word helpers, the symbol
// tables, the machine record, unification and comparison, stack growth and the utilities.
#pragma once

#include "logicore/arena.h"
#include "logicore/machine.h"
#include "logicore/stacks.h"
#include "logicore/symbols.h"
#include "logicore/term.h"
#include "logicore/unify.h"
#include "logicore/utilities.h"
