/*
 * Hands the engine's single exit path to std::exit with the given status.
 */
#include "platform/process.h"

#include <cstdlib>

void engine_exit(int status) { std::exit(status); }
