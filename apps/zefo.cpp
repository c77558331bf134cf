// zefo: starts the learning system. Without arguments it starts it as a console program does;
// with arguments it hands them to the start-up, which passes them on to the engine. The
// learning system's control program (zefo, zefo.pl or zefo.w in the lib folder beside the
// program's bin folder) is not part of this system: when it is missing, and no boot file or
// start goal of the command line stands in for it, zefo says so and where it looked.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "logicore/startup.h"

namespace {

namespace fs = std::filesystem;

// The folder the control program is looked for in: ../lib from the program's own folder.
fs::path control_program_folder() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) return fs::path("../lib");
    const fs::path folder = program.parent_path().parent_path() / "lib";
    const fs::path canonical = fs::weakly_canonical(folder, error);
    return error ? folder : canonical;
}

bool control_program_present(const fs::path &folder) {
    std::error_code error;
    for (const char *name : {"zefo", "zefo.pl", "zefo.w"})
        if (fs::is_regular_file(folder / name, error)) return true;
    return false;
}

// A boot file (-f) or a start goal (-g) runs in place of the control program. Everything after
// -a alone is a user argument, and the directory after --arx_home is no option.
bool replaces_control_program(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-a") == 0) return false;
        if (std::strncmp(argv[i], "-f", 2) == 0 || std::strncmp(argv[i], "-g", 2) == 0) return true;
        if (std::strncmp(argv[i], "--a", 3) == 0) ++i;
    }
    return false;
}

}  // namespace

int main(int argc, char **argv) {
    const fs::path folder = control_program_folder();
    if (!replaces_control_program(argc, argv) && !control_program_present(folder)) {
        std::fprintf(stderr,
                     "zefo: the learning system's control program is missing: there is no zefo, "
                     "zefo.pl or zefo.w in %s\n"
                     "zefo: the control program is not part of this system; put it there to "
                     "start the learning system\n",
                     folder.c_str());
        return 1;
    }
    return argc > 1 ? ZEFOMain(argc, argv) : StartZEFO();
}
