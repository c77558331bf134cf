// Compressed text streams: stream slots whose bytes pass through the LZW transport, opened by
// open_compressed/4.
#pragma once

#include "logicore/machine.h"

// open_compressed(Name, Mode, Stream, Header): 1 to succeed, 0 to fail.
int b_open_compressed_4(machine* m);
