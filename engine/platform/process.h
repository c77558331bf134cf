// The engine's one way out of the process: every exit of the engine (fatal errors, refused
// options, an unreadable boot file) ends here.
#pragma once

// Ends the process with status: handlers registered with atexit run, then the standard streams
// are flushed.
[[noreturn]] void engine_exit(int status);
