// Sessions of the command loop run in memory, and the module records and cache file under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <csignal>
#include <random>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "command_loop.h"

namespace {

namespace fs = std::filesystem;

struct SessionResult {
    std::string out;
    std::string err;
};

// Runs one session in dir; "^@" in the script stands for a NUL byte.
SessionResult runSession(const fs::path& dir, std::string script)
{
    for (size_t at = script.find("^@"); at != std::string::npos; at = script.find("^@", at))
        script.replace(at, 2, std::string(1, '\0'));
    fs::path previous = fs::current_path();
    fs::current_path(dir);
    std::istringstream in(script);
    std::ostringstream out;
    std::ostringstream err;
    {
        CommandLoop loop(in, out, err);
        loop.run();
    }
    fs::current_path(previous);
    return {out.str(), err.str()};
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DriverSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("preproc_driver_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

const char* const shapeSource =
    "source 'shape.pl'\n"
    "prolog 'shape.gen'\n"
    ":- module(shape, [area/2]).\n"
    ":- use_module('$SRC_DIR/geom').\n"
    "class square {\n"
    "public:\n"
    "    int Side;\n"
    "    virtual void area(int A);\n"
    "};\n"
    "square::area(A) :- A is Side * Side.\n"
    "^@";

} // namespace

// A removed module is still named by the predicate of a class method and by nothing else;
// saving and listing afterwards must only read live records.
TEST_F(DriverSession, DeletedModuleThenSaveAndLoad)
{
    SessionResult first = runSession(dir_, std::string(shapeSource) +
                                               "deleted 'shape.pl'\n"
                                               "deleted 'geom.gen'\n"
                                               "save 'after.cache'\n"
                                               "exit\n");
    EXPECT_EQ(first.out, "*EXIT*\n");
    EXPECT_NE(first.err.find(">> Deleting: shape\n"), std::string::npos) << first.err;
    EXPECT_NE(first.err.find("SAVE DONE\n"), std::string::npos) << first.err;

    SessionResult second = runSession(dir_, "load 'after.cache'\nsave 'again.cache'\nexit\n");
    EXPECT_EQ(second.err, "LOAD after.cache\nSAVE again.cache\nSAVE DONE\n");
    EXPECT_EQ(readFile(dir_ / "after.cache"), readFile(dir_ / "again.cache"));

    // The class went with the source that defined it.
    std::ostringstream out, err;
    dumpCache((dir_ / "after.cache").string(), "square", out, err);
    EXPECT_EQ(out.str().find("square"), std::string::npos) << out.str();
    EXPECT_EQ(err.str().find("Error"), std::string::npos) << err.str();
}

// Saving twice numbers the objects afresh: both files are the same bytes, and loading one
// back and saving again reproduces them.
TEST_F(DriverSession, CacheRoundTripKeepsBytes)
{
    runSession(dir_, std::string(shapeSource) +
                         "prolog 'shape.gen'\n:- module(shape, [area/2]).\n^@"
                         "save 'one.cache'\nsave 'two.cache'\nexit\n");
    std::string one = readFile(dir_ / "one.cache");
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(one, readFile(dir_ / "two.cache"));
    runSession(dir_, "load 'one.cache'\nsave 'three.cache'\nexit\n");
    EXPECT_EQ(one, readFile(dir_ / "three.cache"));
}

// The dependency recorded by the import survives the cache and is listed under the module
// that is depended on.
TEST_F(DriverSession, DependentsAreListed)
{
    runSession(dir_, std::string(shapeSource) + "save 'dep.cache'\nexit\n");
    std::ostringstream out, err;
    dumpCache((dir_ / "dep.cache").string(), "depend", out, err);
    EXPECT_NE(err.str().find("geom.gen\n      * shape.pl\n"), std::string::npos) << err.str();
}

TEST_F(DriverSession, FailedSaveKeepsNothingHalfWritten)
{
    std::ofstream(dir_ / "blocker") << "a file, not a directory";
    SessionResult result = runSession(dir_, "save 'blocker/x.cache'\nexit\n");
    EXPECT_EQ(result.err, "SAVE blocker/x.cache\n  can't write cache: blocker/x.cache: Not a directory\nSAVE DONE\n");
}

// A cache that ends early or is corrupt is reported; the session keeps what it had before the
// load and goes on with its next command.
TEST_F(DriverSession, CorruptCacheLeavesTheSessionAsItWas)
{
    runSession(dir_, std::string(shapeSource) + "save 'full.cache'\nexit\n");
    const std::string bytes = readFile(dir_ / "full.cache");
    ASSERT_GT(bytes.size(), 8u);
    // The argument count 2 of the predicate record area/1 (with its object argument), one bit
    // flipped: 8,388,610.
    std::string flipped = bytes;
    const size_t record = flipped.find(std::string("PW\x02\0\0\x04\0\0area", 12));
    ASSERT_NE(record, std::string::npos);
    flipped[record + 4] = static_cast<char>(flipped[record + 4] ^ 0x80);
    struct Case { std::string bytes; const char* error; };
    const char* const mismatch = "Checksum does not match (a damaged file, or one of an older preproc)";
    const Case cases[] = {
        {bytes.substr(0, 2), "Checksum missing"},
        {bytes.substr(0, 7), mismatch},
        {bytes.substr(0, bytes.size() / 2), mismatch},
        {bytes.substr(0, bytes.size() - 1), mismatch},
        {flipped, mismatch},
        // Whole, but written without a checksum, as older caches were.
        {bytes.substr(0, bytes.size() - cacheChecksumSize), mismatch},
    };
    for (const auto& c : cases) {
        std::ofstream(dir_ / "bad.cache", std::ios::binary) << c.bytes;
        SessionResult result =
            runSession(dir_, std::string(shapeSource) + "load 'bad.cache'\nsave 'after.cache'\nexit\n");
        EXPECT_NE(result.err.find(std::string(">>> Error: \nBinary file corrupt: ") + c.error), std::string::npos)
            << result.err;
        EXPECT_EQ(result.err.find("exits too soon"), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "*EXIT*\n");
        EXPECT_EQ(readFile(dir_ / "after.cache"), bytes) << c.error;
    }
}

// load of what is no saved state (a folder, a FIFO with a writer that never closes it, a FIFO
// without one, a name that cannot be opened, a text file, a damaged state) is refused with a
// message, never waits, and the session goes on with its tables as they were; the listing
// refuses them the same way.
TEST_F(DriverSession, LoadOfWhatIsNoSavedStateIsRefused)
{
    runSession(dir_, std::string(shapeSource) + "save 'full.cache'\nexit\n");
    const std::string bytes = readFile(dir_ / "full.cache");
    ASSERT_FALSE(bytes.empty());
    fs::create_directory(dir_ / "folder");
    ASSERT_EQ(::mkfifo((dir_ / "written").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir_ / "idle").c_str(), 0600), 0);
    // Opened for reading and writing, the FIFO has a writer at once, and keeps it: a read up
    // to its end would wait for ever.
    const int writer = ::open((dir_ / "written").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, bytes.data(), 16), 16);
    std::ofstream(dir_ / "text.pl") << "a :- b.\nc.\n";
    fs::create_symlink("loop", dir_ / "loop");
    std::ofstream(dir_ / "damaged.cache", std::ios::binary) << bytes.substr(0, bytes.size() - 1) + "!";
    struct Case { const char* file; std::string error; };
    const Case cases[] = {
        {"folder", "can't load folder: a folder, not a saved state"},
        {"written", "can't load written: not a regular file, so no saved state"},
        {"idle", "can't load idle: not a regular file, so no saved state"},
        {"loop", "can't load loop: Too many levels of symbolic links"},
        {"text.pl", "Binary file corrupt: Checksum does not match"},
        {"damaged.cache", "Binary file corrupt: Checksum does not match"},
    };
    for (const auto& c : cases) {
        SessionResult result = runSession(dir_, std::string(shapeSource) + "load '" + c.file +
                                                    "'\nsave 'after.cache'\nexit\n");
        EXPECT_NE(result.err.find(">>> Error: \n" + c.error), std::string::npos) << c.file << ": " << result.err;
        EXPECT_EQ(result.out, "*EXIT*\n") << c.file << ": " << result.err;
        EXPECT_EQ(readFile(dir_ / "after.cache"), bytes) << c.file;
        std::ostringstream out, err;
        dumpCache((dir_ / c.file).string(), "depend", out, err);
        EXPECT_NE(err.str().find(">>> Error: \n"), std::string::npos) << c.file << ": " << err.str();
    }
    ::close(writer);
}

// What stands at a path, not followed: its kind and identity, and where a link leads.
struct Node {
    mode_t type = 0;
    ino_t inode = 0;
    std::string leadsTo;
    bool operator==(const Node&) const = default;
};

Node nodeAt(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return {};
    Node node{info.st_mode & S_IFMT, info.st_ino, ""};
    if (S_ISLNK(info.st_mode)) node.leadsTo = fs::read_symlink(path).string();
    return node;
}

// save, prolog and noprolog onto what is no regular file (a FIFO with and without a reader, a
// character device, a folder, a link to a folder, a link that leads nowhere) or into a missing
// folder are refused with a message, nothing waits, what stood there is still there, and the
// session goes on with its next command.
TEST_F(DriverSession, WritesOntoWhatIsNoRegularFileAreRefused)
{
    fs::create_directory(dir_ / "folder");
    ASSERT_EQ(::mkfifo((dir_ / "idle").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir_ / "read").c_str(), 0600), 0);
    const int reader = ::open((dir_ / "read").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fs::create_directory_symlink("folder", dir_ / "to_folder");
    fs::create_symlink("nowhere", dir_ / "dangling");
    // A character device of the test's own where it may make one (as root), else /dev/null,
    // which no one else may replace.
    std::string device = (dir_ / "null").string();
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) device = "/dev/null";
    struct Case { std::string target; std::string problem; };
    const Case cases[] = {
        {"idle", "a FIFO, not a regular file"},
        {"read", "a FIFO, not a regular file"},
        {device, "a character device, not a regular file"},
        {"folder", "a folder, not a file"},
        {"to_folder", "a folder, not a file"},
        {"dangling", "a symbolic link that leads to no file: No such file or directory"},
        {"missing/x", "No such file or directory"},
    };
    struct Command { std::string script; std::string out; std::string complaint; };
    for (const auto& c : cases) {
        const std::string why = "can't write " + c.target + ": " + c.problem;
        const Command commands[] = {
            {"save '" + c.target + "'\nsave 'after.cache'\n", "*EXIT*\n", "  can't write cache: " + c.target + ": " + c.problem},
            {"source 's.pl'\nprolog '" + c.target + "'\na.\n^@prolog 'after.gen'\nb.\n^@haserrors\n", "*ERROR*\n*EXIT*\n",
             ">>>> prolog: " + why},
            {"source 'h.h'\nnoprolog '" + c.target + "'\nint x;\n^@noprolog 'after.h'\nint y;\n^@haserrors\n",
             "*ERROR*\n*EXIT*\n", why},
        };
        for (const auto& command : commands) {
            const Node before = nodeAt(c.target[0] == '/' ? c.target : (dir_ / c.target).string());
            SessionResult result = runSession(dir_, command.script + "exit\n");
            EXPECT_NE(result.err.find(command.complaint), std::string::npos) << command.script << result.err;
            EXPECT_EQ(result.out, command.out) << command.script << result.err;
            EXPECT_EQ(nodeAt(c.target[0] == '/' ? c.target : (dir_ / c.target).string()), before) << command.script;
            // The command after it did its work.
            EXPECT_EQ(fs::remove(dir_ / "after.cache") + fs::remove(dir_ / "after.gen") + fs::remove(dir_ / "after.h"), 1)
                << command.script << result.err;
        }
    }
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0);
    ::close(reader);
}

// A link to a file is written through: the file takes the text, the link stays. A translation
// that fails removes the file the link leads to, not the link.
TEST_F(DriverSession, WritesGoThroughALinkToAFile)
{
    fs::create_directory(dir_ / "real");
    std::ofstream(dir_ / "real" / "s.cache") << "old";
    std::ofstream(dir_ / "real" / "s.gen") << "old";
    fs::create_symlink("real/s.cache", dir_ / "s.cache");
    fs::create_symlink("real/s.gen", dir_ / "s.gen");
    const std::string translate = "source 's.pl'\nprolog 's.gen'\n:- module(s, [p/1]).\np(1).\n^@";
    SessionResult result = runSession(dir_, translate + "save 's.cache'\nsave 'plain.cache'\nhaserrors\nexit\n");
    EXPECT_EQ(result.out, "*OK*\n*EXIT*\n") << result.err;
    EXPECT_TRUE(fs::is_symlink(dir_ / "s.cache"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "s.gen"));
    EXPECT_EQ(readFile(dir_ / "real" / "s.cache"), readFile(dir_ / "plain.cache"));
    EXPECT_NE(readFile(dir_ / "real" / "s.gen").find("p(1)."), std::string::npos);
    // Nothing else is left in the folder of the file (no temporary file).
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "real"), fs::directory_iterator()), 2);

    result = runSession(dir_, "source 's.pl'\nprolog 's.gen'\na :- .\n^@exit\n");
    EXPECT_NE(result.err.find("deleting target: s.gen"), std::string::npos) << result.err;
    EXPECT_TRUE(fs::is_symlink(dir_ / "s.gen"));
    EXPECT_FALSE(fs::exists(dir_ / "real" / "s.gen"));
}

// A write that fails (here: past the file size limit, as on a full disk) is reported: the
// translation is an error and its target removed; a cache is not put in place and the one
// there stays as it was.
TEST_F(DriverSession, FailedWritesAreReported)
{
    runSession(dir_, std::string(shapeSource) + "save 'big.cache'\nexit\n");
    const std::string cache = readFile(dir_ / "big.cache");
    std::string source = "source 'big.pl'\nprolog 'big.gen'\n";
    // A text and a cache larger than the limit.
    for (int i = 0; i < 250; ++i) {
        const std::string n = std::to_string(i);
        source += "class k" + n + " { public: int A; k" + n + "(); };\nfact" + n + "(a, b, c, d, e, f, g, h).\n";
    }
    source += "^@";
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit bound = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &bound);
        SessionResult result = runSession(dir_, std::string(shapeSource) + source +
                                                    "save 'big.cache'\nhaserrors\nexit\n");
        const bool reported = result.err.find("can't write big.gen: File too large") != std::string::npos &&
                              result.err.find("deleting target: big.gen") != std::string::npos &&
                              result.out == "*ERROR*\n*EXIT*\n" && !fs::exists(dir_ / "big.gen") &&
                              result.err.find("can't write cache: big.cache: File too large") != std::string::npos &&
                              readFile(dir_ / "big.cache") == cache &&
                              // The old cache alone: no temporary file stays (the shape waits for pass2).
                              std::distance(fs::directory_iterator(dir_), fs::directory_iterator()) == 1;
        if (!reported) std::fprintf(stderr, "%s%s", result.out.c_str(), result.err.c_str());
        _exit(reported ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Mutated caches, loaded in a session and listed, under a memory limit: each is read or
// reported, never a crash, an exhausted memory or an ended session.
TEST_F(DriverSession, MutatedCachesAreReadOrReportedUnderAMemoryLimit)
{
    runSession(dir_, std::string(shapeSource) + "save 'full.cache'\nexit\n");
    const std::string bytes = readFile(dir_ / "full.cache");
    ASSERT_FALSE(bytes.empty());
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__)
        // 200 MB beyond what the process maps already.
        long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (200u << 20);
        struct rlimit bound = {limit, limit};
        setrlimit(RLIMIT_AS, &bound);
#endif
        // The body is mutated; every other round gets a checksum that matches again, so that
        // the reader itself meets the damage.
        const std::string body = bytes.substr(0, bytes.size() - cacheChecksumSize);
        std::mt19937 random(91);
        for (int round = 0; round < 1500; ++round) {
            std::string mutated = body;
            const int changes = 1 + static_cast<int>(random() % 3);
            for (int i = 0; i < changes; ++i) {
                const size_t at = random() % mutated.size();
                switch (random() % 3) {
                case 0: mutated[at] = static_cast<char>(mutated[at] ^ (1 << (random() % 8))); break;
                case 1: mutated[at] = static_cast<char>(random()); break;
                default: mutated.resize(at);
                }
                if (mutated.empty()) mutated = body;
            }
            mutated = round % 2 ? withCacheChecksum(mutated) : mutated + bytes.substr(body.size());
            std::ofstream(dir_ / "m.cache", std::ios::binary) << mutated;
            SessionResult result = runSession(dir_, "load 'm.cache'\nsave 'again.cache'\nexit\n");
            std::ostringstream out, err;
            dumpCache((dir_ / "m.cache").string(), "", out, err);
            if (result.out != "*EXIT*\n" || result.err.find("exits too soon") != std::string::npos) {
                std::fprintf(stderr, "round %d: %s\n", round, result.err.c_str());
                _exit(1);
            }
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A cache with one to four bytes changed is refused whole, and the session keeps what it had:
// a damaged class record never loads with another meaning.
TEST_F(DriverSession, FlippedCacheBytesAreRefused)
{
    const std::string point = "source 'a.pl'\nprolog 'a.gen'\n"
                              "class pt { public: int X; int Y; pt(int A, int B); };\n"
                              "pt::pt(A, B) :- X := A, Y := B.\n^@";
    runSession(dir_, point + "save 'full.cache'\nexit\n");
    const std::string bytes = readFile(dir_ / "full.cache");
    ASSERT_GT(bytes.size(), 100u);
    std::mt19937 random(59);
    for (int round = 0; round < 200; ++round) {
        std::string flipped = bytes;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i) {
            const size_t at = random() % flipped.size();
            flipped[at] = static_cast<char>(flipped[at] ^ (1 + random() % 255));
        }
        std::ofstream(dir_ / "bad.cache", std::ios::binary) << flipped;
        SessionResult result = runSession(dir_, point + "load 'bad.cache'\nsave 'after.cache'\nexit\n");
        ASSERT_NE(result.err.find("Binary file corrupt: Checksum does not match"), std::string::npos)
            << "round " << round << ": " << result.err;
        ASSERT_EQ(readFile(dir_ / "after.cache"), bytes) << "round " << round;
    }
}

TEST(ModuleRecords, DefineListingPadsNamesToThirtyColumns)
{
    ModuleHash modules;
    modules.addDefine("MAX", "10");
    modules.addDefine("A_VERY_LONG_DEFINE_NAME_OF_30C", "x");
    modules.addDefine("MAX", "12");
    std::ostringstream out;
    modules.listDefinesMatching(out, "");
    EXPECT_EQ(out.str(), "#define MAX                           12\n"
                         "#define A_VERY_LONG_DEFINE_NAME_OF_30C x\n"
                         "\n");
}

TEST(ModuleRecords, DependentsHaveNoDuplicatesAndRemoveReportsPresence)
{
    PrologModule used("used.gen");
    PrologModule user("user.pl");
    used.addDependent(&user);
    used.addDependent(&user);
    EXPECT_EQ(used.dependents().size(), 1u);
    EXPECT_TRUE(used.removeDependent(&user));
    EXPECT_FALSE(used.removeDependent(&user));
    EXPECT_TRUE(used.dependents().empty());
}

// Tracing walks bodies made of atoms, variables and control constructs alike.
TEST_F(DriverSession, AutodebugTracesEveryKindOfGoal)
{
    SessionResult result = runSession(dir_, "source 't.pl'\nprolog 't.gen'\n"
                                            ":- define autodebug(t/1).\n"
                                            "t(G) :- true, G, (a -> nl ; b ; c).\n^@exit\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readFile(dir_ / "t.gen"), "\n"
                                        "t(G):-\n"
                                        "\twln('debug: entry     2:0   t/1'),\n"
                                        "\twln('debug: call      2:8   t/1: true'),\n"
                                        "\tG,\n"
                                        "\twln('debug: call      2:14  t/1: G'),\n"
                                        "\t(a ->\n"
                                        "\t\tnl\n"
                                        "\t;\n"
                                        "\t\twln('debug: else      2:28  t/1'),\n"
                                        "\t\tb,\n"
                                        "\t\twln('debug: call      2:28  t/1: b')\n"
                                        "\t;\n"
                                        "\t\twln('debug: disj      2:32  t/1'),\n"
                                        "\t\tc,\n"
                                        "\t\twln('debug: call      2:32  t/1: c')\n"
                                        "\t).\n");
}

namespace {

// Three sources that import one another and define classes whose methods name them.
std::string sourceText(int which)
{
    static const char* const texts[] = {
        ":- module(ma, [pa/1]).\n:- use_module('$SRC_DIR/mb').\n"
        "class ka {\npublic:\n    int X;\n    void get(int V);\n    void set(int V);\n};\n"
        "ka::get(V) :- V = 1.\nka::set(V) :- V = 0.\npa(1).\n",
        ":- module(mb, [pb/1]).\n:- use_module('$SRC_DIR/mc').\n"
        "class kb {\npublic:\n    static void make(int V);\n};\nkb::make(V) :- V = 2.\npb(2).\n",
        ":- module(mc, [pc/1]).\n:- use_module('$SRC_DIR/ma').\n"
        "class kc : kb {\npublic:\n    int Y;\n    void put(int V);\n    static void take(int V);\n};\n"
        "kc::put(V) :- V = 3.\nkc::take(V) :- V = 4.\npc(3).\n",
    };
    return texts[which];
}

} // namespace

// Whatever commands came before, a saved cache loads back without error, and saving what was
// loaded writes the same bytes; the listing mode reads it too.
TEST_F(DriverSession, EverySavedCacheLoadsBack)
{
    const char* const names[] = {"a", "b", "c"};
    std::mt19937 random(37);
    for (int round = 0; round < 60; ++round) {
        std::string script;
        std::vector<std::string> saved;
        for (int step = 0; step < 10; ++step) {
            int which = static_cast<int>(random() % 3);
            std::string name = names[which];
            switch (random() % 5) {
            case 0:
            case 1:
                script += "source '" + name + ".pl'\nprolog '" + name + ".gen'\n" + sourceText(which) + "^@";
                break;
            case 2:
                script += "deleted '" + name + (random() % 2 ? ".pl" : ".gen") + "'\n";
                break;
            case 3:
                saved.push_back("s" + std::to_string(saved.size()) + ".cache");
                script += "save '" + saved.back() + "'\n";
                break;
            default:
                if (!saved.empty()) script += "load '" + saved[random() % saved.size()] + "'\n";
            }
        }
        SessionResult session = runSession(dir_, script + "exit\n");
        ASSERT_EQ(session.err.find(">>> Error"), std::string::npos) << script << session.err;
        for (const std::string& cache : saved) {
            SessionResult reload = runSession(dir_, "load '" + cache + "'\nsave 'again.cache'\nexit\n");
            ASSERT_EQ(reload.err, "LOAD " + cache + "\nSAVE again.cache\nSAVE DONE\n") << script;
            EXPECT_EQ(readFile(dir_ / cache), readFile(dir_ / "again.cache")) << script;
            std::ostringstream out, err;
            dumpCache((dir_ / cache).string(), "", out, err);
            ASSERT_EQ(err.str().find(">>> Error"), std::string::npos) << script << err.str();
        }
    }
}

namespace {

std::string writeCacheBytes(ModuleHash& modules)
{
    ClassTable classes;
    std::stringbuf bytes;
    BinIOStream stream(bytes, BinIOStream::writing);
    modules.writeCache(stream, classes);
    stream.finish();
    return bytes.str();
}

} // namespace

// An import chain of 80,000 modules nests every record inside the one before it; writing and
// reading it must not run the native stack out.
TEST(ModuleRecords, LongImportChainSavesAndLoadsBack)
{
    const int length = 80000;
    std::vector<MutableRefCountPtr<PrologModule>> chain;
    for (int i = 0; i < length; ++i) {
        chain.emplace_back(new PrologModule("m" + std::to_string(i) + ".pl"));
        chain.back()->setModuleName("m" + std::to_string(i));
        if (i > 0) chain[i - 1]->addDependent(chain.back().get());
    }
    ModuleHash modules;
    modules.insert("m0.pl", chain.front());
    std::string bytes = writeCacheBytes(modules);

    ModuleHash loaded;
    ClassTable classes;
    std::stringbuf in(bytes);
    BinIOStream stream(in, BinIOStream::reading);
    loaded.readCache(stream, classes);
    stream.finish();
    PrologModule* module = loaded.find("m0.pl").get();
    ASSERT_NE(module, nullptr);
    int depth = 1;
    for (; !module->dependents().empty(); ++depth) module = module->dependents().front();
    EXPECT_EQ(depth, length);
    EXPECT_EQ(module->moduleName(), "m79999");
    EXPECT_EQ(writeCacheBytes(loaded), bytes);
}

// A #define value the cache cannot hold is refused where it is read; the session goes on and
// saves what it has.
TEST_F(DriverSession, OverlongDefineIsRefusedWhereItIsRead)
{
    const std::string limitValue(BinIOStream::maxInteger, 'x');
    SessionResult result = runSession(dir_, "source 'd.pl'\nprolog 'd.gen'\n#define SHORT 1\n#define LONG " +
                                                limitValue + "y\n^@source 'e.pl'\nprolog 'e.gen'\n#define EDGE " +
                                                limitValue + "\n^@haserrors\nsave 'd.cache'\nexit\n");
    EXPECT_EQ(result.out, "*ERROR*\n*EXIT*\n");
    EXPECT_NE(result.err.find("#define too long to be cached (at most 16777215 bytes per name or value) at 2:8, "
                              "while reading 'd.pl'"),
              std::string::npos)
        << result.err.substr(0, 400);
    EXPECT_NE(result.err.find("SAVE DONE\n"), std::string::npos);
    std::ostringstream out, err;
    dumpCache((dir_ / "d.cache").string(), "SHORT", out, err);
    EXPECT_EQ(out.str(), "#define SHORT                         1\n\n");
}

// A conjunction is a chain, not nesting: a body of 100,000 goals is translated (traced too),
// as a branch of a disjunction as well, while brackets nested too deep are refused.
TEST_F(DriverSession, LongConjunctionIsNoNesting)
{
    const int goals = 100000;
    std::string body;
    for (int i = 0; i < goals; ++i) body += (i ? ", g" : "g") + std::to_string(i) + "(X)";
    std::string nested = std::string(1001, '(') + "a" + std::string(1001, ')');
    SessionResult result = runSession(dir_, "source 'c.pl'\nprolog 'c.gen'\n:- define autodebug(t/1).\np(X) :- " + body +
                                                ".\nq(X) :- (a(X) ; " + body + ").\nt(X) :- " + body + ".\n^@haserrors\n"
                                                "source 's.pl'\nprolog 's.gen'\nr(X) :- X = " + nested + ".\n^@haserrors\nexit\n");
    EXPECT_EQ(result.out, "*OK*\n*ERROR*\n*EXIT*\n");
    EXPECT_NE(result.err.find("term nested too deeply at 1:1012, while reading 's.pl'"), std::string::npos) << result.err;
    std::string text = readFile(dir_ / "c.gen");
    EXPECT_NE(text.find("\tg99998(X),\n\tg99999(X).\n\nq(X):-"), std::string::npos);
    EXPECT_NE(text.find("\t\tg99999(X)\n\t).\n"), std::string::npos);
    EXPECT_NE(text.find("\tg99999(X),\n\twln('debug: call "), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 18), "t/1: g99999(X)').\n");
}

// A flat chain of any operator, left or right associative, prefix too, is no nesting either:
// 100,000 links are read, translated and written back whole: in a goal's argument, as a body,
// traced and as a directive.
TEST_F(DriverSession, LongOperatorChainsAreNoNesting)
{
    struct Case {
        const char* name;
        std::vector<const char*> operators;  // taken in turn between the operands
        const char* counted;                 // written once per link of its kind
        int copies;                          // how often the chain is written
    };
    const Case cases[] = {
        {"sum, left", {" + "}, " + ", 5},
        {"sum and difference, left", {" + ", " - "}, " - ", 5},
        {"product, left", {" * "}, " * ", 5},
        {"power, right", {" ^ "}, " ^ ", 5},
        {"disjunction, right", {" ; "}, ";", 4},
        {"if-then, right", {" -> "}, " -> ", 4},
        {"negation, prefix", {"\\+ "}, "\\+ ", 5},
    };
    auto occurrences = [](const std::string& text, const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
        return count;
    };
    const int operands = 100000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool prefix = c.operators[0][0] != ' ';
        std::string chain = prefix ? "" : "a";
        for (int i = 1; i < operands; ++i) {
            chain += c.operators[static_cast<size_t>(i) % c.operators.size()];
            if (!prefix) chain += "a";
        }
        if (prefix) chain += "a";
        SessionResult result = runSession(dir_, "source 'c.pl'\nprolog 'c.gen'\n:- define autodebug(t/1).\np(X) :- X = (" +
                                                    chain + ").\nq :- " + chain + ".\nt(X) :- " + chain + ".\n:- " + chain +
                                                    ".\n^@haserrors\nexit\n");
        EXPECT_EQ(result.out, "*OK*\n*EXIT*\n") << result.err.substr(0, 300);
        if (result.out != "*OK*\n*EXIT*\n") continue;
        std::string text = readFile(dir_ / "c.gen");
        EXPECT_EQ(occurrences(text, c.counted), occurrences(chain, c.counted) * static_cast<size_t>(c.copies));
        EXPECT_TRUE(text.ends_with("\n:- " + chain + ".\n"));
        EXPECT_NE(text.find("p(X):-\n\tX = (" + chain + ").\n"), std::string::npos);
    }
}

// Classes declared in any order, super classes after their subclasses included, translate (on
// the second pass at the latest) into the same clauses.
TEST_F(DriverSession, ClassesInAnyOrderTranslateAlike)
{
    std::vector<std::string> classes = {
        "class c0 { public: int V; virtual void show(int S); };\n",
        "class c1 : c0 { public: int W; void m1(int S); };\n",
        "class c2 : c1 { public: void info(int S); };\n",
        "class c4 : c2 { public: void go(int S); };\n",
    };
    const std::string methods = "c0::show(S) :- S = V.\n"
                                "c1::m1(S) :- S = W.\n"
                                "c2::info(S) :- S = 2.\n"
                                "c4::go(S) :- c2.info(S), m1(T), show(T).\n";
    std::sort(classes.begin(), classes.end());
    std::string expected;
    do {
        std::string source;
        for (const auto& text : classes) source += text;
        source += methods;
        const std::string prolog = "prolog 'c.gen'\n" + source + "^@";
        SessionResult result = runSession(dir_, "source 'c.pl'\n" + prolog + "pass2\n" + prolog + "haserrors\nexit\n");
        ASSERT_EQ(result.out.substr(result.out.find("*DONE*")), "*DONE*\n*OK*\n*EXIT*\n") << source << result.err;
        std::string text = readFile(dir_ / "c.gen");
        // The clauses come in the order of the methods; only the class descriptors and the
        // dispatch clauses after them move.
        std::string clauses = text.substr(text.find("\nc0_show(This"));
        if (expected.empty()) expected = clauses;
        EXPECT_EQ(clauses, expected) << source;
        EXPECT_NE(text.find("c1_m1(This,T)"), std::string::npos) << text;
    } while (std::next_permutation(classes.begin(), classes.end()));
}

namespace {

const char* const pointUser = "source 'b.pl'\nprolog 'b.gen'\n:- use_module('$SRC_DIR/a').\n"
                              "main :- pt P, P = new pt(1, 2), V = P.X, P.show(), write(x_is(V)).\n^@";

std::string pointSource(const std::string& members)
{
    return "source 'a.gen'\nprolog 'a.out'\nclass pt { public: " + members +
           " pt(int A, int B); };\npt::pt(A, B) :- X := A, Y := B.\npt::show.\n^@";
}

} // namespace

// An edit of a class that changes what its users are translated against marks them for
// regeneration, in the session and after save and load, and they then read the new class;
// an edit that changes nothing for them marks nothing.
TEST_F(DriverSession, ClassEditsReachTheirUsers)
{
    struct Edit {
        const char* before;
        const char* after;
        bool reaches;
    };
    const Edit edits[] = {
        {"int X; int Y; void show();", "int Y; int X; void show();", true},
        {"int X; int Y; virtual void show();", "int X; int Y; void show();", true},
        {"int X; int Y; void show();", "int X; int Y; virtual void show();", true},
        {"int X; int Y; void show();", "int X; int Y; static void show();", true},
        {"int X; int Y; void show();", "int X; int Y; int Z; void show();", true},
        {"int X; int Y; void show();", "int X;   int Y;  void show() const;", false},
    };
    for (const auto& edit : edits) {
        // The second translation of a settles a first pass that waited for show's clause.
        const std::string before = pointSource(edit.before) + pointSource(edit.before) + pointUser;
        const std::string after = pointSource(edit.after) + pointSource(edit.after);
        SessionResult first = runSession(dir_, before + "save 'c.cache'\nexit\n");
        const std::string userBefore = readFile(dir_ / "b.gen");
        ASSERT_NE(userBefore.find("main"), std::string::npos) << edit.before << first.err;

        SessionResult same = runSession(dir_, before + after + "pass2\n" + pointUser + "exit\n");
        EXPECT_EQ(same.out.find("b.pl\n") != std::string::npos, edit.reaches) << edit.after << same.out;
        EXPECT_EQ(readFile(dir_ / "b.gen") != userBefore, edit.reaches) << edit.after << readFile(dir_ / "b.gen");

        SessionResult loaded = runSession(dir_, "load 'c.cache'\n" + after + "pass2\nexit\n");
        EXPECT_EQ(loaded.out.find("b.pl\n") != std::string::npos, edit.reaches) << edit.after << loaded.out;
    }
}

// A class its source no longer defines is unknown to its users, in the session and after save
// and load, as in a session that never saw it.
TEST_F(DriverSession, RemovedClassIsForgotten)
{
    const std::string with = pointSource("int X; int Y; void show();");
    const std::string without = "source 'a.gen'\nprolog 'a.out'\nother(1).\n^@";
    auto firstError = [](const SessionResult& result) {
        size_t at = result.err.find("Error 1:\n");
        return at == std::string::npos ? std::string() : result.err.substr(at, result.err.find('\n', at + 9) - at);
    };
    SessionResult fresh = runSession(dir_, without + pointUser + pointUser + "haserrors\nexit\n");
    ASSERT_NE(firstError(fresh).find("class 'pt' not defined"), std::string::npos) << fresh.err;

    // Listed by pass2, the user is put off again (the class may come in a file sent after it),
    // and the translation after that reports what a fresh session reports.
    SessionResult same = runSession(dir_, with + pointUser + without + "pass2\n" + pointUser + "pass2\n" + pointUser +
                                              "haserrors\nexit\n");
    EXPECT_EQ(same.out, "b.pl\n*DONE*\nb.pl\n*DONE*\n*ERROR*\n*EXIT*\n");
    EXPECT_EQ(firstError(same), firstError(fresh));

    runSession(dir_, with + pointUser + "save 'c.cache'\nexit\n");
    SessionResult loaded = runSession(dir_, "load 'c.cache'\n" + without + pointUser + pointUser + "haserrors\nexit\n");
    EXPECT_EQ(firstError(loaded), firstError(fresh));
}

// A source's op directives count from where they stand each time it is read: read again, its
// clauses before the directive do not see the operator (as in a fresh session), and a
// standard operator defined anew keeps its meaning for the translator.
TEST_F(DriverSession, OperatorsCountFromTheirDirective)
{
    const std::string defines = "source 'o.pl'\nprolog 'o.gen'\n:- op(700, xfx, ===>).\nr(a ===> b).\n^@";
    const std::string usesFirst = "prolog 'o.gen'\nr(a ===> b).\n:- op(700, xfx, ===>).\n^@";
    SessionResult fresh = runSession(dir_, "source 'o.pl'\n" + usesFirst + "haserrors\nexit\n");
    SessionResult again = runSession(dir_, defines + usesFirst + "haserrors\nexit\n");
    EXPECT_EQ(fresh.out, "*ERROR*\n*EXIT*\n");
    EXPECT_EQ(again.out, fresh.out) << again.err;

    SessionResult equals = runSession(dir_, "source 'p.pl'\nprolog 'p.gen'\n:- op(700, xfx, =).\n"
                                            "class pt { public: int X; pt(int A); };\n"
                                            "pt::pt(A) :- X := A.\nmain :- P = new pt(1), write(P).\n^@"
                                            "haserrors\nexit\n");
    EXPECT_EQ(equals.out, "*OK*\n*EXIT*\n") << equals.err;
    const std::string text = readFile(dir_ / "p.gen");
    EXPECT_NE(text.find(":- op(700,xfx,=)."), std::string::npos) << text;
    EXPECT_NE(text.find("functor(P,pt,1),\n\tpt_pt(P,1)"), std::string::npos) << text;
}

// A class edit that moves the fields of a subclass defined in another source marks that source
// and its users too.
TEST_F(DriverSession, SuperClassEditReachesSubclassModules)
{
    auto point = [](const std::string& fields) {
        return "source 'a.gen'\nprolog 'a.out'\nclass pt { public: " + fields + " };\n^@";
    };
    const std::string sub = "source 'c.gen'\nprolog 'c.out'\nclass q : pt { public: int Z; void z(int V); };\n"
                            "q::z(V) :- V = Z.\n^@";
    const std::string user = "source 'd.pl'\nprolog 'd.out'\n:- use_module('$SRC_DIR/c').\n"
                             "main :- q Q, Q = new q(), V = Q.Z, write(V).\n^@";
    SessionResult result = runSession(dir_, point("int X;") + sub + user + "pass2\n" + point("int W; int X;") +
                                                "pass2\nexit\n");
    EXPECT_EQ(result.out, "*DONE*\nc.gen\nd.pl\n*DONE*\n*EXIT*\n") << result.err;
}
