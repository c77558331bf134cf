// Compressed text streams: stream slots whose bytes pass through the LZW transport, opened by
// open_compressed/4, and the process-wide encoder behind $compression/2.
#pragma once

#include "logicore/machine.h"

// open_compressed(Name, Mode, Stream, Header): 1 to succeed, 0 to fail.
int b_open_compressed_4(machine* m);
// $compression(Op, Term): 0 starts encoding onto the current output's file, 1 writes an atomic
// term, 2 finishes. 0 (failure) raises the built-in's error.
int write_atomic_compressed(machine* m);
