// Starting the engine: the engine's main program, the path helpers of its home-directory
// search, and the learning system's start-up.
#pragma once

extern "C" {

// Runs the engine with a Prolog-style command line; returns the run's exit value, or 0 when
// the start goal does not exist. The usage text, option errors and an unloadable boot file end
// the process instead.
int MAIN_FUNCTION(int argc, char **argv);

// The directory of the running program (found through the current directory and PATH when
// program is relative), or the override directory, as a malloc'ed text ending in "/". capacity
// receives the usable size of the text's buffer, which leaves room for extra more characters.
// Null when both program and override are null.
char *auto_install_dir_orig(const char *program, const char *override_directory, int *capacity, int extra);

// Rewrites a path in place without "." components and with each ".." removed together with
// the component before it.
void make_canonical_path(char *path);

// The learning system: StartZEFO readies the console and runs ZEFOMain; ZEFOMain sets the
// environment, finds the settings files and runs the engine on the control program.
int StartZEFO();
int ZEFOMain(int argc, char **argv);
const char *GetZEFOVersion();
void SetZEFODirectory(const char *directory);

}  // extern "C"
