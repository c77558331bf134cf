// plurn: runs the engine with this program's command line.
#include "logicore/startup.h"

int main(int argc, char **argv) { return MAIN_FUNCTION(argc, argv); }
