// The learning system's start-up: the environment its control program reads, the settings
// files of the application directory, and the engine's command line: the program name, the
// control program, each settings file as a user argument, then the arguments given.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "logicore/startup.h"
#include "platform/dirsearch.h"
#include "platform/hostinfo.h"

namespace {

constexpr const char *ZEFO_VERSION = "1.0";
constexpr size_t MAX_SETTINGS_FILES = 10;

// The state of one start: the application directory set by SetZEFODirectory, whether to report
// what was found, and the engine's command line, which must outlive the engine's run.
class zefo_start {
public:
    std::string application_directory;
    bool verbose = false;

    int run(int argc, char **argv);

private:
    std::vector<std::string> arguments_;
    std::vector<char *> argv_;

    std::string install_directory(const char *program) const;
    void add_settings_files();
    std::string hardware_text() const;
    int call_engine();
};

zefo_start &the_start() {
    static zefo_start start;
    return start;
}

std::string zefo_start::install_directory(const char *program) const {
    int capacity = 0;
    char *dir = auto_install_dir_orig(program, nullptr, &capacity, 20);
    std::string text = dir != nullptr ? dir : "./";
    std::free(dir);
    return text;
}

// A settings file as one user argument: -a and its name in the same argument, so that it takes
// no other argument with it; a name that starts with a quote is written as a quoted atom.
std::string settings_argument(const std::string &name) {
    if (name.empty() || name[0] != '\'') return "-a" + name;
    std::string quoted = "-a'";
    for (char c : name) {
        if (c == '\'' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

void zefo_start::add_settings_files() {
    const std::string directory = application_directory.empty() ? "." : application_directory;
    std::vector<std::string> names;
    for (const directory_entry &entry : list_directory(directory, "*.s"))
        if (!entry.is_directory) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    const size_t passed = std::min(names.size(), MAX_SETTINGS_FILES);
    for (size_t i = 0; i < passed; ++i) {
        arguments_.push_back(settings_argument(names[i]));
        if (verbose) std::printf("Settings file: %s\n", names[i].c_str());
    }
    if (verbose && !names.empty()) std::printf("Number of .s files found: %d\n", static_cast<int>(names.size()));
    if (passed == names.size()) return;
    std::fflush(stdout);
    std::fprintf(stderr, "zefo: %d settings files found, at most %d are passed; left out:",
                 static_cast<int>(names.size()), static_cast<int>(MAX_SETTINGS_FILES));
    for (size_t i = passed; i < names.size(); ++i) std::fprintf(stderr, " %s", names[i].c_str());
    std::fputc('\n', stderr);
}

std::string zefo_start::hardware_text() const {
    const std::string host = platform_host_name();
    std::string text = host.empty() ? "'" : host + " running '";
    return text + platform_system_text() + "'";
}

int zefo_start::call_engine() {
    argv_.clear();
    for (std::string &argument : arguments_) argv_.push_back(argument.data());
    argv_.push_back(nullptr);
    return MAIN_FUNCTION(static_cast<int>(arguments_.size()), argv_.data());
}

int zefo_start::run(int argc, char **argv) {
    platform_set_console_title(std::string("ZEFO") + ZEFO_VERSION);
    const std::string dir = install_directory(argv != nullptr ? argv[0] : nullptr);
    std::printf("Starting ZEFO - %s\n", dir.c_str());
    if (verbose) std::printf("ZEFO binary dir: %s\n", dir.c_str());
    platform_setenv("SO_DIR", dir);
    platform_setenv("PROLOG_LIB", dir);

    std::string source = dir + "../lib";
    make_canonical_path(source.data());
    source.resize(std::strlen(source.c_str()));
    platform_setenv("SRC_DIR", source);
    platform_setenv("PROLOG_INC", source + "/gapic");

    // The control program and the settings files come first, where no option or user argument
    // of the command line can take them as its value.
    arguments_ = {dir + "ZEFO", "$SRC_DIR/zefo"};
    add_settings_files();
    for (int i = 1; i < argc; ++i) arguments_.push_back(argv[i]);

    const std::string hardware = hardware_text();
    if (verbose) std::printf("Hardware: %s\n", hardware.c_str());
    const std::string current = application_directory.empty() ? platform_current_directory() : application_directory;
    if (verbose) std::printf("Application (.s file) dir: %s\n", current.c_str());
    platform_setenv("CURRENT_DIR", current);
    platform_setenv("OS", platform_system_name());
    platform_setenv("HARDWARE", hardware);
    std::fflush(stdout);
    return call_engine();
}

}  // namespace

extern "C" const char *GetZEFOVersion() { return ZEFO_VERSION; }

extern "C" void SetZEFODirectory(const char *directory) {
    the_start().application_directory = directory != nullptr ? directory : "";
}

extern "C" int ZEFOMain(int argc, char **argv) { return the_start().run(argc, argv); }

extern "C" int StartZEFO() {
    std::fputs("Starting ZEFO\n", stdout);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    the_start().verbose = true;
    // The program's own file stands for the program name, so that its directory is found
    // however the program was started.
    static std::string program = platform_executable_path();
    if (program.empty()) program = "ZEFO";
    char *argv[] = {program.data(), nullptr};
    return ZEFOMain(0, argv);
}
