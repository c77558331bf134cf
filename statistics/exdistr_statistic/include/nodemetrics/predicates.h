// The library's foreign predicates, each taking the machine of the call and returning 1 for
// success and 0 for failure (the list and the argument forms: nodemetrics/predicate_list.h).
#pragma once

#include "logicore/machine.h"
#include "nodemetrics/module_symbols.h"
#include "nodemetrics/predicate_list.h"

extern "C" {
#define NODEMETRICS_DECLARE_EXPORT(name, ...) int name(machine *m);
NODEMETRICS_PREDICATES(NODEMETRICS_DECLARE_EXPORT)
#undef NODEMETRICS_DECLARE_EXPORT
}
