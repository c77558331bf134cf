// The lsqsolve plug-in's start-up and foreign predicates.
#pragma once

#include "gapic/plugin_table.h"
#include "logicore/logicore.h"

extern "C" {
// Registers the type "lsqsolve"; prints nothing.
int gapic_module_init_statistics_lsqsolve_lsqsolve(machine *m);
}

// The foreign predicates, each once: X(name, arity).
#define LSQSOLVE_PREDICATES(X) \
    /* Registers the type "lsqsolve"; prints nothing. */ \
    /* lsqsolve_coeffs(Model, Coeffs): fits the model; Coeffs = [b0, b1, ..., bp]. */ \
    X(lsqsolve_coeffs, 2) \
    /* lsqsolve_resvar(Model, R): R = the root-mean-square residual of the latest fit. */ \
    X(lsqsolve_resvar, 2)

GAPIC_DECLARE_PREDICATES(LSQSOLVE_PREDICATES)
