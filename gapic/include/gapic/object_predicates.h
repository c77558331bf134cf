// Foreign predicates through which logic programs create, register, delete, copy, print and
// inspect native objects of any registered type, and a few service predicates of the bridge:
// GAPIC_OBJECT_PREDICATES of the bridge's list. Each takes the machine of the call and returns 1
// for success, 0 for failure.
#pragma once

#include "gapic/bridge_predicates.h"
