// The lsqsolve plug-in's start-up and foreign predicates.
#pragma once

#include "logicore/logicore.h"

extern "C" {
// Registers the type "lsqsolve"; prints nothing.
int gapic_module_init_statistics_lsqsolve_lsqsolve(machine *m);
// lsqsolve_coeffs(Model, Coeffs): fits the model; Coeffs = [b0, b1, ..., bp].
int lsqsolve_coeffs(machine *m);
// lsqsolve_resvar(Model, R): R = the root-mean-square residual of the latest fit.
int lsqsolve_resvar(machine *m);
}
