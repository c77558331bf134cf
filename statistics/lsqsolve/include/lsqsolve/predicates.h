// The lsqsolve plug-in's start-up and foreign predicates.
#pragma once

#include "gapic/plugin_table.h"
#include "logicore/logicore.h"

extern "C" {
// Registers the type "lsqsolve"; prints nothing.
int gapic_module_init_statistics_lsqsolve_lsqsolve(machine *m);
}

// The foreign predicates, each once: name, arity and the forms of the arguments (Model: a model's
// handle; Term: any term, outputs included).
#define LSQSOLVE_PREDICATES(P) \
    /* lsqsolve_coeffs(Model, Coeffs): fits the model; Coeffs = [b0, b1, ..., bp]. */ \
    P(lsqsolve_coeffs, 2, Model, Term) \
    /* lsqsolve_resvar(Model, R): R = the root-mean-square residual of the latest fit. */ \
    P(lsqsolve_resvar, 2, Model, Term)

GAPIC_DECLARE_PREDICATES(LSQSOLVE_PREDICATES)
