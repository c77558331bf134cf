// zefo: starts the learning system. Without arguments it starts it as a console program does;
// with arguments it hands them to the start-up, which passes them on to the engine.
#include "logicore/startup.h"

int main(int argc, char **argv) { return argc > 1 ? ZEFOMain(argc, argv) : StartZEFO(); }
